/*
 * Keeps a driver's device number in step between the settings file, the saved record and the
 * dialog. Numbers read are capped before the ports are updated. A dialog calls StartList, then
 * AddRow, then Apply, and shown_ carries the row first shown from AddRow to Apply.
 */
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

void TDeviceChoice::StartList() { Names = {Translate("Kein")}; }

void TDeviceChoice::AddRow(TIOInterface& driver, int width, const std::string& absentPrefix) {
  shown_ = driver.BaseAddress;
  // With "Kein" and two devices the list has size 3; number 7 then gets a new row at index 3, so
  // shown_ is 3 while BaseAddress stays 7.
  if (driver.BaseAddress >= Names.size()) {
    Names.push_back(absentPrefix + std::to_string(driver.BaseAddress) + NotPresentHere());
    shown_ = static_cast<int>(Names.size()) - 1;
  }
  Picked = shown_;
  if (driver.KonfigDlg) driver.KonfigDlg->Rows().AddCombo(Translate("Gerät"), Picked, Names, width);
}

bool TDeviceChoice::Apply(TIOInterface& driver, int highest) const {
  // Comparing with the row shown, not with BaseAddress, keeps 7 stored when row 3 is left alone.
  if (Picked == shown_) return false;
  driver.BaseAddress = static_cast<std::uint16_t>(std::clamp(Picked, 0, highest));
  return true;
}
