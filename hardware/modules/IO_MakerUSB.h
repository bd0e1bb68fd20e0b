// The maker's own USB devices: the converters and the relay module on the CH341
// bridge (its library shared with the generic CH341A driver), the Parvo-9
// output module on its own library, and the relay card on a virtual serial port.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "hardware/framework/IO_Framework.h"
#include "hardware/framework/IO_srial.h"

class IPropertySink;

// What the four CH341 modules share: the bridge's device index in the base
// address, the bind step under the module's caption, the "Gerät" row.
class TNelmorCH341Driver : public TIOInterface {
 public:
  explicit TNelmorCH341Driver(const char* caption);

  void getKonfigData() override;
  void setKonfigData() override;
  int ExecuteKonfigDialog() override;
  void SimStop() override;
  void readFromStream(TStream& stream, TReader& reader) override;

 protected:
  // The bind step, then the device opened; false when the library is missing.
  bool StartBridge();
  // The ports as built when a record carried other pins than they have.
  virtual void RestorePorts() = 0;
  virtual std::size_t PortPinCount() const = 0;
  const char* caption_;
  int deviceCopy_ = 0;
};

class TNelmor_DAC_Port : public TAOutPort {
 public:
  TNelmor_DAC_Port();
  void MachEsJetzt() override;
  int LastA = -1, LastB = -1;

 private:
  std::array<std::uint8_t, 100> stream_{};
};

class TNelmor_DAC : public TNelmorCH341Driver {
 public:
  TNelmor_DAC();
  void MachEsJetzt() override;
  void SimStart() override;
  std::string Praefix() const override { return "DAC-"; }
  std::string BiboName() const override { return "Nelmor\rUSB DAC"; }
  std::string Beschriftung() const override { return "DAC"; }

 protected:
  void RestorePorts() override;
  std::size_t PortPinCount() const override { return 2; }
};

// The I2C converter behind both analog modules: per channel the conversion
// mode, the polarity of the differential inputs and the last accepted reading;
// the converter answers each request with the conversion of the one before.
class TNelmorConverterPort : public TAInPort {
 public:
  static constexpr int Channels = 12;
  std::array<int, Channels> Mode{};      // 0 bipolar, 8 unipolar
  std::array<int, Channels> Polarity{};  // 0 normal, 0x40 reversed (differential inputs)
  std::array<int, Channels> Reading{};
  int Scan = 0;
  int Pending = 0;

  // The 12-bit result of requesting channel n (0 when the bridge gave nothing).
  int Request(int n);
  void ResetChannels();

 protected:
  // The rules by which a result r of the pending channel p is taken, with n just requested.
  void Accept(int p, int n, int r);
};

class TNelmor_ADC_Port : public TNelmorConverterPort {
 public:
  TNelmor_ADC_Port();
  bool Disabled(int channel) const;
  // One request of the scan; false when every channel is disabled.
  bool NextReading();
};

// What the two analog modules share: the stream mode of the converter, the
// request delay between steps, the options rows and a record of two integers.
class TNelmorConverterDriver : public TNelmorCH341Driver {
 public:
  using TNelmorCH341Driver::TNelmorCH341Driver;
  int RequestDelay = 0;

  void SimStart() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;

 protected:
  // True when a step is due: running, bound, and the request delay passed.
  bool StepDue();
  // The integer stored before the request delay, kept to what the dialog allows.
  virtual int& Leading() = 0;
  virtual int LeadingWithin(int v) const { return v; }
  // The rows between the options caption and the delay row, and the pins at the start.
  virtual void AddOptionRows(IPropertySink&) {}
  virtual void StartPins() = 0;
  virtual bool PinsHaveShunts() const = 0;

 private:
  std::int64_t lastStep_ = 0;
};

class TNelmor_ADC : public TNelmorConverterDriver {
 public:
  TNelmor_ADC();
  int REFCMP = 4095;

  void MachEsJetzt() override;
  std::string Praefix() const override { return "ADC-"; }
  std::string BiboName() const override { return "Nelmor\rUSB ADC"; }
  std::string Beschriftung() const override { return "ADC"; }
  TNelmor_ADC_Port& AdcPort() const { return static_cast<TNelmor_ADC_Port&>(*Ports[0]); }

 protected:
  void RestorePorts() override;
  std::size_t PortPinCount() const override { return 12; }
  int& Leading() override { return REFCMP; }
  int LeadingWithin(int v) const override { return std::clamp(v, 1, 5200); }
  void AddOptionRows(IPropertySink& sheet) override;
  void StartPins() override;
  bool PinsHaveShunts() const override { return false; }
};

class TNelmor_ADC_PT100_Port : public TNelmorConverterPort {
 public:
  TNelmor_ADC_PT100_Port();
  void NextReading();
  // The temperature of sensor i (1..4) from its channels' readings; 10000 on an arithmetic fault.
  Extended Temperature(int i) const;
  static constexpr int DefaultShunt = 220;
};

class TNelmor_ADC_PT100 : public TNelmorConverterDriver {
 public:
  TNelmor_ADC_PT100();
  int Stored = 700;

  void MachEsJetzt() override;
  std::string Praefix() const override { return "ADC-"; }
  std::string BiboName() const override { return "Nelmor\rUSB ADC(PT100)"; }
  std::string Beschriftung() const override { return "PT100 @ ADC"; }
  TNelmor_ADC_PT100_Port& TempPort() const { return static_cast<TNelmor_ADC_PT100_Port&>(*Ports[0]); }

 protected:
  void RestorePorts() override;
  std::size_t PortPinCount() const override { return 4; }
  int& Leading() override { return Stored; }
  void StartPins() override;
  bool PinsHaveShunts() const override { return true; }
};

class TNelmor_Brask_Port : public TDOutPort {
 public:
  TNelmor_Brask_Port();
  void MachEsJetzt() override;
  std::uint8_t Last = 0;
};

class TNelmor_Brask : public TNelmorCH341Driver {
 public:
  TNelmor_Brask();
  void MachEsJetzt() override;
  void SimStart() override;
  std::string Praefix() const override { return "Brask-"; }
  std::string BiboName() const override { return "Nelmor\rUSB Brask"; }
  std::string Beschriftung() const override { return "REL"; }

 protected:
  void RestorePorts() override;
  std::size_t PortPinCount() const override { return 8; }
};

// The pin dialogs of the analog modules: "Kanal deaktivieren", and the PT100's shunt.
void ConfigureNelmorPin(TPin& pin, bool shunt);

class TPARVO9Port : public TDOutPort {
 public:
  TPARVO9Port();
  void MachEsJetzt() override;
  std::uint16_t Last = 0;
};

class TPARVO9 : public TIOInterface {
 public:
  TPARVO9();
  void getKonfigData() override;
  void setKonfigData() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  std::string Praefix() const override { return "PARVO9-"; }
  std::string BiboName() const override { return "Nelmor\rParvo-9"; }
  std::string Beschriftung() const override { return "Parvo-9"; }
  TPARVO9Port& OutPort() const { return static_cast<TPARVO9Port&>(*Ports[0]); }

 private:
  int deviceCopy_ = 0;
};

class TNelmorRelaisOutPort : public TSerialDOutPort {
 public:
  TNelmorRelaisOutPort();
  void MachEsJetzt() override;
  int Relay = 1;
  std::array<bool, 8> Sent{};
};

class TNelmorRelais : public TSerialInterface {
 public:
  TNelmorRelais();
  void SetupComm() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "UREL1-"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override;
};
