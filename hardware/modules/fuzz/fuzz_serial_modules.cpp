// Feeds arbitrary bytes to the receive paths of the byte-protocol modules of
// other makers: the first byte picks the driver, the rest comes in on its line
// a few bytes per step (the next byte says how many), whatever was asked. The
// drivers run on the virtual clock, so waits and give-ups pass quickly. No
// crash, no read or write outside a receive buffer, the pins stay as built.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "hardware/modules/IO_DLP.h"
#include "hardware/modules/IO_SerialModules.h"
#include "hardware/modules/IO_TextLines.h"
#include "hardware/vendor/IO_SerialBoards.h"
#include "platform/Clock.h"
#include "platform/Serial.h"
#include "testsupport/platform/QuietSerialDevice.h"

namespace {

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

std::unique_ptr<TSerialInterface> Make(std::uint8_t pick) {
  switch (pick % 13) {
    case 0: return std::make_unique<TAD210>();
    case 1: return std::make_unique<TRD30>();
    case 2: return std::make_unique<TIR365RF>();
    case 3: return std::make_unique<THTronic_BT_Modul>();
    case 4: return std::make_unique<TELV_SLA1>();
    case 5: {
      auto d = std::make_unique<TDLP_IO8>();
      // The upper bits of the pick choose the channels' modes.
      for (auto& p : d->ChannelPort().Pins) p->Mode1 = static_cast<std::uint8_t>((pick >> 4) % 3);
      return d;
    }
    case 6: return std::make_unique<TBK1856D>();
    case 7: return std::make_unique<TIBP>();
    case 8: return std::make_unique<TUserInterface>();
    case 9: return std::make_unique<TFT_Intelligent>();
    case 10: return std::make_unique<TFT_IntelligentExtension>();
    case 11: return std::make_unique<THTronic_HB627>();
    default: return std::make_unique<TRavar_USB_IO24>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TFuzzBackend backend;
  static const bool installed = [] {
    SetSerialBackend(&backend);
    return true;
  }();
  (void)installed;
  if (size < 1) return 0;
  TVirtualClockScope clock(1'000'000);
  std::unique_ptr<TSerialInterface> d = Make(data[0]);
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
