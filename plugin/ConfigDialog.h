// The plug-in's configuration dialog: device by serial number, the direction of
// every line of the three digital ports, differential pairs and ranges of the
// analog inputs, and the counter. It edits a working copy of a settings block at
// once, so the changes stand however the dialog is closed.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace quilomid {

class ConfigDialog : public QDialog {
 public:
  // `block` is the working copy; `devices` the names the device list offers.
  ConfigDialog(std::uint8_t* block, const std::vector<std::string>& devices, QWidget* parent = nullptr);

  QComboBox* Device;       // "Any Device", then serial numbers
  QCheckBox* Lines[8];     // IO-7 down to IO-0 of the chosen port
  QListWidget* Ports;      // DP-0 .. DP-2
  QLabel* Masks[3];        // "DP-n: 0000 0000"
  QListWidget* Pairs;      // AI-0 / AI-1 ..
  QCheckBox* Combine;
  QLabel* FirstRangeLabel;
  QComboBox* FirstRange;
  QLabel* SecondRangeLabel;
  QComboBox* SecondRange;
  QCheckBox* CounterEnabled;
  QPushButton* OK;

  // The controls from the working copy.
  void Refresh();

 protected:
  void reject() override { done(2); }

 private:
  void DeviceChosen();
  void LineClicked(int box);
  std::uint8_t* block_;
};

}  // namespace quilomid
