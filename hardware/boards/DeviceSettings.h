// What the drivers that keep a device number share: the settings-file entries
// (the driver's name, and the number as four hex digits) and the dialog's row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"

class TIniFile;

void WriteDeviceSettings(const TIOInterface& driver, TIniFile& ini, const std::string& section);
// The device number kept (0 without one), at most highest.
std::uint16_t ReadDeviceSetting(TIniFile& ini, const std::string& section, std::uint16_t highest = 0xFFFF);

// A driver whose settings are those entries; the number read, from them or
// from a record, is kept to highest and the ports follow it.
class TDeviceNumberDriver : public TIOInterface {
 public:
  void readFromStream(TStream& stream, TReader& reader) override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;

 protected:
  explicit TDeviceNumberDriver(std::uint16_t highest = 0xFFFF) : highest_(highest) {}
  int Highest() const { return highest_; }

 private:
  std::uint16_t highest_;
};

// The dialog's device row: "Kein" and the devices this machine reports, read
// afresh at every opening. A stored number the machine does not report (a
// project from another one, or the device unplugged) gets an entry of its own,
// marked as such, and stays stored until the user picks another entry.
struct TDeviceChoice {
  std::vector<std::string> Names;
  int Picked = 0;
  // Empties the list down to "Kein"; the caller then adds the devices found.
  void StartList();
  // Shows the row with the driver's device number picked; a number past the list
  // is shown as `absentPrefix` + number + " (hier nicht vorhanden)".
  void AddRow(TIOInterface& driver, int width, const std::string& absentPrefix);
  // When the user picked another entry than the one shown, the picked number, at
  // most highest, becomes the driver's device number: true then.
  bool Apply(TIOInterface& driver, int highest) const;

 private:
  int shown_ = 0;
};
