// The pen plotter on the front panel: a sheet (a 32-bit picture) that the pen
// draws into at once, with a grid, range labels at its edges, fading towards
// the background, a round cursor over it, saving as JPEG or bitmap, the
// clipboard, print preview and printing, hot keys, pop-up menu, property
// dialog and its block in project files. Its component drives it through
// IStiftplotter; the drawing itself is never stored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ui/PrintService.h"
#include "frontpanel/FP_Element.h"
#include "instruments/InstrumentPanel.h"
#include "instruments/Stiftplotter.h"

class QMenu;
class THotkey;
class TPreviewDlg;

class TStiftplotter : public TPanelElement, public IStiftplotter {
 public:
  TStiftplotter();
  ~TStiftplotter() override;

  static constexpr int kMinSize = 16;
  static constexpr int kMaxSize = 10000;
  // The sheet's picture keeps at most this many pixels per side.
  static constexpr int kMaxSheet = 4096;
  static constexpr int kCursorSize = 7;

  bool GridInFront = false;
  bool CentreLineX = true;  // the horizontal centre line
  bool CentreLineY = true;  // the vertical centre line
  TColor TextColor = clr::Black;
  TColor GridColor = 0xC0C0C0;
  // x minimum, x maximum, y minimum, y maximum with their units, and as last drawn.
  std::array<std::string, 4> Labels;
  std::array<std::string, 4> DrawnLabels;
  std::uint8_t GridKind = 1;  // 0 none, 1 cartesian, 2 polar
  bool LabelTop = true, LabelBottom = true, LabelRight = true, LabelLeft = true;
  std::uint8_t ExportFormat = 0;  // 0 JPEG, 1 bitmap
  std::string XUnit = "V", YUnit = "V";
  int PixelX = 0, PixelY = 0;
  int LastPixelX = 0, LastPixelY = 0;
  bool LastValid = false;
  TPrintSettings PrintSettings;
  TPreviewDlg* Preview = nullptr;

  QWidget* Cursor;
  QMenu* PopupMenu;

  // The sheet's size in pixels.
  int SheetWidth() const;
  int SheetHeight() const;
  // The sheet's pixel as stored colours (0x00BBGGRR).
  TColor SheetPixel(int x, int y) const;
  // The sheet's picture (32-bit ARGB) and a canvas that draws into it.
  QImage& Sheet();
  TCanvas& SheetCanvas();

  // ---- IStiftplotter ----
  void MovePen() override;
  void ResetSheet() override;
  void Fade() override;

  // The grid, its centre lines and the range labels onto the sheet, or onto a
  // canvas of the sheet's size.
  void DrawGrid();
  void DrawGrid(TCanvas& canvas);
  // The sheet as a bitmap of its size.
  void Snapshot(TBitmap& bitmap) const;
  // "Data/<hint> <date> <time>.JPG" (or ".BMP") in the program folder, by the simulation clock.
  std::string SnapshotFileName() const;
  bool SaveSnapshot();
  // In the export format; false after a message when the file cannot be written.
  bool SaveToFile(const std::string& fileName);
  void CopyToClipboard();
  int ShowPrintPreview();
  void Print();
  // The page: the headline, the comment lines and the sheet stretched to the element's size.
  enum class TPageTarget { Printer, Preview };
  void DrawPage(TCanvas& canvas, TPageTarget target, int pageWidth, int pageHeight);

  // Menu items by tag: 1 copy, 2 reset, 3 save as, 4 print preview.
  void Command(int tag);
  void HotkeyDown(THotkey* hotkey);
  void HotkeyUp(THotkey* hotkey);

  // ---- TFP_Element ----
  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SetHintergrundFarbe(TColor color) override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // A changed size of the drawing area gives a new, reset sheet.
  void SheetResized();
  void PlaceCursor();

  TBitmap sheet_;
  int sheetAreaWidth_ = -1, sheetAreaHeight_ = -1;
  instrument_panel::TPrintRecord printRecord_;
};
