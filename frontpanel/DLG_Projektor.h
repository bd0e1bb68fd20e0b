// The slide projector's property dialog: the slide list in a grid (number and file
// name), with buttons to add a picture through the file chooser, delete one and move
// one up or down, a preview of the selected slide, the element's hint and its
// editable-at-run-time flag. The list is edited in the dialog's own copy.
#pragma once

#include <string>
#include <vector>

#include "core/ui/DLG_Form.h"
#include "platform/Graphics.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TProjektor_Dlg : public TForm {
 public:
  explicit TProjektor_Dlg(QWidget* parent = nullptr);

  std::vector<std::string> Slides;

  QGroupBox *GroupBox1, *GroupBox3, *GB_Hint;
  QTableWidget* Grid;
  QPushButton *AddBtn, *DelBtn, *UpBtn, *DownBtn, *OKBtn, *CancelBtn;
  QLabel* Image1;
  QLineEdit* HintEdit;
  QCheckBox* cb_Editierbar;

  // The hint into the edit and the caption.
  void SetHint(const std::string& hint);
  std::string HintText() const;
  // Shows the list, row 1 selected, and the dialog modally.
  int Execute();
  void FormShow();
  void RefreshGrid();
  void UpdateButtons();
  // The selected row, counted from 1 below the header; 0 for none.
  int SelectedRow() const;
  void SelectRow(int row);
  // The slide of `row` (from 1) in the preview; nothing for a row without a slide.
  void ShowPicture(int row);
  // What the preview shows; empty when no slide is shown.
  const TBitmap& Preview() const { return preview_; }
  void AddBtnClick();
  void DelBtnClick();
  void UpBtnClick();
  void DownBtnClick();

 private:
  void TranslateCaptions();
  void Exchange(int row, int other);
  TBitmap preview_;
  bool refreshing_ = false;
};
