// The HID drivers on the test main's fake backend: with the fakes delivering
// reports their cycles allocate nothing once warmed up, and with every fake
// silent their cycles finish on a virtual clock having asked it to sleep or
// wait only for what each driver's reports and pauses call for.
#include "testsupport/platform/CountingNew.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "hardware/boards/IO_ELV_BAT.h"
#include "hardware/boards/IO_Toradex_Oak_Sensors.h"
#include "hardware/meters/IO_HidDmm.h"
#include "platform/Clock.h"
#include "testsupport/platform/FakeDevices.h"
#include "testsupport/platform/ManualTimers.h"

namespace {

using TReport = std::vector<std::uint8_t>;

class HidDriverCycles : public ::testing::Test {
 protected:
  void SetUp() override { fast_ = std::exchange(globals::FastMode, true); }
  void TearDown() override { globals::FastMode = fast_; }
  TFakeHidState& Add(std::uint16_t vendor, std::uint16_t product) {
    TFakeHidState& s = TestHid().Add(vendor, product, "Device");
    s.LogWrites = false;
    return s;
  }
  // Ten cycles, then the allocations of 1,000 more.
  static long AllocationsOf(const std::function<void(int)>& cycle) {
    for (int i = 0; i < 10; ++i) cycle(i);
    const long before = gNews.load();
    for (int i = 10; i < 1010; ++i) cycle(i);
    return gNews.load() - before;
  }
  TVirtualClockScope clock_;
  TManualTimers timers_;
  bool fast_ = false;
};

// The reports one poll of each meter family takes.
std::vector<TReport> MeterPoll(const std::string& model, int i) {
  std::vector<TReport> out;
  const auto counted = [&](std::string_view bytes) {
    for (char c : bytes) out.push_back({0, 0xF1, static_cast<std::uint8_t>(c), 0, 0, 0, 0, 0, 0});
    out.push_back({0, 0xF0, 0, 0, 0, 0, 0, 0, 0});
  };
  if (model == "VC920 (@USB via Voltcraft 121598)") counted(i % 2 ? "\x8A" "1234924" "00\r" : "\x8A" "5678924" "00\r");
  if (model == "VC1008") counted(std::string(20, 'A') + (i % 2 ? " 1.234" : "  OL  ") + "k? Z");
  if (model == "UNI-T UT803") {
    out.push_back({0, 0xF7, '4', '1', '1', '1', '1', ';', '0'});
    out.push_back({0, 0xF4, '0', '0', '\r', '\n', 0, 0, 0});
  }
  if (model == "Multimeter M-3890D USB") {
    out.push_back({0, 0, 0, 0x12, static_cast<std::uint8_t>(i % 10), 0, 33, 0, 1});
    out.push_back({0, 0, 0, 0, 1, 0, 0, 0, 0xFA});
  }
  return out;
}

TEST_F(HidDriverCycles, MetersPollingReadingsAllocateNothing) {
  for (const std::string model : {"VC920 (@USB via Voltcraft 121598)", "VC1008", "UNI-T UT803", "Multimeter M-3890D USB"}) {
    TestHid().Reset();
    TFakeHidState& cable = Add(0x1A86, 0xE008);
    for (int i = 0; i < 1010; ++i)
      for (TReport& r : MeterPoll(model, i)) cable.InputReports.push_back(std::move(r));
    THID_DMM d;
    d.Name = model;
    d.SetType(THID_DMM::ModelType(model));
    d.ChooseDevice(1);
    d.SimPrepare();
    d.SimStart();
    const long news = AllocationsOf([&](int) {
      timers_.Advance(200);
      (void)d.GetInputValue(0);
    });
    EXPECT_EQ(news, 0) << model;
    EXPECT_LT(cable.InputReports.size(), 30u) << model << ": the polls took the reports";
    d.SimStop();
  }
}

TEST_F(HidDriverCycles, UsbBatCyclesWithButtonReportsAllocateNothing) {
  TFakeHidState& box = Add(TELV_BAT::kVendor, TELV_BAT::kProduct);
  for (int i = 0; i < 1000; ++i) box.Push({0, 5, 0, 0b111, static_cast<std::uint8_t>(i), 1, 0b101, 0});
  TELV_BAT d;
  d.Ports[1]->Pins[TELV_BAT::kLine1]->Text = "Line one";
  d.SimPrepare();
  d.SimStart();
  const long news = AllocationsOf([&](int i) {
    clock_->Advance(10'000'000);
    d.Ports[0]->Pins[TELV_BAT::kBeep]->SetLogic(i % 7 == 0);
    d.MachEsJetzt();
  });
  EXPECT_EQ(news, 0);
  d.SimStop();
}

TEST_F(HidDriverCycles, OakKindsReadingAndWritingAllocateNothing) {
  for (const TOakKind& kind : OakKinds()) {
    if (kind.Port == TOakPortKind::None) continue;
    TestHid().Reset();
    TFakeHidState& module = Add(kOakVendor, kind.ProductId & 0x0FFF);
    for (int i = 0; i < 1010; ++i) module.InputReports.push_back(TReport(32, static_cast<std::uint8_t>(i)));
    THID_OAK d(kind);
    d.SimPrepare();
    d.SimStart();
    const long news = AllocationsOf([&](int i) {
      clock_->Advance(100'000'000);
      for (auto& port : d.Ports)
        if (port->Pins.size() > 5 && port->Pins[5]->Direction == 1) port->Pins[5]->SetLogic(i % 2);
      if (kind.Port == TOakPortKind::Relais) d.Ports[0]->Pins[i % 4]->SetLogic(i % 3 == 0);
      d.MachEsJetzt();
    });
    EXPECT_EQ(news, 0) << kind.ClassName;
    d.SimStop();
  }
}

// What the virtual clock was asked for: sleeps, and waits (time that passed
// beyond the cycles' own steps, i.e. inside the drivers' Delays).
struct TWaited {
  std::uint64_t SleptMs;
  double WaitedMs;
};

template <class Run>
TWaited Measure(TVirtualClock& clock, std::int64_t cycleNs, int cycles, Run run) {
  const std::uint64_t slept = clock.SleptMs();
  const std::int64_t elapsed = clock.ElapsedNs();
  for (int i = 0; i < cycles; ++i) {
    clock.Advance(cycleNs);
    run(i);
  }
  return {clock.SleptMs() - slept, static_cast<double>(clock.ElapsedNs() - elapsed - cycleNs * cycles) / 1e6};
}

TEST_F(HidDriverCycles, SilentDevicesCostOnlyThePrescribedPauses) {
  // The meters: the start's 200 ms, then polls that never wait.
  {
    TFakeHidState& cable = Add(0x1A86, 0xE008);
    THID_DMM d;
    d.SetType(3);
    d.ChooseDevice(1);
    d.SimPrepare();
    const TWaited start = Measure(*clock_, 0, 1, [&](int) { d.SimStart(); });
    EXPECT_EQ(start.SleptMs, 200u);
    const TWaited polls = Measure(*clock_, 1'000'000, 1000, [&](int) { timers_.Advance(200); });
    EXPECT_EQ(polls.SleptMs, 0u);
    EXPECT_EQ(polls.WaitedMs, 0.0);
    EXPECT_EQ(cable.WriteCount, 1000 + 1) << "one request per poll and the start's";
    d.SimStop();
  }
  // The box: 50 ms after each report, 100 ms per rewritten line (four at the first cycle).
  {
    TestHid().Reset();
    TFakeHidState& box = Add(TELV_BAT::kVendor, TELV_BAT::kProduct);
    TELV_BAT d;
    d.SimPrepare();
    const TWaited w = Measure(*clock_, 1'000'000, 1000, [&](int i) {
      if (i == 0) d.SimStart();
      d.MachEsJetzt();
    });
    EXPECT_EQ(w.SleptMs, 50u * static_cast<unsigned>(box.WriteCount));
    EXPECT_NEAR(w.WaitedMs, 400.0, 1.0);
    d.SimStop();
  }
  // The modules: 10 ms after each register at start, 1 or 10 ms per fast cycle, nothing for the slow sensors.
  for (const TOakKind& kind : OakKinds()) {
    if (kind.Port == TOakPortKind::None) continue;
    TestHid().Reset();
    Add(kOakVendor, kind.ProductId & 0x0FFF);
    THID_OAK d(kind);
    d.SimPrepare();
    const TWaited start = Measure(*clock_, 0, 1, [&](int) { d.SimStart(); });
    EXPECT_EQ(start.SleptMs, kind.Port == TOakPortKind::Dio ? 60u : 0u) << kind.ClassName;
    const TWaited w = Measure(*clock_, 1'000'000, 1000, [&](int) { d.MachEsJetzt(); });
    const double perCycle = kind.Port == TOakPortKind::Dio ? 10 : kind.Port == TOakPortKind::Volt10 || kind.Port == TOakPortKind::Opto ? 1 : 0;
    EXPECT_EQ(w.SleptMs, 0u) << kind.ClassName;
    EXPECT_NEAR(w.WaitedMs, perCycle * 1000, perCycle * 1000 * 0.02) << kind.ClassName;
    d.SimStop();
  }
}

}  // namespace
