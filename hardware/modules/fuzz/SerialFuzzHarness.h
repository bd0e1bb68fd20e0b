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

// The line: reads hand out what the step allows of the fuzz input; writes vanish.
class TFuzzLine : public TQuietSerialDevice {
 public:
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0, Pos = 0, Allowed = 0;

  int ReadSome(std::uint8_t* buffer, int count) override {
    std::lock_guard lock(Mutex);
    int n = 0;
    while (n < count && Allowed > 0 && Pos < Size) {
      buffer[n++] = Data[Pos++];
      --Allowed;
    }
    return n;
  }
  int WriteSome(const std::uint8_t*, int count) override { return count; }
  int InQueue() override {
    std::lock_guard lock(Mutex);
    return static_cast<int>(std::min(Allowed, Size - Pos));
  }
  void Purge(bool input, bool) override {
    std::lock_guard lock(Mutex);
    if (input) Allowed = 0;
  }
  std::mutex& Lock() { return Mutex; }
  // Bytes of the input not yet handed out; the next one.
  std::size_t Left() {
    std::lock_guard lock(Mutex);
    return Size - Pos;
  }
  std::uint8_t Next() {
    std::lock_guard lock(Mutex);
    return Pos < Size ? Data[Pos] : 0;
  }
};

// Hands the one line to whoever opens a port; it lives in the backend.
class TFuzzBackend : public ISerialBackend {
 public:
  TFuzzLine* Line = nullptr;
  std::unique_ptr<ISerialDevice> Open(const std::string&, int& error) override {
    error = 0;
    auto line = std::make_unique<TFuzzLine>();
    Line = line.get();
    return line;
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
  auto d = make(data[0]);
  const int pins = d->PinCount();
  d->SetComPort(1);
  d->SimStart();
  TFuzzLine* line = backend.Line;
  if (!line) return 0;
  {
    std::lock_guard lock(line->Lock());
    line->Data = data + 1;
    line->Size = size - 1;
  }
  for (int step = 0; step < 400 && line->Left() > 0; ++step) {
    const std::uint8_t allowed = line->Next() % 8;
    {
      std::lock_guard lock(line->Lock());
      line->Allowed = allowed;
    }
    d->MachEsJetzt();
    // Now and then an answer arrives late.
    if (step % 5 == 4) clock->Advance(400'000'000);
    clock->AdvanceCycle();
  }
  if (d->PinCount() != pins) __builtin_trap();
  d->SimStop();
  backend.Line = nullptr;
  return 0;
}

}  // namespace serialfuzz
