#include <gtest/gtest.h>

#include "platform/Clock.h"

TEST(VirtualClock, ReadsStayConstantWithinACycleAndStepPerCycle) {
  TVirtualClockScope clock(2'000'000, {.Counter = 1000, .Tick = 500, .TimerTicks = 7});
  EXPECT_EQ(QueryPerformanceFrequency(), 1'000'000'000);

  for (int cycle = 0; cycle < 3; ++cycle) {
    const auto counter = QueryPerformanceCounter();
    const auto tick = GetTickCount();
    for (int read = 0; read < 5; ++read) {
      EXPECT_EQ(QueryPerformanceCounter(), counter);
      EXPECT_EQ(GetTickCount(), tick);
    }
    EXPECT_EQ(counter, 1000 + cycle * 2'000'000);
    EXPECT_EQ(tick, 500u + cycle * 2u);
    Clock().AdvanceCycle();
  }
  EXPECT_EQ(clock->Cycles(), 3u);
}

TEST(VirtualClock, TimerTicksCountFiftyMillisecondPeriods) {
  TVirtualClockScope clock(10'000'000, {.TimerTicks = 3});
  EXPECT_EQ(Clock().TimerTicks(), 3u);
  for (int i = 0; i < 4; ++i) Clock().AdvanceCycle();
  EXPECT_EQ(Clock().TimerTicks(), 3u);  // 40 ms
  Clock().AdvanceCycle();
  EXPECT_EQ(Clock().TimerTicks(), 4u);  // 50 ms
}

TEST(VirtualClock, WallClockStartsWhereTheTestSaysAndMovesWithTheCycles) {
  // 2024-03-01 12:00:00.750 UTC.
  constexpr std::int64_t start = 1'709'294'400'750;
  TVirtualClockScope clock(100'000'000, {.WallClockMs = start});
  EXPECT_EQ(Clock().WallClockMs(), start);
  const std::tm before = LocalTimeOf(Clock().WallClockMs());
  for (int i = 0; i < 3; ++i) Clock().AdvanceCycle();
  EXPECT_EQ(Clock().WallClockMs(), start + 300);
  const std::tm after = LocalTimeOf(Clock().WallClockMs());
  EXPECT_EQ((after.tm_sec + 60 - before.tm_sec) % 60, 1) << "750 ms + 300 ms crosses one second";
  EXPECT_EQ(LocalTimeOf(-1).tm_sec, LocalTimeOf(0).tm_sec == 0 ? 59 : LocalTimeOf(0).tm_sec - 1);
}

TEST(VirtualClock, TickWrapsAt32BitsAndDifferencesStayUnsigned) {
  TVirtualClockScope clock(3'000'000, {.Tick = 0xFFFFFFFEu});
  const std::uint32_t before = GetTickCount();
  Clock().AdvanceCycle();
  const std::uint32_t after = GetTickCount();
  EXPECT_EQ(after, 1u);
  EXPECT_EQ(after - before, 3u);
}

TEST(VirtualClock, SleepReturnsAtOnceAndDoesNotMoveTime) {
  TVirtualClockScope clock;
  const auto counter = QueryPerformanceCounter();
  Sleep(5000);
  Sleep(3);
  EXPECT_EQ(QueryPerformanceCounter(), counter);
  EXPECT_EQ(clock->SleptMs(), 5003u);
}

TEST(VirtualClock, ScopesNestAndRestoreTheRealClock) {
  IClock* real = &Clock();
  {
    TVirtualClockScope outer;
    {
      TVirtualClockScope inner;
      EXPECT_EQ(&Clock(), &*inner);
    }
    EXPECT_EQ(&Clock(), &*outer);
  }
  EXPECT_EQ(&Clock(), real);
}

TEST(RealClock, CountsForward) {
  TRealClock clock;
  const auto a = clock.PerformanceCounter();
  const auto b = clock.PerformanceCounter();
  EXPECT_LE(a, b);
  EXPECT_EQ(clock.PerformanceFrequency(), 1'000'000'000);
  const auto ticks = clock.TimerTicks();
  EXPECT_LE(ticks, static_cast<std::uint64_t>(clock.PerformanceCounter() / 50'000'000));
}
