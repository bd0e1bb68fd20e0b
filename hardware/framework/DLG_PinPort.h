// The pins-and-ports dialog every driver's dialog opens with its pins button:
// a panel listing the driver's ports, the pins of the chosen port with their
// editable descriptions, and the chosen pin's range or direction.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "core/ui/DLG_Form.h"
#include "hardware/framework/IO_Framework.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class TIOPort;
class TPin;

class TPinEdit : public QWidget {
 public:
  explicit TPinEdit(QWidget* parent = nullptr);

  std::vector<std::unique_ptr<TIOPort>>* Portliste = nullptr;
  int CurrentRow = -1;
  int CurrentPort = 0;
  QTableWidget* Grid;
  QListWidget* PortList;
  QGroupBox* PinBox;
  QPushButton* ConfigureBtn;
  QLabel* RangeLabel;
  TPin* SelectedPin = nullptr;
  std::function<void(TPinEdit*)> OnConfigure;
  std::function<void(TPinEdit*)> OnChange;

  // At least one port.
  void SetPortliste(std::vector<std::unique_ptr<TIOPort>>& ports);
  void ShowPort(TIOPort& port);
  void ShowPin(TPin* pin);
  void StorePinNames(TIOPort& port);
  // The line under the pin's name that tells its range or settings.
  void SetInfoLine(const std::string& text);
  std::string InfoLine() const;
  // The user's clicks.
  void PortListClick(int index);
  void GridClick(int row);
  void ConfigureClick();
  // True while the driver's configure handler runs.
  bool Configuring() const { return configuring_; }

 private:
  TIOPort* Shown() const;
  bool configuring_ = false;
};

class TPinPortDlg : public TForm {
 public:
  TPinPortDlg();
  TPinEdit* PinEdit;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  // Shows the dialog modally under the caption; the names edited reach the pins
  // whichever button closed it.
  int Execute(const std::string& caption);
  void FormShow();
  void FormClose();
};

// The one instance, created at program start; nullptr before and after.
TPinPortDlg* PinPortDlg();
void CreatePinPortDlg();
void FreePinPortDlg();
// A driver's pin settings' view of the panel.
class TPinEditPanel final : public IPinPanel {
 public:
  explicit TPinEditPanel(TPinEdit& edit) : edit_(edit) {}
  TPin* SelectedPin() const override { return edit_.SelectedPin; }
  void ShowPin(TPin* pin) override { edit_.ShowPin(pin); }
  void SetInfoLine(const std::string& text) override { edit_.SetInfoLine(text); }

 private:
  TPinEdit& edit_;
};
// A panel handler as the widget's handler (none for none).
std::function<void(TPinEdit*)> PinEditHandler(std::function<void(IPinPanel&)> handler);

// The ports of the driver whose dialog is open, in the pins panel.
void ShowPinPanelPorts(std::vector<std::unique_ptr<TIOPort>>& ports);
