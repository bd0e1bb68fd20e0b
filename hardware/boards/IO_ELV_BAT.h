// The USB-BAT operating box: a four-line text display with backlight, a
// beeper, two buttons and a wheel with a push function, on USB-HID.
//
// Threads: a receive thread reads the box's input reports (waiting at most
// kReadTimeoutMs per read) and never touches a pin: it leaves levels, count
// and wheel steps in a small lock-free hand-over that the main thread applies
// at the start of its next cycle. Only the main thread writes reports.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hardware/boards/IO_HidDevice.h"

// What the receive thread found since the main thread last looked.
struct TBatHandOver {
  // Bit 0 wheel push ("OK"), bit 1 button A, bit 2 button B: levels to take
  // (Levels, valid while LevelsNew) and pins only to raise.
  std::atomic<std::uint8_t> Levels{0};
  std::atomic<bool> LevelsNew{false};
  std::atomic<std::uint8_t> Raise{0};
  std::atomic<std::uint8_t> Count{0};
  std::atomic<bool> CountNew{false};
  std::atomic<bool> Up{false};
  std::atomic<bool> Down{false};
  void Clear();
};

// One input report of n bytes into the hand-over; anything but an 8-byte state report is ignored.
void BatInputReport(const std::uint8_t* report, int n, TBatHandOver& out);

class TRecThread {
 public:
  static constexpr int kReadTimeoutMs = 250;
  TRecThread(IHidDevice& device, TBatHandOver& out);
  // Asks the thread to end and waits for it (at most one read time-out).
  ~TRecThread();
  TRecThread(const TRecThread&) = delete;
  TRecThread& operator=(const TRecThread&) = delete;

 private:
  void Execute();
  IHidDevice& device_;
  TBatHandOver& out_;
  std::atomic<bool> terminated_{false};
  std::thread thread_;
};

class TELV_BAT;

enum class TBatPortRole { Beeper, Lcd, Buttons, Wheel };

class TELV_BAT_Port : public THIDPort {
 public:
  TELV_BAT_Port(TELV_BAT& owner, TBatPortRole role);
  TBatPortRole Role() const { return role_; }
  void SimStart() override;
  void MachEsJetzt() override;

 private:
  void Beeper();
  void Lcd();
  void Wheel();
  TELV_BAT& owner_;
  TBatPortRole role_;
  bool first_ = true;
  bool beep_ = false;
  bool backlight_ = false;
  bool reset_ = false;
  std::uint32_t lastPoll_ = 0;
  std::array<std::string, 4> lines_;
  std::string scratch_;
};

class TELV_BAT : public THIDDeviceDriver {
 public:
  static constexpr std::uint16_t kVendor = 6383, kProduct = 57370;
  // Pin indexes in the ports.
  enum { kBeep = 0, kDuration = 1 };
  enum { kBacklight = 0, kLine1 = 1 };
  enum { kButtonA = 0, kButtonB = 1 };
  enum { kOk = 0, kCount = 1, kUp = 2, kDown = 3, kReset = 4 };

  TELV_BAT();
  ~TELV_BAT() override;

  std::vector<std::string> BaseClassNames() const override {
    return {"TELV_BAT", "THIDInterface", "TIOInterface", "TIOPort"};
  }
  // 0 none, 1 clear display, 2 backlight off, 3 both, 4 reset the box.
  int StopAction() const;
  void SetStopAction(int action);
  static const std::vector<std::string>& StopActions();
  bool ThreadRunning() const { return thread_ != nullptr; }
  TBatHandOver& HandOver() { return handOver_; }

  int DlgStop = 0;

  // One 64-byte report: id 1, payload length, command, parameters; then the box's 50 ms.
  void Send(std::uint8_t length, std::uint8_t command, const std::uint8_t* params = nullptr, int count = 0);

  void getKonfigData() override;
  void setKonfigData() override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  std::string Praefix() const override { return "BAT"; }
  std::string Beschriftung() const override { return "USB-BAT"; }

 private:
  TELV_BAT_Port& PortOf(TBatPortRole role) const { return static_cast<TELV_BAT_Port&>(*Ports[static_cast<int>(role)]); }
  void TakeHandOver();
  void Stretch(int pin, std::uint8_t& counter);
  TBatHandOver handOver_;
  std::unique_ptr<TRecThread> thread_;
  std::uint8_t upCount_ = 0;
  std::uint8_t downCount_ = 0;
};
