// Boards that speak their own byte protocol on a COM port, with no vendor
// library: the fischertechnik Intelligent Interface (a command every 20 ms,
// its answer paired with the command two exchanges back), the Ravar/Elexol
// USB I/O 24 (three letter ports, one input read at a time) and the Velleman
// K8056 relay card (checksummed frames, only on a change).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hardware/framework/IO_FrameEscape.h"
#include "hardware/framework/IO_srial.h"

// ---- fischertechnik Intelligent Interface ----

class TFT_IntelligentDOutPort : public TSerialPort {
 public:
  TFT_IntelligentDOutPort();
  // Bit i for pin i high (M1L, M1R, M2L, ...).
  std::uint8_t OutputByte() const;
  // The command sent last; the next one is the other of the pair.
  std::uint8_t Command = 0xC5;
  std::uint8_t Other = 0xC9;
  void Alternate() { std::swap(Command, Other); }

 protected:
  void MotorPins(int first);
};

class TFT_IntelligentDInPort : public TSerialPort {
 public:
  TFT_IntelligentDInPort();

 protected:
  void InputPins(int first);
};

class TFT_IntelligentAInPort : public TSerialPort {
 public:
  TFT_IntelligentAInPort();
  // An answer's analog value, paired with the command current when it was read.
  void Take(std::uint16_t value, std::uint8_t command);
};

class TFT_IntelligentExtensionDOutPort : public TFT_IntelligentDOutPort {
 public:
  TFT_IntelligentExtensionDOutPort();
};

class TFT_IntelligentExtensionDInPort : public TFT_IntelligentDInPort {
 public:
  TFT_IntelligentExtensionDInPort();
};

class TFT_Intelligent : public TSerialInterface {
 public:
  static constexpr std::uint32_t ExchangeMs = 20;
  TFT_Intelligent();
  void MachEsJetzt() override;
  void SimStart() override;
  void SetupComm() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "FTI"; }
  std::string BiboName() const override { return "fischertechnik\rInterface 30402"; }
  std::string Beschriftung() const override { return "fischertechnik 30402"; }

  TFT_IntelligentDOutPort& MotorPort() const { return static_cast<TFT_IntelligentDOutPort&>(*Ports[0]); }
  TFT_IntelligentDInPort& InputPort() const { return static_cast<TFT_IntelligentDInPort&>(*Ports[1]); }
  TFT_IntelligentAInPort& AnalogPort() const { return static_cast<TFT_IntelligentAInPort&>(*Ports.back()); }
  std::uint32_t LastExchange = 0;

 protected:
  virtual void SendCommand(TCate& c);
  virtual void TakeAnswer(TCate& c);
  // Bytes that must wait before an answer is read.
  virtual int Threshold() const { return 2; }
};

class TFT_IntelligentExtension : public TFT_Intelligent {
 public:
  TFT_IntelligentExtension();
  std::string Praefix() const override { return "FTIE"; }
  std::string BiboName() const override { return "fischertechnik\r30402 + 16554"; }
  std::string Beschriftung() const override { return "fischertechnik 30402 + 16554"; }

  TFT_IntelligentExtensionDInPort& ExtInputPort() const {
    return static_cast<TFT_IntelligentExtensionDInPort&>(*Ports[2]);
  }
  TFT_IntelligentExtensionDOutPort& ExtMotorPort() const {
    return static_cast<TFT_IntelligentExtensionDOutPort&>(*Ports[3]);
  }

 protected:
  void SendCommand(TCate& c) override;
  void TakeAnswer(TCate& c) override;
  int Threshold() const override { return 4; }
};

// ---- Ravar/Elexol USB I/O 24 ----

class TRavar_USB_IO24_Port : public TSerialPort {
 public:
  explicit TRavar_USB_IO24_Port(char letter);
  void SimStart() override;
  void Reset() override;
  char Letter;
  std::uint8_t LastWritten = 255;
  bool Pending = false;
  TAnswerWait Wait;
};

class TRavar_USB_IO24 : public TSerialInterface {
 public:
  TRavar_USB_IO24();
  void MachEsJetzt() override;
  void SimStart() override;
  void SetupComm() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "USB-IO"; }
  std::string BiboName() const override { return "Ravar/Elexol\rUSB I/O 24 II"; }
  std::string Beschriftung() const override { return "USB I/O 24 II"; }

  TRavar_USB_IO24_Port& LetterPort(int i) const {
    return static_cast<TRavar_USB_IO24_Port&>(*Ports[static_cast<std::size_t>(i)]);
  }
  // Input (true) or output for ports A, B, C; the pin counts follow.
  void SetDirections(bool a, bool b, bool c);
  // 0..2: the port whose turn it is to be read.
  int Turn = 0;

 private:
  void CountOutputs();
  std::array<int, 3> dlgDirections_{};
  std::vector<std::string> directionNames_;
};

// ---- Velleman K8056 ----

class TK8056OutPort : public TSerialPort {
 public:
  TK8056OutPort();
  void MachEsJetzt() override;
  std::uint8_t CardAddress = 1;
  // Not reset by a start or stop: a card is written only when its relays change.
  std::uint8_t LastSent = 0;
};

class TK8056 : public TSerialInterface {
 public:
  TK8056();
  void setKonfigData() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  std::string Praefix() const override { return "VREL"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "Velleman K8056"; }
  void SetupComm() override;

  int KartenAdresse() const { return address_; }
  // Kept within 1..255 and given to the port.
  void SetKartenAdresse(int a);
  TK8056OutPort& OutPort() const { return static_cast<TK8056OutPort&>(*Ports[0]); }

 private:
  int address_ = 1;
  int dlgAddress_ = 1;
};
