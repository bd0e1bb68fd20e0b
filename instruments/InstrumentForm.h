// What the oscilloscope's and the logic analyser's windows share: a child widget
// docked into its panel element and filling it, dragged out of it by its tool
// area into a window of its own and back, the bounds and print settings of its
// record, the printed page's scale and mapping, and the run of the print preview
// with the window's own page painting.
#pragma once

#include <QWidget>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/Platine.h"
#include "core/ui/PrintService.h"
#include "platform/Types.h"

class QComboBox;
class QFrame;
class QToolButton;
class TCanvas;
class TFP_Element;
class TPreviewDlg;
struct TFont;

// Where a page is painted: a printer's page or the preview's paint box, of this size.
struct TPageTarget {
  enum TKind { Printer, Preview } Kind = Printer;
  int Width = 0;
  int Height = 0;
};

class TInstrumentForm : public QWidget {
 public:
  explicit TInstrumentForm(QWidget* parent = nullptr);
  ~TInstrumentForm() override;

  // The window's own bounds from the record, and those it has while it floats;
  // docked, it fills its element instead.
  TRect FormBounds{0, 0, 470, 310};
  // Saved print offsets in PrintOffsetX/Y.
  TPrintSettings Print;
  // The element it is stored in, or null.
  TFP_Element* Host() const { return host_; }

  // Child of the element's widget, filling the inside of its frame; stored unless `store` is false.
  void DockInto(TFP_Element* element, bool store);
  // Fills the element again after it changed its size.
  void FillHost();
  // The element goes first: the window no longer points at it.
  void ForgetElement();

  // Out of its element into a window of its own with its top left corner at a
  // point of the screen, keeping its size; the element keeps it as its window.
  void Undock(QPoint screenTopLeft);
  // Back into the element it floats out of, filling it.
  void DockBack();
  bool Floating() const { return floating_; }
  // The tool area, by which the window is dragged.
  QWidget* DragArea() const { return dragArea_; }
  // The end of a drag by the tool area: dropped over its element it docks there,
  // anywhere else it floats with its top left corner at `screenTopLeft`.
  void DropAt(QPoint cursor, QPoint screenTopLeft);

  void SetPrintRecord(const TSheetPrintSettings& p);
  TSheetPrintSettings PrintRecord() const;

  // Runs the print preview with the window's settings and prints after "Drucken".
  int ShowPreview();
  void PrintDirect();

  // Controls both windows have, and their events.
  QFrame* P_Color = nullptr;
  QToolButton* TriggerBtn = nullptr;
  QComboBox* TriggerCombo = nullptr;
  QToolButton* ToolBtn = nullptr;
  QToolButton* PrintBtn = nullptr;
  QToolButton* SB_Start = nullptr;
  bool ToolsVisible = true;

  void SetTriggerPositiv(bool rising);
  void TriggerBtnClick() { SetTriggerPositiv(!triggerPositiv_); }
  void ToolBtnClick() { SetToolsVisible(!ToolsVisible); }
  void PrintBtnClick() { ShowPreview(); }
  virtual void SetToolsVisible(bool visible) = 0;
  virtual void TriggerComboChange() = 0;
  virtual void SB_StartClick() = 0;

 protected:
  // Stores the window in the element (each element class its own way), or clears it.
  virtual void StoreIn(TFP_Element* element, bool store) = 0;
  // Unhooks the window from the element it stands in, if that element still holds it.
  virtual void LeaveHost() = 0;
  // The page on a printer or preview canvas.
  virtual void PaintPage(TCanvas& canvas, bool bw, bool background, const TPageTarget& target) = 0;
  virtual std::string PrintTitle() const = 0;

  // Steps common to both pages: the scale s, the offsets, and the mapping of one
  // logical unit to one display pixel; `extra` is the room asked below the window
  // on a printer (the preview asks 12 more). False when the scale gives no page.
  bool MapPage(TCanvas& canvas, const TPageTarget& target, int displayWidth, int displayHeight, int extra);

  // The element's double-click for the window's display and labels.
  static std::function<void()> DoubleClickOf(TFP_Element* element);

  // The lamp, the slope button and the trigger list in the trigger group; the tool,
  // print and start buttons in the tool area; their events wired. The tool area's
  // free space is where the window is dragged out of its element and back, and a
  // double click there does either at once.
  void MakeCommonControls(QWidget* triggerGroup, QWidget* toolArea);
  // The lamp: red while a sweep records, silver otherwise.
  void ShowLamp(bool recording);
  // Arial of a height, bold or not, in black: the texts of a page.
  static TFont PageFont(int height, bool bold);

  bool aufnahme_ = false;
  bool triggerPositiv_ = true;

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A floating window is docked again rather than closed; it lives as long as its component.
  void closeEvent(QCloseEvent* event) override;

  TFP_Element* host_ = nullptr;
  TPreviewDlg* preview_ = nullptr;
  QWidget* dragArea_ = nullptr;
  bool floating_ = false;
  // A press on the drag area, where it was (in the window), and whether it has become a drag.
  bool pressed_ = false;
  bool dragging_ = false;
  QPoint grab_;
  // The page's offsets of the last MapPage, in display pixels.
  int pageX_ = 0, pageY_ = 0;
};

class QComboBox;
class QGroupBox;
class QPixmap;
class QPolygon;
class QToolButton;
class TBitmap;
class TStringList;

namespace instrument {

// Controls as both windows make them: small lists and groups, flat buttons.
QComboBox* MakeList(QWidget* parent, std::span<const char* const> items, const char* hint = nullptr);
QToolButton* MakeButton(QWidget* parent, const char* hint, const char* text = nullptr);
QGroupBox* MakeGroup(QWidget* parent, const char* title);
// The widget's background in a stored colour.
void Fill(QWidget* widget, TColor color);
// The slope button's pictures (a rising or a falling edge), the tool button's
// (tools shown: hide them; hidden: show them).
QPixmap EdgeGlyph(bool rising);
QPixmap ToolGlyph(bool visible);
// A black arrow head `arrow` on a clear square of `side` pixels.
QPixmap ArrowGlyph(int side, const QPolygon& arrow);
// The tool, print and start buttons: a row at the bottom of the tool area, or a
// column at its top while the tools are hidden.
void PlaceToolButtons(QToolButton* tool, QToolButton* print, QToolButton* start, bool toolsVisible, int height);
// A list index, or -1 (no selection) outside 0 .. count - 1.
inline int ListIndex(int index, int count) { return index >= 0 && index < count ? index : -1; }
// What a record gets of a list: its index, or the index read, when that lay outside
// the list and nothing was chosen since, so that the record reads back as it was.
inline int StoredIndex(int current, int read, int count) { return current < 0 && ListIndex(read, count) < 0 ? read : current; }

// An area of the image map: a control of the window and the action it asks for.
struct TMapArea {
  int Action;
  QWidget* Control;
};
// The snapshot, the image with its map, the areas, the whole element (action 1).
void WriteImageMap(TFP_Element& element, QWidget& widget, const std::vector<TMapArea>& areas, TStringList& lines);
// The item index a web value carries after its first character (at most 1000
// characters); 0 when that is not an integer.
int WebIndex(const std::string& text);

// The hotkey rows, each captioned "Hotkey n", under their header.
void AddHotkeyRows(TFP_Element& element, const std::vector<std::string>& actions);
// "Optionen": the hint and, while designing, "Zur Laufzeit einstellbar".
void AddOptionRows(TFP_Element& element);

}  // namespace instrument
