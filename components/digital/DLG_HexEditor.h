// The memory editor of the RAM and ROM: the size, the bytes in a grid shown in
// hexadecimal, binary or decimal (each entry checked when the cell is left), fill,
// load and save of data files, and the file the component loads at every start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ui/DLG_Form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QToolButton;
class THexGridModel;

namespace hexview {
constexpr int Hex = 0, Binary = 1, Decimal = 2;
}

// The text a cell keeps for an entry in a display format: hexadecimal "f" becomes "0F",
// decimal "007" becomes "7", an empty cell counts as zero. Nothing when it is refused.
std::optional<std::string> ValidateCellText(int displayFormat, std::string_view text);

class THexEditor : public TForm {
 public:
  explicit THexEditor(QWidget* parent = nullptr);
  ~THexEditor() override;

  int DisplayFormat = hexview::Hex;
  // Address 0 first; only the first Size bytes are shown and handled.
  std::vector<std::uint8_t> Image;
  int Size = 1024;
  // The first address in view.
  int TopAddress = 0;

  QLabel* Label1;
  QComboBox* cb_Groesse;
  QTableView* HexGrid;
  QLabel* L_Bin;
  QGroupBox* GroupBox1;
  QRadioButton* RB_Hex;
  QRadioButton* RB_Bin;
  QRadioButton* RB_Dez;
  QLabel* Label2;
  QSpinBox* SE_Fill;
  QPushButton* Button5;  // fill
  QPushButton* Button3;  // load
  QPushButton* Button4;  // save
  QPushButton* Button1;  // OK
  QPushButton* Button2;  // Cancel
  QGroupBox* GroupBox2;
  QCheckBox* CB_AutoLoad;
  QLineEdit* E_Datei;
  QToolButton* BrowseBtn;
  QCheckBox* cb_RuntimeEdit;
  QToolButton* HelpBtn;

  // The grid as the user sees it: row 0 holds the column titles, column 0 the addresses.
  int RowCount() const;
  std::string CellText(int row, int col) const;
  // The grid row at the top of the view.
  int TopRow() const;

  // Shows the bytes in `format`, checking its radio button.
  void SetDisplayFormat(int format);
  void FillGrid();
  void RB_HexClick();
  // The user leaves a cell holding `text`: a valid entry is stored; an invalid one is
  // warned about and refused, and the cell gets the focus back.
  bool HexGridSelectCell(int row, int col, const std::string& text);
  // Binary view: the bit of the current cell is inverted.
  void HexGridDblClick();
  void cb_GroesseChange();
  void Button5Click();
  void Button3Click();
  void Button4Click();
  // Reads a data file into the first Size bytes; returns the number of bytes read.
  int LoadFromFile(const std::string& name);
  void SaveToFile();

  // Closing in any way first takes in the entry being edited.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void TranslateTexts();
  void ScrollToTop();
  void CommitEdit();
  THexGridModel* model_;
  bool closing_ = false;
};
