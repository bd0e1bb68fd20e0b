#include "hardware/boards/DeviceSettings.h"

#include <algorithm>

#include "core/ByteSequence.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/IniFiles.h"

void WriteDeviceSettings(const TIOInterface& driver, TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", driver.Name);
  ini.WriteString(section, "Device", Hex4(driver.BaseAddress));
}

std::uint16_t ReadDeviceSetting(TIniFile& ini, const std::string& section, std::uint16_t highest) {
  return std::min(HexToWord(ini.ReadString(section, "Device", "0000")), highest);
}
