// The dialog in which the user writes the 256 byte sequences of the
// send-sequence component: a grid of one definition per byte value and the
// hexadecimal preview of the current row. One instance serves the whole run.
#pragma once

#include <string>

#include "core/ui/DLG_Form.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TByte_Dlg : public TForm {
 public:
  explicit TByte_Dlg(QWidget* parent = nullptr);
  QPlainTextEdit* Memo1;
  QTableWidget* Grid;  // row 0 and column 0 are the fixed header cells
  QLabel* Label1;
  QPlainTextEdit* MonitorMemo;
  QPushButton* Button1;  // OK
  QPushButton* Button2;  // Cancel

  static constexpr int kRows = 257;
  std::string Cell(int col, int row) const;
  void SetCell(int col, int row, const std::string& text);

  void FormCreate();
  void SetLanguageTexts();
  // The current row's bytes in hex into the preview.
  void setMonitor();
  void GridKeyUp() { setMonitor(); }
  void GridMouseDown() { setMonitor(); }

 protected:
  void showEvent(QShowEvent* event) override;
};

// The program's one byte-sequence dialog (created at first use).
TByte_Dlg& ByteDlg();
