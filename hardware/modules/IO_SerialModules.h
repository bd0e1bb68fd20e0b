// Serial modules of other makers with short byte protocols on their COM port:
// the AK ModulBus modules (AD210, WR64, RD30, relay interface), the IR-365 RF
// thermometer (nibble frames), the H-TRONIC Bluetooth modules (a poll with a
// 17-byte answer, outputs acknowledged in 6 bytes) and the ELV SLA1 (DLE
// escaped STX/ETX frames). Every receive buffer is bounded.
#pragma once

#include <cstdint>

#include "hardware/framework/IO_FrameEscape.h"
#include "hardware/modules/IO_SerialModule.h"

// ---- AK ModulBus ----

class TAD210AInPort : public TSerialPort {
 public:
  TAD210AInPort();
};

class TAD210DigitalPort : public TSerialPort {
 public:
  TAD210DigitalPort();
};

class TAD210 : public TComByteInterface {
 public:
  static constexpr int MaxRequestDelay = 5300;
  TAD210();
  void MachEsJetzt() override;
  void SimStart() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "AD210-"; }
  std::string BiboName() const override { return "AD210"; }
  std::string Beschriftung() const override { return "AD210"; }
  void SetupComm() override;

  TAD210AInPort& AnalogPort() const { return static_cast<TAD210AInPort&>(*Ports[0]); }
  TAD210DigitalPort& PwmPort() const { return static_cast<TAD210DigitalPort&>(*Ports[1]); }

  int RequestDelay = 0;
  char Command = '@';
  bool Awaiting = false;
  serialmod::TRxText<2> Buffer;
  TAnswerWait Wait;

 private:
  bool Exact() const;
  char After(char command) const;
  std::uint32_t stamp_ = 0;
  // The first command after a start goes out at once.
  bool due_ = true;
};

class TWR64DigitalPort : public TSerialPort {
 public:
  TWR64DigitalPort();
};

// A module at a device address that is sent its output byte whenever that
// byte changes; the start sends it once whatever it holds.
class TAddressedOutputModule : public TComByteInterface {
 public:
  void MachEsJetzt() override;
  void SimStart() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;

  int Device = 1;
  std::uint8_t LastSent = 0;

 protected:
  // purgeAtStart: the line is emptied when the circuit starts.
  explicit TAddressedOutputModule(bool purgeAtStart) : PurgeAtStart(purgeAtStart) {}
  // The frame that carries a changed output byte.
  virtual void SendOutput(TCate& c, std::uint8_t data) = 0;

 private:
  bool PurgeAtStart;
};

class TWR64 : public TAddressedOutputModule {
 public:
  TWR64();
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "WR64-"; }
  std::string BiboName() const override { return "WR64"; }
  std::string Beschriftung() const override { return "WR64"; }
  void SetupComm() override;

  int Group = 1;

 protected:
  void SendOutput(TCate& c, std::uint8_t data) override;
};

class TRD30DigitalPort : public TSerialPort {
 public:
  TRD30DigitalPort();
};

class TRD30 : public TComByteInterface {
 public:
  TRD30();
  void MachEsJetzt() override;
  void SimStart() override;
  std::string Praefix() const override { return "RD30-"; }
  std::string BiboName() const override { return "RD30"; }
  std::string Beschriftung() const override { return "RD30"; }
  void SetupComm() override;
};

class TRelIntDigitalPort : public TSerialPort {
 public:
  TRelIntDigitalPort();
};

class TRelInt : public TAddressedOutputModule {
 public:
  TRelInt();
  std::string Praefix() const override { return "RelInt-"; }
  std::string BiboName() const override { return "Rel. Interface"; }
  std::string Beschriftung() const override { return "Rel. Interface"; }
  void SetupComm() override;

 protected:
  void SendOutput(TCate& c, std::uint8_t data) override;
};

// ---- IR-365 RF ----

class TIR365RFPort : public TSerialPort {
 public:
  // Bytes taken from the line in one step; more stay queued for the next.
  static constexpr int MaxPerStep = 101;
  TIR365RFPort();
  void SimStart() override;
  void MachEsJetzt() override;
  // One nibble per byte; a frame is 14 of them, a longer run is kept only far
  // enough to be known as too long.
  serialmod::TRxText<16> Nibbles;

 private:
  void Decode();
};

class TIR365RF : public TComByteInterface {
 public:
  TIR365RF();
  std::string Praefix() const override { return "IR365-"; }
  std::string BiboName() const override { return "Voltcraft IR-365 RF\rThermometer"; }
  std::string Beschriftung() const override { return "IR-365 RF"; }
  void SetupComm() override;
  TIR365RFPort& DataPort() const { return static_cast<TIR365RFPort&>(*Ports[0]); }
};

// ---- H-TRONIC Bluetooth ----

// One request and its answer of Size bytes at a time; TimedOut once an answer
// stays away longer than SilenceMs.
template <std::size_t Size>
class THTronic_BT_ExchangePort : public TSerialPort {
 public:
  static constexpr std::uint32_t SilenceMs = 5000;
  // Forgets a pending exchange and empties the input of an open port.
  void SimStart() override;
  bool Awaiting = false;
  bool TimedOut = false;
  std::uint32_t Tick = 0;
  serialmod::TRxText<Size> Buffer;

 protected:
  // Marks TimedOut when the answer is overdue, then takes what has arrived;
  // true once the whole answer is in Buffer.
  bool Collect(TCate* c);
};
extern template class THTronic_BT_ExchangePort<17>;
extern template class THTronic_BT_ExchangePort<6>;

// Polled for a 17-byte answer that begins with eight 12-bit channels, high byte first.
class THTronic_BT_ModulAInPort : public THTronic_BT_ExchangePort<17> {
 public:
  THTronic_BT_ModulAInPort();
  void MachEsJetzt() override;
};

// Each change of the outputs is acknowledged in 6 bytes.
class THTronic_BT_ModulDOutPort : public THTronic_BT_ExchangePort<6> {
 public:
  THTronic_BT_ModulDOutPort();
  void SimStart() override;
  void MachEsJetzt() override;
  std::uint8_t LastSent = 0;
};

class THTronic_BT_Modul : public TComByteInterface {
 public:
  THTronic_BT_Modul();
  void MachEsJetzt() override;
  std::string Praefix() const override { return "HTBT"; }
  std::string BiboName() const override { return "H-TRONIC Bluetooth"; }
  std::string Beschriftung() const override { return "H-TRONIC Bluetooth"; }
  void SetupComm() override;

  THTronic_BT_ModulAInPort& AnalogPort() const { return static_cast<THTronic_BT_ModulAInPort&>(*Ports[0]); }
  // nullptr for the model without outputs.
  THTronic_BT_ModulDOutPort* OutPort() const {
    return Ports.size() > 1 ? static_cast<THTronic_BT_ModulDOutPort*>(Ports[1].get()) : nullptr;
  }
  int Restarts = 0;

 protected:
  // Stop, a short pause, start: a module that stopped answering gets its port anew.
  void Restart();
};

class THTronic_HB627 : public THTronic_BT_Modul {
 public:
  THTronic_HB627();
  void MachEsJetzt() override;
  std::string Praefix() const override { return "HB627"; }
  std::string BiboName() const override { return "H-TRONIC HB627"; }
  std::string Beschriftung() const override { return "H-TRONIC HB627"; }
};

class THTronic_HB628 : public THTronic_BT_Modul {
 public:
  THTronic_HB628();
  void SimStart() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "HB628"; }
  std::string BiboName() const override { return "H-TRONIC HB628"; }
  std::string Beschriftung() const override { return "H-TRONIC HB628"; }
  bool Watchdog = false;
};

// ---- ELV SLA1 ----

class TELV_SLA1DInPort : public TSerialDInPort {
 public:
  TELV_SLA1DInPort();
  void MachEsJetzt() override;
  // A frame's bytes after unescaping; a longer run than any frame is cut.
  serialmod::TRxText<64> Frame;
  // The previous byte was an unescaped DLE: the next one is data.
  bool Escaped = false;

 private:
  void Take(std::uint8_t b);
};

class TELV_SLA1 : public TComByteInterface {
 public:
  TELV_SLA1();
  void getKonfigData() override;
  std::string Praefix() const override { return "SLA1-"; }
  std::string BiboName() const override { return "ELV SLA1"; }
  std::string Beschriftung() const override { return "ELV SLA1"; }
  void SetupComm() override;
  TELV_SLA1DInPort& InPort() const { return static_cast<TELV_SLA1DInPort&>(*Ports[0]); }
};
