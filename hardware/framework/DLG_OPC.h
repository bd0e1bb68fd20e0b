// The OPC client drivers' dialog: the host, the server chosen from those the
// host offers, the update rate, and the items, picked from what the server
// offers and put in pin order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ui/DLG_Form.h"
#include "hardware/framework/IO_OPC.h"

class IOpcServer;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

class TOPCclientDlg : public TForm, public IOpcClientWindow {
 public:
  explicit TOPCclientDlg(QWidget* parent = nullptr);
  ~TOPCclientDlg() override;

  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QGroupBox* GroupBox1;
  QLineEdit* HostEdit;
  QPushButton* BrowseBtn;  // no network neighbourhood to browse here: hidden
  QGroupBox* GroupBox2;
  QComboBox* cbServers;
  QGroupBox* GroupBox3;
  QSpinBox* seUpdateRate;
  QLabel* Label1;
  QGroupBox* GroupBox4;
  QListWidget* lbItems;
  QGroupBox* GroupBox5;
  QListWidget* lbUsedItems;
  QPushButton* AddBtn;
  QPushButton* DelBtn;
  QPushButton* ClearBtn;
  QPushButton* UpBtn;
  QPushButton* DownBtn;

  void ApplyLanguage();
  void ListServers();
  void BrowseItems();
  void UpdateButtons();
  void FormShow();
  // fromBox: the user chose in the box (the selection is cleared).
  void cbServersChange(bool fromBox);
  void AddBtnClick();
  void DelBtnClick();
  void ClearBtnClick();
  void UpBtnClick();
  void DownBtnClick();

  std::vector<std::string> UsedItems() const override;
  void SetUsedItems(const std::vector<std::string>& items) override;
  std::string ServerText() const override;
  void SetServerText(const std::string& text) override;
  std::string HostText() const override;
  void SetHostText(const std::string& text) override;
  int UpdateRate() const override;
  void SetUpdateRate(int ms) override;
  void SetCaption(const std::string& caption) override;
  int Execute() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<IOpcServer> server_;
};

// The program's one OPC client dialog, made at start.
TOPCclientDlg& OPCclientDlg();
