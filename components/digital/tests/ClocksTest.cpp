/*
 * Checks when the clock components change their output, using virtual time and hand-made ticks so
 * that edges fall on exact cycle numbers. The frequency-driven types run through ToggleCycles,
 * which advances the clock and calculates once per cycle, and Gaps turns the cycles found into
 * distances. The tick-driven types get TimerTick calls directly and need no clock. Construction,
 * inputs and SimStart come before the first cycle, because levels and schedules are compared from
 * there.
 */
#include "DigitalFixtures.h"
#include "components/digital/BT_Clocks.h"
#include "platform/Clock.h"

#include <limits>

namespace {

// Runs `cycles` cycles of one component on the virtual clock and returns the
// cycle numbers (from 1) at which output 0 changed its level.
std::vector<int> ToggleCycles(TVirtualClock& clock, TIOBauteil& c, int cycles) {
  std::vector<int> at;
  Extended last = Out(c, 0);
  for (int n = 1; n <= cycles; ++n) {
    // Time moves before the calculation, so cycle n sees n whole cycles elapsed since the call
    // began.
    clock.AdvanceCycle();
    c.Calculate();
    if (Out(c, 0) != last) at.push_back(n);
    last = Out(c, 0);
  }
  return at;
}

// The distances between neighbouring entries: {5, 10, 20} gives {5, 10}. Fewer than two entries
// give an empty list, over which a loop checks nothing, so the callers test the number of toggles
// first.
std::vector<int> Gaps(const std::vector<int>& at) {
  std::vector<int> gaps;
  for (std::size_t i = 1; i < at.size(); ++i) gaps.push_back(at[i] - at[i - 1]);
  return gaps;
}

// The 1 kHz clock toggles once a millisecond: in every cycle when cycles are that long
// or longer (slower ones fall behind), every few cycles when they are shorter.
TEST(HiTakt, TogglesOnceAMillisecondAtMostOnceACycle) {
  struct TCase {
    const char* what;
    std::int64_t nsPerCycle;
    int toggles;
    int every;
  } const cases[] = {
      {"1 kHz cycles", 1'000'000, 20, 1},
      {"500 Hz cycles", 2'000'000, 50, 1},
      // Toggles 999, 1000 and 1001 lie around the base time moving on.
      {"10 kHz cycles, across the rebase", 100'000, 1003, 5},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.what);
    TVirtualClockScope clock(k.nsPerCycle);
    TBTHiTakt g;
    g.AfterConstruction();
    g.SimStart();
    // Exactly enough cycles for the expected toggles: 5 * 1003 = 5015 cycles of 0.1 ms, with the
    // last edge in the last cycle. Five such cycles are 0.5 ms, half a period at 1 kHz.
    const std::vector<int> at = ToggleCycles(*clock, g, k.every * k.toggles);
    ASSERT_EQ(at.size(), static_cast<std::size_t>(k.toggles));
    EXPECT_EQ(at.front(), k.every);
    for (int gap : Gaps(at)) ASSERT_EQ(gap, k.every);
  }
}

TEST(HiTakt, StartResetsLevelAndSchedule) {
  TVirtualClockScope clock(1'000'000);
  TBTHiTakt g;
  g.AfterConstruction();
  // Half a period at 100 Hz is 5 ms, so of the seven cycles below the fifth toggles and leaves the
  // output high.
  g.Frequency = 100;
  g.SimStart();
  ToggleCycles(*clock, g, 7);
  EXPECT_EQ(Out(g, 0), 5.0L);
  g.SimStop();
  EXPECT_EQ(Out(g, 0), 0.0L);
  EXPECT_EQ(g.K, 1);
  // Runs on from SimStop without another start. The old schedule had its next edge three cycles
  // away, at cycle 10; an edge at 5 shows that the schedule begins anew.
  EXPECT_EQ(ToggleCycles(*clock, g, 5), std::vector<int>{5});
}

TEST(Taktgeber, TogglesOnTheTickAndKeepsItsLevelAcrossStartAndStop) {
  TBTTaktgeber g;
  g.AfterConstruction();
  g.SimStart();
  g.TimerTick();
  g.Calculate();
  EXPECT_EQ(Out(g, 0), 5.0L) << "interval 1: every tick";
  g.Interval = 3;
  g.SimStop();
  g.SimStart();
  g.Calculate();
  EXPECT_EQ(Out(g, 0), 5.0L) << "the level stays";
  g.TimerTick();
  g.TimerTick();
  g.Calculate();
  EXPECT_EQ(Out(g, 0), 5.0L);
  // Two ticks have been counted towards 3. The next one finds a count already above the new
  // interval and must still toggle, which a test for equality would miss.
  g.Interval = 1;  // lowered below the tick count
  g.TimerTick();
  g.Calculate();
  EXPECT_EQ(Out(g, 0), 0.0L);
}

TEST(Taktgeber, HintsNameThePeriodAndTheFrequency) {
  TLanguageScope english(1);
  TBTTaktgeber g;
  g.AfterConstruction();
  g.Interval = 10;
  g.Number = 2;
  EXPECT_EQ(g.GetHint(), "G 2\rPulse generator\r0,1s...1000s\rT = 1000 ms");
  TBTHiTakt h;
  h.AfterConstruction();
  h.Frequency = 250;
  EXPECT_EQ(h.GetHint().substr(h.GetHint().rfind('\r')), "\rf = 250 Hz");
}

TEST(TaktgeberES, InputOfATenthTogglesEverySecondTick) {
  TBTTaktgeber_ES g;
  g.AfterConstruction();
  TDrive drive(g);
  // An input of 0.1 gives interval 1, yet the output toggles on every second tick, where
  // TBTTaktgeber with interval 1 toggles on each.
  drive.Value(0, 0.1L);
  g.SimStart();
  std::vector<int> at;
  Extended last = Out(g, 0);
  for (int tick = 1; tick <= 8; ++tick) {
    g.TimerTick();
    g.Calculate();
    if (Out(g, 0) != last) at.push_back(tick);
    last = Out(g, 0);
  }
  EXPECT_EQ(at, (std::vector<int>{2, 4, 6, 8}));
}

TEST(TaktgeberES, IntervalFromTheInput) {
  struct Case {
    Extended input;
    int interval;
  };
  // The interval is ten times the input, rounded and held within 1 to 10000: 1.26 gives 12.6 and
  // so 13, the tie 2.5 goes to 2, and 0.04 rounds to 0 and is raised to 1. NaN gives 1 as well.
  const Case cases[] = {{0.1L, 1}, {0.0L, 1}, {-3.0L, 1}, {0.04L, 1}, {0.25L, 2}, {1.26L, 13},
                        {5000.0L, 10000}, {1e30L, 10000}, {std::numeric_limits<Extended>::quiet_NaN(), 1}};
  for (const Case& c : cases) {
    TBTTaktgeber_ES g;
    g.AfterConstruction();
    TDrive(g).Value(0, c.input).Step();
    EXPECT_EQ(g.Interval, c.interval) << static_cast<double>(c.input);
  }
  TBTTaktgeber_ES open;
  open.AfterConstruction();
  open.Interval = 50;
  open.Calculate();
  EXPECT_EQ(open.Interval, 1) << "an open input reads 0";
}

// A started VCO whose input reads x.
struct TVcoRig {
  explicit TVcoRig(Extended x, bool inverted = false) {
    drive.Value(0, x);
    v->Inputs[0]->Inverted = inverted;
    v->SimStart();
  }
  // Has to stay above drive: members are initialised in declaration order, and drive is built from
  // *v.
  std::unique_ptr<TBTVCO> v = MakeObject<TBTVCO>();
  TDrive drive{*v};
};

TEST(VCO, RunsAtTheInputFrequencyLimitedToAKilohertz) {
  TVirtualClockScope clock(100'000);
  TVcoRig rig(2000.0L);
  const std::vector<int> at = ToggleCycles(*clock, *rig.v, 100);
  // At the 1 kHz limit 100 cycles hold 20 half periods; one fewer is accepted, as the position of
  // the first edge is left open.
  ASSERT_GE(at.size(), 19u);
  for (int gap : Gaps(at)) EXPECT_EQ(gap, 5);
}

TEST(VCO, BelowTheRangeAndNegativeInputsHoldTheLevel) {
  TVirtualClockScope clock(1'000'000);
  for (Extended x : {0.0005L, 0.0L, -5.0L, std::numeric_limits<Extended>::quiet_NaN()}) {
    TVcoRig rig(x);
    EXPECT_TRUE(ToggleCycles(*clock, *rig.v, 3000).empty()) << static_cast<double>(x);
  }
  // At 10 Hz an edge would come every 50 cycles, so 300 quiet cycles show that the inverted pin
  // takes the input out of the running range.
  TVcoRig inverted(10.0L, true);
  EXPECT_TRUE(ToggleCycles(*clock, *inverted.v, 300).empty());
}

TEST(VCO, JumpFromTheLowestFrequencyFindsTheNextEdgeAtOnce) {
  TVirtualClockScope clock(100'000);
  TVcoRig rig(0.001L);
  ToggleCycles(*clock, *rig.v, 10);
  // Half a period at 0.001 Hz is 500 s, so no edge has come yet and the old schedule would still
  // wait about 100 s.
  clock->Advance(400'000'000'000);  // 400 s at 0.001 Hz
  rig.drive.Value(0, 1000.0L);
  const std::vector<int> at = ToggleCycles(*clock, *rig.v, 40);
  ASSERT_FALSE(at.empty());
  EXPECT_LE(at.front(), 5) << "within one new half period";
  for (int gap : Gaps(at)) EXPECT_EQ(gap, 5);
}

TEST(VCO, KeepsTheFrequencyInUseAcrossRuns) {
  TVirtualClockScope clock(1'000'000);
  EXPECT_EQ(MakeObject<TBTVCO>()->Frequency, 1000.0L);
  TVcoRig rig(20.0L);
  ToggleCycles(*clock, *rig.v, 3);
  rig.v->SimStop();
  EXPECT_EQ(rig.v->Frequency, 20.0L);
  EXPECT_EQ(Out(*rig.v, 0), 0.0L);
}

TEST(PowerOnReset, LowPulseBetweenTenAndHundredMillisecondsAfterTheFirstCycle) {
  // The tick wraps at 32 bits within the pulse.
  TVirtualClockScope clock(1'000'000, {.Counter = 0, .Tick = 0xFFFFFFF0u, .TimerTicks = 0});
  TBTPowerOnReset r;
  r.AfterConstruction();
  r.SimStart();
  EXPECT_EQ(Out(r, 0), 5.0L);
  std::vector<std::pair<int, Extended>> changes;
  Extended last = Out(r, 0);
  // The calculation precedes the advance, so ms is the time since the first cycle. The tick wraps
  // at ms 16, inside the low pulse from 11 to 100.
  for (int ms = 0; ms <= 150; ++ms) {
    r.Calculate();
    if (Out(r, 0) != last) changes.emplace_back(ms, Out(r, 0));
    last = Out(r, 0);
    clock->AdvanceCycle();
  }
  EXPECT_EQ(changes, (std::vector<std::pair<int, Extended>>{{11, 0.0L}, {101, 5.0L}}));
  // Forces the output low first, so that the 5.0 below can only come from SimStop.
  r.Outputs[0]->Value = 0;
  r.SimStop();
  EXPECT_EQ(Out(r, 0), 5.0L) << "stopping writes 5.0 again";
}

}  // namespace
