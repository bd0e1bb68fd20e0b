// What the tests of the FTDI drivers share: the fake D2XX library staged and
// scripted (devices, answers, replies), cycles on the virtual clock, and the
// fake's log read from a mark on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "hardware/boards/IO_FTDI_D2XX.h"
#include "hardware/boards/VendorLibraries.h"
#include "platform/Clock.h"
#include "testsupport/hardware/VendorFixtures.h"

using Bytes = std::vector<std::uint8_t>;

class FtdiDriver : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    ResetTop16Boards();
    // The UIO88 library falls back to the FTDI library: one fake for every driver.
    UnstageFakeVendor(FAKE_UIO88);
    StageFakeVendor(FAKE_FTD2XX);
    ASSERT_TRUE(LoadFTD2XXLibrary());
    Fake = std::make_unique<TFakeVendor>(FTD2XXBinding().Module());
    Fake->Reset();
  }
  void TearDown() override {
    ResetTop16Boards();
    VendorDriverTest::TearDown();
  }
  void AddDevice(const std::string& text) { Fake->Script("device", text.data(), static_cast<int>(text.size())); }
  // The devices of the tests: two of other kinds ahead of the wanted ones.
  void AddDevices(const std::string& description) {
    AddDevice("USB Serial|A1|0x11");
    AddDevice("Other Board|A2|0x12");
    AddDevice(description + "|B1|0x21");
    AddDevice(description + "|B2|0x22");
  }
  void Answer(int device, const std::string& bytes) {
    Bytes data{static_cast<std::uint8_t>(device)};
    data.insert(data.end(), bytes.begin(), bytes.end());
    Fake->Script("answer", data);
  }
  // One cycle of every driver given, the clock moved first.
  template <class... D>
  void Cycle(D&... drivers) {
    Clock->AdvanceCycle();
    (drivers.MachEsJetzt(), ...);
  }
  std::vector<std::string> Writes() { return Fake->Calls("FT_Write"); }
  void ClearLog() {
    // The log alone: the device list and the queues stay.
    logStart_ = Fake->Log().size();
  }
  std::vector<std::string> NewCalls(const std::string& call) {
    std::vector<std::string> out;
    const auto log = Fake->Log();
    for (std::size_t i = logStart_; i < log.size(); ++i)
      if (log[i].rfind(call, 0) == 0) out.push_back(log[i]);
    return out;
  }

  TVirtualClockScope Clock{20'000'000};  // 20 ms a cycle
  std::unique_ptr<TFakeVendor> Fake;
  std::size_t logStart_ = 0;
};
