// A module played on the other end of a pseudo-terminal, for tests with real
// threads and real time.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "SerialIoFixtures.h"

// Beside the serial fixtures, which are local to each test program.
namespace {

// Serves the pty's other end on a thread of its own: each byte to Take, and
// Idle every few milliseconds. It logs the frames a subclass hands to Log.
class TSerialPeer {
 public:
  explicit TSerialPeer(TPty& pty) : pty_(pty) {}
  virtual ~TSerialPeer() { Stop(); }
  void Begin() {
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<TByteVec> Frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }

 protected:
  virtual void Take(std::uint8_t b) = 0;
  virtual void Idle() {}
  void Log(TByteVec frame) {
    std::lock_guard lock(mutex_);
    frames_.push_back(std::move(frame));
  }
  TPty& pty_;

 private:
  void Run() {
    while (!stop_) {
      pollfd p{pty_.Master(), POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) {
        Idle();
        continue;
      }
      std::uint8_t b[256];
      const ssize_t n = read(pty_.Master(), b, sizeof b);
      for (ssize_t k = 0; k < n; ++k) Take(b[k]);
    }
  }
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<TByteVec> frames_;
};

}  // namespace
