// Tests on simulated devices behind the libusb stand-in: the production
// library (and the internals linked beside it) run unchanged on top of it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deviceapi/include/quilomsr.h"
#include "deviceapi/sim/UsbStandIn.h"

namespace simtest {

using quilosim::Model;
using quilosim::QuiloSim;
using quilosim::StandIn;

inline std::string Message(int code) {
  const int length = QuiloMsrGetErrorLength(code);
  std::string text(size_t(length), '\0');
  if (length > 0) QuiloMsrGetError(code, text.data());
  return text;
}

inline unsigned Category(int code) { return unsigned(code) & 0xF0000000u; }

// A failing call's category and message in one comparable value.
struct Failure {
  unsigned category;
  std::string message;
  bool operator==(const Failure&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Failure& f) {
  return os << std::hex << "0x" << f.category << " \"" << f.message << "\"";
}
inline Failure FailureOf(int code) { return {Category(code), code == 0 ? "" : Message(code)}; }
inline Failure Fails(unsigned category, std::string message) { return {category, std::move(message)}; }

constexpr unsigned kInvalid = 0x80000000u;
constexpr unsigned kRange = 0x40000000u;
constexpr unsigned kLogic = 0x20000000u;
constexpr unsigned kRuntime = 0x10000000u;

constexpr int Id(unsigned id) { return int(id); }
constexpr int DP(int n) { return Id(0xA7D11000u) + n; }
constexpr int AI(int n) { return Id(0xA7D11100u) + n; }
constexpr int DIFF(int n) { return Id(0xA7D11200u) + n; }
constexpr int AO(int n) { return Id(0xA7D11300u) + n; }
constexpr int RANGE(int n) { return Id(0xA7D11400u) + n; }
constexpr int kRangeEnd = Id(0xA7D114FFu);
constexpr int kCnt = Id(0xA7D11500u);
constexpr int kTrg = Id(0xA7D11600u);
constexpr int kLed = Id(0xA7D11800u);
constexpr int TRGCFG(int n) { return Id(0xA7D11900u) + n; }
constexpr int CNTCFG(int n) { return Id(0xA7D11A00u) + n; }
constexpr int kClassAll = Id(0xA7D10000u);

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StandIn::Get().Clear();
    StandIn::Get().tickPerTransfer = 0;
  }
  void TearDown() override {
    for (int h : opened_) QuiloMsrClose(h);
  }

  static StandIn& Usb() { return StandIn::Get(); }

  // Enumerates everything and opens the device with the identifier.
  int Open(const std::string& identifier) {
    int count = 0;
    EXPECT_EQ(QuiloMsrBeginEnumerate(&count, kClassAll), 0);
    int handle = 0;
    const int rc = QuiloMsrOpen(identifier.c_str(), &handle);
    EXPECT_EQ(rc, 0) << (rc ? Message(rc) : "");
    opened_.push_back(handle);
    return handle;
  }

  // One device of the model at b1-p0-p2, opened, with an empty access log.
  int OpenOne(Model model, QuiloSim** sim = nullptr) {
    QuiloSim& s = Usb().Add(model, 1, {2});
    if (sim) *sim = &s;
    const int handle = Open("b1-p0-p2");
    s.ClearLog();
    return handle;
  }

  std::vector<int> opened_;
};

}  // namespace simtest
