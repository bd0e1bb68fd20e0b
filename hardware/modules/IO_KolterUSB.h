// The Kolter mini modules behind a USB-to-serial bridge: small shift-register
// devices driven bit by bit on the handshake lines of the shared serial port
// object. DTR carries the data, a break pulse on TXD is the clock, RTS frames
// a write and CTS returns the data. One base driver and one base port hold the
// protocol; the modules only give pins and what each step sends or reads.
#pragma once

#include <cstdint>
#include <string>

#include "hardware/modules/IO_SerialModule.h"

class TKolterUSBPort : public TSerialPort {
 public:
  TKolterUSBPort() { SetIsInput(true); }
  // Bits 0 .. last of value, least significant first, framed by RTS.
  virtual void WriteBits(std::uint16_t value, int last);
  // Loads the module's register, then bits 0 .. last from CTS.
  virtual std::uint16_t ReadBits(int last);
  virtual void DataHigh();
  virtual void DataLow();
  virtual void ClockPulse();

 protected:
  void Line(TSerialLine line, bool on);
};

class TKolterUSBInterface : public TComByteInterface {
 public:
  TKolterUSBInterface();
  // The port served in the last step.
  int PortIndex = 0;
  void SimStart() override;
  void MachEsJetzt() override;
  void SetupComm() override;
  virtual void ResetModule();
};

// ---- counter ----

class TMini_CounterInPort : public TKolterUSBPort {
 public:
  TMini_CounterInPort();
  void MachEsJetzt() override;
};
class TMini_CounterOutPort : public TKolterUSBPort {
 public:
  TMini_CounterOutPort();
  void MachEsJetzt() override;
  void SimStart() override;
  bool LastReset = false;
};
class TMini_Counter : public TKolterUSBInterface {
 public:
  TMini_Counter();
  std::string Praefix() const override { return "CNT"; }
  std::string BiboName() const override { return "Kolter mini\rUSB-Counter "; }
  std::string Beschriftung() const override { return "CNT"; }
};

// ---- D/A converter ----

class TMini_DACOutPort : public TKolterUSBPort {
 public:
  TMini_DACOutPort();
  void MachEsJetzt() override;
  // Kept from creation on, not reset at a start.
  std::uint16_t LastWord = 0;
};
class TMini_DAC : public TKolterUSBInterface {
 public:
  TMini_DAC();
  std::string Praefix() const override { return "DAC"; }
  std::string BiboName() const override { return "Kolter mini\rVModul-D/A-USB"; }
  std::string Beschriftung() const override { return "DAC"; }
};

// ---- outputs that write on a change, all bits remembered as 0xFFFF at a start ----

class TKolterUSBOutPort : public TKolterUSBPort {
 public:
  TKolterUSBOutPort() { SetIsInput(false); }
  void SimStart() override;
  std::uint16_t LastWord = 0xFFFF;

 protected:
  void WriteChanged(std::uint16_t word, int last);
};

class TMini_IOOutPort : public TKolterUSBOutPort {
 public:
  TMini_IOOutPort();
  void MachEsJetzt() override;
};
class TMini_IOInPort : public TKolterUSBPort {
 public:
  TMini_IOInPort();
  void MachEsJetzt() override;
};
class TMini_IO : public TKolterUSBInterface {
 public:
  TMini_IO();
  std::string Praefix() const override { return "I/O"; }
  std::string BiboName() const override { return "Kolter mini\rVModul-I/O-USB"; }
  std::string Beschriftung() const override { return "I/O"; }
};

class TMini_ProtoOutPort : public TKolterUSBOutPort {
 public:
  TMini_ProtoOutPort();
  void MachEsJetzt() override;
};
class TMini_ProtoInPort : public TKolterUSBPort {
 public:
  TMini_ProtoInPort();
  void MachEsJetzt() override;
};
class TMini_Proto : public TKolterUSBInterface {
 public:
  TMini_Proto();
  std::string Praefix() const override { return "I/O"; }
  std::string BiboName() const override { return "Kolter mini\rVModul-Proto-USB"; }
  std::string Beschriftung() const override { return "USB-PROTO"; }
};

class TOpto4OutOutPort : public TKolterUSBOutPort {
 public:
  TOpto4OutOutPort();
  void MachEsJetzt() override;
};
class TOpto4Out : public TKolterUSBInterface {
 public:
  TOpto4Out();
  std::string Praefix() const override { return "OUT"; }
  std::string BiboName() const override { return "Kolter mini\rUSB OPTO-4 OUT"; }
  std::string Beschriftung() const override { return "OPTO-4"; }
};

class TOpto4InInPort : public TKolterUSBPort {
 public:
  TOpto4InInPort();
  void MachEsJetzt() override;
};
class TOpto4In : public TKolterUSBInterface {
 public:
  TOpto4In();
  std::string Praefix() const override { return "INP"; }
  std::string BiboName() const override { return "Kolter mini\rUSB OPTO-4 INP"; }
  std::string Beschriftung() const override { return "OPTO-4"; }
};
