// COM-port devices driven by short command bytes: the daisy-chained relay
// cards (4-byte frames with an XOR check, never answered), the CompuLAB and
// SIOS interfaces (one command byte per request, one byte per answer, inputs
// and outputs interleaved over the steps) and the H-TRONIC USB A/D module
// (a 2-byte request, a 17-byte answer). An answer awaited too long is given up.
#pragma once

#include <array>
#include <cstdint>

#include "hardware/framework/IO_FrameEscape.h"
#include "hardware/modules/IO_SerialModule.h"

class TPropRow;

// ---- relay cards ----

class TSerRelaisOutPort : public TSerialPort {
 public:
  explicit TSerRelaisOutPort(std::uint8_t address = 1);
  void MachEsJetzt() override;
  std::uint8_t Address;
  // Not reset by a start: a card is written only when its relays change.
  std::uint8_t LastSent = 0;
};

class TSerRelais : public TSerialInterface {
 public:
  static constexpr int MaxCards = 60;
  TSerRelais();
  void setKonfigData() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  std::string Praefix() const override { return "SREL"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override;
  void SetupComm() override;

  int KartenAnz() const { return cards_; }
  // Clamped to 1..60; the card ports are made anew.
  void SetKartenAnz(int n);

 private:
  int cards_ = 0;
  int dlgCards_ = 1;
  TPropRow* cardsRow_ = nullptr;
};

// ---- CompuLAB ----

class TCompuLabDOutPort : public TSerialDOutPort {
 public:
  TCompuLabDOutPort();
  void MachEsJetzt() override;
};

class TCompuLabDInPort : public TSerialDInPort {
 public:
  TCompuLabDInPort();
  void MachEsJetzt() override;
  bool Pending = false;
  TAnswerWait Wait;
};

class TCompuLabAInPort : public TSerialPort {
 public:
  TCompuLabAInPort();
  void MachEsJetzt() override;
  bool Pending = false;
  // 0: the next answer is input B, 1: input A. Not reset by a start.
  int Toggle = 0;
  TAnswerWait Wait;
};

class TCompuLab : public TComByteInterface {
 public:
  TCompuLab();
  void MachEsJetzt() override;
  void Reset() override;
  void SimStart() override;
  std::string Praefix() const override { return "CLAB"; }
  std::string BiboName() const override { return "CompuLAB RS232"; }
  std::string Beschriftung() const override { return "CompuLAB (RS232)"; }
  void SetupComm() override;

  TCompuLabDOutPort& OutPort() const { return static_cast<TCompuLabDOutPort&>(*Ports[0]); }
  TCompuLabDInPort& InPort() const { return static_cast<TCompuLabDInPort&>(*Ports[1]); }
  TCompuLabAInPort& AnalogPort() const { return static_cast<TCompuLabAInPort&>(*Ports[2]); }
  // 1: digital input, 2: analog input.
  int Phase = 1;

 private:
  void Answered(TCate* c);
};

// ---- SIOS ----

class TSiosDOutPort : public TSerialDOutPort {
 public:
  TSiosDOutPort();
  void MachEsJetzt() override;
  void Reset() override;
};

class TSiosAOutPort : public TSerialPort {
 public:
  TSiosAOutPort();
  void MachEsJetzt() override;
  void Reset() override;
  // 0: output B runs next (the first after creation), 1: output A.
  int Toggle = 0;
};

class TSiosDInPort : public TSerialDInPort {
 public:
  TSiosDInPort();
  void MachEsJetzt() override;
  void Reset() override;
  bool Pending = false;
  TAnswerWait Wait;
};

class TSiosAInPort : public TSerialPort {
 public:
  TSiosAInPort();
  void MachEsJetzt() override;
  void Reset() override;
  bool Pending = false;
  // 0..3 for A..D; not reset by a start.
  int Channel = 0;
  TAnswerWait Wait;
};

class TSios : public TComByteInterface {
 public:
  TSios();
  void MachEsJetzt() override;
  void Reset() override;
  void SimStart() override;
  std::string Praefix() const override { return "SIOS"; }
  std::string BiboName() const override { return "SIOS"; }
  std::string Beschriftung() const override { return "SIOS"; }
  void SetupComm() override;

  TSiosDOutPort& OutPort() const { return static_cast<TSiosDOutPort&>(*Ports[0]); }
  TSiosAOutPort& AnalogOutPort() const { return static_cast<TSiosAOutPort&>(*Ports[1]); }
  TSiosDInPort& InPort() const { return static_cast<TSiosDInPort&>(*Ports[2]); }
  TSiosAInPort& AnalogPort() const { return static_cast<TSiosAInPort&>(*Ports[3]); }
  // 2: digital input, 3: analog input.
  int Phase = 2;
  // 0: the digital output port runs next, 1: the analog one.
  int NextOutput = 0;

 private:
  void Answered(TCate* c);
};

// ---- H-TRONIC USB ----

class THTronic_USB_ModulAInPort : public TSerialPort {
 public:
  static constexpr std::size_t AnswerSize = 17;
  THTronic_USB_ModulAInPort();
  void SimStart() override;
  void MachEsJetzt() override;
  serialmod::TRxText<AnswerSize> Buffer;
  bool Pending = false;
  TAnswerWait Wait;

 private:
  void Request(TCate& c);
};

class THTronic_USB_Modul : public TComByteInterface {
 public:
  THTronic_USB_Modul();
  std::string Praefix() const override { return "HTR"; }
  std::string BiboName() const override { return "H-TRONIC USB"; }
  std::string Beschriftung() const override { return "H-TRONIC USB"; }
  void SetupComm() override;
  THTronic_USB_ModulAInPort& AnalogPort() const { return static_cast<THTronic_USB_ModulAInPort&>(*Ports[0]); }
};
