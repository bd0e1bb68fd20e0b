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

// The dialog's device row: "Kein" and the devices found, the driver's device
// number picking among them.
struct TDeviceChoice {
  std::vector<std::string> Names;
  int Picked = 0;
  // The list is made once: true, with "Kein" listed first, while it is still to be made.
  bool StartList();
  // Shows the row with the driver's device number picked (none past the list).
  void AddRow(TIOInterface& driver, int width);
  // The picked number, at most highest, becomes the driver's device number.
  void Apply(TIOInterface& driver, int highest) const;
};
