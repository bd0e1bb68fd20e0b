// Three serial instruments with protocols of their own: the LCR meter that is
// asked for each reading and answers with 39 characters, the anemometer that
// sends 16-character records, and the weather-sensor receiver whose 8-byte
// radio records are assembled per COM number and decoded by every driver
// listening for its sensor's code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "hardware/framework/IO_srial.h"
#include "hardware/meters/IO_InstrumentText.h"

class TPropRow;

class TLCR4080DataPort : public TSerialPort {
 public:
  TLCR4080DataPort();
  bool Waiting = false;
  std::uint32_t LastTime = 0;
  void SimStart() override;
  void MachEsJetzt() override;
  // Sets the pins from a 39-character answer (characters from 0).
  void Decode(std::string_view answer);

 private:
  TReceiveText text_{256};
};

class TLCR4080 : public TInstrumentInterface {
 public:
  TLCR4080();
  void SetupComm() override;
  std::string Praefix() const override { return "LCR4080-"; }
  std::string BiboName() const override { return "Voltcraft\rLCR 4080"; }
  std::string Beschriftung() const override { return "Voltcraft LCR 4080"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TLCR4080", "TSerialInterface", "TIOInterface", "TIOPort"};
  }
};

// The main value of the five digits for frequency, function and range characters.
Extended LCRMainValue(char frequency, char function, char range, std::string_view digits);
// A secondary, Q or D value of four digits for its range character.
Extended LCRSubValue(char range, std::string_view digits);

class TAN80Port : public TSerialPort {
 public:
  TAN80Port();
  void SimStart() override;
  void MachEsJetzt() override;
  // Sets the pins from a 16-character record; false when it was dropped.
  bool Decode(std::string_view record);

 private:
  TReceiveText text_{256};
};

class TAN80 : public TInstrumentInterface {
 public:
  TAN80();
  void SetupComm() override;
  std::string Praefix() const override { return "AN80-"; }
  std::string BiboName() const override { return "Voltcraft AN-80\rAnemometer"; }
  std::string Beschriftung() const override { return "Voltcraft AN-80"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TAN80", "TSerialInterface", "TIOInterface", "TIOPort"};
  }
};

// One receiver's record being assembled: positions 1..8 (STX, code, d1..d5, ETX).
struct TWeatherRecordState {
  std::array<std::uint8_t, 9> Record{};
  int Position = 1;
  bool Complete = false;
  // One received byte: STX restarts, ETX at position 8 completes.
  void Take(std::uint8_t byte);
};
// Per COM number: drivers on one receiver share a record, receivers never mix.
inline std::array<TWeatherRecordState, kMaxComNumber + 1> WeatherRecordStates;
void ResetWeatherRecordStates();

// The 13 sensor kinds of the dialog's list.
constexpr int kWeatherKinds = 13;
constexpr int kRemoteControlCode = 127;
// The kind of a code (0..12), -1 for a code of no kind.
int WeatherKindOfCode(int code);
int WeatherBaseCode(int kind);
const char* WeatherKindListEntry(int kind);

class TWettersensorInPort : public TSerialPort {
 public:
  TWettersensorInPort();
  // Caption and pins of the code's kind.
  void BuildPins(int code);
  int Code = kRemoteControlCode;
  void MachEsJetzt() override;
  // Sets the pins from a complete record addressed to Code.
  void Decode(const TWeatherRecordState& state);
};

class TWettersensor : public TInstrumentInterface {
 public:
  TWettersensor();
  int Code() const { return code_; }
  // Rebuilds the pins for another code (nothing for the same one).
  void SetCode(int code);
  // The dialog's choices, while it is open.
  int DlgKind = 0;
  int DlgAddress = 0;
  TPropRow* AddressRow = nullptr;

  void SetupComm() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "W-"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "W"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TWettersensor", "TSerialInterface", "TIOInterface", "TIOPort"};
  }

 private:
  int DialogCode() const;
  void Preview();
  int code_ = kRemoteControlCode;
  std::vector<std::string> kindNames_;
};
