#include "hardware/boards/DeviceSettings.h"

#include <algorithm>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/IniFiles.h"

void WriteDeviceSettings(const TIOInterface& driver, TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", driver.Name);
  ini.WriteString(section, "Device", Hex4(driver.BaseAddress));
}

std::uint16_t ReadDeviceSetting(TIniFile& ini, const std::string& section, std::uint16_t highest) {
  return std::min(HexToWord(ini.ReadString(section, "Device", "0000")), highest);
}

void TDeviceNumberDriver::readFromStream(TStream& stream, TReader& reader) {
  TIOInterface::readFromStream(stream, reader);
  BaseAddress = std::min(BaseAddress, highest_);
  UpdatePorts();
}

void TDeviceNumberDriver::WriteSettings(TIniFile& ini, const std::string& section) {
  WriteDeviceSettings(*this, ini, section);
}

void TDeviceNumberDriver::ReadSettings(TIniFile& ini, const std::string& section) {
  BaseAddress = ReadDeviceSetting(ini, section, highest_);
  UpdatePorts();
}

bool TDeviceChoice::StartList() {
  if (!Names.empty()) return false;
  Names.push_back(Translate("Kein"));
  return true;
}

void TDeviceChoice::AddRow(TIOInterface& driver, int width) {
  Picked = driver.BaseAddress < Names.size() ? driver.BaseAddress : 0;
  if (driver.KonfigDlg) driver.KonfigDlg->Rows().AddCombo(Translate("Gerät"), Picked, Names, width);
}

void TDeviceChoice::Apply(TIOInterface& driver, int highest) const {
  driver.BaseAddress = static_cast<std::uint16_t>(std::clamp(Picked, 0, highest));
}
