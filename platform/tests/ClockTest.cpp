/*
 * Checks the time functions against a clock that can be exchanged. A scope object puts a virtual
 * clock in place, and QueryPerformanceCounter, GetTickCount, Sleep and Clock() then work on it
 * until the scope ends and the former clock returns. Virtual time stands still between calls to
 * AdvanceCycle, which moves every reading by one fixed cycle length; ShiftWallClock moves the wall
 * clock alone. That makes exact values testable, while the real clock is checked only for order
 * and units.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "platform/Clock.h"

TEST(VirtualClock, ReadsStayConstantWithinACycleAndStepPerCycle) {
  // The cycle length is in nanoseconds: 2'000'000 is 2 ms. The counter therefore reads 1000,
  // 2'001'000 and 4'001'000, and the tick 500, 502 and 504.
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
  // The given 3 is a starting value; the periods that pass are added to it.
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
  // Adding 60 before the modulo keeps the difference right if the seconds wrap from 59 to 0.
  EXPECT_EQ((after.tm_sec + 60 - before.tm_sec) % 60, 1) << "750 ms + 300 ms crosses one second";
  // Times before 1970 must round down: -1 ms belongs to the second before 0, where a division
  // cutting towards zero would put it in the same one.
  EXPECT_EQ(LocalTimeOf(-1).tm_sec, LocalTimeOf(0).tm_sec == 0 ? 59 : LocalTimeOf(0).tm_sec - 1);
}

TEST(VirtualClock, TickWrapsAt32BitsAndDifferencesStayUnsigned) {
  // 0xFFFFFFFE plus 3 ms is 0x100000001, of which 32 bits keep 1. The unsigned difference 1 -
  // 0xFFFFFFFE still gives 3.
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
  // Read before the counter below: the counter cannot have gone back since, so its count of 50 ms
  // periods is at least this one.
  const auto ticks = clock.TimerTicks();
  EXPECT_LE(ticks, static_cast<std::uint64_t>(clock.PerformanceCounter() / 50'000'000));
}

TEST(VirtualClock, LocalDateAndTimeFromWhereTheTestSetsItAndTheWallClockMovedAlone) {
  TVirtualClockScope clock(250'000'000, {.WallClockMs = WallClockMsOfLocal(2024, 6, 2, 23, 59, 59, 500)});
  // The rows build on one another: each Move starts from the time the row before left, so their
  // order matters.
  const struct {
    const char* What;
    std::function<void()> Move;
    // True where Move must leave the performance counter as it was; only the row that advances
    // cycles changes it.
    bool WallOnly;
    // DayOfWeek counts from 1 for Sunday to 7 for Saturday.
    int Year, Month, Day, Hour, Minute, Second, Ms, DayOfWeek;
  } rows[] = {
      {"as set: a Sunday", [] {}, true, 2024, 6, 2, 23, 59, 59, 500, 1},
      {"two cycles on: across midnight", [&] { clock->AdvanceCycle(), clock->AdvanceCycle(); }, false, 2024, 6, 3, 0, 0, 0, 0, 2},
      {"the wall clock back an hour", [&] { clock->ShiftWallClock(-3'600'000); }, true, 2024, 6, 2, 23, 0, 0, 0, 1},
      {"a week on", [&] { clock->ShiftWallClock(7 * 86'400'000LL); }, true, 2024, 6, 9, 23, 0, 0, 0, 1},
      {"back to a Saturday", [&] { clock->ShiftWallClock(-8 * 86'400'000LL); }, true, 2024, 6, 1, 23, 0, 0, 0, 7},
  };
  for (const auto& r : rows) {
    const std::int64_t counter = QueryPerformanceCounter();
    r.Move();
    const TLocalDateTime t = Clock().LocalNow();
    EXPECT_EQ((std::array{t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.Millisecond, t.DayOfWeek}),
              (std::array{r.Year, r.Month, r.Day, r.Hour, r.Minute, r.Second, r.Ms, r.DayOfWeek}))
        << r.What;
    EXPECT_EQ(t.Tm.tm_mday, r.Day) << r.What;
    EXPECT_EQ(QueryPerformanceCounter() == counter, r.WallOnly) << r.What;
  }
}
