// USB modules reached through the device files of their vendors' kernel
// drivers (platform/DeviceIo): the CompuLAB USB module (one exchange per step,
// groups of inputs switchable to analog) and the SERAI 8/12 USB module, an
// EZ-USB chip whose 8051 program is downloaded at every start as Intel HEX
// records and whose memory is then read and written with vendor requests.
// The device index (1..9, 0 none) is kept as the base address.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"

// A driver on a kernel device file: the device index, its settings key
// "Device", the handle while running and the dialog's device row.
class TDeviceFileInterface : public TIOInterface {
 public:
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;

 protected:
  // The device file's name without its number; the dialog's item without its number.
  TDeviceFileInterface(const char* devicePrefix, const char* itemPrefix)
      : devicePrefix_(devicePrefix), itemPrefix_(itemPrefix) {}
  void OpenDevice();
  void CloseDevice();
  // After the driver's own rows: the pins panel and the "Gerät" row.
  void AddDeviceRow();
  void TakeDeviceRow();
  int handle_ = -1;

 private:
  const char* devicePrefix_;
  const char* itemPrefix_;
  int dlgDevice_ = 0;
  std::vector<std::string> devices_;
};

// ---- CompuLAB USB ----

class TCompulabUSBAnalogInPort : public TIOPort {
 public:
  TCompulabUSBAnalogInPort();
};

class TCompulab_USB : public TDeviceFileInterface {
 public:
  static constexpr std::uint32_t SelectCode = 4, ExchangeCode = 8;
  TCompulab_USB();
  void MachEsJetzt() override;
  void setKonfigData() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  std::string Praefix() const override { return "CLAB"; }
  std::string BiboName() const override { return "CompuLAB USB"; }
  std::string Beschriftung() const override { return "CompuLAB USB"; }

  // DI0..DI3 and DI4..DI7 read as analog values.
  bool AnalogLow = false;
  bool AnalogHigh = false;
  // The analog group selected last: 0x80, 0x00 or 0x40.
  std::uint8_t Selection = 0x80;

 private:
  void Select(std::uint8_t group);
  int dlgLow_ = 0, dlgHigh_ = 0;
};

// ---- SERAI 8/12 USB ----

using TSeraiImage = std::array<std::uint8_t, 401>;

// The records' data stored into the image; the length to download (highest
// address + 1). Data beyond the image and short records are cut.
std::size_t LoadIntelHexRecords(const std::vector<std::string>& records, TSeraiImage& image);
// The module's firmware records for Port C as output or as input.
std::vector<std::string> SeraiFirmware(bool portCOutput);

class TSerai812USBAnalogInPort : public TIOPort {
 public:
  TSerai812USBAnalogInPort();
};
class TSerai812USBPortA : public TIOPort {
 public:
  TSerai812USBPortA();
};
class TSerai812USBPortB : public TIOPort {
 public:
  TSerai812USBPortB();
};
class TSerai812USBPortC : public TIOPort {
 public:
  TSerai812USBPortC();
};

class TSerai812_USB : public TDeviceFileInterface {
 public:
  static constexpr std::uint32_t DownloadCode = 0x22206D, VendorCode = 0x222014;
  TSerai812_USB();
  void MachEsJetzt() override;
  void setKonfigData() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  std::string Praefix() const override { return "SER"; }
  std::string BiboName() const override { return "SERAI 8/12 USB"; }
  std::string Beschriftung() const override { return "SERAI 8/12 USB"; }

  bool PortCOutput() const { return portCOutput_; }
  void SetPortCOutput(bool output);
  const std::vector<std::string>& Firmware() const { return firmware_; }

 private:
  void WriteByte(std::uint16_t address, std::uint8_t value);
  bool ReadBytes(std::uint16_t address, std::uint16_t count);
  bool portCOutput_ = false;
  int lastC_ = -1;
  bool stepped_ = false;
  std::uint32_t lastTick_ = 0;
  std::vector<std::string> firmware_;
  TSeraiImage image_{};
  std::array<std::uint8_t, 41> read_{};
  int dlgPortC_ = 0;
};
