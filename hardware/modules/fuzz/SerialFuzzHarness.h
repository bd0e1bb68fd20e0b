// The shared harness of the serial receive-path fuzzers: the fuzz input comes
// in on the driver's line a few bytes per step (the next byte says how many),
// whatever was asked. The drivers run on the virtual clock, so waits and
// give-ups pass quickly. No crash, no read or write outside a receive buffer,
// the pins stay as built.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "platform/Serial.h"
#include "testsupport/platform/QuietSerialDevice.h"

namespace serialfuzz {

// The fuzz input and how much of it the current step lets through. It lives
// in the backend, not in a line: a driver that closes and reopens its port
// (the Bluetooth modules restart after a silence) reads on from where the
// closed line stopped.
struct TFuzzInput {
  std::mutex Mutex;
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0, Pos = 0, Allowed = 0;

  // Bytes of the input not yet handed out; the next one.
  std::size_t Left() {
    std::lock_guard lock(Mutex);
    return Size - Pos;
  }
  std::uint8_t Next() {
    std::lock_guard lock(Mutex);
    return Pos < Size ? Data[Pos] : 0;
  }
  void Allow(std::size_t n) {
    std::lock_guard lock(Mutex);
    Allowed = n;
  }
};

// A line: reads hand out what the step allows of the fuzz input; writes vanish.
class TFuzzLine : public TQuietSerialDevice {
 public:
  explicit TFuzzLine(TFuzzInput& input) : input_(input) {}
  int ReadSome(std::uint8_t* buffer, int count) override {
    std::lock_guard lock(input_.Mutex);
    int n = 0;
    while (n < count && input_.Allowed > 0 && input_.Pos < input_.Size) {
      buffer[n++] = input_.Data[input_.Pos++];
      --input_.Allowed;
    }
    return n;
  }
  int WriteSome(const std::uint8_t*, int count) override { return count; }
  int InQueue() override {
    std::lock_guard lock(input_.Mutex);
    return static_cast<int>(std::min(input_.Allowed, input_.Size - input_.Pos));
  }
  void Purge(bool input, bool) override {
    std::lock_guard lock(input_.Mutex);
    if (input) input_.Allowed = 0;
  }

 private:
  TFuzzInput& input_;
};

// Opens a line on the one input for whoever asks; the port owns the line.
class TFuzzBackend : public ISerialBackend {
 public:
  TFuzzInput Input;
  int Opens = 0;
  std::unique_ptr<ISerialDevice> Open(const std::string&, int& error) override {
    error = 0;
    ++Opens;
    return std::make_unique<TFuzzLine>(Input);
  }
};

// One fuzz run: the first byte goes to `make` to pick (and set up) the
// driver, the rest is its receive stream.
template <class Make>
int RunOne(const std::uint8_t* data, std::size_t size, Make make) {
  static TFuzzBackend backend;
  static const bool installed = [] {
    SetSerialBackend(&backend);
    return true;
  }();
  (void)installed;
  if (size < 1) return 0;
  TVirtualClockScope clock(1'000'000);
  TFuzzInput& input = backend.Input;
  {
    std::lock_guard lock(input.Mutex);
    input.Data = data + 1;
    input.Size = size - 1;
    input.Pos = input.Allowed = 0;
  }
  backend.Opens = 0;
  auto d = make(data[0]);
  const int pins = d->PinCount();
  d->SetComPort(1);
  d->SimStart();
  if (backend.Opens == 0) return 0;
  for (int step = 0; step < 400 && input.Left() > 0; ++step) {
    input.Allow(input.Next() % 8);
    d->MachEsJetzt();
    // Now and then an answer arrives late.
    if (step % 5 == 4) clock->Advance(400'000'000);
    clock->AdvanceCycle();
  }
  if (d->PinCount() != pins) __builtin_trap();
  d->SimStop();
  return 0;
}

}  // namespace serialfuzz
