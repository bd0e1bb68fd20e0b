// ELV USB modules on an FTDI bridge, each speaking its own framed byte
// protocol through the D2XX entry points: the UIO88 (eight outputs, eight
// inputs; found by serial number, its own library), and the UAD 8 and UDA 7
// converters (eight analog inputs / outputs; opened by list index).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/boards/DLL_FTDI_D2XX.h"
#include "hardware/boards/DeviceSettings.h"
#include "hardware/framework/IO_FrameEscape.h"
#include "hardware/framework/IO_Framework.h"

class TUIO88 : public TIOInterface {
 public:
  TUIO88();

  std::string PreferredSerialNo;

  void MachEsJetzt() override;
  void SimStart() override;
  void SimStop() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  std::string Praefix() const override { return "UIO88-"; }
  std::string BiboName() const override { return "ELV-UIO88"; }
  std::string Beschriftung() const override { return "ELV-UIO88"; }

  // Serial numbers of the attached "ELV USB-I/O-Interface" devices, in list order.
  void SearchDevices();
  const std::vector<std::string>& SerialNumbers() const { return serials_; }
  d2xx::Handle Handle() const { return handle_; }

 private:
  bool Busy() const;
  bool Open();
  void OutputStep();
  void InputStep();

  d2xx::Handle handle_ = nullptr;
  bool inputNext_ = false;
  std::vector<std::string> serials_;
  TDeviceChoice devices_;
  int lastOut_ = -1;
  bool pending_ = false;
  std::array<std::uint8_t, 16> text_{};
  std::size_t textLength_ = 0;
  TAnswerWait wait_;
};

// What the two converters share: the device found by its description and
// opened by list index, their dialog, settings and stop.
class TELVConverter : public TDeviceNumberDriver {
 public:
  void SimStop() override;
  void getKonfigData() override;
  void setKonfigData() override;
  std::string BiboName() const override { return Name; }
  std::string Beschriftung() const override { return Name; }

  d2xx::Handle Handle() const { return handle_; }
  bool IsOpen() const { return open_; }

 protected:
  TELVConverter(const char* description, const char* dialogEntry);
  bool BindLibrary();
  // Opens the device number's device of this description; true when open.
  bool Open();

  d2xx::Handle handle_ = nullptr;
  bool open_ = false;
  int channel_ = 1;

 private:
  const char* description_;
  const char* dialogEntry_;
  TDeviceChoice devices_;
};

class TUAD8 : public TELVConverter {
 public:
  TUAD8();
  void MachEsJetzt() override;
  void SimStart() override;
  std::string Praefix() const override { return "UAD8-"; }

 private:
  void NextChannel();

  bool awaited_ = false;
  std::array<std::uint8_t, 128> text_{};
  std::size_t textLength_ = 0;
  TAnswerWait wait_;
};

class TUDA7 : public TELVConverter {
 public:
  TUDA7();
  void MachEsJetzt() override;
  void SimStart() override;
  std::string Praefix() const override { return "UDA7-"; }

 private:
  std::array<Extended, 8> sent_{};
};
