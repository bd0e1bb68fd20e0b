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

#include "core/PropertySink.h"
#include "hardware/framework/IO_Framework.h"

// A driver on a kernel device file: the device index, its settings key
// "Device", the handle while running, the dialog's device row and the names
// the model shows everywhere.
class TDeviceFileInterface : public TIOInterface {
 public:
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  void getKonfigData() override;
  void setKonfigData() override;
  // Nothing was opened without a device.
  void SimStop() override;
  std::string Praefix() const override { return prefix_; }
  std::string BiboName() const override { return model_; }
  std::string Beschriftung() const override { return model_; }

 protected:
  // The device file's name without its number; the dialog's item without its
  // number; the pin prefix; the model's name.
  TDeviceFileInterface(const char* devicePrefix, const char* itemPrefix, const char* prefix, const char* model);
  void OpenDevice();
  // The model's rows after the pins panel and the "Gerät" row, and their taking.
  virtual void AddModelRows(IPropertySink& rows) = 0;
  virtual void TakeModelRows() = 0;
  // The last word to the module before its device closes.
  virtual void BeforeClose() {}
  int handle_ = -1;

 private:
  void AddDeviceRow();
  const char* devicePrefix_;
  const char* itemPrefix_;
  const char* prefix_;
  const char* model_;
  int dlgDevice_ = 0;
  std::vector<std::string> devices_;
  TKeptNumber deviceKept_;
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
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;

  // DI0..DI3 and DI4..DI7 read as analog values.
  bool AnalogLow = false;
  bool AnalogHigh = false;
  // The analog group selected last: 0x80, 0x00 or 0x40.
  std::uint8_t Selection = 0x80;

 private:
  void AddModelRows(IPropertySink& rows) override;
  void TakeModelRows() override;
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
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;

  bool PortCOutput() const { return portCOutput_; }
  void SetPortCOutput(bool output);
  const std::vector<std::string>& Firmware() const { return firmware_; }

 private:
  void AddModelRows(IPropertySink& rows) override;
  void TakeModelRows() override;
  void BeforeClose() override;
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
