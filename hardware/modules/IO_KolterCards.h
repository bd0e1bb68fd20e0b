// One card maker's ISA and PCI cards reached through their I/O registers:
// analog input cards read by small state machines (select a channel, start the
// conversion, read once ready) so no step waits longer than a settling pause,
// analog output latches, digital cards by card type, and a three-counter card.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/modules/IO_PortCards.h"

class TPropRow;

// What sets one card apart: its class name in the class checks, its pin
// prefix, its library entry and symbol caption, and how many registers above
// the base address it claims.
struct KolterCardFacts {
  const char* ClassName;
  const char* Prefix;
  const char* LibraryName;
  const char* Caption;
  unsigned Registers;
};

class TKolterCard : public TKolterPortInterface {
 public:
  int RequestPortAccess() override;
  std::string Praefix() const override { return Facts.Prefix; }
  std::string BiboName() const override { return Facts.LibraryName; }
  std::string Beschriftung() const override { return Facts.Caption; }
  std::vector<std::string> BaseClassNames() const override;

 protected:
  explicit TKolterCard(const KolterCardFacts& facts) : Facts(facts) {}

 private:
  KolterCardFacts Facts;
};

// The analog inputs of these cards are scanned one step at a time so that no
// step waits: select the next of the 16 channels, start its conversion, and
// read it once the card reports it ready.
class TScanningAInPort : public TAInPort {
 public:
  std::uint8_t Channel = 0;
  bool Selected = false;
  bool Started = false;

  void MachEsJetzt() override;

 protected:
  // Asked first at every step.
  virtual bool Ready() = 0;
  virtual void SelectChannel() = 0;
  virtual void StartConversion() = 0;
  // The raw value of the finished conversion of Channel.
  virtual std::uint16_t Conversion() = 0;
};

// ---- AD12LC: 16 inputs of 12 bits and the 8-bit port A of its 8255 ----

class TAD12AInPort : public TScanningAInPort {
 public:
  TAD12AInPort();
  bool Unipolar = true;

  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SetUnipolar(bool unipolar);

 protected:
  bool Ready() override;
  void SelectChannel() override;
  void StartConversion() override;
  std::uint16_t Conversion() override;
};

class TAD12DigitalPort : public T8255PortA {
 public:
  TAD12DigitalPort();
  void SetAsInput() override;
  void SetAsOutput() override;
  void readFromStream(TStream& stream, TReader& reader) override;

 private:
  void Relabel();
};

class TAD12LC : public TKolterCard {
 public:
  TAD12LC();
  std::vector<std::string> DigitalItems, AnalogItems;
  int DigitalValue = 0;
  int AnalogValue = 0;
  int ControlWord = 0x98;

  void Reset() override;
  void setKonfigData() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  TAD12AInPort& Analog() const { return static_cast<TAD12AInPort&>(*Ports[0]); }
  TAD12DigitalPort& Digital() const { return static_cast<TAD12DigitalPort&>(*Ports[1]); }
};

// ---- ADGVT: 16 inputs of 16 bits shifted out serially ----

class TADGVTAInPort : public TScanningAInPort {
 public:
  TADGVTAInPort();
  std::uint8_t Range = 2;

  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SetRange(int index);

 protected:
  bool Ready() override;
  void SelectChannel() override;
  void StartConversion() override;
  std::uint16_t Conversion() override;
};

class TADGVT : public TKolterCard {
 public:
  TADGVT();
  int RangeValue = 0;
  std::vector<std::string> RangeItems;

  void Reset() override;
  void setKonfigData() override;
  void getKonfigData() override;
  void SimStart() override;
  int RequestPortAccess() override;
  TADGVTAInPort& Input() const { return static_cast<TADGVTAInPort&>(*Ports[0]); }
};

// ---- DAC-4: four outputs of 12 bits at a fixed address ----

class TDAC4AOutPort : public TAOutPort {
 public:
  TDAC4AOutPort();
  void MachEsJetzt() override;
};

class TDAC4 : public TKolterCard {
 public:
  TDAC4();
  void setKonfigData() override;
  void SimStart() override;
  int ExecuteKonfigDialog() override;
};

// ---- PCI analog card family ----

class TADInPort : public TScanningAInPort {
 public:
  TADInPort();
  double SettlingTime = 0.05;

  void SetRange(int index);

 protected:
  bool Ready() override;
  void SelectChannel() override;
  void StartConversion() override;
  std::uint16_t Conversion() override;
};

class TDigitalInPort : public TDInPort {
 public:
  TDigitalInPort();
  void MachEsJetzt() override;
};

namespace pcianalog {
class TDAOutPort : public TAOutPort {
 public:
  TDAOutPort();
  void MachEsJetzt() override;
};
class TDigitalOutPort : public TDOutPort {
 public:
  TDigitalOutPort();
  void MachEsJetzt() override;
};
}  // namespace pcianalog

class TPCIAnalogkarte : public TKolterCard {
 public:
  TPCIAnalogkarte();
  std::vector<std::string> RangeItems, TypeItems;
  int RangeValue = 0;
  int TypeValue = 0;
  TPropRow* TypeRow = nullptr;
  TPropRow* RangeRow = nullptr;
  std::uint8_t CardType = 1;
  std::uint8_t Range = 0;

  void setKonfigData() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string BiboName() const override;
  std::string Beschriftung() const override;
  void BuildPorts(int cardType);
  void TypeChanged();
  void RangeChanged();

 private:
  void ApplyRange();
};

// ---- PCI-DAC 416/412 ----

namespace dac416 {
class TDAOutPort : public TAOutPort {
 public:
  TDAOutPort();
  int Span = 0;
  bool Unipolar = false;

  void MachEsJetzt() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SetRange(int index);
};
class TDigitalOutPort : public TDOutPort {
 public:
  TDigitalOutPort();
  void MachEsJetzt() override;
};
}  // namespace dac416

class TDAC416 : public TKolterCard {
 public:
  TDAC416();
  int SpanValue = 0;
  int ModeValue = 0;
  std::vector<std::string> SpanItems, ModeItems;
  TPropRow* SpanRow = nullptr;
  TPropRow* ModeRow = nullptr;

  void setKonfigData() override;
  void getKonfigData() override;
  void RangeChanged();
  dac416::TDAOutPort& Outputs() const { return static_cast<dac416::TDAOutPort&>(*Ports[0]); }
};

// ---- Opto-3 ----

class TOpto3DOutPort : public TDOutPort {
 public:
  TOpto3DOutPort();
  void MachEsJetzt() override;
};
class TOpto3DInPort : public TDInPort {
 public:
  TOpto3DInPort();
  void MachEsJetzt() override;
};

class TOpto3 : public TKolterCard {
 public:
  TOpto3();
  void setKonfigData() override;
  void getKonfigData() override;
};

// ---- PCI digital card family ----

class TRel16Port : public TDOutPort {
 public:
  TRel16Port();
  void MachEsJetzt() override;
};
class TRel8Port : public TDOutPort {
 public:
  TRel8Port();
  void MachEsJetzt() override;
};
class TTTL16OutPort : public TRel16Port {
 public:
  TTTL16OutPort();
};
class TOpto16OutPort : public TRel16Port {
 public:
  TOpto16OutPort();
};
class TOpto16InPort : public TDInPort {
 public:
  TOpto16InPort();
  void MachEsJetzt() override;
};
class TTTL16InPort : public TDInPort {
 public:
  TTTL16InPort();
  void MachEsJetzt() override;
};

class TPCIDigitalkarte : public TKolterCard {
 public:
  TPCIDigitalkarte();
  int TypeValue = 0;
  std::vector<std::string> TypeItems;
  TPropRow* TypeRow = nullptr;
  int CardType = 4;

  void setKonfigData() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string BiboName() const override;
  void BuildPorts();
  void TypeChanged();
};

// ---- PCI counter card ----

class TCounter1CounterPort : public TDInPort {
 public:
  TCounter1CounterPort();
  void MachEsJetzt() override;
};
class TCounter1DigitalPort : public TDOutPort {
 public:
  TCounter1DigitalPort();
  void MachEsJetzt() override;
};

class TCounter1 : public TKolterCard {
 public:
  TCounter1();
  int OscillatorValue = 0;
  std::vector<std::string> OscillatorItems;
  int Oscillator = 2;

  void Reset() override;
  void setKonfigData() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
};
