// The value table of the front panel: one column per channel, then time and date,
// a header row and the data rows below, newest last, at most 29 999 of them. It
// copies itself to the clipboard, exports a text file, hands its rows to the
// desktop's spreadsheet, word processor and text editor, and shows its lines on
// its web detail page.
#pragma once

#include <QAbstractTableModel>

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/Format.h"
#include "frontpanel/FP_Element.h"

class QTableView;
class QMenu;

// The grid's cells with the table's numbering: row 0 the header, rows 1 and
// below the data rows, columns 0 .. count - 1. Dropping the oldest data row and
// adding one at the end take constant time however long the table is.
class TTableGrid final : public QAbstractTableModel {
 public:
  int RowCount() const { return static_cast<int>(rows_.size()) + 1; }
  int ColCount() const { return cols_; }
  // New rows and columns are empty; at least the header row stays.
  void SetRowCount(int rows);
  void SetColCount(int cols);
  // Outside the grid: empty, and writes are dropped.
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);
  void AppendRow();
  void DeleteRow(int row);
  // Cells of a data row, to fill it at once.
  std::vector<std::string>* DataRow(int row);
  // Every cell of a data row is empty (a row outside the grid counts as empty).
  bool RowEmpty(int row) const;
  void RowChanged(int row);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  int cols_ = 2;
  std::vector<std::string> header_ = std::vector<std::string>(2);
  std::deque<std::vector<std::string>> rows_{std::vector<std::string>(2)};
};

class TTabelle : public TPanelElement {
 public:
  static constexpr int kMaxChannels = 64;
  // 29 999 data rows below the header.
  static constexpr int kMaxRows = 30000;
  enum TAction { haNone, haAdd, haReset, haCopy, haExcel, haWord, haNotepad };

  TTabelle();
  ~TTabelle() override;

  // Kept, edited and copied by the compiler; no export uses them (their formats
  // mean nothing to the desktop programs here).
  std::string WordTemplate;
  std::string ExcelTemplate;
  std::int16_t Kanal = 1;
  // Channel column i's number format; only the first 64 are used.
  std::array<TFormat, kMaxChannels + 1> Formats;
  TFont GridFont;
  TColor HeaderColour = clr::BtnFace;
  // Set by the component; the "= ADD" hot key calls it.
  std::function<void()> OnAddRow;

  TTableGrid& Grid() { return model_; }
  const TTableGrid& Grid() const { return model_; }
  QTableView& View() { return *view_; }

  // Columns value + 2; "Zeit" and "Datum" move behind the channels.
  void SetKanal(int value);
  void ClearTable();
  // A new data row, the oldest dropped at the limit; only the table's first row,
  // while still wholly empty, is filled in place. Returns its row number.
  int NewRow();
  // The view shows the last row.
  void ScrollToEnd();
  void SetColumnWidth(int col, int width);
  int ColumnWidth(int col) const;

  // Header line and one line per data row, cells separated by `separator`; a data
  // row's "." become the decimal separator up to its date.
  void BuildTextLines(TStringList& lines, char separator) const;
  // The lines with TAB, each ended by CR LF, as the clipboard gets them.
  std::string ClipboardText() const;
  // The lines with ";", each ended by CR LF, as the text export writes them.
  std::string ExportText() const;
  void CopyToClipboard();
  // Asks for a file name (overwriting asked for) and writes the text export.
  void ExportToFile();
  // Copy, then a new file in the temporary folder opened with the desktop's
  // program for it: ".csv", ".fodt" (one table in the grid's font) and ".txt".
  void ExportToExcel();
  void ExportToWord();
  void ExportToNotepad();
  // The flat text document: one table of the header and data rows.
  std::string WordDocument() const;
  // The pop-up menu's items by tag: 1 export, 2 copy, 3 Excel, 4 Word, 5 Notepad.
  void MenuClick(int tag);
  QMenu& PopupMenu() { return *menu_; }
  void ApplyFormatToAll(const TFormat& format);

  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SetHintergrundFarbe(TColor color) override;
  void WriteDetailHtml(TStringList& lines) override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
  std::vector<std::string> NamedFiles() const override;

 private:
  void HotkeyDown(THotkey* key);
  void HotkeyUp(THotkey* key);
  // The file of an export, named after the element and opened on the desktop.
  void OpenInDesktop(const std::string& extension, const std::string& bytes);
  void ApplyGridLook();
  void FitView();

  TTableGrid model_;
  QTableView* view_ = nullptr;
  QMenu* menu_;
};
