// The hardware connections of a project in one list: every connection key of
// every driver's settings section (port address, COM and printer port, device,
// joystick, MIDI devices, network address), several of one kind edited at
// once, written back into the settings file the compiled programs read. And
// the maker's links of a driver class in a browser window.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/ui/DLG_Form.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class TIniFile;
class TIOInterface;
namespace browser {
class IBrowserControl;
}

class THardware_Dlg : public TForm {
 public:
  explicit THardware_Dlg(QWidget* parent = nullptr);

  // The data: row 0 the headers, then section, name, kind, value per connection.
  QTableWidget* Grid;
  // What the user sees and selects: one item per data row of Grid.
  QTreeWidget* NewGrid;
  QPushButton* ChangeBtn;
  QPushButton* OK_Btn;
  QPushButton* CancelBtn;
  // The Grid row of the first selected item (0: none).
  int SelectedRow = 0;

  void LoadFromIni(const std::filesystem::path& file);
  void SaveToIni(const std::filesystem::path& file);
  // The list from Grid, the MIDI devices by name.
  void RebuildList();
  // Enabled exactly when items of one kind are selected.
  void SelectionChanged();
  // Edits the selected connections together; nothing while ChangeBtn is disabled.
  void ChangeClick();

  // Grid's text at column c of row r.
  std::string Cell(int c, int r) const;
  int DataRows() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetRow(int r, const std::string& section, const std::string& name, const std::string& kind,
              const std::string& value);
  bool noHardware_ = false;
};

// Created at program start, freed with the application.
THardware_Dlg& Hardware_Dlg();
// The dialog on the settings file: true when the user confirmed and the file
// holds the new settings.
bool EditHardwareSettings(const std::filesystem::path& file);

class THerstellerDlg : public TForm {
 public:
  explicit THerstellerDlg(QWidget* parent = nullptr);
  ~THerstellerDlg() override;
  QGroupBox* GroupBox;
  QLineEdit* LinkEdit1;
  QLineEdit* LinkEdit2;
  QLineEdit* LinkEdit3;
  QPushButton* LinkBtn1;
  QPushButton* LinkBtn2;
  QPushButton* LinkBtn3;
  // Below the links; the browser fills it.
  QWidget* BrowserArea;
  // nullptr in a build without a browser: the links then open in the desktop's browser.
  browser::IBrowserControl* Browser() const { return browser_.get(); }

  // Makes the browser and shows the first link that is not empty.
  void OpenFirstLink();
  void ShowLink(const std::string& url);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<browser::IBrowserControl> browser_;
};

// The maker's links of the driver's class from the links file (none when it is
// not open), shown; the texts as the user left them are written back.
void ShowManufacturerInfo(TIOInterface& driver, TIniFile* links);
