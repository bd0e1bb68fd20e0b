// A driver's settings section in a HARDWARE.INI of its own: what the driver
// writes there, and what it makes of an address text stored in its place.
#pragma once

#include <cstdint>
#include <string>

#include "hardware/framework/IO_Framework.h"
#include "platform/IniFiles.h"
#include "testsupport/platform/TempDir.h"

struct TStoredSettings {
  std::string Name;     // the driver's name as written
  std::string Address;  // the text written under the address key
};

// Writes the driver's settings with the given base address, then stores
// `replacement` under `key` and reads the section back into the same driver.
inline TStoredSettings StoreSettingsThenRead(TIOInterface& driver, std::uint16_t address, const std::string& key,
                                             const std::string& replacement) {
  TTempDir dir;
  TIniFile ini(dir / "HARDWARE.INI");
  driver.BaseAddress = address;
  driver.WriteSettings(ini, "HW");
  TStoredSettings stored{ini.ReadString("HW", "Name", ""), ini.ReadString("HW", key, "")};
  ini.WriteString("HW", key, replacement);
  driver.ReadSettings(ini, "HW");
  return stored;
}
