// The program editor of the I2C master: the command list, a button per command
// (inserted before the selected line, else appended), delete and move, the loop
// count and the choice between the internal and the external step clock.
#pragma once

#include <string>
#include <vector>

#include "core/ui/DLG_Form.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

class TI2C_Dlg : public TForm {
 public:
  explicit TI2C_Dlg(QWidget* parent = nullptr);

  // The program being edited.
  std::vector<int> Program;

  QGroupBox* gbProgramm;
  QListWidget* lbProgramm;
  // By tag: the commands 0 .. 10, then DELETE, UP and DOWN.
  std::vector<QToolButton*> Buttons;
  QLabel* Label1;
  QSpinBox* LoopSpin;
  QCheckBox* cb_CLK;
  QPushButton* OKBtn;
  QPushButton* Button2;
  QToolButton* HelpBtn;

  static std::string CommandText(int code);
  void FillProgramList();
  void AddBtnClick(int tag);
  // The selected line; -1 for none.
  int Selected() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void TranslateTexts();
};
