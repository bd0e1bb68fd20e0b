// A module played on the other end of a pseudo-terminal, for tests with real
// threads and real time.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SerialIoFixtures.h"
#include "core/Platine.h"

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

// Takes frames of a fixed length and logs each; counts those its check refuses.
class TCheckedFramePeer : public TSerialPeer {
 public:
  TCheckedFramePeer(TPty& pty, std::size_t length, std::function<bool(const TByteVec&)> good)
      : TSerialPeer(pty), length_(length), good_(std::move(good)) {}
  ~TCheckedFramePeer() override { Stop(); }
  std::atomic<int> BadChecks{0};

 protected:
  void Take(std::uint8_t b) override {
    frame_.push_back(b);
    if (frame_.size() < length_) return;
    if (!good_(frame_)) ++BadChecks;
    Log(std::exchange(frame_, {}));
  }

 private:
  std::size_t length_;
  std::function<bool(const TByteVec&)> good_;
  TByteVec frame_;
};

// The driver of class cls on COM5, which leads to the pty; set adjusts it first.
inline TBTHardware* PlaceOnPty(TPlatine& sheet, TPty& pty, const std::string& cls,
                               const std::function<void(TIOInterface&)>& set = nullptr) {
  MapCom(5, pty.SlavePath);
  auto host = MakeHost(cls);
  std::unique_ptr<TIOInterface> driver(static_cast<TIOInterface*>(ClassRegistry().CreateObject(cls).release()));
  if (set) set(*driver);
  static_cast<TSerialInterface&>(*driver).SetComPort(5);
  host->AssignDriver(std::move(driver));
  host->X = 1200;
  host->Y = 500;
  host->LayoutPins();
  return sheet.Add(std::move(host));
}

template <class Pins>
std::size_t PinNamed(const Pins& pins, int count, const std::string& name) {
  for (int j = 0; j < count; ++j)
    if (pins[static_cast<std::size_t>(j)]->Name == name) return static_cast<std::size_t>(j);
  ADD_FAILURE() << name;
  return 0;
}

// Steps the running sheet until done holds, for ten seconds at the most.
inline bool StepUntil(TPlatine& sheet, const std::function<bool()>& done) {
  return PollUntil(
      [&] {
        sheet.SimulationStep();
        return done();
      },
      10000);
}

}  // namespace
