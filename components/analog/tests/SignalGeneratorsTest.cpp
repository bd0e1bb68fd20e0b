// The limiter, and the signal, pulse and ramp generators on the virtual clock: their waves
// at given times, their edges, a ramp's course, and phases that stay in range whatever the
// cycle length.
#include <cmath>

#include "components/analog/BT_SignalGenerators.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "testsupport/components/AnalogFixtures.h"

namespace {

// Cycles of an eighth of a second: binary fractions add up exactly.
constexpr std::int64_t kEighth = 125'000'000;

// One cycle: the clock moves on, then the component computes.
void Cycle(TVirtualClock& clock, TIOBauteil& c, int cycles = 1) {
  // The clock moves before the component computes, so the first cycle after a start already sees
  // one cycle length of time passed. The expected times and cycle numbers of the tests count on
  // this order.
  for (int i = 0; i < cycles; ++i) {
    clock.AdvanceCycle();
    c.Calculate();
  }
}

TEST(Limiter, ClampsWhileEnabledAndTheLowLimitWins) {
  auto l = Create("TBTLimiter");
  EXPECT_EQ(PinNames(l->Inputs), (std::vector<std::string>{"EN", "IN", "LiH", "LiL"}));
  EXPECT_EQ(PinNames(l->Outputs), (std::vector<std::string>{"ClpL", "ClpH", "A"}));
  struct TRow {
    bool Enabled;
    Extended In, Hi, Lo;
    std::vector<Extended> Out;  // ClpL, ClpH, A
  };
  // An input equal to a limit is not clipped, as the row with 1 and 1 shows. In the last row the
  // limits are crossed: 0 is above -1 and below 1, so both clip outputs go high and the low limit
  // decides the value 1. While disabled, 3 passes through without a clip signal.
  const TRow rows[] = {
      {true, 0.5L, 1, -1, {0, 0, 0.5L}}, {true, 3, 1, -1, {0, 5, 1}},   {true, -2, 1, -1, {5, 0, -1}},
      {false, 3, 1, -1, {0, 0, 3}},      {true, 1, 1, -1, {0, 0, 1}},   {true, 0, -1, 1, {5, 5, 1}},
  };
  TDrive drive(*l);
  for (const TRow& row : rows) {
    drive.Bit(0, row.Enabled).Value(1, row.In).Value(2, row.Hi).Value(3, row.Lo).Step();
    EXPECT_EQ(OutputValues(*l), row.Out) << static_cast<double>(row.In) << " " << row.Enabled;
  }
  drive.Open(0).Value(1, 3).Value(2, 1).Value(3, -1).Step();
  EXPECT_EQ(OutputValues(*l), (std::vector<Extended>{0, 5, 1})) << "an open enable clamps";
  l->SimStop();
  EXPECT_EQ(OutputValues(*l), (std::vector<Extended>{0, 0, 0}));
}

// One expected value per generator output, in pin order, so a row of numbers can be read against
// the outputs from 0 to 4.
struct TWaves {
  double Dwn, Rup, Tri, Rec, Sin;
};

void ExpectWaves(const TIOBauteil& g, const TWaves& want, const std::string& where) {
  const double got[] = {static_cast<double>(Out(g, 0)), static_cast<double>(Out(g, 1)),
                        static_cast<double>(Out(g, 2)), static_cast<double>(Out(g, 3)),
                        static_cast<double>(Out(g, 4))};
  const double expected[] = {want.Dwn, want.Rup, want.Tri, want.Rec, want.Sin};
  const char* names[] = {"DWN", "RUP", "TRI", "REC", "SIN"};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], expected[i], 1E-9) << names[i] << " " << where;
}

// A generator started with f = 1 Hz and A = 2, on cycles of an eighth of a second.
class OneHertzGenerator : public testing::Test {
 protected:
  void SetUp() override {
    g->SimStart();
    drive.Value(0, 1).Value(1, 2);
  }

  // Members are built in this order and destroyed in reverse. The virtual clock must stand before
  // the generator is created and outlast it, and the drive needs the finished generator.
  TVirtualClockScope clock{kEighth};
  std::unique_ptr<TBTFktGenerator> g = CreateAs<TBTFktGenerator>("TBTFktGenerator");
  TDrive drive{*g};
};

TEST_F(OneHertzGenerator, FiveWavesOfOnePhase) {
  EXPECT_EQ(PinNames(g->Inputs), (std::vector<std::string>{"f", "A"}));
  EXPECT_EQ(PinNames(g->Outputs), (std::vector<std::string>{"DWN", "RUP", "TRI", "REC", "SIN"}));
  const double r2 = std::sqrt(2.0);
  // f = 1, A = 2, after each eighth of a second. At half a period the sine has just turned
  // negative and the square with it; a whole period starts the next one.
  const TWaves rows[] = {
      {1.5, -1.5, -1, 2, r2},  {1, -1, 0, 2, 2},    {0.5, -0.5, 1, 2, r2},   {0, 0, 2, -2, 0},
      {-0.5, 0.5, 1, -2, -r2}, {-1, 1, 0, -2, -2}, {-1.5, 1.5, -1, -2, -r2}, {2, -2, -2, 2, 0},
  };
  // Row n belongs to the phase (n + 1) / 8. For n = 0 with A = 2: DWN is 2 - 4/8 = 1.5, RUP its
  // negative, TRI 8/8 - 2 = -1, and SIN 2 * sin(45 degrees), the root of 2.
  for (int n = 0; n < 8; ++n) {
    Cycle(*clock, *g);
    ExpectWaves(*g, rows[n], "at " + std::to_string(n + 1) + "/8 s");
  }
  // Eight cycles have passed, so two more give 10/8 s. That is phase 2/8 of the second period, the
  // same as row 1.
  Cycle(*clock, *g, 2);
  ExpectWaves(*g, rows[1], "a period later");
}

TEST(SignalGenerator, FrequencyBelowTheLowestRunsAtIt) {
  TVirtualClockScope clock(1'000'000'000);
  auto g = Create("TBTFktGenerator");
  for (Extended f : {0.0L, -5.0L, std::numeric_limits<Extended>::quiet_NaN()}) {
    g->SimStart();
    TDrive drive(*g);
    drive.Value(0, f).Value(1, 1);
    // 250 cycles of one second make 250 s. The sine is at its peak there only if the period is
    // 1000 s, so zero, negative and NaN frequencies all have to run at 0.001 Hz.
    Cycle(*clock, *g, 250);
    EXPECT_NEAR(static_cast<double>(Out(*g, 4)), 1, 1E-9) << "a quarter period of 1000 s";
  }
}

TEST(SignalGenerator, StaysWithinTheAmplitudeAboveTheCycleRateAndAfterAPause) {
  TVirtualClockScope clock(1'000'000);  // 1000 cycles per second
  auto g = Create("TBTFktGenerator");
  g->SimStart();
  TDrive drive(*g);
  drive.Value(1, 3);
  const auto expectWithin = [&](const std::string& where) {
    for (int i = 0; i < 5; ++i) {
      // A failed ASSERT leaves just this lambda, not the test, so the loops that call it go on
      // with their next cycle.
      ASSERT_LE(std::fabs(static_cast<double>(Out(*g, i))), 3 + 1E-9) << g->Outputs[i]->Name << " " << where;
    }
  };
  // All three frequencies lie above the 1000 cycles per second: at 1234.5 Hz the phase moves on by
  // 1.2345 periods per cycle, at 1E6 Hz by 1000. Unless whole periods are taken off, the saw teeth
  // would run past the amplitude.
  for (double f : {1234.5, 7777.0, 1E6}) {
    drive.Value(0, f);
    for (int n = 0; n < 2000; ++n) {
      Cycle(*clock, *g);
      expectWithin(std::to_string(f) + " Hz, cycle " + std::to_string(n));
    }
  }
  drive.Value(0, 1);
  clock->Advance(10'300'000'000);  // a pause of ten periods and more
  // Calculate is called directly, because Cycle would add another millisecond. At 1 Hz and A = 3
  // that alone moves RUP by 0.006, far more than the tolerance below.
  g->Calculate();
  expectWithin("after a pause");
  // 10.3 s at 1 Hz leave a phase of 0.3, so RUP is 6 * 0.3 - 3 = -1.2. The tolerance is wider than
  // elsewhere because some phase time is left from the run at 1E6 Hz. It is less than a
  // microsecond, or 6E-6 in RUP.
  EXPECT_NEAR(static_cast<double>(Out(*g, 1)), 2 * 3 * 0.3 - 3, 1E-4) << "the phase is the remainder of the pause";
}

TEST_F(OneHertzGenerator, ANewFrequencyGoesOnFromThePhaseTimeReached) {
  Cycle(*clock, *g, 12);  // 1.5 s: half a period into the second one
  // PhaseTime counts seconds within the current period and not since the start: 1.5 s at 1 Hz
  // leave 0.5.
  EXPECT_NEAR(g->PhaseTime, 0.5, 1E-12);
  drive.Value(0, 0.5L);
  Cycle(*clock, *g, 2);  // 1.75 s: 0.75 s into a period of 2 s, where absolute time says 1.75 s
  // The 0.5 s reached before plus two eighths make 0.75 s, and the new period is 2 s long, so the
  // phase is 0.375. RUP is then 4 * 0.375 - 2 = -0.5.
  const double phi = 0.75 / 2;
  ExpectWaves(*g, {2 - 4 * phi, 4 * phi - 2, 4 * 2 * phi - 2, 2, 2 * std::sin(2 * M_PI * phi)}, "at 1.75 s");
}

TEST_F(OneHertzGenerator, StartClearsOnlyTheFallingSawTooth) {
  Cycle(*clock, *g, 2);
  // At this point DWN is 1 and SIN is 2. The 0 and the unchanged 2 below therefore tell a cleared
  // output from one left alone, and the phase time goes back to 0 as well.
  g->SimStop();
  EXPECT_EQ(Out(*g, 0), 0);
  EXPECT_EQ(Out(*g, 4), 2) << "the others keep their values until the first cycle";
  EXPECT_EQ(g->PhaseTime, 0);
}

TEST(SignalGenerator, WaveIconsSitBesideTheOutputsOnEitherSide) {
  for (bool mirrored : {false, true}) {
    auto g = Create("TBTFktGenerator");
    g->SetMirrored(mirrored);
    TRecordingCanvas canvas(400, 400);
    g->Paint(canvas);
    // Icons are centred 30 units inside the body edge that carries the outputs. Mirroring moves
    // the outputs to the left edge, and the icons must move with them.
    const int x = mirrored ? g->Body.Left + 30 : g->Body.Right - 30;
    std::vector<int> centresY;
    for (const TCanvasCall& call : canvas.CallsNamed("Polyline")) {
      // The limits start beyond any coordinate on the canvas, so the first point replaces all
      // four. Args holds x and y in turn, which is why the loop goes on in steps of two.
      int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
      for (std::size_t i = 0; i + 1 < call.Args.size(); i += 2) {
        minX = std::min(minX, call.Args[i]);
        maxX = std::max(maxX, call.Args[i]);
        minY = std::min(minY, call.Args[i + 1]);
        maxY = std::max(maxY, call.Args[i + 1]);
      }
      EXPECT_EQ(minX, x - 14);
      EXPECT_EQ(maxX, x + 14);
      EXPECT_EQ(maxY - minY, 16);
      centresY.push_back((minY + maxY) / 2);
    }
    std::vector<int> pinsY;
    for (const auto& pin : g->Outputs) pinsY.push_back(pin->Y);
    // The lists are compared in order, so the icons have to be painted in the same sequence as the
    // output pins, each centred on the height of its pin.
    EXPECT_EQ(centresY, pinsY) << "mirrored " << mirrored;
  }
}

// The cycles (from 1) in which output 0 changed its level.
std::vector<int> Edges(TVirtualClock& clock, TIOBauteil& c, int cycles) {
  std::vector<int> at;
  for (int n = 1; n <= cycles; ++n) {
    // The level is read before the cycle and compared after it, so a change that SimStart made
    // earlier is not counted. Each call numbers its cycles from 1 again, while the clock runs on.
    const Extended before = Out(c, 0);
    Cycle(clock, c);
    if (Out(c, 0) != before) at.push_back(n);
  }
  return at;
}

TEST(PulseGenerator, LowPhaseFirstThenHighWithTheRestCarriedOver) {
  TVirtualClockScope clock(kEighth);
  auto p = Create("TBTPulse");
  EXPECT_EQ(PinNames(p->Inputs), (std::vector<std::string>{"TH", "TL"}));
  EXPECT_EQ(PinNames(p->Outputs), std::vector<std::string>{"CLK"});
  p->SimStart();
  TDrive drive(*p);
  // Low lasts 12 cycles and high 4. After 12 cycles the 1.5 s are reached but not exceeded, so the
  // first edge comes in cycle 13 with one eighth left over. With this rest the high phase is
  // exceeded in cycle 17; without it, the edge would come in 18 and the period would drift.
  drive.Value(0, 0.5L).Value(1, 1.5L);
  // Edges once a phase is exceeded: low 1.5 s, high 0.5 s, a period of 2 s (16 cycles).
  EXPECT_EQ(Edges(*clock, *p, 50), (std::vector<int>{13, 17, 29, 33, 45, 49}));
  EXPECT_EQ(Out(*p, 0), 0);

  p->SimStart();
  // With both times taken as 0, any time passed exceeds the phase, so the output changes in each
  // cycle.
  drive.Value(0, -1).Value(1, -1);
  EXPECT_EQ(Edges(*clock, *p, 4), (std::vector<int>{1, 2, 3, 4})) << "negative times count as 0";
}

TEST(PulseGenerator, CyclesLongerThanBothPhasesGiveOneEdgeEach) {
  TVirtualClockScope clock(1'000'000'000);
  auto p = Create("TBTPulse");
  p->SimStart();
  TDrive drive(*p);
  drive.Value(0, 0.1L).Value(1, 0.1L);
  // One second would cover ten phases of 0.1 s. The output still changes just once per cycle, so
  // no pulse is swallowed by an even number of changes within one calculation.
  EXPECT_EQ(Edges(*clock, *p, 5), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(RampGenerator, FallingRunEdgeStartsARampFromY1ToY2) {
  TVirtualClockScope clock(kEighth);
  auto r = CreateAs<TBTRampenGenerator>("TBTRampenGenerator");
  EXPECT_EQ(PinNames(r->Inputs), (std::vector<std::string>{"Y1", "Y2", "T", "Y0", "|RUN"}));
  EXPECT_EQ(PinNames(r->Outputs), (std::vector<std::string>{"RUN", "T", "Y"}));
  r->SimStart();
  {
    TDrive open(*r);
    open.Value(3, 3).Open(4);
    Cycle(*clock, *r);
    // The level before the start counts as low, so an open input that reads high makes a rising
    // edge. That must not start a ramp, since only a falling edge does.
    EXPECT_TRUE(r->LastLevel) << "an open run input rises in the first cycle";
    EXPECT_FALSE(r->Running);
    Cycle(*clock, *r);
    EXPECT_EQ(Out(*r, 2), 3) << "idle: Y follows Y0";
  }
  TDrive drive(*r);
  // Run goes from high to low here, which starts a ramp from 10 to 20 in 2 s. Y0 stays at 3 for
  // the whole test and shows when the generator is idle.
  drive.Value(0, 10).Value(1, 20).Value(2, 2).Value(3, 3).Bit(4, false);
  Cycle(*clock, *r);
  EXPECT_EQ(Out(*r, 0), 5) << "RUN";
  EXPECT_EQ(Out(*r, 2), 3) << "nothing else in the edge's cycle";
  // Y1, Y2 and T are changed after the edge, so a ramp that kept reading its inputs would leave
  // the expected course at once.
  drive.Value(0, -100).Value(1, -100).Value(2, 100);
  struct TRow {
    int Cycles;
    Extended Run, T, Y;
  };
  // Four cycles are 0.5 s, so Y is 10 + 10 * 0.5 / 2 = 12.5. At exactly 2 s the ramp still runs
  // and shows 20; the next cycle exceeds the time and ends it. One cycle more is needed before Y
  // goes back to Y0.
  const TRow rows[] = {
      {4, 5, 0.5L, 12.5L},  // parameters taken at the edge
      {4, 5, 1, 15},
      {4, 5, 1.5L, 17.5L},
      {4, 5, 2, 20},
      {1, 0, 2, 20},  // over: T shows the ramp time, Y keeps its last value
      {1, 0, 2, 3},   // then back to Y0
  };
  for (const TRow& row : rows) {
    Cycle(*clock, *r, row.Cycles);
    EXPECT_EQ(OutputValues(*r), (std::vector<Extended>{row.Run, row.T, row.Y}));
  }
}

TEST(RampGenerator, RisingRunStopsARampAtOnceAndTimeZeroEndsIt) {
  TVirtualClockScope clock(kEighth);
  auto r = CreateAs<TBTRampenGenerator>("TBTRampenGenerator");
  r->SimStart();
  TDrive drive(*r);
  drive.Value(0, 10).Value(1, 20).Value(2, 2).Value(3, -1).Bit(4, true);
  // One cycle with run high is needed first. Without it the low level that follows would be no
  // falling edge and no ramp would start.
  Cycle(*clock, *r);
  drive.Bit(4, false);
  // The first of the three cycles only takes the edge, the other two are 0.25 s of ramp: 10 + 10 *
  // 0.25 / 2 = 11.25.
  Cycle(*clock, *r, 3);
  EXPECT_EQ(Out(*r, 2), 11.25L);
  drive.Bit(4, true);
  Cycle(*clock, *r);
  EXPECT_EQ(Out(*r, 0), 0);
  EXPECT_FALSE(r->Running);
  Cycle(*clock, *r);
  EXPECT_EQ(Out(*r, 2), -1);

  drive.Value(2, 0).Bit(4, false);
  Cycle(*clock, *r);
  EXPECT_EQ(Out(*r, 0), 5);
  Cycle(*clock, *r);
  EXPECT_EQ(Out(*r, 0), 0) << "a ramp of no time ends in the first cycle with time passed";
  EXPECT_EQ(Out(*r, 1), 0);
}

}  // namespace
