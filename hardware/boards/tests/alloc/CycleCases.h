// The cases of a driver family's allocation suite and the run each goes
// through. Included after testsupport/platform/CountingNew.h, as the counting
// in ThousandCycles.h wants.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"
#include "platform/Clock.h"
#include "testsupport/hardware/ThousandCycles.h"

struct TCycleCase {
  const char* Name;
  std::function<std::unique_ptr<TIOInterface>()> Make;
  // Changes the driver's inputs for cycle i.
  std::function<void(TIOInterface&, int)> Feed;
  // The virtual time the driver may wait in 1,000 cycles: its pauses (ms).
  double WaitMs;
  // The blocking sleeps 1,000 cycles may ask for (ms); negative where they are not counted.
  double SleepMs = -1;
};

// Each case's driver started on a virtual clock, then ten cycles and a thousand,
// its inputs fed before each: while the fakes deliver, the thousand allocate
// nothing, and a wait ends within one spin of the clock (0.1 ms) after its time.
inline void RunCycleCases(const std::vector<TCycleCase>& cases, bool silent) {
  for (const TCycleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVirtualClockScope clock(0);
    std::unique_ptr<TIOInterface> d = c.Make();
    d->SimStart();
    ASSERT_TRUE(d->Running);
    const TThousandCycles run = RunThousandCycles(*clock, [&](int i) {
      c.Feed(*d, i);
      d->MachEsJetzt();
    });
    if (!silent) {
      EXPECT_EQ(run.News, 0);
    }
    EXPECT_LE(run.ElapsedMs, c.WaitMs * 1.1 + 1.0);
    if (c.SleepMs >= 0) {
      EXPECT_LE(run.SleptMs, c.SleepMs);
    }
    d->SimStop();
  }
}

// The names of a suite's two runs, with the fakes delivering and silent.
inline std::string SilentOrDelivering(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Silent" : "Delivering";
}
