// The HYGROSENS USB modules: relay card, IN32-OUT32 and OUT8-IN8-AD4-DA, each
// on its own library from the program folder. The user picks a module by the
// card number set on it; the driver finds its device when the circuit
// prepares to run, and every port exchanges with it at most every 100 ms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Translate.h"
#include "hardware/boards/DeviceSettings.h"
#include "hardware/boards/HygrosensExports.h"
#include "hardware/boards/VendorLibrary.h"
#include "hardware/framework/IO_Framework.h"

namespace hygrosens {
struct TDeviceCalls;
}

class THygrosensUSB;

// A port of a module: exchanges only while running, with a device found, and
// when more than 100 ms passed since its own last exchange.
class THygrosensPort : public TIOPort {
 public:
  THygrosensUSB* Owner = nullptr;
  std::uint8_t Device = 255;

 protected:
  bool Due();

 private:
  std::uint32_t last_ = 0;
};

class THygrosensDOutPort : public THygrosensPort {
 public:
  using TExchange = TVendorEntry<hygrosens::exports::PB_ReadByte>;
  // The output byte goes out, the input byte comes back (relay card and 8841).
  THygrosensDOutPort(const TExchange& exchange, const TLanguageTexts& pin, const char* shortName, int count);
  void MachEsJetzt() override;

 private:
  const TExchange& exchange_;
};
class THygrosensDInPort : public THygrosensPort {
 public:
  THygrosensDInPort(const TLanguageTexts& pin, const char* shortName, int count);
  void MachEsJetzt() override;
};
class THygrosens32OutPort : public THygrosensPort {
 public:
  THygrosens32OutPort();
  void MachEsJetzt() override;
};
class THygrosens32InPort : public THygrosensPort {
 public:
  THygrosens32InPort();
  void MachEsJetzt() override;
};

// The 8841's analog input modes: the pins each gives.
struct THygrosensMode {
  const char* Text;
  struct TPinRow {
    const char* Name;
    const char* Short;
    bool Signed;
  };
  std::vector<TPinRow> Pins;
};
const std::vector<THygrosensMode>& HygrosensModes();
const std::vector<std::string>& HygrosensModeTexts();

class THygrosensAInPort : public THygrosensPort {
 public:
  THygrosensAInPort();
  void MachEsJetzt() override;
  // Rebuilds the pins for mode 0..3.
  void SetMode(int mode);
  int Mode = 0;
  std::uint8_t Control = 0x44;
};
class THygrosensAOutPort : public THygrosensPort {
 public:
  THygrosensAOutPort();
  void MachEsJetzt() override;
  THygrosensAInPort* Inputs = nullptr;
};

class THygrosensUSB : public TDeviceNumberDriver {
 public:
  THygrosensUSB(const hygrosens::TDeviceCalls& calls, std::uint16_t idBase);

  void getKonfigData() override;
  void setKonfigData() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimPrepare() override;
  void SimStart() override;
  void SimStop() override;

  // The device number the locate step found; 255: none.
  std::uint8_t DeviceNumber = 255;
  // The byte the last output exchange brought back.
  std::uint8_t InputByte = 0;
  const hygrosens::TDeviceCalls& Calls() const { return calls_; }

 protected:
  virtual void BuildPorts() = 0;
  virtual std::vector<std::size_t> PinCounts() const = 0;
  void Locate();
  int cardCopy_ = 0;

 private:
  const hygrosens::TDeviceCalls& calls_;
  std::uint16_t idBase_;
};

class THT_USB_REL : public THygrosensUSB {
 public:
  THT_USB_REL();
  std::string Praefix() const override { return "USBREL-"; }
  std::string BiboName() const override { return "HYGROSENS\rREL8HC-IN8-USB"; }
  std::string Beschriftung() const override { return "REL8HC-IN8-USB"; }

 protected:
  void BuildPorts() override;
  std::vector<std::size_t> PinCounts() const override { return {8, 8}; }
};

class THT_USB_32In32Out : public THygrosensUSB {
 public:
  THT_USB_32In32Out();
  void MachEsJetzt() override;
  void SimStart() override;
  std::string Praefix() const override { return "USB32-"; }
  std::string BiboName() const override { return "HYGROSENS\rIN32-OUT32"; }
  std::string Beschriftung() const override { return "HYGROSENS USB IN32-OUT32"; }

 protected:
  void BuildPorts() override;
  std::vector<std::size_t> PinCounts() const override { return {32, 32}; }

 private:
  bool inputTurn_ = false;
};

class THT_USB_8841 : public THygrosensUSB {
 public:
  THT_USB_8841();
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  std::string Praefix() const override { return "HSADDA-"; }
  std::string BiboName() const override { return "HYGROSENS\rOUT8-IN8-AD4-DA"; }
  std::string Beschriftung() const override { return "HYGROSENS OUT8-IN8-AD4-DA"; }

  THygrosensAInPort& AnalogInputs() const;

 protected:
  void BuildPorts() override;
  std::vector<std::size_t> PinCounts() const override;

 private:
  void ModeChanged(int mode);
  int modeCopy_ = 0;
};
