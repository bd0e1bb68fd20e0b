// The MIDI ports: one kind of message each. Send ports turn their pins into a
// message on a change or a falling clock; receive ports take messages of their
// kind from the reader thread into a bounded queue and put one at a time on
// their pins, with a strobe on the clock pin.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "hardware/framework/IO_Framework.h"

// Pin values to message data: out of range or not a number clamps, the rest
// rounds half to even.
std::uint32_t PackShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
std::uint8_t ClampData7(Extended x);
std::uint8_t ClampChannel(Extended x);
// 0..16383: the low 7 bits in the low byte, the high 7 bits in the second byte.
std::uint16_t Split14Bit(Extended x);

// One producer (the reader thread) appends, one consumer (the cycle) removes;
// no lock, no allocation after construction. Full: what comes is dropped.
class TMidiQueue {
 public:
  static constexpr std::size_t Capacity = 10000;
  TMidiQueue() : ring_(Capacity + 1) {}
  bool Push(std::uint32_t message);
  bool Pop(std::uint32_t& message);
  // Consumer side: forgets what waits.
  void Drain() { tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release); }
  std::size_t Size() const;

 private:
  std::vector<std::uint32_t> ring_;
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
};

class TMidiPort : public TIOPort {
 public:
  TMidiPort();
  bool ChannelFilter = false;
  bool DataFilter = false;
  // The backend's handle of the device, given by the driver at start (0: none).
  int Handle = 0;

  void MachEsJetzt() override;
  void SimStart() override;
  // A message arrives (reader thread).
  virtual void ReceiveMessage(std::uint32_t /*message*/) {}
  // Puts a message on the pins (cycle).
  virtual void ShowMessage(std::uint32_t /*message*/) {}
  virtual void SetChannelFilter(bool on) { ChannelFilter = on; }
  virtual void SetDataFilter(bool on) { DataFilter = on; }
  // Whether the port has a second filter (and so the dialog's second check box).
  virtual bool HasDataFilter() const { return false; }

 protected:
  void AddClockPin();
  TPin& Clock() { return *Pins.back(); }
  bool previousClock_ = true;
  bool falling_ = false;
  int countdown_ = 0;
};

// ---- send ----

class TMidiSendPort : public TMidiPort {
 public:
  TMidiSendPort();
  void MachEsJetzt() override;

 protected:
  void Send(std::uint32_t message);
  // The message for the pins, and whether it is due.
  virtual bool Due(std::uint32_t& message) = 0;
  int Value(std::size_t pin) const;
  int Channel(std::size_t pin) const;
  // The value last sent; kept over a stop and a start.
  int last_ = 0;
};

class TMidiSendNotePort : public TMidiSendPort {
 public:
  TMidiSendNotePort();

 protected:
  bool Due(std::uint32_t& message) override;
};

// Channel, data, value: sent when the value changed.
class TMidiSendValuePort : public TMidiSendPort {
 protected:
  TMidiSendValuePort(std::uint8_t kind, const char* name, std::vector<std::pair<const char*, const char*>> pins);
  bool Due(std::uint32_t& message) override;

 private:
  std::uint8_t kind_;
};

class TMidiSendPolyAftertouchPort : public TMidiSendValuePort {
 public:
  TMidiSendPolyAftertouchPort();
};
class TMidiSendControlChangePort : public TMidiSendValuePort {
 public:
  TMidiSendControlChangePort();
};
class TMidiSendPrgChangePort : public TMidiSendValuePort {
 public:
  TMidiSendPrgChangePort();
};
class TMidiSendChannelAftertouchPort : public TMidiSendValuePort {
 public:
  TMidiSendChannelAftertouchPort();
};

class TMidiSendPitchwheelPort : public TMidiSendPort {
 public:
  TMidiSendPitchwheelPort();

 protected:
  bool Due(std::uint32_t& message) override;
};

class TMidiSendOthersPort : public TMidiSendPort {
 public:
  explicit TMidiSendOthersPort(int number = 10);
  int Number() const { return number_; }
  void SetType(int number);

 protected:
  bool Due(std::uint32_t& message) override;

 private:
  int number_ = 10;
};

// ---- receive ----

class TMidiReceivePort : public TMidiPort {
 public:
  void MachEsJetzt() override;
  void SimStart() override;
  void ReceiveMessage(std::uint32_t message) override;
  void SetChannelFilter(bool on) override;
  void SetDataFilter(bool on) override;
  bool HasDataFilter() const override { return dataPin_ >= 0; }
  TMidiQueue Queue;

 protected:
  // kinds: the accepted status high nibbles as bits; channelPin, dataPin: the
  // filtered pins (-1: none).
  TMidiReceivePort(const char* name, unsigned kinds, int channelPin, int dataPin);
  // Whether the message is of the port's kind.
  virtual bool Accepts(std::uint32_t message) const;
  // Channel and data pins unless they hold a filter.
  void ShowChannelAndData(std::uint32_t message);
  void SetPin(int i, Extended value);

  unsigned kinds_;
  int channelPin_;
  int dataPin_;

 private:
  void TakeFilters();
  std::atomic<bool> channelFilterOn_{false};
  std::atomic<bool> dataFilterOn_{false};
  std::atomic<int> channelFilterValue_{0};
  std::atomic<int> dataFilterValue_{0};
};

class TMidiReceiveNotePort : public TMidiReceivePort {
 public:
  TMidiReceiveNotePort();
  void ShowMessage(std::uint32_t message) override;
};
class TMidiReceivePolyAftertouchPort : public TMidiReceivePort {
 public:
  TMidiReceivePolyAftertouchPort();
  void ShowMessage(std::uint32_t message) override;
};
class TMidiReceiveControlChangePort : public TMidiReceivePort {
 public:
  TMidiReceiveControlChangePort();
  void ShowMessage(std::uint32_t message) override;
};
class TMidiReceivePrgChangePort : public TMidiReceivePort {
 public:
  TMidiReceivePrgChangePort();
  void ShowMessage(std::uint32_t message) override;
};
class TMidiReceiveChannelAftertouchPort : public TMidiReceivePort {
 public:
  TMidiReceiveChannelAftertouchPort();
  void ShowMessage(std::uint32_t message) override;
};
class TMidiReceivePitchwheelPort : public TMidiReceivePort {
 public:
  TMidiReceivePitchwheelPort();
  void ShowMessage(std::uint32_t message) override;
};
class TMidiReceiveOthersPort : public TMidiReceivePort {
 public:
  explicit TMidiReceiveOthersPort(int number = 10);
  int Number() const { return number_.load(); }
  void SetType(int number);
  void ShowMessage(std::uint32_t message) override;

 protected:
  bool Accepts(std::uint32_t message) const override;

 private:
  std::atomic<int> number_{10};
};

// The ports of message type 0..14 (the "MSG" list); others clamp to 0.
std::unique_ptr<TMidiPort> CreateMidiSendPort(int type);
std::unique_ptr<TMidiPort> CreateMidiReceivePort(int type);
// The 15 entries of the "MSG" list.
const std::vector<std::string>& MidiMessageTypeNames();
