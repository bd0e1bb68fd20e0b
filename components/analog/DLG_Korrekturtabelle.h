// The editor of a correction table's points: the points in a grid, a point's input and
// output typed in and added or changed, single points deleted, the list cleared back to two
// points, and points imported from a text file.
#pragma once

#include "components/analog/BT_Korrekturtabelle.h"
#include "core/ui/DLG_Form.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TKorrekturtabelleDlg : public TForm {
 public:
  explicit TKorrekturtabelleDlg(QWidget* parent = nullptr);

  TKorrekturwerte Points;

  QTableWidget* Grid;
  QGroupBox* GroupBox1;
  QLabel* Label1;
  QLabel* Label2;
  QLineEdit* E_Edit;
  QLineEdit* A_Edit;
  QPushButton* ChangeBtn;
  QPushButton* AddBtn;
  QPushButton* DeleteBtn;
  QPushButton* DeleteAllBtn;
  QPushButton* ImportBtn;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QLabel* Label3;
  QCheckBox* cb_RuntimeEdit;

  // The grid row of a point (0 is the first point).
  int SelectedPoint() const;
  void RefreshGrid();
  void UpdateButtons();
  void E_EditChange();
  void A_EditChange();
  void GridClick();
  void AddBtnClick();
  void ChangeBtnClick();
  void DeleteBtnClick();
  void DeleteAllBtnClick();
  void ImportBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SelectPoint(int index);
  void FitToColumns();
  // Off while the input field moves the selection, so the move copies nothing back.
  bool copyOnClick_ = true;
};
