// A serial device that never reports an event: its port's event thread only
// waits (woken when the port closes), so a device built on it serves bytes
// without the thread posting anything. Line settings and modem lines are
// taken and ignored; what is read and written is the derived device's.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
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
