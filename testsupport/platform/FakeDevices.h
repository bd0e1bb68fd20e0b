// Fakes of the local device backends: HID devices with scripted reports,
// joysticks whose state a test sets, and MIDI devices whose sent messages are
// recorded and into which a test injects messages from any thread. The test
// main installs all three and empties them after every test.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Hid.h"
#include "platform/Joystick.h"
#include "platform/Midi.h"

// ---- HID ----

// Reports are held as the backend delivers them: byte 0 the report number (0
// when the device numbers none). A test may push reports from another thread.
struct TFakeHidState {
  THidDeviceEntry Entry;
  std::deque<std::vector<std::uint8_t>> InputReports;
  std::vector<std::vector<std::uint8_t>> Written;
  std::map<std::uint8_t, std::vector<std::uint8_t>> Features;
  std::vector<std::vector<std::uint8_t>> FeatureLog;  // every feature report set, in order
  bool FailWrites = false;
  bool FailReads = false;  // every read fails, as on a device that was unplugged
  bool LogWrites = true;  // off: output reports are only counted (a test that counts allocations)
  int WriteCount = 0;
  int OpenCount = 0;  // handles open now
  int Opens = 0;      // opens so far
  int Flushes = 0;
  int Reads = 0;
  std::mutex Mutex;  // around the queue and the logs while a device thread reads
  std::condition_variable Arrived;

  void Push(std::vector<std::uint8_t> report) {
    {
      std::lock_guard lock(Mutex);
      InputReports.push_back(std::move(report));
    }
    Arrived.notify_all();
  }
  std::vector<std::vector<std::uint8_t>> TakeWritten() {
    std::lock_guard lock(Mutex);
    return std::exchange(Written, {});
  }
};

class TFakeHidDevice : public IHidDevice {
 public:
  explicit TFakeHidDevice(std::shared_ptr<TFakeHidState> s) : s_(std::move(s)) {
    std::lock_guard lock(s_->Mutex);
    ++s_->OpenCount;
    ++s_->Opens;
  }
  ~TFakeHidDevice() override {
    std::lock_guard lock(s_->Mutex);
    --s_->OpenCount;
  }
  TFakeHidDevice(const TFakeHidDevice&) = delete;
  TFakeHidDevice& operator=(const TFakeHidDevice&) = delete;
  // A read that would wait gives up after at most a millisecond: tests never wait.
  int Read(std::uint8_t* buffer, int size, int timeoutMs) override {
    std::unique_lock lock(s_->Mutex);
    ++s_->Reads;
    if (s_->FailReads) return -1;
    if (s_->InputReports.empty() && timeoutMs != 0)
      s_->Arrived.wait_for(lock, std::chrono::milliseconds(1), [&] { return !s_->InputReports.empty(); });
    if (s_->InputReports.empty()) return 0;
    std::vector<std::uint8_t> r = std::move(s_->InputReports.front());
    s_->InputReports.pop_front();
    const int n = std::min(size, static_cast<int>(r.size()));
    std::copy_n(r.begin(), n, buffer);
    return n;
  }
  void Flush() override {
    std::lock_guard lock(s_->Mutex);
    ++s_->Flushes;
    s_->InputReports.clear();
  }
  int Write(const std::uint8_t* data, int size) override {
    std::lock_guard lock(s_->Mutex);
    if (s_->FailWrites) return -1;
    ++s_->WriteCount;
    if (s_->LogWrites) s_->Written.emplace_back(data, data + size);
    return size;
  }
  int GetFeature(std::uint8_t* buffer, int size) override {
    std::lock_guard lock(s_->Mutex);
    auto it = s_->Features.find(buffer[0]);
    if (it == s_->Features.end()) return -1;
    const int n = std::min(size, static_cast<int>(it->second.size()));
    std::copy_n(it->second.begin(), n, buffer);
    return n;
  }
  int SetFeature(const std::uint8_t* data, int size) override {
    std::lock_guard lock(s_->Mutex);
    s_->Features[data[0]].assign(data, data + size);
    s_->FeatureLog.emplace_back(data, data + size);
    return size;
  }

 private:
  std::shared_ptr<TFakeHidState> s_;
};

class TFakeHid : public IHidBackend {
 public:
  bool Present = true;
  std::vector<std::shared_ptr<TFakeHidState>> Devices;

  // A device that opens, with the path "/dev/hidraw<n>" (n: its list index).
  TFakeHidState& Add(std::uint16_t vendor, std::uint16_t product, std::string productText = "Device",
                     std::string manufacturer = "Maker", bool opens = true) {
    auto s = std::make_shared<TFakeHidState>();
    s->Entry = {"/dev/hidraw" + std::to_string(Devices.size()), vendor, product, std::move(productText),
                std::move(manufacturer), 0, opens};
    Devices.push_back(s);
    return *s;
  }
  void Reset() {
    Present = true;
    Devices.clear();
  }
  bool Available() override { return Present; }
  std::vector<THidDeviceEntry> Enumerate(std::uint16_t vendor, std::uint16_t product) override {
    std::vector<THidDeviceEntry> list;
    for (const auto& d : Devices) {
      if ((vendor == 0 || d->Entry.VendorId == vendor) && (product == 0 || d->Entry.ProductId == product))
        list.push_back(d->Entry);
    }
    return list;
  }
  std::unique_ptr<IHidDevice> Open(const std::string& path) override {
    for (const auto& d : Devices)
      if (d->Entry.Path == path && d->Entry.Opens) return std::make_unique<TFakeHidDevice>(d);
    return nullptr;
  }
};

// ---- joystick ----

struct TFakeJoystickState {
  bool Answers = true;
  bool Fails = false;  // polls report a failed device
  TJoystickState State;
  int Polls = 0;
};

class TFakeJoystick : public IJoystickBackend {
 public:
  // Index = device id; a gap is a device that does not answer.
  std::vector<TFakeJoystickState> Devices;

  // The device, answering; the ids below it that were not made do not answer.
  TFakeJoystickState& Device(int id) {
    if (static_cast<int>(Devices.size()) <= id) {
      Devices.resize(static_cast<std::size_t>(id) + 1, {false, false, {}, 0});
      Devices.back().Answers = true;
    }
    return Devices[static_cast<std::size_t>(id)];
  }
  void Reset() { Devices.clear(); }
  int DeviceCount() override { return static_cast<int>(Devices.size()); }
  std::unique_ptr<IJoystickDevice> Open(int id) override {
    if (id < 0 || id >= DeviceCount() || !Devices[static_cast<std::size_t>(id)].Answers) return nullptr;
    return std::make_unique<TDevice>(*this, id);
  }

 private:
  class TDevice : public IJoystickDevice {
   public:
    TDevice(TFakeJoystick& owner, int id) : owner_(owner), id_(id) {}
    bool Poll(TJoystickState& state) override {
      if (id_ >= owner_.DeviceCount()) return false;
      TFakeJoystickState& d = owner_.Devices[static_cast<std::size_t>(id_)];
      ++d.Polls;
      if (d.Fails) return false;
      state = d.State;
      return true;
    }

   private:
    TFakeJoystick& owner_;
    int id_;
  };
};

// ---- MIDI ----

class TFakeMidi : public IMidiBackend {
 public:
  struct TSent {
    int Device;
    std::uint32_t Message;
    friend bool operator==(const TSent&, const TSent&) = default;
  };

  std::vector<std::string> Inputs;
  std::vector<std::string> Outputs;

  void Reset() {
    SetReceiver({});
    std::lock_guard lock(mu_);
    Inputs.clear();
    Outputs.clear();
    ins_.clear();
    outs_.clear();
    sent_.clear();
    routes_.clear();
    opensIn_ = 0;
  }
  // Bytes arriving at input device `device` (any thread): passed on when the
  // device is open and the bytes make a short message; a routed input also
  // sends them on to its output.
  void Inject(int device, const std::vector<std::uint8_t>& bytes) {
    std::uint32_t m = 0;
    if (!midi::ShortMessageOf(bytes.data(), bytes.size(), m)) return;
    std::lock_guard lock(mu_);
    bool open = false;
    for (const auto& [h, d] : ins_) open = open || d == device;
    if (!open) return;
    for (const auto& [in, out] : routes_) {
      auto i = ins_.find(in);
      auto o = outs_.find(out);
      if (i != ins_.end() && o != outs_.end() && i->second == device) sent_.push_back({o->second, m});
    }
    if (receiver_) receiver_(device, m);
  }
  std::vector<TSent> Sent() {
    std::lock_guard lock(mu_);
    return sent_;
  }
  void ForgetSent() {
    std::lock_guard lock(mu_);
    sent_.clear();
  }
  // Inputs open now, and how often an input was opened so far.
  int OpenInputs() {
    std::lock_guard lock(mu_);
    return static_cast<int>(ins_.size());
  }
  int InputOpens() {
    std::lock_guard lock(mu_);
    return opensIn_;
  }
  std::vector<std::pair<int, int>> Routes() {
    std::lock_guard lock(mu_);
    std::vector<std::pair<int, int>> r;
    for (const auto& [in, out] : routes_) r.emplace_back(ins_.count(in) ? ins_[in] : -1, outs_.count(out) ? outs_[out] : -1);
    return r;
  }
  bool Receiving() {
    std::lock_guard lock(mu_);
    return static_cast<bool>(receiver_);
  }

  std::vector<std::string> InputNames() override { return Inputs; }
  std::vector<std::string> OutputNames() override { return Outputs; }
  int OpenIn(int device) override {
    if (device < 0 || device >= static_cast<int>(Inputs.size())) return 0;
    std::lock_guard lock(mu_);
    ++opensIn_;
    ins_[++last_] = device;
    return last_;
  }
  void CloseIn(int handle) override {
    std::lock_guard lock(mu_);
    ins_.erase(handle);
  }
  int OpenOut(int device) override {
    if (device < 0 || device >= static_cast<int>(Outputs.size())) return 0;
    std::lock_guard lock(mu_);
    outs_[++last_] = device;
    return last_;
  }
  void CloseOut(int handle) override {
    std::lock_guard lock(mu_);
    outs_.erase(handle);
  }
  void Send(int handle, std::uint32_t message) override {
    std::lock_guard lock(mu_);
    auto it = outs_.find(handle);
    if (it != outs_.end()) sent_.push_back({it->second, message});
  }
  void Connect(int in, int out) override {
    std::lock_guard lock(mu_);
    routes_.emplace_back(in, out);
  }
  void Disconnect(int in, int out) override {
    std::lock_guard lock(mu_);
    routes_.erase(std::remove(routes_.begin(), routes_.end(), std::pair{in, out}), routes_.end());
  }
  // The receiver runs under the lock that Inject takes, so once this returns
  // no injection reaches the old one: as the reader thread is joined.
  void SetReceiver(TMidiReceiver receiver) override {
    std::lock_guard lock(mu_);
    receiver_ = std::move(receiver);
  }

 private:
  std::recursive_mutex mu_;
  TMidiReceiver receiver_;
  std::map<int, int> ins_, outs_;  // handle -> device
  std::vector<TSent> sent_;
  std::vector<std::pair<int, int>> routes_;
  int last_ = 0;
  int opensIn_ = 0;
};

// The backends the test main installed.
TFakeHid& TestHid();
TFakeJoystick& TestJoystick();
TFakeMidi& TestMidi();
