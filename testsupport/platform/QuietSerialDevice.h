// A serial device that never reports an event: its port's event thread only
// waits (woken when the port closes), so a device built on it serves bytes
// without the thread posting anything. Line settings and modem lines are
// taken and ignored; what is read and written is the derived device's.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/Serial.h"

class TQuietSerialDevice : public ISerialDevice {
 public:
  int Configure(const TSerialLineConfig&) override { return 0; }
  bool WaitWritable(int) override { return true; }
  int OutQueue() override { return 0; }
  int SetLine(TSerialLine, bool) override { return 0; }
  bool ModemStatus(std::uint32_t& status) override {
    status = 0;
    return true;
  }
  bool Counters(TSerialCounters&) override { return false; }
  TSerialWait WaitEvent(bool, int ms) override {
    std::unique_lock lock(Mutex);
    woken_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return wake_; });
    return std::exchange(wake_, false) ? TSerialWait::Woken : TSerialWait::Timeout;
  }
  void Wake() override {
    {
      std::lock_guard lock(Mutex);
      wake_ = true;
    }
    woken_.notify_all();
  }

 protected:
  // Guards the derived device's bytes too.
  std::mutex Mutex;

 private:
  std::condition_variable woken_;
  bool wake_ = false;
};

// A device that answers each request at once: the derived WriteSome puts the
// answer into a fixed ring, which reads drain, so the device allocates nothing
// once open.
class TRingSerialDevice : public TQuietSerialDevice {
 public:
  int ReadSome(std::uint8_t* buffer, int count) override {
    std::lock_guard lock(Mutex);
    int n = 0;
    while (n < count && head_ != tail_) {
      buffer[n++] = ring_[head_];
      head_ = (head_ + 1) % ring_.size();
    }
    return n;
  }
  int InQueue() override {
    std::lock_guard lock(Mutex);
    return Queued();
  }
  void Purge(bool input, bool) override {
    std::lock_guard lock(Mutex);
    if (input) head_ = tail_;
  }
  std::atomic<long> Requests{0};

 protected:
  // These expect Mutex held.
  int Queued() const { return static_cast<int>((tail_ + ring_.size() - head_) % ring_.size()); }
  void Put(std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) Put1(b);
  }
  void Put(std::string_view s) {
    for (char ch : s) Put1(static_cast<std::uint8_t>(ch));
  }

 private:
  void Put1(std::uint8_t b) {
    ring_[tail_] = b;
    tail_ = (tail_ + 1) % ring_.size();
  }
  std::array<std::uint8_t, 4096> ring_{};
  std::size_t head_ = 0, tail_ = 0;
};
