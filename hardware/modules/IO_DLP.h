// Serial modules driven by one-character commands: the DLP-IO8 (eight
// channels, each analog, digital or a DS18x20 sensor, one served per step,
// with its channel dialog), the DLP-IOR4 relays, the ChromoFlex USP3 frames
// (escaped, CRC-16) sent on a falling clock, and the BK 1856D counter's
// remote control and display reading.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "hardware/framework/IO_FrameEscape.h"
#include "hardware/modules/IO_SerialModule.h"

class IPropertyDialog;

// A module driver whose record is the port record followed by its COM number as an integer.
class TComIntInterface : public TSerialInterface {
 public:
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
};

// ---- DLP-IO8 ----

namespace dlp {
// Where a channel keeps its settings in its pin.
constexpr int kSensorField = 1;
constexpr int kUnitField = 2;
constexpr int kDisabledField = 3;
// Read commands by mode (analog, digital, temperature) and channel.
inline constexpr std::array<std::array<char, 8>, 3> kReadCommands{{
    {'Z', 'X', 'C', 'V', 'B', 'N', 'M', ','},
    {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K'},
    {'9', '0', '-', '=', 'O', 'P', '[', ']'},
}};
inline constexpr std::array<char, 8> kHighCommands{'1', '2', '3', '4', '5', '6', '7', '8'};
inline constexpr std::array<char, 8> kLowCommands{'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I'};
// Keeps a pin's settings to what the channel dialog offers.
void ClampChannel(TPin& pin);
}  // namespace dlp

class TDLP_IO8Port : public TSerialPort {
 public:
  static constexpr int MaxAnswer = 258;
  TDLP_IO8Port();
  void SimStart() override;
  void MachEsJetzt() override;
  int Channel = 0;
  bool Awaiting = false;
  TAnswerWait Wait;
  // The output levels last sent, by channel.
  std::array<bool, 8> Sent{};

 private:
  void Next() { Channel = (Channel + 1) % 8; }
  void Evaluate(TPin& pin, const std::uint8_t* answer);
  std::array<std::uint8_t, MaxAnswer> answer_{};
};

class TDLP_IO8 : public TComIntInterface {
 public:
  TDLP_IO8();
  void getKonfigData() override;
  void setKonfigData() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "DLPIO8-"; }
  std::string BiboName() const override { return "DLP-IO8"; }
  std::string Beschriftung() const override { return "DLP-IO8"; }
  void SetupComm() override;
  TDLP_IO8Port& ChannelPort() const { return static_cast<TDLP_IO8Port&>(*Ports[0]); }
};

// Fills the channel dialog of a pin on dlg (rows and interlocks); the returned
// function stores the choice, as OK does.
std::function<void()> FillDlpChannelDialog(IPropertyDialog& dlg, TPin& pin);
// Shows the channel dialog of a pin modally.
void ConfigureDlpChannel(TPin& pin);

// ---- DLP-IOR4 ----

class TDLP_IOR4Port : public TSerialPort {
 public:
  TDLP_IOR4Port();
  void SimStart() override;
  void MachEsJetzt() override;
  int Relay = 0;
  std::array<bool, 4> Sent{};
};

class TDLP_IOR4 : public TComIntInterface {
 public:
  TDLP_IOR4();
  std::string Praefix() const override { return "IOR4-"; }
  std::string BiboName() const override { return "DLP-IOR4"; }
  std::string Beschriftung() const override { return "DLP-IOR4"; }
  void SetupComm() override;
};

// ---- ChromoFlex ----

class TChromoFlexOutPort : public TSerialPort {
 public:
  static constexpr std::size_t FrameSize = 1001;
  // Bytes of the frame around the data: header 7, CRC 2.
  static constexpr std::size_t MaxData = FrameSize - 9;
  TChromoFlexOutPort();
  void MachEsJetzt() override;
  bool Clock = false;
  // The frame of the last falling clock, unescaped, and its length.
  std::array<std::uint8_t, FrameSize> Frame{};
  std::size_t FrameLength = 0;

 private:
  void SendFrame(TCate& c);
  std::array<std::uint8_t, 1 + 2 * (FrameSize - 1)> line_{};
};

class TChromoFlex : public TComIntInterface {
 public:
  TChromoFlex();
  std::string Praefix() const override { return "USP3-"; }
  std::string BiboName() const override { return Name; }
  std::string Beschriftung() const override { return Name; }
  void SetupComm() override;
  TChromoFlexOutPort& FramePort() const { return static_cast<TChromoFlexOutPort&>(*Ports[0]); }
};

// ---- BK 1856D ----

namespace bk1856 {

// MODE values 0..4 as the counter's function commands.
inline constexpr std::array<const char*, 5> kModeCommands{"F0\r", "F2\r", "F3\r", "F4\r", "F5\r"};

class TControlPort : public TSerialPort {
 public:
  TControlPort();
  void MachEsJetzt() override;
  bool Remote = false;
  bool Hold = false;
  int Mode = -1;
  int Gate = -1;

 private:
  // Writes a three-byte command and waits 100 ms; false when the run stopped meanwhile.
  bool Command(TCate& c, const char* text);
  void Step(TCate& c);
};

class TDataPort : public TSerialPort {
 public:
  static constexpr std::size_t MaxLine = 4096;
  TDataPort();
  void MachEsJetzt() override;
  serialmod::TRxText<MaxLine> Line;

 private:
  void Evaluate();
};

// The display value scaled by the unit's prefix letters.
Extended ScaledValue(const std::string& data, const std::string& unit);

}  // namespace bk1856

class TBK1856D : public TComIntInterface {
 public:
  TBK1856D();
  std::string Praefix() const override { return "BKP-"; }
  std::string BiboName() const override { return "BK PRECISION\r1856D"; }
  std::string Beschriftung() const override { return "BKP 1856D"; }
  void SetupComm() override;
  bk1856::TControlPort& ControlPort() const { return static_cast<bk1856::TControlPort&>(*Ports[0]); }
  bk1856::TDataPort& DataPort() const { return static_cast<bk1856::TDataPort&>(*Ports[1]); }
};
