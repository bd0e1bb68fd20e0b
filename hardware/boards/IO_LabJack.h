// The LabJack devices of the UD library. A driver queues one request per active
// channel each cycle, runs them with one exchange and reads every result back;
// what must reach the device before the first cycle (timers, counters, analog
// ranges) is sent at start. The channel settings live in the pins' spare fields,
// so they travel with the project.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"

class TPropRow;

namespace labjack {
// Spare pin fields: mode bytes counted from 1, spare integers from 0.
inline constexpr int kRangeField = 2;
inline constexpr int kDisabledField = 4;
inline constexpr int kReservedField = 5;
// The pin dialog a pin opens (mode byte 3).
enum TPinDialog : std::uint8_t { AnalogDialog = 0, DirectionDialog = 1 };

const std::vector<std::string>& TimerModeNames();
// A timer or counter result as the device counts: rounded, unsigned 32 bits,
// and 0 for what no count can be.
std::uint32_t CountOf(double value);
}  // namespace labjack

class TLJPort : public TIOPort {
 public:
  std::int32_t Handle = 0;
  // Adds this port's requests to the device's next exchange.
  virtual void QueueRequests() {}
  void SetPinReserved(int i, bool reserved);
  // The port's own pins again (a record that brought others).
  virtual void MakePins() {}
  virtual std::size_t PinTotal() const { return 0; }

 protected:
  bool Active() const;
  bool Usable(const TPin& pin) const;
};

class TLJDigitalPort : public TLJPort {
 public:
  TLJDigitalPort() = default;
  // Names the port after its letter (F, E, C or M) and creates its pins.
  void SetPortLetter(char letter);
  char Letter() const { return letter_; }
  void QueueRequests() override;
  void MachEsJetzt() override;
  void MakePins() override;
  std::size_t PinTotal() const override;

 protected:
  int Channel(std::size_t pin) const { return firstChannel_ + static_cast<int>(pin); }
  char letter_ = 0;
  int firstChannel_ = 0;
};

class TLabJack_UE9AINPort : public TLJPort {
 public:
  TLabJack_UE9AINPort();
  void QueueRequests() override;
  void MachEsJetzt() override;
  void SimStart() override;
  void MakePins() override;
  std::size_t PinTotal() const override { return 14; }
};

class TLabJack_UE9CounterTimerPort : public TLJPort {
 public:
  explicit TLabJack_UE9CounterTimerPort(int timers = 6);
  // The pins of the UE9's port of six timers; TimerRead/TimerValue for any port.
  enum : int { CNT0, CNT1, RST0, RST1, TimerRead0, TimerValue0 = 10 };
  int TimerRead(int i) const { return TimerRead0 + i; }
  int TimerValue(int i) const { return TimerRead0 + timers_ + i; }
  int TimerCount() const { return timers_; }
  void MakePins() override;
  std::size_t PinTotal() const override { return static_cast<std::size_t>(4 + 2 * timers_); }

 private:
  int timers_;
};

class TLabJack_UE9AOutPort : public TLJDigitalPort {
 public:
  TLabJack_UE9AOutPort();
  void QueueRequests() override;
  void MachEsJetzt() override {}
  void SimStart() override;
  void MakePins() override;
  std::size_t PinTotal() const override { return 2; }

 private:
  std::array<double, 2> lastWritten_{};
};

class TLabJack_UE9 : public TIOInterface {
 public:
  static constexpr int FormatVersion2 = 2;
  static constexpr int MaxTimers = 6;

  TLabJack_UE9();

  std::string Address = "0";
  // The U3 and U6 only: the first line of the timers and counters (0..15).
  int PinOffset = 4;
  std::int32_t Handle = 0;
  int Timers = 0;
  int ClockBase = 0;
  int Divisor = 1;
  std::array<int, MaxTimers> Modes{10, 10, 10, 10, 10, 10};
  bool Counter0 = false;
  bool Counter1 = false;

  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  int ExecuteKonfigDialog() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void UpdatePorts() override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  std::string Praefix() const override { return "UE9"; }
  std::string BiboName() const override { return "LabJack UE9"; }
  std::string Beschriftung() const override { return "LabJack UE9"; }

  // Loads the library; shows the driver-required message when it is missing.
  bool LibraryPresent();
  // The pin dialog of the pins panel, by the pin's dialog kind.
  static void ConfigurePin(IPinPanel& edit, TPin& pin);
  // The analog pin dialog's interlock: disabled greys polarity and range; "Bipolar" greys the range at its first entry.
  static void UpdatePinDialog(TPropRow& polarity, TPropRow& range, TPropRow& disabled);
  // The FIO line each timer and counter uses (-1: off), as the last start set them.
  int TimerPin(int i) const { return timerPins_[static_cast<std::size_t>(i)]; }
  int CounterPin(int c) const { return counterPins_[static_cast<std::size_t>(c)]; }
  TLJPort& LJPort(std::size_t i) const { return static_cast<TLJPort&>(*Ports[i]); }

 protected:
  // The timer/counter port, in the variant only.
  // The drivers of the other UD devices build their own ports.
  struct TNoPorts {};
  explicit TLabJack_UE9(TNoPorts);
  virtual int MaxTimers_() const { return MaxTimers; }
  virtual double CycleDelayMs() const { return 0.3; }
  virtual int ClockBaseCount() const { return 2; }
  // The modes whose timer takes a value from its value pin.
  virtual bool TakesValue(int mode) const { return mode == 0 || mode == 1 || mode == 7; }
  virtual void QueueTimerValue(int i, double value);
  // After a counter's reset request (the U3 resets its quadrature timer with it).
  virtual void CounterWasReset(int) {}
  // Steps 1 to 4 of every start: false while the library is missing.
  bool OpenDevice(std::int32_t type);
  TLabJack_UE9CounterTimerPort* CounterTimerPort() const;
  TLJDigitalPort* DigitalPort(char letter) const;
  void QueueTimerCounterRequests();
  void ReadTimerCounterResults();
  virtual void KeepSettingsInRange();
  virtual void RegisterPinDialog();
  virtual void AddTimerRows() {}
  // The caption above the address row.
  virtual const char* AddressCaption() const { return "(@USB: Local ID)   (@Ethernet: IP)"; }
  // A record that brought other pins than a port has gives the port its own back.
  void KeepOwnPins();
  // The timer and counter rows of the drivers with timers, bound to the fields above;
  // with pinOffsets, the pin offset row follows the timer count.
  void AddTimerCounterRows(const std::vector<std::string>& clockBases, const std::vector<std::string>* pinOffsets);
  // The timer and counter settings as records carry them: the timer count, the
  // first line (where the model has a choice), the clock, a mode for each timer
  // the model has, the two counters. Reading leaves the range checks to the caller.
  void WriteTimerSettings(TWriter& w, bool withPinOffset);
  void ReadTimerSettings(TReader& r, bool withPinOffset);

  std::array<bool, 2> resetState_{};
  std::array<int, MaxTimers> timerPins_{-1, -1, -1, -1, -1, -1};
  std::array<int, 2> counterPins_{-1, -1};
  bool libraryMissing_ = false;
};

class TLabJack_UE9_Timer_Counter : public TLabJack_UE9 {
 public:
  TLabJack_UE9_Timer_Counter();
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::vector<std::string> BaseClassNames() const override { return {"TLabJack_UE9", "TIOInterface", "TIOPort"}; }

 protected:
  void AddTimerRows() override;
};

namespace labjack {
// Pin class and function of the U3 and U6 pins (spare integers 1 and 2), and the negative channel (3).
inline constexpr int kClassField = 1;
inline constexpr int kFunctionField = 2;
inline constexpr int kNegativeField = 3;
enum TPinClass : int { FlexibleClass = 0, DigitalClass = 1, DacClass = 2 };
enum TFunction : int { DigitalIn, DigitalOut, AnalogIn, DacOut, Buzzer, TimerCounter };
// "4 MHz" .. "48 MHz / Divisor", sent as index + 20.
const std::vector<std::string>& ClockBaseNames();
}  // namespace labjack

// One U3 or U6 port, named by its letter; each pin's class and function decide its requests.
class TLJFlexiblePort : public TLJPort {
 public:
  TLJFlexiblePort(bool u6, char letter);
  void SetPortLetter(char letter);
  char Letter() const { return letter_; }
  void QueueRequests() override;
  void MachEsJetzt() override;
  void SimStart() override;
  void MakePins() override;
  std::size_t PinTotal() const override;
  int Channel(std::size_t pin) const;

 private:
  // x1 of a differential reading: the negative line as the device numbers it.
  int DiffX1(const TPin& pin, int channel) const;
  bool u6_;
  char letter_ = 0;
  std::array<double, 16> lastValue_{};
  std::array<bool, 16> lastLogic_{};
};

class TU3FlexiblePort : public TLJFlexiblePort {
 public:
  explicit TU3FlexiblePort(char letter) : TLJFlexiblePort(false, letter) {}
};

class TU6FlexiblePort : public TLJFlexiblePort {
 public:
  explicit TU6FlexiblePort(char letter) : TLJFlexiblePort(true, letter) {}
};

// The U3 and U6: timers and counters on a chosen line, switched off again at stop.
class TLabJackFlexible : public TLabJack_UE9 {
 public:
  void SimStart() override;
  void SimStop() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::vector<std::string> BaseClassNames() const override { return {"TIOInterface", "TIOPort"}; }
  static void ConfigurePin(IPinPanel& edit, TPin& pin, bool u6);
  // The flexible pin's interlock: disabled greys both lists; the negative channel only for "Analog. IN".
  static void UpdatePinDialog(TPropRow* mode, TPropRow& negative, TPropRow& disabled);
  TLJFlexiblePort* PortLetter(char letter) const;

 protected:
  TLabJackFlexible(bool u6, const char* letters);
  int MaxTimers_() const override { return u6_ ? 4 : 2; }
  double CycleDelayMs() const override { return u6_ ? 5.0 : 0.3; }
  int ClockBaseCount() const override { return 7; }
  bool TakesValue(int mode) const override { return mode == 0 || mode == 1 || mode == 6 || mode == 7; }
  void QueueTimerValue(int i, double value) override;
  void CounterWasReset(int c) override;
  void KeepSettingsInRange() override;
  void RegisterPinDialog() override;
  void AddTimerRows() override;
  const char* AddressCaption() const override { return "Local ID"; }

 private:
  bool u6_;
  std::array<double, 4> timerValues_{};
};

class TLabJack_U3 : public TLabJackFlexible {
 public:
  TLabJack_U3();
  std::string Praefix() const override { return "U3"; }
  std::string BiboName() const override { return "LabJack U3"; }
  std::string Beschriftung() const override { return "LabJack U3"; }
};

class TLabJack_U6 : public TLabJackFlexible {
 public:
  TLabJack_U6();
  std::string Praefix() const override { return "U6"; }
  std::string BiboName() const override { return "LabJack U6"; }
  std::string Beschriftung() const override { return "LabJack U6"; }
};
