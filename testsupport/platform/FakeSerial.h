// A fake of the serial layer: devices by path that record every call (the
// escape codes and purge masks of the line operations among them), hold modem
// lines, take bytes a test plays in and keep what the program writes. A test
// may drive the event thread's waits round by round. The test main installs
// one backend, empty before every test; tests add devices to it.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Serial.h"

struct TFakeSerialCall {
  std::string What;
  int Value = 0;
  friend bool operator==(const TFakeSerialCall&, const TFakeSerialCall&) = default;
};

// Runs the main thread's events until pred holds or ms milliseconds of real
// time passed; false on the time-out.
inline bool PollUntil(const std::function<bool()>& pred, int ms = 5000) {
  const std::uint64_t end = InterfaceMilliseconds() + static_cast<std::uint64_t>(ms);
  std::mutex m;
  std::condition_variable cv;
  while (!pred()) {
    if (InterfaceMilliseconds() > end) return false;
    ProcessEvents();
    std::unique_lock lock(m);
    cv.wait_for(lock, std::chrono::milliseconds(1));
  }
  return true;
}

class TFakeSerialLine {
 public:
  mutable std::mutex Mutex;
  std::condition_variable Changed;
  // Guarded by Mutex.
  std::deque<std::uint8_t> In;
  std::vector<std::uint8_t> Out;
  std::vector<TFakeSerialCall> Log;
  bool Opened = false;
  int Opens = 0;
  bool HasModemLines = true;
  std::uint32_t Modem = 0;
  bool Dtr = false, Rts = false, Break = false;
  bool HasCounters = false;
  TSerialCounters Count;
  // Bytes the output queue takes before it is full, and what OutQueue reports.
  int OutRoom = 1 << 30;
  int OutQueued = 0;
  // Every read finds one more byte (a device that never stops sending).
  bool KeepsSending = false;
  int ConfigureError = 0;
  TSerialLineConfig Config;
  // Waits handed out one at a time by Round().
  bool DriveWaits = false;
  // Answers what the program writes, as a device would (runs under Mutex).
  std::function<void(TFakeSerialLine&, const std::uint8_t*, int)> Responder;
  // A device model behind the handshake lines: told of every line change, it
  // sets Modem (runs under Mutex).
  std::function<void(TFakeSerialLine&)> OnLineChange;

  void Push(const std::vector<std::uint8_t>& bytes) {
    {
      std::lock_guard lock(Mutex);
      In.insert(In.end(), bytes.begin(), bytes.end());
    }
    Changed.notify_all();
  }
  std::vector<std::uint8_t> TakeOut() {
    std::lock_guard lock(Mutex);
    return std::exchange(Out, {});
  }
  std::vector<TFakeSerialCall> Calls() const {
    std::lock_guard lock(Mutex);
    return Log;
  }
  int CountOf(const std::string& what) const {
    std::lock_guard lock(Mutex);
    return static_cast<int>(std::count_if(Log.begin(), Log.end(), [&](const auto& c) { return c.What == what; }));
  }
  void ClearLog() {
    std::lock_guard lock(Mutex);
    Log.clear();
  }
  template <class F>
  auto With(F f) {
    std::lock_guard lock(Mutex);
    return f(*this);
  }

  // Driven waits: lets the event thread's next wait end with r, then waits
  // (running the main thread's events) until the thread waits again. False
  // when the thread did not come back within the cap.
  bool Round(TSerialWait r, int ms = 5000) {
    int entries = 0;
    if (!PollUntil([&] { return With([&](TFakeSerialLine& l) { entries = l.waitEntries_; return l.waiting_; }); }, ms))
      return false;
    {
      std::lock_guard lock(Mutex);
      next_ = r;
      rounds_ = 1;
    }
    Changed.notify_all();
    return PollUntil([&] { return With([&](TFakeSerialLine& l) { return l.waiting_ && l.waitEntries_ > entries; }); }, ms);
  }
  bool ThreadWaiting() const {
    std::lock_guard lock(Mutex);
    return waiting_;
  }

 private:
  friend class TFakeSerialDevice;
  bool woken_ = false;
  bool waiting_ = false;
  int waitEntries_ = 0;
  int rounds_ = 0;
  TSerialWait next_ = TSerialWait::Timeout;
};

class TFakeSerialDevice : public ISerialDevice {
 public:
  explicit TFakeSerialDevice(std::shared_ptr<TFakeSerialLine> line) : l_(std::move(line)) {}
  ~TFakeSerialDevice() override {
    std::lock_guard lock(l_->Mutex);
    l_->Opened = false;
    l_->Log.push_back({"Close", 0});
  }
  TFakeSerialDevice(const TFakeSerialDevice&) = delete;
  TFakeSerialDevice& operator=(const TFakeSerialDevice&) = delete;

  int Configure(const TSerialLineConfig& c) override {
    std::lock_guard lock(l_->Mutex);
    l_->Log.push_back({"Configure", c.DataBits});
    if (l_->ConfigureError) return l_->ConfigureError;
    if (c.DataBits < 5 || c.DataBits > 8) return 22;
    l_->Config = c;
    if (c.Lines == TSerialLineConfig::DtrOnRtsOff) {
      l_->Dtr = true;
      l_->Rts = false;
    } else if (c.Lines == TSerialLineConfig::RtsOnDtrOff) {
      l_->Dtr = false;
      l_->Rts = true;
    }
    return 0;
  }
  int ReadSome(std::uint8_t* buffer, int count) override {
    std::lock_guard lock(l_->Mutex);
    if (l_->KeepsSending) l_->In.push_back(0x55);
    int n = 0;
    while (n < count && !l_->In.empty()) {
      buffer[n++] = l_->In.front();
      l_->In.pop_front();
    }
    l_->Log.push_back({"Read", n});
    return n;
  }
  int WriteSome(const std::uint8_t* data, int count) override {
    std::lock_guard lock(l_->Mutex);
    const int n = std::max(0, std::min(count, l_->OutRoom));
    l_->OutRoom -= n;
    l_->Out.insert(l_->Out.end(), data, data + n);
    l_->Log.push_back({"Write", n});
    if (l_->Responder) l_->Responder(*l_, data, n);
    return n;
  }
  bool WaitWritable(int ms) override {
    std::unique_lock lock(l_->Mutex);
    l_->Log.push_back({"WaitWritable", ms});
    return l_->Changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return l_->OutRoom > 0; });
  }
  int InQueue() override {
    std::lock_guard lock(l_->Mutex);
    return static_cast<int>(l_->In.size()) + (l_->KeepsSending ? 1 : 0);
  }
  int OutQueue() override {
    std::lock_guard lock(l_->Mutex);
    return l_->OutQueued;
  }
  void Purge(bool input, bool output) override {
    std::lock_guard lock(l_->Mutex);
    if (input) l_->In.clear();
    l_->Log.push_back({"Purge", (input ? 0x0A : 0) | (output ? 0x05 : 0)});
  }
  int SetLine(TSerialLine line, bool on) override {
    std::lock_guard lock(l_->Mutex);
    static constexpr int kCodes[3][2] = {{6, 5}, {4, 3}, {9, 8}};
    l_->Log.push_back({"Escape", kCodes[static_cast<int>(line)][on ? 1 : 0]});
    if (!l_->HasModemLines && line != TSerialLine::Break) return 25;
    (line == TSerialLine::Dtr ? l_->Dtr : line == TSerialLine::Rts ? l_->Rts : l_->Break) = on;
    if (l_->OnLineChange) l_->OnLineChange(*l_);
    return 0;
  }
  bool ModemStatus(std::uint32_t& status) override {
    std::lock_guard lock(l_->Mutex);
    status = l_->Modem;
    return l_->HasModemLines;
  }
  bool Counters(TSerialCounters& counters) override {
    std::lock_guard lock(l_->Mutex);
    counters = l_->Count;
    return l_->HasCounters;
  }
  TSerialWait WaitEvent(bool wantInput, int ms) override {
    std::unique_lock lock(l_->Mutex);
    l_->Log.push_back({"WaitEvent", wantInput ? 1 : 0});
    TFakeSerialLine& l = *l_;
    if (l.DriveWaits) {
      l.waiting_ = true;
      ++l.waitEntries_;
      l.Changed.notify_all();
      l.Changed.wait(lock, [&] { return l.rounds_ > 0 || l.woken_; });
      l.waiting_ = false;
      if (std::exchange(l.woken_, false)) return TSerialWait::Woken;
      --l.rounds_;
      return l.next_;
    }
    l.Changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return l.woken_ || (wantInput && !l.In.empty()); });
    if (std::exchange(l.woken_, false)) return TSerialWait::Woken;
    return wantInput && !l.In.empty() ? TSerialWait::Input : TSerialWait::Timeout;
  }
  void Wake() override {
    {
      std::lock_guard lock(l_->Mutex);
      l_->woken_ = true;
    }
    l_->Changed.notify_all();
  }

 private:
  std::shared_ptr<TFakeSerialLine> l_;
};

class TFakeSerialBackend : public ISerialBackend {
 public:
  // A device at path (made on first use).
  TFakeSerialLine& Line(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto& l = lines_[path];
    if (!l) l = std::make_shared<TFakeSerialLine>();
    return *l;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    Opens.clear();
  }
  // Every path asked for, in order.
  std::vector<std::string> Opens;

  std::unique_ptr<ISerialDevice> Open(const std::string& path, int& error) override {
    std::lock_guard lock(mutex_);
    Opens.push_back(path);
    const auto it = lines_.find(path);
    if (it == lines_.end()) {
      error = 2;
      return nullptr;
    }
    std::lock_guard lineLock(it->second->Mutex);
    if (it->second->Opened) {
      error = 16;
      return nullptr;
    }
    it->second->Opened = true;
    ++it->second->Opens;
    error = 0;
    return std::make_unique<TFakeSerialDevice>(it->second);
  }
  // The lines made so far are there, nothing else.
  bool Exists(const std::string& path) override {
    std::lock_guard lock(mutex_);
    return lines_.count(path) > 0;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<TFakeSerialLine>> lines_;
};

// The backend the test main installed.
TFakeSerialBackend& TestSerialBackend();
