// The settings-file entries of the drivers that keep a device number: the
// driver's name, and the number as four hex digits.
#pragma once

#include <cstdint>
#include <string>

class TIniFile;
class TIOInterface;

void WriteDeviceSettings(const TIOInterface& driver, TIniFile& ini, const std::string& section);
// The device number kept (0 without one), at most highest.
std::uint16_t ReadDeviceSetting(TIniFile& ini, const std::string& section, std::uint16_t highest = 0xFFFF);
