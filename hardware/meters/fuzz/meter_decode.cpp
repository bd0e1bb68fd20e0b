// Feeds arbitrary bytes to the meter protocols: the first byte picks a protocol
// type (0..35), the rest is cut into chunks that arrive one by one, each taken
// by the receive event and the completion, or by the polling watchdog. Nothing
// may crash, read out of bounds or grow without bound.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "hardware/meters/IO_DMM.h"
#include "hardware/meters/MM_TextLines.h"
#include "platform/Serial.h"
#include "testsupport/platform/ManualTimers.h"

namespace {

// One device whose input the fuzzer fills; it never reports arrivals itself.
struct TQueue {
  std::mutex Mutex;
  std::deque<std::uint8_t> In;
};

class TQueueDevice : public ISerialDevice {
 public:
  explicit TQueueDevice(TQueue& q) : q_(q) {}
  int Configure(const TSerialLineConfig&) override { return 0; }
  int ReadSome(std::uint8_t* buffer, int count) override {
    std::lock_guard lock(q_.Mutex);
    int n = 0;
    while (n < count && !q_.In.empty()) {
      buffer[n++] = q_.In.front();
      q_.In.pop_front();
    }
    return n;
  }
  int WriteSome(const std::uint8_t*, int count) override { return count; }
  bool WaitWritable(int) override { return true; }
  int InQueue() override { return 0; }
  int OutQueue() override { return 0; }
  void Purge(bool input, bool) override {
    std::lock_guard lock(q_.Mutex);
    if (input) q_.In.clear();
  }
  int SetLine(TSerialLine, bool) override { return 0; }
  bool ModemStatus(std::uint32_t&) override { return false; }
  bool Counters(TSerialCounters&) override { return false; }
  TSerialWait WaitEvent(bool, int) override {
    std::unique_lock lock(wake_);
    woken_.wait_for(lock, std::chrono::milliseconds(5), [&] { return wakes_ > 0; });
    if (wakes_ > 0) {
      --wakes_;
      return TSerialWait::Woken;
    }
    return TSerialWait::Timeout;
  }
  void Wake() override {
    {
      std::lock_guard lock(wake_);
      ++wakes_;
    }
    woken_.notify_all();
  }

 private:
  TQueue& q_;
  std::mutex wake_;
  std::condition_variable woken_;
  int wakes_ = 0;
};

class TQueueBackend : public ISerialBackend {
 public:
  TQueue Queue;
  std::unique_ptr<ISerialDevice> Open(const std::string&, int& error) override {
    error = 0;
    return std::make_unique<TQueueDevice>(Queue);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TQueueBackend backend;
  static TManualTimers* timers = [] {
    SetSerialBackend(&backend);
    return new TManualTimers;
  }();
  if (size < 1) return 0;
  const int type = data[0] % 36;
  TMeterPtr meter = TDMMInterface::CreateMultimeter(type);
  meter->SetPort(1);
  std::size_t at = 1;
  while (at < size) {
    // A chunk's length is its first byte (up to 128 bytes).
    const std::size_t n = std::min<std::size_t>(size - at, (data[at] & 0x7F) + 1u);
    {
      std::lock_guard lock(backend.Queue.Mutex);
      backend.Queue.In.insert(backend.Queue.In.end(), data + at, data + at + n);
    }
    at += n;
    meter->DoRxChar(static_cast<int>(n));
    if (meter->Completion.Enabled()) meter->ReceiveComplete();
    meter->WatchdogTick();
    if (meter->Buffer().size() > 8192) __builtin_trap();
    if (auto* row = dynamic_cast<TRowMeter*>(meter.get()); row && row->Accumulation().size() > TRowMeter::kMaxAccumulation)
      __builtin_trap();
  }
  (void)timers;
  std::lock_guard lock(backend.Queue.Mutex);
  backend.Queue.In.clear();
  return 0;
}
