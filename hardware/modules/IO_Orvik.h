// The maker's Orvik modules on a virtual COM port at 57600 8N1: the FREQ
// counter and generator module, the HALVEK general I/O module and the ZIMTAK
// incremental-encoder module. Each keeps one request outstanding, reads its
// binary answer without blocking the cycle and gives up an answer of which no
// byte arrived for more than a second, so a lost answer never stops the driver
// and a slow circuit still reads every answer that came.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hardware/framework/IO_srial.h"

class IPropertySink;

// The letter-coded digital ports of the family: B, C, D read; H, I, J write
// (code minus 6); K, L, M data direction (code minus 9).
namespace orvikports {
char PortLetter(char code);
// "Port B (read) ", "Port B (write) ", "Data Direction B".
std::string PortName(char code);
// Port D numbers its pins 2..7, ports B and C 0..5.
int FirstPinNumber(char code);
// Makes the six pins of a lettered port (short names letter + number, or
// "DR" + letter + number for direction ports), 0..5.0, direction-selectable.
void MakeLetterPins(TIOPort& port, char code);
}  // namespace orvikports

// One request outstanding, plain polls spaced by the request delay, and the
// give-up of an answer that stopped arriving; ticks are the millisecond counter.
class TOrvikLink {
 public:
  static constexpr std::uint32_t AnswerTimeoutMs = 1000;
  int RequestDelay = 0;
  bool Awaiting = false;
  std::uint32_t LastPoll = 0;
  // The request's tick, or that of the step that last found more of its answer.
  std::uint32_t AwaitSince = 0;
  // The bytes of the awaited answer found so far, taken or waiting.
  int Found = 0;

  // The plain-poll check: true (and the tick remembered) when the delay has passed.
  bool PollDue(std::uint32_t now);
  void Sent(std::uint32_t now) {
    Awaiting = true;
    AwaitSince = now;
    Found = 0;
  }
  // One step's look at the awaited answer: found is the count of its bytes taken
  // or waiting, usable whether the step goes on with those waiting. True (then no
  // longer awaited) only when nothing is left to take and no byte arrived for more
  // than AnswerTimeoutMs, so slow cycles never cost an answer that came. A tick
  // found below the start restarts the interval.
  bool GiveUp(std::uint32_t now, int found, bool usable);
  // A start on the line just opened: what either side left queued is dropped
  // and no answer is awaited.
  void Restart(TCate& comm);
};

// 57600 baud, 8 data bits, no parity, 1 stop bit, plain byte mode.
void SetupOrvikLine(TCate& comm);
// The "Optionen" header and the "Request Delay [ms] " row of the family.
void AddRequestDelayRow(IPropertySink& box, int& delay, int width);
// Clamps a request delay or VREF read from a record to the dialog's 0..5300.
int OrvikMs(int v);

class TNelmor_DigitalPort : public TSerialPort {
 public:
  explicit TNelmor_DigitalPort(char code);
};
class TADPort : public TSerialPort {
 public:
  TADPort();
};
class TDOPort : public TSerialPort {
 public:
  TDOPort();
};
class TGEN1Port : public TSerialPort {
 public:
  TGEN1Port();
};
class TGEN2Port : public TSerialPort {
 public:
  TGEN2Port();
};
class TGEN3Port : public TSerialPort {
 public:
  TGEN3Port();
};

// The frequency to the significant digits the gate code allows.
Extended RoundFrequency(int g, Extended x);

// The pieces of the family's drivers that do not depend on the module.
class TOrvikInterface : public TSerialInterface {
 public:
  TOrvikLink Link;
  void SetupComm() override;
  void SimStart() override;
  void MachEsJetzt() override;
  std::vector<std::string> BaseClassNames() const override {
    return {"TSerialInterface", "TIOInterface", "TIOPort"};
  }
  std::string Praefix() const override { return "Orvik"; }
  std::string BiboName() const override { return std::string("Orvik / ") + model_; }
  std::string Beschriftung() const override { return BiboName(); }

 protected:
  // The module's name after the family's; the bytes of an answer one step takes
  // (the whole answer, or one byte at a time).
  TOrvikInterface(const char* model, int bytesPerStep) : model_(model), bytesPerStep_(bytesPerStep) {}
  // One protocol step; the port is open and the driver running.
  virtual void Step(TCate& comm) = 0;
  // The bytes of the awaited answer already taken from the line.
  virtual int AnswerTaken() const { return 0; }
  // Forgets a partial answer when it is given up.
  virtual void DropAnswer() {}
  // Gives up an answer that stopped arriving: purges the input so the next
  // request starts clean.
  void CheckGiveUp(TCate& comm);
  TIOPort& PortAt(std::size_t i) { return *Ports[i]; }
  // The pin counts the constructor made; a record whose ports differ is refused
  // (the protocol steps index the pins by position).
  void RememberLayout();
  void CheckLayout() const;

 private:
  std::vector<std::size_t> layout_;
  const char* model_;
  int bytesPerStep_;
};

class TNelmorFreq : public TOrvikInterface {
 public:
  TNelmorFreq();

  bool OptReset = false;   // B0 = RESET input (Counter)
  bool OptEnable = false;  // B4 = ENABLE input (Counter)
  bool OptSync = false;    // B1 = SYNC/TRG input (Generator 2)
  bool OptClock = false;   // D7 = CLOCK output (Gate)
  int AdcSource = 2;
  int Vref = 1100;

  // The request of the current pins (edges of "|RES" and "|TG2" consumed); none while
  // a numeric input has no integer, the edges then kept for the next request.
  std::optional<std::array<std::uint8_t, 10>> BuildRequest();
  // Sets the generator pins computed locally from the request's inputs.
  void ComputeGenerators();
  // Applies a whole 33-byte answer.
  void Evaluate(const std::uint8_t* answer);

  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SetupComm() override;

  static constexpr int AnswerSize = 33;
  enum : std::size_t { CounterPort, AdcPort, ReadB, ReadC, ReadD, DoutPort, Gen1Port, Gen2Port, Gen3Port };

 protected:
  void Step(TCate& comm) override;

 private:
  void SendRequest(TCate& comm);
  void ReadAnswer(TCate& comm);
  bool lastRes_ = false;
  bool lastTg2_ = false;
  std::int64_t lastCheck_ = 0;
};

class TNelmor_MultiDigitalPort : public TSerialPort {
 public:
  explicit TNelmor_MultiDigitalPort(char code);
};
class TNelmor_MultiAInPort : public TSerialPort {
 public:
  TNelmor_MultiAInPort();
};

class TNelmor_Multi : public TOrvikInterface {
 public:
  TNelmor_Multi();
  int AdcSource = 2;
  int Vref = 1100;

  std::array<std::uint8_t, 7> BuildRequest() const;
  void Evaluate(const std::uint8_t* answer);

  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;

  static constexpr int AnswerSize = 15;
  enum : std::size_t { ReadB, ReadC, ReadD, WriteB, WriteC, WriteD, DirB, DirC, DirD, AdcPort };

 protected:
  void Step(TCate& comm) override;
  int AnswerTaken() const override { return received_; }
  void DropAnswer() override { received_ = 0; }

 private:
  std::array<std::uint8_t, AnswerSize> buffer_{};
  int received_ = 0;
};

class TNelmor_IncrDigitalPort : public TSerialPort {
 public:
  explicit TNelmor_IncrDigitalPort(char code);
};
// Kind "CN" or "Z", number 1..3: read, write, "|LD" and "|RST" pins.
class TNelmor_IncrCounterPort : public TSerialPort {
 public:
  TNelmor_IncrCounterPort(const std::string& kind, int number);
};

class TNelmor_Incr : public TOrvikInterface {
 public:
  TNelmor_Incr();

  // The next command (letter or 0 for a poll, value) or false when nothing is due.
  bool NextCommand(std::uint8_t& letter, std::int32_t& value, std::uint32_t now);
  void Evaluate(const std::uint8_t* answer);

  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;

  static constexpr int AnswerSize = 21;
  static constexpr std::size_t CounterPorts = 6;
  enum : std::size_t { ReadB = 6, ReadC, ReadD, WriteD, DirD };
  enum : std::size_t { PinRead, PinWrite, PinLoad, PinReset };

 protected:
  void Step(TCate& comm) override;

 private:
  std::array<bool, CounterPorts> lastReset_{};
  std::array<bool, CounterPorts> lastLoad_{};
  std::uint8_t portD_ = 0;
  std::uint8_t dirD_ = 0;
  std::uint8_t freq_ = 0;
};
