// The sampled control elements and the controllers on the virtual clock: the sample-rate
// table and its raw record fields, integrator, differentiator, filter, the lag elements,
// the PID + PT2 loop, the controllers' limits and start, the static non-linearities and
// the dialogs.
#include <QCoreApplication>
#include <cmath>
#include <functional>
#include <vector>

#include "bench/PidLoop.h"
#include "components/analog/BT_Dynamic.h"
#include "components/analog/BT_Mittelwert.h"
#include "components/analog/BT_Regler.h"
#include "core/Format.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/AnalogFixtures.h"

namespace {

constexpr Extended kPeriods[kSampleRateRows] = {-1.0L, 0.001L, 0.002L, 0.005L, 0.01L, 0.02L, 0.05L,
                                                0.1L,  0.2L,   0.5L,   1,      2,     5,     10,
                                                30,    60,     120,    300,    600,   1200,  1800};

// Cycles of one component on the virtual clock: the clock moves, then the component computes.
void Cycles(TVirtualClock& clock, TDrive& drive, int cycles) {
  for (int i = 0; i < cycles; ++i) {
    clock.AdvanceCycle();
    drive.Step();
  }
}

template <class Element>
TFilter& FilterOf(TIOBauteil& c) {
  return static_cast<Element&>(c).Filter;
}

TBytes RateFields(const TReal48Bytes& period, std::int16_t index) {
  TBytes b(period.begin(), period.end());
  b.push_back(static_cast<std::uint8_t>(index & 0xFF));
  b.push_back(static_cast<std::uint8_t>((index >> 8) & 0xFF));
  return b;
}

TEST(SampleRate, TableIsByteExactBothWays) {
  ASSERT_EQ(SampleRateTexts().size(), static_cast<std::size_t>(kSampleRateRows));
  for (int row = 0; row < kSampleRateRows; ++row) {
    const Extended period = Real48FromBytes(SampleRateBytes(row));
    EXPECT_NEAR(static_cast<double>(period), static_cast<double>(kPeriods[row]), 1E-12 * std::fabs(kPeriods[row]))
        << SampleRateTexts()[static_cast<std::size_t>(row)];
    EXPECT_EQ(Real48ToBytes(kPeriods[row]), SampleRateBytes(row)) << SampleRateTexts()[static_cast<std::size_t>(row)];
    EXPECT_EQ(Real48ToBytes(period), SampleRateBytes(row));
  }
}

TEST(SampleRate, TicksReachThePeriodWhereItsSecondsDo) {
  // The rows of the list, a period no row has, zero and a negative one, on counters of three speeds.
  std::vector<Extended> periods;
  for (int row = 0; row < kSampleRateRows; ++row) periods.push_back(Real48FromBytes(SampleRateBytes(row)));
  periods.push_back(Real48FromBytes(TReal48Bytes{0x7E, 0x12, 0x34, 0x56, 0x78, 0x7C}));
  periods.push_back(0);
  periods.push_back(-0.25L);
  for (const std::int64_t frequency : {1'000'000'000LL, 3'579'545LL, 10'000'000LL}) {
    for (const Extended period : periods) {
      TSampleRate rate;
      rate.Period = period;
      const TPeriodTicks& ticks = rate.Ticks(frequency);
      EXPECT_EQ(ticks.Continuous, period <= 0);
      EXPECT_EQ(ticks.Zero, period == 0);
      for (std::int64_t at = ticks.Due - 2; at <= ticks.Due + 2; ++at)
        EXPECT_EQ(ticks.Reached(at), static_cast<Extended>(at) / static_cast<Extended>(frequency) >= period)
            << static_cast<double>(period) << " s, " << frequency << " Hz, " << at << " ticks";
    }
  }
  // A new period, however it was set, and a new counter are taken anew.
  TSampleRate rate;
  rate.Select(10);
  EXPECT_EQ(rate.Ticks(1'000'000'000).Due, 1'000'000'000);
  EXPECT_EQ(rate.Ticks(1000).Due, 1000);
  rate.Period = 2;
  EXPECT_EQ(rate.Ticks(1000).Due, 2000);
  rate.Select(0);
  EXPECT_TRUE(rate.Ticks(1000).Continuous);
}

TEST(SampleRate, RecordsKeepThePeriodBytesAndMoveOldRows) {
  // 0.123456789 s: no row of the list, and not what the 6 bytes of the value would be rounded to again.
  const TReal48Bytes odd = {0x7E, 0x12, 0x34, 0x56, 0x78, 0x7C};
  EXPECT_EQ(Real48ToBytes(Real48FromBytes(odd)), odd) << "every 6-byte value has one exact extended value";
  for (const char* cls : {"TBTIntegrierer", "TBTDifferenzierer", "TBTPT1", "TBTPT2", "TBTDT1"}) {
    auto c = CreateAs<TBTSampled>(cls);
    // The differentiator's filter block follows from version 40 on.
    const TBytes fresh = OwnFieldsOf(*c);
    EXPECT_EQ(fresh.size(), std::string(cls) == "TBTDifferenzierer" ? 8u + 18u : 8u) << cls;
    TBytes tail = RateFields(odd, 4);
    tail.insert(tail.end(), fresh.begin() + 8, fresh.end());
    ReadInto(*c, ComponentRecord(c->InputCount, 1, tail));
    EXPECT_EQ(c->Rate.PeriodBytes, odd) << cls;
    EXPECT_EQ(c->Rate.Period, Real48FromBytes(odd));
    EXPECT_EQ(c->Rate.Index, 4);
    const TBytes own = OwnFieldsOf(*c);
    EXPECT_EQ(TBytes(own.begin(), own.begin() + 8), RateFields(odd, 4)) << cls;

    // Old records numbered the rows from "100 ms"; the period stays as stored.
    ReadInto(*c, ComponentRecord(c->InputCount, 1, RateFields(SampleRateBytes(1), 3), 2), 2);
    EXPECT_EQ(c->Rate.Index, 10) << cls;
    EXPECT_EQ(c->Rate.PeriodBytes, SampleRateBytes(1));
  }
  for (const char* cls : {"TBT_PI_Regler", "TBT_PID_Regler", "TBT_PD_Regler"}) {
    auto c = CreateAs<TBTSampled>(cls);
    TBytes fields = OwnFieldsOf(*c);
    const TBytes rate = RateFields(odd, 3);
    std::copy(rate.begin(), rate.end(), fields.begin());
    ReadInto(*c, ComponentRecord(c->InputCount, 1, fields, 2), 2);
    EXPECT_EQ(c->Rate.Index, 3) << cls << ": the controllers store the row as it is";
    EXPECT_EQ(OwnFieldsOf(*c), fields) << cls;
  }
}

TEST(Integrator, AddsThePeriodTimesTheInputOncePerPeriod) {
  TVirtualClockScope clock(1'000'000'001);
  auto c = CreateAs<TBTIntegrierer>("TBTIntegrierer");
  c->Rate.Select(10);
  c->SimStart();
  TDrive drive(*c);
  drive.Value(0, 2).Bit(1, true);
  for (Extended expected : {2.0L, 4.0L, 6.0L}) {
    Cycles(*clock, drive, 1);
    EXPECT_EQ(Out(*c, 0), expected);
  }
  drive.Bit(1, false);
  Cycles(*clock, drive, 2);
  EXPECT_EQ(Out(*c, 0), 0) << "held at 0 while /RST is low";

  // At "Max" every cycle adds the input times the time since the last one.
  clock->SetNsPerCycle(250'000'000);
  c->Rate.Select(0);
  c->SimStart();
  drive.Bit(1, true).Value(0, 4);
  Cycles(*clock, drive, 3);
  EXPECT_EQ(Out(*c, 0), 3);
}

TEST(Differentiator, RampGivesItsSlopeAtEachSampleAndAfterAThousand) {
  TVirtualClockScope clock(1'000'000);
  auto c = CreateAs<TBTDifferenzierer>("TBTDifferenzierer");
  c->Rate.Select(4);  // 10 ms
  c->SimStart();
  // Cycles half a millisecond off the due times, clear of rounding at the boundaries.
  clock->Advance(500'000);
  TDrive drive(*c);
  drive.Bit(1, true);
  std::vector<int> sampled;
  for (int n = 1; n <= 10'050; ++n) {
    clock->AdvanceCycle();
    const Extended before = c->Previous;
    drive.Value(0, n * 0.001L).Step();
    if (c->Previous == before) continue;
    sampled.push_back(n);
    EXPECT_NEAR(static_cast<double>(Out(*c, 0)), 1.0, 1E-9) << n;
  }
  ASSERT_EQ(sampled.size(), 1005u);
  for (std::size_t i = 1; i < sampled.size(); ++i) EXPECT_EQ(sampled[i] - sampled[i - 1], 10) << sampled[i];
}

// Two cycles within one counter tick: whatever divides by the time step holds its output.
TEST(Derivatives, HoldTheirOutputInACycleWithoutTime) {
  TVirtualClockScope clock(1'000'000);
  for (const char* cls : {"TBTDifferenzierer", "TBTDT1", "TBT_PID_Regler", "TBT_PD_Regler"}) {
    auto c = Create(cls);
    TDrive drive(*c);
    // Every parameter and "/RST" at 5 (high); the first input moves.
    for (int i = 1; i < c->InputCount; ++i) drive.Value(i, 5);
    drive.Value(0, 1);
    c->SimStart();
    Cycles(*clock, drive, 2);
    drive.Value(0, 3);
    Cycles(*clock, drive, 1);
    const Extended held = Out(*c, 0);
    EXPECT_TRUE(std::isfinite(held)) << cls;
    clock->SetNsPerCycle(0);
    drive.Value(0, -4);
    Cycles(*clock, drive, 2);
    EXPECT_EQ(Out(*c, 0), held) << cls;
    clock->SetNsPerCycle(1'000'000);
  }
}

TEST(Filter, StepFactorIsLimitedAndItsTimeKeptWhileOff) {
  TVirtualClockScope clock(100'000'000);  // 10 cycles per second
  TFilter f;
  f.Active = true;
  f.Omega = 2 * 3.14159265358979L * 100;  // 100 Hz: the unlimited step factor would be 62.8
  f.Reset();
  for (int n = 0; n < 20; ++n) {
    clock->AdvanceCycle();
    const Extended y = f.Step(n % 2 ? 1.0L : -1.0L, QueryPerformanceCounter());
    EXPECT_EQ(y, n % 2 ? 1.0L : -1.0L) << "a full step reaches the input, cycle " << n;
  }
  // Off for a long stretch, then on again: the first step spans one cycle, not the stretch.
  f.Active = false;
  clock->Advance(3'600'000'000'000LL);
  EXPECT_EQ(f.Step(5, QueryPerformanceCounter()), 5);
  f.Active = true;
  f.Omega = TFilter::kDefaultOmega;
  f.Stages.fill(0);
  clock->SetNsPerCycle(1'000'000);
  clock->AdvanceCycle();
  const Extended k = TFilter::kDefaultOmega * 0.001L;
  EXPECT_NEAR(static_cast<double>(f.Step(1, QueryPerformanceCounter())), static_cast<double>(k * k * k * k), 1E-15);
}

TEST(LagElements, Pt1FromRestAtMaxAndAtHundredMilliseconds) {
  TVirtualClockScope clock(1'000'000);
  auto c = CreateAs<TBTPT1>("TBTPT1");
  c->SimStart();
  TDrive drive(*c);
  drive.Value(0, 1).Value(1, 2).Value(2, 1).Bit(3, true);
  Cycles(*clock, drive, 1000);
  EXPECT_NEAR(static_cast<double>(Out(*c, 0)), 1.264609150458072, 1E-12);

  clock->SetNsPerCycle(100'000'001);
  c->Rate.Select(7);
  c->SimStart();
  Cycles(*clock, drive, 10);
  EXPECT_NEAR(static_cast<double>(Out(*c, 0)), 1.302643119800176, 1E-12);
  drive.Bit(3, false);
  Cycles(*clock, drive, 1);
  EXPECT_EQ(Out(*c, 0), 0);
}

TEST(LagElements, UndampedPt2StaysBounded) {
  TVirtualClockScope clock(1'000'000);
  auto c = CreateAs<TBTPT2>("TBTPT2");
  c->SimStart();
  TDrive drive(*c);
  drive.Value(0, 1).Value(1, 1).Value(2, 2).Value(3, 0).Bit(4, true);
  Extended lo = 0, hi = 0;
  for (int n = 0; n < 200'000; ++n) {
    clock->AdvanceCycle();
    drive.Step();
    lo = std::min(lo, Out(*c, 0));
    hi = std::max(hi, Out(*c, 0));
  }
  EXPECT_GE(lo, -5E-7L);
  EXPECT_LE(hi, 2.0000005L);
  EXPECT_GT(hi, 1.999L) << "it does oscillate";
}

TEST(LagElements, Dt1StepFilteredAndNot) {
  // The machine has run for a day before the start.
  TVirtualClockScope clock(1'000'000, {86'400'000'000'000LL});
  auto c = CreateAs<TBTDT1>("TBTDT1");
  c->Filter.Active = true;
  c->SimStart();
  TDrive drive(*c);
  drive.Value(0, 0).Value(1, 1).Value(2, 1);
  Cycles(*clock, drive, 5);
  drive.Value(0, 1);
  Cycles(*clock, drive, 1);
  const Extended first = Out(*c, 0);
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 1E-3L) << "the filtered step rises smoothly";
  for (const Extended s : c->Filter.Stages) EXPECT_LE(std::fabs(s), 1.0L);

  auto plain = CreateAs<TBTDT1>("TBTDT1");
  plain->SimStart();
  TDrive plainDrive(*plain);
  plainDrive.Value(0, 0).Value(1, 1).Value(2, 1);
  Cycles(*clock, plainDrive, 1);
  plainDrive.Value(0, 1);
  Cycles(*clock, plainDrive, 1);
  EXPECT_EQ(Out(*plain, 0), 1 / (1 + 0.001L));
  Cycles(*clock, plainDrive, 100);
  EXPECT_LT(Out(*plain, 0), 0.91L) << "and decays";

  // The filter is not part of the record.
  auto back = CreateAs<TBTDT1>("TBTDT1");
  ReadInto(*back, RecordOf(*c));
  EXPECT_FALSE(back->Filter.Active);
}

// A steady input across a stop and an hour's pause: each element that differentiates starts
// again at rest, with its filter on or off, instead of differentiating the step from 0 to the
// input. KP and KI are 0, so what the controllers put out is their derivative part alone.
TEST(Derivatives, RestartWithoutAKickFromASteadyInput) {
  struct Case {
    const char* cls;
    std::vector<std::pair<int, Extended>> values;
    int runPin;
    TFilter& (*filterOf)(TIOBauteil&);
  };
  const Case cases[] = {
      {"TBTDT1", {{0, 5}, {1, 1}, {2, 1}}, -1, &FilterOf<TBTDT1>},
      {"TBT_PD_Regler", {{0, 5}, {1, 0}, {2, 0}, {3, 1}}, -1, &FilterOf<TBT_PD_Regler>},
      {"TBT_PID_Regler", {{0, 5}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}, 5, &FilterOf<TBT_PID_Regler>},
  };
  for (const Case& k : cases) {
    for (const bool filtered : {false, true}) {
      SCOPED_TRACE(std::string(k.cls) + (filtered ? ", filter on" : ", filter off"));
      TVirtualClockScope clock(1'000'000);
      auto c = CreateAs<TIOBauteil>(k.cls);
      k.filterOf(*c).Active = filtered;
      c->SimStart();
      TDrive drive(*c);
      for (const auto& [pin, v] : k.values) drive.Value(pin, v);
      if (k.runPin >= 0) drive.Bit(k.runPin, true);
      Cycles(*clock, drive, 20'000);
      EXPECT_NEAR(static_cast<double>(Out(*c, 0)), 0, 1E-6) << "settled before the stop";
      clock->Advance(3'600'000'000'000LL);
      c->SimStart();
      Cycles(*clock, drive, 1);
      EXPECT_NEAR(static_cast<double>(Out(*c, 0)), 0, 1E-6) << "the first cycle after the start";
      Extended largest = std::fabs(Out(*c, 0));
      for (int n = 2; n <= 100; ++n) {
        Cycles(*clock, drive, 1);
        largest = std::max(largest, std::fabs(Out(*c, 0)));
      }
      EXPECT_NEAR(static_cast<double>(largest), 0, 1E-6) << "largest output in the first 100 cycles";
    }
  }
}

// What keeps the kick away from a steady input does not hide a change: the first cycle after
// a start differentiates the input against the last one of the previous run, so an input
// changed while stopped kicks by its change, and an element read afresh from its record (a
// project opened again) has no previous input and kicks by the whole of it. X goes from 5 to
// 7; one cycle is 1 ms; KD = 1, T1 = 1 s; KP and KI are 0.
TEST(Derivatives, TheFirstCycleAfterAStartDifferentiatesAgainstTheLastRun) {
  constexpr Extended kDt = 0.001L;
  struct Case {
    const char* cls;
    std::vector<std::pair<int, Extended>> values;
    int runPin;
    Extended (*kick)(Extended change);
  };
  const Case cases[] = {
      {"TBTDT1", {{0, 5}, {1, 1}, {2, 1}}, -1, [](Extended d) { return d / (1 + kDt); }},
      {"TBT_PD_Regler", {{0, 5}, {1, 0}, {2, 0}, {3, 1}}, -1, [](Extended d) { return d / kDt; }},
      {"TBT_PID_Regler", {{0, 5}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}, 5, [](Extended d) { return d / kDt; }},
  };
  const struct {
    const char* what;
    bool readAfresh;
    Extended input, change;
  } restarts[] = {{"input changed while stopped", false, 7, 2}, {"read afresh from its record", true, 5, 5}};
  for (const Case& k : cases) {
    for (const auto& r : restarts) {
      SCOPED_TRACE(std::string(k.cls) + ", " + r.what);
      TVirtualClockScope clock(1'000'000);
      auto ran = CreateAs<TIOBauteil>(k.cls);
      ran->SimStart();
      {
        TDrive drive(*ran);
        for (const auto& [pin, v] : k.values) drive.Value(pin, v);
        if (k.runPin >= 0) drive.Bit(k.runPin, true);
        Cycles(*clock, drive, 2'000);
      }
      ran->SimStart();
      clock->Advance(60'000'000'000LL);
      auto fresh = CreateAs<TIOBauteil>(k.cls);
      if (r.readAfresh) ReadInto(*fresh, RecordOf(*ran));
      TIOBauteil& c = r.readAfresh ? *fresh : *ran;
      TDrive drive(c);
      for (const auto& [pin, v] : k.values) drive.Value(pin, pin == 0 ? r.input : v);
      if (k.runPin >= 0) drive.Bit(k.runPin, true);
      c.SimStart();
      Cycles(*clock, drive, 1);
      EXPECT_NEAR(static_cast<double>(Out(c, 0)), static_cast<double>(k.kick(r.change)), 1E-6);
    }
  }
}

TEST(Controllers, PidAndPt2LoopOnTheVirtualClock) {
  TVirtualClockScope clock(1'000'000);
  TPidLoops loop(1, AnalogRegistry());
  loop.Start();
  const std::pair<int, double> checks[] = {
      {500, 0.774943665769}, {1000, 1.046989951176}, {2000, 0.712458582434}, {10000, 0.989800500122}};
  int cycle = 0;
  for (const auto& [at, expected] : checks) {
    while (cycle < at) {
      loop.Sheet.SimulationStep();
      ++cycle;
    }
    EXPECT_NEAR(static_cast<double>(loop.Plant(0)), expected, 1E-9) << cycle << " ms";
  }
  loop.Sheet.StopSimulation();
}

// One loop of the test below straight from the two elements' formulas in extended arithmetic.
struct TLoopFormula {
  TPidLoops::TValues K;
  Extended PidPeriod, Pt2Period, Minimum, Maximum;
  std::int64_t Frequency, PidLast, Pt2Last;
  Extended Integral = 0, Previous = 0, U = 0, V = 0, Y = 0;

  Extended Limited(Extended x) const {
    if (x > Maximum) x = Maximum;
    if (x < Minimum) x = Minimum;
    return x;
  }
  static Extended Held(Extended x) { return x > 1E20L ? 1E20L : x < -1E20L ? -1E20L : x; }
  Extended Seconds(std::int64_t ticks) const { return static_cast<Extended>(ticks) / static_cast<Extended>(Frequency); }

  void Cycle(std::int64_t now) {
    const Extended e = K[0] - Y;
    const Extended dt = Seconds(now - PidLast);
    if (!(dt < PidPeriod && PidPeriod != 0) && dt != 0) {
      Integral = Limited(K[2] * e * dt + Integral);
      U = Limited(K[1] * e + Integral + K[3] * (e - Previous) / dt);
      Previous = e;
      PidLast = now;
    }
    if (Pt2Period <= 0) {
      const Extended h = Seconds(now - Pt2Last);
      V = h * (K[4] * U - Y - 2 * K[6] * V) * K[5] + V;
      Y = h * V * K[5] + Y;
      Pt2Last = now;
    } else if (Seconds(now - Pt2Last) >= Pt2Period) {
      V = Held(Pt2Period * (K[4] * U - Y - 2 * K[6] * V) * K[5] + V);
      Y = Held(Pt2Period * V * K[5] + Y);
      Pt2Last += DelphiRound(Pt2Period * static_cast<Extended>(Frequency));
    }
  }
};

TEST(Controllers, PidAndPt2LoopFollowTheirFormulasBitForBit) {
  struct TCase {
    const char* what;
    std::int64_t nsPerCycle;
    int pidRow, pt2Row;
    TPidLoops::TValues values;
    Extended minimum, maximum;
  };
  const TCase cases[] = {
      {"the benchmark's loop", 1'000'000, 0, 0, TPidLoops::kValues, -1E12L, 1E12L},
      {"an odd cycle time and limits that clamp", 370'000, 0, 0, {1, 5, 3, 0.05L, 2, 10, 0.1L}, -1.5L, 1.5L},
      {"both every 1 ms, cycles of 0.3 ms", 300'000, 1, 1, TPidLoops::kValues, -1E12L, 1E12L},
      {"the controller every 5 ms, the plant at Max",
       1'000'000,
       3,
       0,
       {0.5L, 4, 2, 0.3L, 1.5L, 3, 0.7L},
       -1E12L,
       1E12L},
      {"cycles slower than both periods", 3'000'000, 2, 1, TPidLoops::kValues, -20, 20},
      {"a plant that runs away to its limits", 1'000'000, 0, 1, {1, 2, 1, 0.2L, 1, -50, 0.3L}, -1E12L, 1E12L},
  };
  auto same = [](Extended a, Extended b) { return TExtendedBits::Of(a) == TExtendedBits::Of(b); };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.what);
    TVirtualClockScope clock(k.nsPerCycle, {123'456'789});
    TPidLoops loop(1, AnalogRegistry(), k.values);
    auto& pid = static_cast<TBT_PID_Regler&>(*loop.Pid[0]);
    auto& pt2 = static_cast<TBTPT2&>(*loop.Pt2[0]);
    pid.Rate.Select(k.pidRow);
    pt2.Rate.Select(k.pt2Row);
    pid.Minimum = k.minimum;
    pid.Maximum = k.maximum;
    loop.Start();
    const std::int64_t start = QueryPerformanceCounter();
    TLoopFormula f{k.values, pid.Rate.Period, pt2.Rate.Period, k.minimum, k.maximum, QueryPerformanceFrequency(), start,
                   start};
    for (int n = 1; n <= 20'000; ++n) {
      loop.Sheet.SimulationStep();
      f.Cycle(QueryPerformanceCounter());
      if (!same(Out(pid, 0), f.U) || !same(loop.Plant(0), f.Y)) {
        ADD_FAILURE() << "cycle " << n << ": controller " << static_cast<double>(Out(pid, 0)) << " for "
                      << static_cast<double>(f.U) << ", plant " << static_cast<double>(loop.Plant(0)) << " for "
                      << static_cast<double>(f.Y);
        break;
      }
    }
    EXPECT_NE(f.Y, 0) << "the loop moved";
    loop.Sheet.StopSimulation();
  }
}

TEST(Controllers, PidFirstUpdateAfterADayOfUptimeSpansOneCycle) {
  TVirtualClockScope clock(1'000'000, {86'400'000'000'000LL});
  auto c = CreateAs<TBT_PID_Regler>("TBT_PID_Regler");
  c->Filter.Active = true;
  c->SimStart();
  TDrive drive(*c);
  drive.Value(0, 1).Value(1, 0).Value(2, 0).Value(3, 1).Value(4, 0).Bit(5, true);
  Cycles(*clock, drive, 1);
  EXPECT_NEAR(static_cast<double>(c->Integral), 0.001, 1E-12);
}

TEST(Controllers, PiIntegratesRealTimeWhenCyclesAreSlowerThanThePeriod) {
  TVirtualClockScope clock(2'000'000);  // 500 cycles per second
  auto c = CreateAs<TBT_PI_Regler>("TBT_PI_Regler");
  c->Rate.Select(1);  // 1 ms
  c->SimStart();
  TDrive drive(*c);
  drive.Value(0, 1).Value(1, 0).Value(2, 0).Value(3, 1).Bit(4, true);
  Cycles(*clock, drive, 500);
  EXPECT_NEAR(static_cast<double>(Out(*c, 0)), 1.0, 1E-12);

  // With "/RST" low and a period the output holds; at "Max" it is KP x e + init.
  c->Init = 3;
  drive.Bit(4, false).Value(2, 2);
  Cycles(*clock, drive, 3);
  EXPECT_NEAR(static_cast<double>(Out(*c, 0)), 1.0, 1E-12);
  c->Rate.Select(0);
  Cycles(*clock, drive, 1);
  EXPECT_EQ(Out(*c, 0), 5);
}

TEST(Controllers, OutputAndIntegralStayWithinTheLimits) {
  TVirtualClockScope clock(10'000'000);
  for (const char* cls : {"TBT_PI_Regler", "TBT_PID_Regler", "TBT_PD_Regler"}) {
    auto c = CreateAs<TBTLimitedController>(cls);
    c->Minimum = -10;
    c->Maximum = 10;
    c->SimStart();
    TDrive drive(*c);
    for (int i = 2; i < c->InputCount; ++i) drive.Value(i, 5);
    if (c->InputCount > 4) drive.Bit(c->InputCount - 1, true);
    for (Extended e : {100.0L, -100.0L, 3.0L, -1000.0L}) {
      drive.Value(0, e);
      for (int n = 0; n < 50; ++n) {
        clock->AdvanceCycle();
        drive.Step();
        EXPECT_LE(Out(*c, 0), 10) << cls;
        EXPECT_GE(Out(*c, 0), -10) << cls;
      }
    }
    if (auto* pi = dynamic_cast<TBT_PI_Regler*>(c.get())) {
      EXPECT_EQ(pi->Integral, -10);
    }
    if (auto* pid = dynamic_cast<TBT_PID_Regler*>(c.get())) {
      EXPECT_EQ(pid->Integral, -10);
    }
  }
  // Crossed limits: the minimum wins.
  auto pd = CreateAs<TBT_PD_Regler>("TBT_PD_Regler");
  pd->Minimum = 4;
  pd->Maximum = 2;
  pd->SimStart();
  TDrive drive(*pd);
  drive.Value(0, 100).Value(2, 1);
  Cycles(*clock, drive, 1);
  EXPECT_EQ(Out(*pd, 0), 4);
}

TEST(Controllers, PAndTheStaticCharacteristics) {
  auto p = Create("TBT_P_Regler");
  TDrive(*p).Value(0, 5).Value(1, 3).Value(2, 2).Step();
  EXPECT_EQ(Out(*p, 0), 4);

  struct Row {
    const char* cls;
    std::vector<Extended> fixed;  // inputs after the first
    std::vector<std::pair<Extended, Extended>> steps;  // input 0 or X-, output
  };
  const Row rows[] = {
      // Two-position with X+ = 20, HYS = 2; input 0 is X+, the rows drive X-.
      {"TBT_2_Punkt_Regler", {20, 2}, {{20, 0}, {19.5L, 0}, {18.9L, 5}, {20, 5}, {21, 5}, {21.1L, 0}, {19.5L, 0}}},
      {"TBT_Spiel", {2}, {{0, 0}, {3, 2}, {2, 2}, {0, 1}}},
      {"TBT_Totzone", {-1, 1}, {{0.5L, 0}, {3, 2}, {-4, -3}, {-1, 0}, {1, 0}}},
      {"TBT_Totzone", {1, 1}, {{3, 2}, {0, -1}}},
  };
  for (const Row& row : rows) {
    auto c = Create(row.cls);
    TDrive drive(*c);
    const bool twoPoint = std::string(row.cls) == "TBT_2_Punkt_Regler";
    const int first = twoPoint ? 1 : 0;
    if (twoPoint) {
      drive.Value(0, row.fixed[0]).Value(2, row.fixed[1]);
    } else {
      for (std::size_t i = 0; i < row.fixed.size(); ++i) drive.Value(static_cast<int>(i) + 1, row.fixed[i]);
    }
    for (const auto& [in, out] : row.steps) {
      drive.Value(first, in).Step();
      EXPECT_EQ(Out(*c, 0), out) << row.cls << " at " << static_cast<double>(in);
    }
  }
}

class ControlStates : public TStateFileTest {};

TEST_F(ControlStates, SurviveAStopAndStart) {
  const std::function<void(TIOBauteil&)> set[] = {
      [](TIOBauteil& c) { static_cast<TBTIntegrierer&>(c).Integral = 2.5L; },
      [](TIOBauteil& c) { static_cast<TBTPT2&>(c).V = 0.25L, static_cast<TBTPT2&>(c).Y = 1.5L; },
      [](TIOBauteil& c) { static_cast<TBT_Spiel&>(c).Output = 1, static_cast<TBT_Spiel&>(c).Upper = 2; },
      [](TIOBauteil& c) { static_cast<TBT_2_Punkt_Regler&>(c).On = true; },
  };
  const char* classes[] = {"TBTIntegrierer", "TBTPT2", "TBT_Spiel", "TBT_2_Punkt_Regler"};
  const Extended outputs[] = {2.5L, 1.5L, 1, 5};
  for (int i = 0; i < 4; ++i) {
    auto c = Create(classes[i]);
    set[i](*c);
    TIniFile ini(File());
    c->SaveState(ini, "Main");
    auto back = Create(classes[i]);
    back->LoadState(ini, "Main", 0);
    EXPECT_EQ(Out(*back, 0), outputs[i]) << classes[i];
  }
}

TEST_F(AnalogDialogs, PidDialogRowsAndWriteBack) {
  auto c = CreateAs<TBT_PID_Regler>("TBT_PID_Regler");
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Default_Dlg().HelpContext, 18853);
    EXPECT_EQ(Captions(), WithOptions({"Abtastrate", "Ausgang", "Grenze [min/max]", "Integration", "Init", "Filter",
                                       "Aktivieren", "Filter fo [Hz]"}));
    auto* rate = Row<TComboPropEditor>(0);
    EXPECT_EQ(rate->Combo->count(), kSampleRateRows);
    rate->Combo->setCurrentIndex(7);
    auto* range = Row<TRangePropEditor>(2);
    EXPECT_EQ(StrToLogicValue(range->LowEdit->text().toStdString()), -1E12L);
    range->LowEdit->setText("-10");
    range->HighEdit->setText("10");
    Row<TEditPropEditor>(4)->Edit->setText("0,5");
    Row<TCheckPropEditor>(6)->Check->setChecked(true);
    EXPECT_EQ(Row<TEditPropEditor>(7)->Edit->text().toStdString(), "10");
    Row<TEditPropEditor>(7)->Edit->setText("100");
    return mrOk;
  });
  EXPECT_EQ(c->EditProperties(), mrOk);
  EXPECT_EQ(c->Rate.Index, 7);
  EXPECT_EQ(c->Rate.PeriodBytes, SampleRateBytes(7));
  EXPECT_EQ(c->Minimum, -10);
  EXPECT_EQ(c->Maximum, 10);
  EXPECT_EQ(c->Init, 0.5L);
  EXPECT_TRUE(c->Filter.Active);
  EXPECT_NEAR(static_cast<double>(c->Filter.Omega), 628.3185307179586, 1E-9);

  auto pt1 = Create("TBTPT1");
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Captions(), WithOptions({"Abtastrate"}));
    return mrCancel;
  });
  EXPECT_EQ(pt1->EditProperties(), mrCancel);
}

// A record whose row lies beyond the list (another build's, or a version-2 row moved on by seven),
// or whose period is not the one its row stands for, keeps its row and period through reading,
// writing and a dialog closed without another row picked; the period is what the element runs
// with, and "Abbrechen" must not turn 1 s into 30 min or into 2 ms.
TEST_F(AnalogDialogs, ARowBeyondTheListKeepsItsPeriodUntilARowIsPicked) {
  struct TCase {
    std::int16_t stored;
    std::uint8_t version;
    std::int16_t read;
  };
  // All stored with the period of 1 s; rows 2 and 9 are "2 ms" and "500 ms" ("0.5 s" the mean value's 2).
  const TCase cases[] = {
      {25, kRecordVersion, 25}, {-1, kRecordVersion, -1}, {14, 2, 21}, {2, kRecordVersion, 2}, {2, 2, 9}};
  const char* classes[] = {"TBTIntegrierer", "TBTDifferenzierer", "TBTPT1",        "TBTPT2",
                           "TBTDT1",         "TBT_PI_Regler",     "TBT_PID_Regler", "TBT_PD_Regler"};
  // `wholeRecord`: the record holds all own fields whatever its version; `picked`: the row of the
  // whole table that the list's fifth entry stands for.
  const auto check = [&](auto& c, const TCase& k, bool wholeRecord, int picked, int rows) {
    SCOPED_TRACE("row " + std::to_string(k.stored) + ", version " + std::to_string(k.version));
    // The fields as written from version 40 on, whatever the record's version.
    TBytes stored = OwnFieldsOf(c);
    const TBytes rate = RateFields(SampleRateBytes(10), k.stored);
    std::copy(rate.begin(), rate.end(), stored.begin());
    // Before version 40 the differentiator's record ends with the rate.
    const TBytes record = wholeRecord || k.version >= 40 ? stored : TBytes(stored.begin(), stored.begin() + 8);
    ReadInto(c, ComponentRecord(c.InputCount, 1, record, k.version), k.version);
    TBytes kept = stored;
    const TBytes read = RateFields(SampleRateBytes(10), k.read);
    std::copy(read.begin(), read.end(), kept.begin());
    // The mean value samples on the 50 ms timer: 1 s is every 20th tick.
    const auto runsAtOneSecond = [&] {
      EXPECT_EQ(c.Rate.Period, 1);
      if constexpr (requires { c.TicksPerSample; }) {
        EXPECT_EQ(c.TicksPerSample, 20);
      }
    };
    runsAtOneSecond();
    EXPECT_EQ(OwnFieldsOf(c), kept) << "read and written again";

    for (int result : {mrCancel, mrOk}) {
      SCOPED_TRACE(result == mrOk ? "OK" : "Cancel");
      modal.Then([&](QDialog&) {
        EXPECT_EQ(Row<TComboPropEditor>(0)->ItemIndex(), k.read >= 0 && k.read < rows ? k.read : -1)
            << "the record's entry of the list, or none";
        return result;
      });
      EXPECT_EQ(c.EditProperties(), result);
      runsAtOneSecond();
      EXPECT_EQ(OwnFieldsOf(c), kept);
    }
    modal.Then([&](QDialog&) {
      Row<TComboPropEditor>(0)->Combo->setCurrentIndex(4);
      return mrOk;
    });
    c.EditProperties();
    const TBytes written = OwnFieldsOf(c);
    EXPECT_EQ(TBytes(written.begin(), written.begin() + 8), RateFields(SampleRateBytes(picked), 4));
    EXPECT_EQ(c.Rate.Period, Real48FromBytes(SampleRateBytes(picked)));
  };
  for (const TCase& k : cases) {
    for (const char* cls : classes) {
      const bool movesRows = std::string(cls).rfind("TBT_P", 0) != 0;
      if (k.version == 2 && !movesRows) continue;
      SCOPED_TRACE(cls);
      auto c = CreateAs<TBTSampled>(cls);
      check(*c, k, false, 4, kSampleRateRows);
    }
    // The mean value's shorter list starts at "100 ms"; its record has no version gates and
    // takes the row as stored, so a version-2 row of 14 lies beyond its list too.
    SCOPED_TRACE("TBTMittelwert");
    auto mean = CreateAs<TBTMittelwert>("TBTMittelwert");
    check(*mean, TCase{k.stored, k.version, k.stored}, true, TBTMittelwert::kFirstRow + 4, TBTMittelwert::kRows);
  }
}

// Values the dialog's texts can only round (a third) stay as stored, to the last bit, through
// Cancel and an untouched OK: leaving the dialog alone must not move a limit, a start value
// or a filter's corner.
TEST_F(AnalogDialogs, UntouchedTextsKeepStoredValuesToTheLastBit) {
  constexpr Extended kThird = 1.0L / 3;
  const auto check = [&](const char* cls, auto c) {
    SCOPED_TRACE(cls);
    if constexpr (requires { c->Minimum; }) {
      c->Minimum = -kThird;
      c->Maximum = kThird;
    }
    if constexpr (requires { c->Init; }) {
      c->Init = kThird;
    }
    if constexpr (requires { c->Filter; }) {
      c->Filter.Omega = 1000 * kThird;
    }
    const TBytes stored = OwnFieldsOf(*c);
    for (int result : {mrCancel, mrOk}) {
      SCOPED_TRACE(result == mrOk ? "OK" : "Cancel");
      modal.Then([&](QDialog&) { return result; });
      EXPECT_EQ(c->EditProperties(), result);
      EXPECT_EQ(OwnFieldsOf(*c), stored);
      // The DT1 element's filter is not in its record.
      if constexpr (requires { c->Filter; }) {
        EXPECT_EQ(c->Filter.Omega, 1000 * kThird) << "the corner the filter runs with";
      }
    }
  };
  check("TBT_PI_Regler", CreateAs<TBT_PI_Regler>("TBT_PI_Regler"));
  check("TBT_PID_Regler", CreateAs<TBT_PID_Regler>("TBT_PID_Regler"));
  check("TBT_PD_Regler", CreateAs<TBT_PD_Regler>("TBT_PD_Regler"));
  check("TBTDifferenzierer", CreateAs<TBTDifferenzierer>("TBTDifferenzierer"));
  check("TBTDT1", CreateAs<TBTDT1>("TBTDT1"));
}

// Every list of the family's property sheets shows the chosen entry whole in the closed box,
// in every language: a sample rate cut to "1...s" no longer tells which rate is set.
TEST_F(AnalogDialogs, ChosenListEntriesShowWholeInTheClosedBox) {
  const char* classes[] = {"TBTIntegrierer", "TBTDifferenzierer", "TBTPT1",   "TBTPT2",         "TBTDT1",
                           "TBT_PI_Regler",  "TBT_PID_Regler",    "TBT_PD_Regler", "TBTMittelwert", "TBTMath",
                           "TBTRandom",      "TBTAnalogMux",      "TBTAnalogDemux", "TBTAdd"};
  for (int language = 0; language < 3; ++language) {
    globals::LanguageIndex = language;
    for (const char* name : classes) {
      SCOPED_TRACE(std::string(name) + ", language " + std::to_string(language));
      auto c = Create(name);
      int lists = 0;
      modal.Then([&](QDialog&) {
        QCoreApplication::processEvents();
        TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
        for (int r = 0; r < sheet.RowCount(); ++r) {
          auto* list = dynamic_cast<TComboPropEditor*>(sheet.Row(r)->Editor.get());
          if (!list || list->Combo->isEditable()) continue;
          ++lists;
          for (int i = 0; i < list->Combo->count(); ++i) {
            list->Combo->setCurrentIndex(i);
            EXPECT_EQ(list->ShownText(), list->Text()) << sheet.Row(r)->Caption;
          }
        }
        return mrCancel;
      });
      c->EditProperties();
      EXPECT_EQ(lists, 1);
    }
  }
}

}  // namespace
