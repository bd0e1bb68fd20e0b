// The DLL-import component's dialog: the library file, the entry points it
// exports (from a load of its own, held until the dialog ends) and the
// library's own configuration.
#pragma once

#include <string>

#include "components/system/BT_DLL.h"
#include "core/ui/DLG_Form.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TDLLDlg : public TForm {
 public:
  explicit TDLLDlg(QWidget* parent = nullptr);
  ~TDLLDlg() override;

  // The chosen library file.
  std::string Path;
  // The component's user values, which the library's configuration edits.
  Ext80* UserExt = nullptr;
  double* UserDbl = nullptr;
  // CConfigure ran on the double user values.
  bool CConfigureRan = false;

  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* Button1;
  QGroupBox* GroupBox1;
  QPlainTextEdit* Memo1;
  QGroupBox* GroupBox2;
  QLabel* Label1;
  QPushButton* DlgBtn;

  void SetLanguageTexts();
  void ListEntryPoints();
  void Button1Click();
  void DlgBtnClick();
  // The dialog's own reference of the library.
  void ReleaseLibrary();
  const TDllEntryPoints& EntryPoints() const { return entries_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  HMODULE module_ = nullptr;
  TDllEntryPoints entries_;
};
