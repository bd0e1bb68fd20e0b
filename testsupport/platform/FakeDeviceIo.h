// A fake of the kernel-device layer: the names that open, every call recorded
// (open, control with its code and input bytes, close) and the answers of the
// control calls played from a script, one per call. The test main installs
// one, emptied before every test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/DeviceIo.h"

struct TFakeDeviceCall {
  std::string What;  // "Open", "Control", "Close"
  std::string Name;  // the device name of an open
  std::uint32_t Code = 0;
  std::vector<std::uint8_t> In;
  int OutSize = 0;
};

class TFakeDeviceIo : public IDeviceIo {
 public:
  std::set<std::string> Present;
  std::vector<TFakeDeviceCall> Calls;
  // Answers of the next control calls; a call without one succeeds with nothing.
  std::deque<std::vector<std::uint8_t>> Answers;
  // Every control call fails.
  bool Failing = false;
  // The answer of a control call when the script is empty.
  std::vector<std::uint8_t> Standing;
  // Off: calls are only counted (for tests that count allocations).
  bool Recording = true;
  long Count = 0;

  void Reset() {
    Present.clear();
    Calls.clear();
    Answers.clear();
    Failing = false;
    Standing.clear();
    Recording = true;
    Count = 0;
  }
  std::vector<TFakeDeviceCall> ControlCalls() const {
    std::vector<TFakeDeviceCall> c;
    std::copy_if(Calls.begin(), Calls.end(), std::back_inserter(c), [](const auto& k) { return k.What == "Control"; });
    return c;
  }

  int Open(const std::string& name) override {
    Calls.push_back({"Open", name, 0, {}, 0});
    return Present.count(name) ? 7 : -1;
  }
  bool Control(int, std::uint32_t code, const std::uint8_t* in, int inSize, std::uint8_t* out, int outSize,
               int& returned) override {
    ++Count;
    if (Recording) Calls.push_back({"Control", {}, code, std::vector<std::uint8_t>(in, in + std::max(inSize, 0)), outSize});
    returned = 0;
    if (Failing) return false;
    if (Answers.empty()) {
      returned = std::min(outSize, static_cast<int>(Standing.size()));
      std::copy_n(Standing.begin(), returned, out);
      return true;
    }
    const std::vector<std::uint8_t> a = std::move(Answers.front());
    Answers.pop_front();
    returned = std::min(outSize, static_cast<int>(a.size()));
    std::copy_n(a.begin(), returned, out);
    return true;
  }
  void Close(int) override { Calls.push_back({"Close", {}, 0, {}, 0}); }
};

// The fake the test main installed.
TFakeDeviceIo& TestDeviceIo();
