// What the meter tests share: the serial fixtures with the meter drivers
// registered, timers the test moves on by hand, a meter driver on a fake COM
// port, and readings played through the real reception path (bytes on the
// fake device, the receive event on the main thread, the completion fired by
// the test on a thread of its own).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hardware/meters/IO_DMM.h"
#include "hardware/meters/IO_Hygrosens.h"
#include "hardware/meters/MM_TextLines.h"
#include "hardware/meters/Meters.h"
#include "testsupport/hardware/SerialFixtures.h"
#include "testsupport/platform/ManualTimers.h"

inline TByteVec Bytes(std::string_view s) { return TByteVec(s.begin(), s.end()); }

// A pin's expected value: channel from 1, 0 for the "Error" pin.
struct TMeterPin {
  int Channel;
  double Value;
};

class MeterTest : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    globals::LanguageIndex = 0;
    RegisterMeterDrivers(ClassRegistry());
  }
  // A driver of the class on COM 3 (a fake device), started, its opening requests taken.
  template <class D = TDMMInterface>
  std::unique_ptr<D> Started(int type = -1) {
    Line();
    auto d = std::make_unique<D>();
    if (type >= 0) d->SetType(type);
    d->SetComPort(3);
    d->SimStart();
    Line().TakeOut();
    return d;
  }
  TFakeSerialLine& Line() { return FakeCom(3); }

  // The meter's receive event takes the first chunk; the completion, due after
  // the meter's completion interval, the rest.
  void Receive(TDMMInterface& d, std::string_view first, std::string_view rest = {}) {
    TSerialMultimeter& m = *d.Meter();
    Line().Push(Bytes(first));
    ASSERT_TRUE(PollUntil([&] { return m.Completion.Enabled(); })) << "the receive event did not start the completion";
    Line().Push(Bytes(rest));
    Timers.Advance(static_cast<std::uint64_t>(m.Completion.Interval()));
    ASSERT_FALSE(m.Completion.Enabled());
  }
  // Bytes for the meters that poll: pushed, then the watchdog ticks.
  void Poll(TDMMInterface& d, std::string_view bytes, int ticks = 1) {
    Line().Push(Bytes(bytes));
    Timers.Advance(static_cast<std::uint64_t>(d.Meter()->Watchdog.Interval() * ticks));
  }
  static double Channel(TDMMInterface& d, int n) { return static_cast<double>(d.GetInputValue(n - 1)); }
  static double Error(TDMMInterface& d) { return static_cast<double>(d.GetInputValue(d.Meter()->KanalAnz())); }
  // The channels (0: the "Error" pin) and, unless nullptr, the display text.
  static void ExpectReading(TDMMInterface& d, const std::vector<TMeterPin>& pins, const char* text) {
    for (const TMeterPin& e : pins) {
      if (e.Channel == 0) {
        EXPECT_EQ(Error(d), e.Value) << "Error";
      } else {
        EXPECT_NEAR(Channel(d, e.Channel), e.Value, 1e-9 * std::max(1.0, std::abs(e.Value))) << "channel " << e.Channel;
      }
    }
    if (text) {
      EXPECT_EQ(d.Meter()->DisplayText.Get(), text);
    }
  }
  std::string Written() {
    const TByteVec out = Line().TakeOut();
    return std::string(out.begin(), out.end());
  }

  TManualTimers Timers;
};
