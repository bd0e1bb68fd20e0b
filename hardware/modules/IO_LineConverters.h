// Analog-to-digital converter modules clocked bit by bit on a serial port's
// handshake lines: each bit is a change of DTR, RTS or the break state and
// each answer bit a sample of CTS (or DSR). Every module's sequence is written
// once over a small line interface with two sides: the UART's own registers
// reached by port I/O (register drivers) and the operating system's serial
// port object (twins). No byte ever passes through the UART.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hardware/framework/IO_Ports.h"
#include "hardware/modules/IO_SerialModule.h"

namespace hslines {

// The handshake lines of one port, as a converter's sequence uses them.
class ILines {
 public:
  virtual ~ILines() = default;
  virtual void Dtr(bool on) = 0;
  virtual void Rts(bool on) = 0;
  virtual void Break(bool on) = 0;
  // Both modem-control lines as one value (the register side writes it whole;
  // the twin side changes the lines that differ from the last such value).
  virtual void Mcr(bool dtr, bool rts) = 0;
  // The line-control value written whole (the twin side sets the break bit 0x40).
  virtual void Lcr(std::uint8_t value) = 0;
  // Break off by masking the line-control value (the twin side: break off).
  virtual void BreakOffMasked(std::uint8_t mask) = 0;
  virtual bool Cts() = 0;
  virtual bool Dsr() = 0;
  // A short pause: dummy reads on the register side, Delay(twinMs) on the twin
  // side (nothing for 0).
  virtual void Pause(double twinMs) = 0;
  virtual bool Twin() const = 0;
};

// UART registers at base: MCR +4 (bit 0 DTR, bit 1 RTS), LCR +3 (bit 6 break),
// MSR +6 (bit 4 CTS, bit 5 DSR); a pause is PauseReads reads of base+0; every
// MCR change is written Repeat times.
class TRegisterLines final : public ILines {
 public:
  explicit TRegisterLines(std::uint16_t base, int repeat = 1) : base_(base), repeat_(repeat) {}
  void Dtr(bool on) override { McrBit(1, on); }
  void Rts(bool on) override { McrBit(2, on); }
  void Break(bool on) override;
  void Mcr(bool dtr, bool rts) override;
  void Lcr(std::uint8_t value) override;
  void BreakOffMasked(std::uint8_t mask) override;
  bool Cts() override;
  bool Dsr() override;
  void Pause(double twinMs) override;
  bool Twin() const override { return false; }

 private:
  void McrBit(std::uint8_t bit, bool on);
  void WriteMcr(std::uint8_t value);
  std::uint16_t base_;
  int repeat_;
};

// The lines of the twin's open port object; waits are the port's Delay.
class TComLines final : public ILines {
 public:
  TComLines(TCate& comm, TIOPort& port) : c_(comm), port_(port) {}
  void Dtr(bool on) override;
  void Rts(bool on) override;
  void Break(bool on) override;
  void Mcr(bool dtr, bool rts) override;
  void Lcr(std::uint8_t value) override { Break(value & 0x40); }
  void BreakOffMasked(std::uint8_t) override { Break(false); }
  bool Cts() override { return ReadModemLine(c_, 1); }
  bool Dsr() override { return ReadModemLine(c_, 2); }
  void Pause(double twinMs) override;
  bool Twin() const override { return true; }

 private:
  TCate& c_;
  TIOPort& port_;
  bool dtr_ = false, rts_ = false;
};

// What a converter port keeps between steps; the channel runs on across runs.
struct TConverterState {
  std::uint8_t Channel = 0;
  std::uint32_t LastRead = 0;
};

// SERAI 8-12 control byte of channel c: 0x8E + 16 x code (7, 3, 6, 2, 5, 1, 4, 0).
std::uint8_t Serai812Control(int channel);
// ADS12 control byte of channel c: 0x8E + 64 x (c and 1) + 8 x (c and 6).
std::uint8_t Ads12Control(int channel);
// The Conrad converter's 12-character input word of channel c.
const char* ConradWord(int channel);
// The LTC2400's 32 sampled characters as the pin value (5.0 at the raw maximum).
Extended LtcValue(const char* bits, Extended full);

}  // namespace hslines

// ---- ports: register side ----

class TLineRegisterPort : public TAInPort {
 public:
  hslines::TConverterState State;
};

class TSerai18AInPort : public TLineRegisterPort {
 public:
  TSerai18AInPort();
  void MachEsJetzt() override;
  void SimStart() override;
};
class TSerai610AInPort : public TLineRegisterPort {
 public:
  TSerai610AInPort();
  void MachEsJetzt() override;
  void SimStart() override;
};
class TSerai812AInPort : public TLineRegisterPort {
 public:
  TSerai812AInPort();
  void MachEsJetzt() override;
  void SimStart() override;
};
class T8KanalInterfaceAInPort : public TLineRegisterPort {
 public:
  T8KanalInterfaceAInPort();
  void MachEsJetzt() override;
};
class TADS12AInPort : public TLineRegisterPort {
 public:
  TADS12AInPort();
  void MachEsJetzt() override;
};

// ---- ports: twins ----

class TLineTwinPort : public TSerialPort {
 public:
  TLineTwinPort() { SetIsInput(true); }
  hslines::TConverterState State;
};

class TSerai18_APIAInPort : public TLineTwinPort {
 public:
  TSerai18_APIAInPort();
  void MachEsJetzt() override;
  void SimStart() override;
};
class TSerai610_APIAInPort : public TLineTwinPort {
 public:
  TSerai610_APIAInPort();
  void MachEsJetzt() override;
  void SimStart() override;
};
class TSerai812_APIAInPort : public TLineTwinPort {
 public:
  TSerai812_APIAInPort();
  void MachEsJetzt() override;
  void SimStart() override;
};
class T8KanalInterface_APIAInPort : public TLineTwinPort {
 public:
  T8KanalInterface_APIAInPort();
  void MachEsJetzt() override;
};
class TADS12_APIAInPort : public TLineTwinPort {
 public:
  TADS12_APIAInPort();
  void MachEsJetzt() override;
};
class TLTC2400AInPort : public TLineTwinPort {
 public:
  TLTC2400AInPort();
  void MachEsJetzt() override;
  void SimStart() override;
};

// ---- drivers ----

// A register driver: the UART at a COM base address (default 0x03F8).
class TLineRegisterInterface : public TTVicInterface {
 public:
  TLineRegisterInterface();
  void setKonfigData() override;
  void getKonfigData() override;
  int RequestPortAccess() override;

 protected:
  // Ports base .. base + GrantedSpan.
  unsigned GrantedSpan = 6;
  void Finish(std::unique_ptr<TIOPort> port);
};

class TSerai18 : public TLineRegisterInterface {
 public:
  TSerai18();
  std::string Praefix() const override { return "SE-"; }
  std::string BiboName() const override { return "SERAI 1-8"; }
  std::string Beschriftung() const override { return ""; }
};
class TSerai610 : public TLineRegisterInterface {
 public:
  TSerai610();
  std::string Praefix() const override { return "S610-"; }
  std::string BiboName() const override { return "SERAI 6-10"; }
  std::string Beschriftung() const override { return "SERAI 6-10"; }
};
class TSerai812 : public TLineRegisterInterface {
 public:
  TSerai812();
  std::string Praefix() const override { return "S812-"; }
  std::string BiboName() const override { return "SERAI 8-12"; }
  std::string Beschriftung() const override { return "SERAI 8-12"; }
};
class T8KanalInterface : public TLineRegisterInterface {
 public:
  T8KanalInterface();
  std::string Praefix() const override { return "C8K"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "Conrad-8"; }
};
class TADS12 : public TLineRegisterInterface {
 public:
  TADS12();
  std::string Praefix() const override { return "ADS"; }
  std::string BiboName() const override { return "ELV - ADS12"; }
  std::string Beschriftung() const override { return "ELV - ADS12"; }
};

// A twin: the same module on the COM port object; record + COM byte.
class TLineTwinInterface : public TComByteInterface {
 protected:
  void Finish(std::unique_ptr<TIOPort> port);
};

class TSerai18_API : public TLineTwinInterface {
 public:
  TSerai18_API();
  std::string Praefix() const override { return "SE-"; }
  std::string BiboName() const override { return "SERAI 1-8"; }
  std::string Beschriftung() const override { return ""; }
};
class TSerai610_API : public TLineTwinInterface {
 public:
  TSerai610_API();
  std::string Praefix() const override { return "S610-"; }
  std::string BiboName() const override { return "SERAI 6-10"; }
  std::string Beschriftung() const override { return "SERAI 6-10"; }
};
class TSerai812_API : public TLineTwinInterface {
 public:
  TSerai812_API();
  std::string Praefix() const override { return "S812-"; }
  std::string BiboName() const override { return "SERAI 8-12"; }
  std::string Beschriftung() const override { return "SERAI 8-12"; }
};
class T8KanalInterface_API : public TLineTwinInterface {
 public:
  T8KanalInterface_API();
  std::string Praefix() const override { return "C8K"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "Conrad-8"; }
};
class TADS12_API : public TLineTwinInterface {
 public:
  TADS12_API();
  std::string Praefix() const override { return "ADS"; }
  std::string BiboName() const override { return "ELV - ADS12"; }
  std::string Beschriftung() const override { return "ELV - ADS12"; }
};
class TLTC2400 : public TLineTwinInterface {
 public:
  TLTC2400();
  std::string Praefix() const override { return "LTC-"; }
  std::string BiboName() const override { return "ELV-24Bit-AD\r(LTC 2400)"; }
  std::string Beschriftung() const override { return ""; }
};
