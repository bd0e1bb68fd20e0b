// The Kolter V-Modul boards on a serial port's handshake lines: the relay/opto
// board (16 relays, 16 opto inputs), its TTL twin "USB-PROTO" and the 16-channel
// A/D board, each for RS232 and as a USB virtual COM port, and the one-channel
// mini A/D module. The drivers open the COM device themselves (not through the
// shared port object): RTS, DTR and the break state are escapes on it, CTS its
// modem status. RS232 boards clock with a break pulse, USB boards by sending
// one zero byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/PropertySink.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/Serial.h"

namespace vmodul {

// The line primitives on a device that may be missing: without one no call is
// made and CTS reads 0.
void Escape(ISerialDevice* device, TSerialLine line, bool on);
bool Cts(ISerialDevice* device);
// DTR := bit, then Delay(1).
void DataBit(TIOPort& port, ISerialDevice* device, bool bit);
// Break off, on, Delay(ms), off.
void Rs232Clock(TIOPort& port, ISerialDevice* device, double ms);
// One 0x00 byte sent.
void SendZero(ISerialDevice* device);
// RTS off, DTR on, Delay(1), DTR off.
void LoadPulse(TIOPort& port, ISerialDevice* device);
// Break, DTR and RTS off, 5 ms; eight RTS pulses of 3 ms.
void ResetModule(ISerialDevice* device);
// The device of COM n opened exclusively; nullptr for 0 or a port that does not open.
std::unique_ptr<ISerialDevice> OpenCom(int com);
// 256000 Bd, 7 data bits, no parity, 1 stop bit, no flow control.
void SetUsbLine(ISerialDevice& device);

}  // namespace vmodul

// ---- relay/opto board ----

class TVModulOutPort : public TDOutPort {
 public:
  TVModulOutPort();
  void MachEsJetzt() override;
  virtual void set_relais(std::uint16_t pattern);
  ISerialDevice* Device = nullptr;
  std::uint16_t LastPattern = 1;
};

class TVModulInPort : public TDInPort {
 public:
  TVModulInPort();
  void MachEsJetzt() override;
  ISerialDevice* Device = nullptr;
  std::uint32_t LastRead = 0;
};

class TVModulUSBOutPort : public TVModulOutPort {
 public:
  void set_relais(std::uint16_t pattern) override;
};

class TVModulUSBInPort : public TVModulInPort {
 public:
  void MachEsJetzt() override;
};

class TxcomUSBOutPort : public TVModulUSBOutPort {
 public:
  TxcomUSBOutPort();
};

// What the drivers of this family share: the COM number kept as the base
// address, its own device, the COM row.
class TVModulDriver : public TIOInterface {
 public:
  ~TVModulDriver() override;
  int DlgCom = 0;
  void getKonfigData() override;
  void SimStop() override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  ISerialDevice* Device() const { return device_.get(); }

 protected:
  // Opens the COM device (none for 0 or a port that does not open).
  void OpenDevice();
  void CloseDevice();
  // The COM number the dialog's row leaves.
  int PickedCom() const { return comKept_.Picked(DlgCom); }
  std::unique_ptr<ISerialDevice> device_;

 private:
  std::vector<std::string> comNames_;
  TKeptNumber comKept_;
};

class TVModul : public TVModulDriver {
 public:
  TVModul();
  void MachEsJetzt() override;
  void Reset() override;
  void setKonfigData() override;
  void SimStart() override;
  std::string Praefix() const override { return "VModul"; }
  std::string BiboName() const override { return "Kolter\rVModul-I/O"; }
  std::string Beschriftung() const override { return "Kolter VModul-I/O (RS232)"; }

 protected:
  void HandOver();
};

class TVModulUSB : public TVModul {
 public:
  TVModulUSB();
  void SimStart() override;
  std::string Praefix() const override { return "VM"; }
  std::string BiboName() const override { return "Kolter\rVModul-I/O-USB"; }
  std::string Beschriftung() const override { return "Kolter VModul-I/O-USB"; }
};

class TxcomUSB : public TVModulUSB {
 public:
  TxcomUSB();
  std::string Praefix() const override { return "Proto"; }
  std::string BiboName() const override { return "Kolter\rUSB-PROTO"; }
  std::string Beschriftung() const override { return "Kolter USB-Proto"; }
};

// ---- A/D board ----

class TVModulADAInPort : public TAInPort {
 public:
  TVModulADAInPort();
  void MachEsJetzt() override;
  virtual void SetRange(int index);
  virtual void KanalAnfordern();
  virtual void Receive();
  ISerialDevice* Device = nullptr;
  std::uint8_t Pending = 0;
  std::uint8_t Channel = 0;
  std::uint32_t LastAction = 0;

 protected:
  void Store(std::uint16_t raw);
};

class TVModulADUSBAInPort : public TVModulADAInPort {
 public:
  void KanalAnfordern() override;
  void Receive() override;
};

class TMini_ADAInPort : public TVModulADUSBAInPort {
 public:
  TMini_ADAInPort();
};

class TVModulAD : public TVModulDriver {
 public:
  TVModulAD();
  int Range = 0;
  int DlgRange = 0;
  void getKonfigData() override;
  void setKonfigData() override;
  void SimStart() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "VM-AD"; }
  std::string BiboName() const override { return "Kolter\rVModul-A/D"; }
  std::string Beschriftung() const override { return "Kolter VModul A/D (RS232)"; }
  TVModulADAInPort& Input() const { return static_cast<TVModulADAInPort&>(*Ports[0]); }

 protected:
  void Rebuild(std::unique_ptr<TVModulADAInPort> port);

 private:
  std::vector<std::string> ranges_;
};

class TVModulADUSB : public TVModulAD {
 public:
  TVModulADUSB();
  void SimStart() override;
  std::string Praefix() const override { return "VM-AD"; }
  std::string BiboName() const override { return "Kolter\rVModul-A/D-USB"; }
  std::string Beschriftung() const override { return "Kolter VModul A/D-USB"; }
};

class TMini_AD : public TVModulADUSB {
 public:
  TMini_AD();
  std::string Praefix() const override { return "VAD"; }
  std::string BiboName() const override { return "Kolter mini\rVModul-A/D-USB"; }
  std::string Beschriftung() const override { return "A/D"; }
};
