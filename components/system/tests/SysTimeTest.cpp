// Time, date and frequency on the virtual clock: the local date and time it was
// started at, and square waves sampled once per cycle.
#include "components/system/BT_SysTime.h"
#include "platform/Locale.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/SystemFixtures.h"

namespace {

class SysClock : public ::testing::Test {
 protected:
  void SetUp() override { userlocale::SetOverride(userlocale::Override{",", "%H:%M:%S", "%d.%m.%Y"}); }
};

std::vector<Extended> Values(const TIOBauteil& c) {
  return {OutValue(c, 0), OutValue(c, 1), OutValue(c, 2), OutValue(c, 3)};
}

TEST_F(SysClock, TimeAndDateOfASundayAfternoon) {
  TVirtualClockScope clock(1'000'000, {.WallClockMs = WallClockMsOfLocal(2024, 6, 2, 13, 5, 7, 250)});
  auto time = Create("TBTSysTime");
  auto date = Create("TBTSysDate");
  time->SimStart();
  date->SimStart();
  time->Calculate();
  date->Calculate();
  EXPECT_EQ(Values(*time), (std::vector<Extended>{250, 7, 5, 13}));
  EXPECT_EQ(OutText(*time, 4), "13:05:07");
  EXPECT_EQ(Values(*date), (std::vector<Extended>{1, 2, 6, 2024}));
  EXPECT_EQ(OutText(*date, 4), "02.06.2024");
  EXPECT_EQ(time->GetHint().substr(time->GetHint().rfind('\r') + 1), "13:05:07");
  // The wall clock alone moves back a day; the texts follow at once.
  clock->ShiftWallClock(-24 * 3600 * 1000);
  time->Calculate();
  date->Calculate();
  EXPECT_EQ(Values(*date), (std::vector<Extended>{7, 1, 6, 2024})) << "a Saturday";
  EXPECT_EQ(OutText(*date, 4), "01.06.2024");
  // 750 ms on, the second changes.
  for (int i = 0; i < 750; ++i) clock->AdvanceCycle();
  time->Calculate();
  EXPECT_EQ(Values(*time), (std::vector<Extended>{0, 8, 5, 13}));
  EXPECT_EQ(OutText(*time, 4), "13:05:08");
}

TEST_F(SysClock, RecordsWithFourOutputsHaveNoTextPinAndOtherCountsBecomeFive) {
  TVirtualClockScope clock(1'000'000, {.WallClockMs = WallClockMsOfLocal(2024, 6, 2, 13, 5, 7, 250)});
  const std::pair<int, int> rows[] = {{4, 4}, {5, 5}, {0, 5}, {3, 5}, {40, 5}};
  for (const char* cls : {"TBTSysTime", "TBTSysDate"}) {
    for (const auto& [stored, kept] : rows) {
      auto c = Create(cls);
      ReadInto(*c, ComponentRecord(0, stored, {}));
      ASSERT_EQ(c->OutputCount, kept) << cls << " " << stored;
      EXPECT_EQ(c->Outputs.back()->IsTextPin(), kept == 5);
      c->Calculate();
      EXPECT_EQ(std::abs(OutValue(*c, 3)), std::string(cls) == "TBTSysTime" ? 13 : 2024);
    }
  }
}

// A square wave of `halfPeriod` cycles on the counter's input for `cycles` cycles, "f"
// read after every cycle.
struct TWave {
  std::int64_t NsPerCycle;
  int HalfPeriod;
};

class FreqCount : public ::testing::Test {
 protected:
  void Run(TVirtualClock& clock, int halfPeriod, std::int64_t cycles, bool toggling = true) {
    for (std::int64_t i = 0; i < cycles; ++i, ++n_) {
      const bool high = toggling ? (n_ / halfPeriod) % 2 == 1 : false;
      feed->Set(0, high ? High() : Low());
      Cycle(*counter, clock);
    }
  }
  std::unique_ptr<TIOBauteil> counter = Create("TBTFreqCount");
  std::unique_ptr<TFeed> feed = std::make_unique<TFeed>(*counter);
  std::int64_t n_ = 0;
};

TEST_F(FreqCount, TenHertzFromThePeriodAtTheFirstGate) {
  TVirtualClockScope clock(1'000'000);
  counter->SimStart();
  Run(*clock, 50, 1000);
  EXPECT_EQ(OutValue(*counter, 0), 0) << "the gate closes at the first cycle at or after 1 s";
  Run(*clock, 50, 1);
  EXPECT_NEAR(static_cast<double>(OutValue(*counter, 0)), 10.0, 0.01);
  // The input stops: the last period frequency is shown again every second.
  Run(*clock, 50, 2000, false);
  EXPECT_NEAR(static_cast<double>(OutValue(*counter, 0)), 10.0, 0.01);
}

TEST_F(FreqCount, OneKilohertzByCountingEdgesAndZeroWhenTheInputStops) {
  TVirtualClockScope clock(100'000);
  counter->SimStart();
  Run(*clock, 5, 10'001);
  EXPECT_NEAR(static_cast<double>(OutValue(*counter, 0)), 1000.0, 1.0);
  Run(*clock, 5, 10'000, false);
  EXPECT_EQ(OutValue(*counter, 0), 0);
}

}  // namespace
