// The LabJack drivers allocate nothing per cycle while the fake UD library
// delivers data, and with the fake silent their cycles finish, waiting no
// longer than their pause after each exchange.
#include <gtest/gtest.h>

#include "testsupport/platform/CountingNew.h"

#include <functional>
#include <memory>

#include "TestPaths.h"
#include "hardware/boards/DLL_LabJack_U3.h"
#include "hardware/boards/IO_LabJack.h"
#include "hardware/boards/tests/alloc/CycleCases.h"
#include "platform/Clock.h"
#include "testsupport/fakevendor/FakeVendor.h"

namespace {

struct TAllocCase {
  const char* Name;
  std::function<std::unique_ptr<TLabJack_UE9>()> Make;
  // The virtual time 1,000 cycles may wait (ms): the pause after each exchange.
  double WaitMs;
};

std::vector<TAllocCase> Cases() {
  return {{"UE9", [] { return std::make_unique<TLabJack_UE9>(); }, 1000 * 0.3},
          {"UE9 timers and counters",
           [] {
             auto d = std::make_unique<TLabJack_UE9_Timer_Counter>();
             d->Timers = 3;
             d->Modes[1] = 0;
             d->Counter0 = true;
             d->Counter1 = true;
             return d;
           },
           1000 * 0.3},
          {"U3",
           [] {
             auto d = std::make_unique<TLabJack_U3>();
             d->Timers = 2;
             d->Counter0 = true;
             return d;
           },
           1000 * 0.3},
          {"U6",
           [] {
             auto d = std::make_unique<TLabJack_U6>();
             d->Timers = 4;
             d->Modes[2] = 0;
             d->Counter1 = true;
             return d;
           },
           1000 * 5.0}};
}

class LabJackCycles : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ResetVendorBindings();
    StageFakeVendor(FAKE_LABJACKUD);
    ASSERT_TRUE(LoadLabJackUDLibrary());
    const TFakeVendor fake(labjackud::Binding().Module());
    fake.Reset();
    fake.Script("silent", GetParam() ? 1 : 0);
    const double volts[14] = {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 0.1, 0.2, 0.3, 0.4};
    fake.Script("ain", volts, sizeof volts);
    fake.Script("digital", 0x5A5A5A);
    const double timers[6] = {1, 2, 3, 4, 5, 6};
    fake.Script("timers", timers, sizeof timers);
  }
  void TearDown() override { ResetVendorBindings(); }
};

TEST_P(LabJackCycles, AThousandCyclesAllocateNothingAndWaitOnlyTheirPauses) {
  const bool silent = GetParam();
  for (const TAllocCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    TVirtualClockScope clock(0);
    std::unique_ptr<TLabJack_UE9> d = c.Make();
    d->SimStart();
    ASSERT_TRUE(d->Running);
    auto* flexible = dynamic_cast<TLabJackFlexible*>(d.get());
    TPin& dac = flexible ? *flexible->PortLetter('D')->Pins[0] : *d->Ports[d->Ports.size() == 7 ? 2 : 1]->Pins[0];
    TPin& reset = *d->Ports.front()->Pins[2];
    const auto feed = [&](int i) {
      dac.SetValue((i % 400) / 100.0L);
      reset.SetLogic(i % 3 == 0);
    };
    const TThousandCycles run = RunThousandCycles(*clock, [&](int i) {
      feed(i);
      d->MachEsJetzt();
    });
    if (!silent) {
      EXPECT_EQ(run.News, 0);
    }
    // A wait ends within one spin of the clock (0.1 ms) after its time.
    EXPECT_LE(run.ElapsedMs, c.WaitMs * 1.1 + 1.0);
    EXPECT_GE(run.ElapsedMs, c.WaitMs);  // every cycle got as far as its pause
    d->SimStop();
  }
}

INSTANTIATE_TEST_SUITE_P(Fakes, LabJackCycles, ::testing::Values(false, true), SilentOrDelivering);

}  // namespace
