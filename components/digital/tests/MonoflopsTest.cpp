// Monoflops on the virtual clock, the switch delay on timer ticks, the delay
// line cycle by cycle, and what their records and run-time states keep.
#include <cmath>
#include <iomanip>
#include <limits>
#include <optional>

#include "DigitalFixtures.h"
#include "RecordBytes.h"
#include "components/digital/BT_Monoflops.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "platform/Locale.h"

namespace {

// NaN fails every ordered comparison, so a range check built from plain less-than and greater-than
// tests would let it through. It is used both as a live input and as a stored value, and both must
// end as 0.
constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

// One row: the levels of "|E" and "/RST" per cycle ('1', '0', or '-' for open)
// and Q per cycle. Cycles are 100 ms apart.
struct PulseCase {
  const char* name;
  const char* cls;
  Extended duration;        // TBTMonoFlop: seconds
  std::optional<Extended> t;  // TBTMonoFlopDyn: input "T", open without
  bool retrigger;
  const char* e;
  // Must be at least as long as e, because only the end of e stops the cycle loop.
  const char* rst;
  const char* q;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const PulseCase& c, std::ostream* os) { *os << c.name; }

class Pulses : public ::testing::TestWithParam<PulseCase> {};

void Drive(TDrive& drive, int pin, char level) {
  if (level == '-') drive.Open(pin);
  else drive.Bit(pin, level == '1');
}

// Builds one Q character per cycle and compares the whole string at the end, so a failure shows
// the complete pulse shape. Both classes run through the same loop and differ only in where the
// duration comes from.
TEST_P(Pulses, QPerCycle) {
  const PulseCase& c = GetParam();
  TVirtualClockScope clock(100'000'000);
  auto mf = Create(c.cls);
  auto& base = dynamic_cast<TBTMonoFlopBase&>(*mf);
  base.Retrigger = c.retrigger;
  // The cast yields null for rows of the other class, which carry 0 as duration and take their
  // time from input 1.
  if (auto* fixed = dynamic_cast<TBTMonoFlop*>(mf.get())) fixed->Duration = c.duration;
  // The reset is the last input: index 1 on the two-input block, index 2 when input 1 carries the
  // duration. That is why a reset index of 2 also means that input 1 has to be driven or opened.
  const int reset = mf->InputCount - 1;
  TDrive drive(*mf);
  if (c.t) drive.Value(1, *c.t);
  else if (reset == 2) drive.Open(1);
  mf->SimStart();
  std::string q;
  for (std::size_t n = 0; c.e[n]; ++n) {
    // Time moves before the inputs change, so an edge and the pulse it starts belong to the same
    // instant. The cycle of the edge is then the first of the pulse.
    clock->AdvanceCycle();
    Drive(drive, 0, c.e[n]);
    Drive(drive, reset, c.rst[n]);
    drive.Step();
    q += Out(*mf, 1) == 5.0L ? '1' : '0';
    // A fatal check, so a row stops at its first bad cycle instead of reporting every later one.
    ASSERT_EQ(Out(*mf, 0), 5.0L - Out(*mf, 1)) << "/Q is the complement, cycle " << n;
  }
  EXPECT_EQ(q, c.q);
}

INSTANTIATE_TEST_SUITE_P(
    Monoflops, Pulses,
    ::testing::Values(
        PulseCase{"OpenEdgeInputNeverTriggers", "TBTMonoFlop", 1.0L, {}, true, "------", "------", "000000"},
        PulseCase{"OneSecondFromTheFallingEdge", "TBTMonoFlop", 1.0L, {}, true, "1000000000000000",
                  "----------------", "0111111111100000"},
        PulseCase{"SecondEdgeIgnoredWithoutRetrigger", "TBTMonoFlop", 1.0L, {}, false, "1000010000000000",
                  "----------------", "0111111111100000"},
        PulseCase{"SecondEdgeRestartsWithRetrigger", "TBTMonoFlop", 1.0L, {}, true, "10000100000000000000",
                  "--------------------", "01111111111111110000"},
        PulseCase{"ResetCancelsHoldsAndBlocksAnEdge", "TBTMonoFlop", 1.0L, {}, true, "1000101111",
                  "1111001111", "0111000000"},
        PulseCase{"ZeroDurationShowsNoPulse", "TBTMonoFlop", 0.0L, {}, true, "101010", "------", "000000"},
        PulseCase{"InputGivesAQuarterSecond", "TBTMonoFlopDyn", 0, 0.25L, true, "1000000", "-------", "0111000"},
        PulseCase{"OpenInputEndsInTheStartingCycle", "TBTMonoFlopDyn", 0, {}, true, "101010", "------", "000000"},
        PulseCase{"NegativeInputEndsInTheStartingCycle", "TBTMonoFlopDyn", 0, -3.0L, true, "1010", "----",
                  "0000"},
        PulseCase{"DynResetCancels", "TBTMonoFlopDyn", 0, 10.0L, true, "100000", "111011", "011000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Here Duration is in whole milliseconds, not seconds as in TBTMonoFlop. Halves go to the even
// neighbour: 0.5 ms gives 0 and 1.5 ms gives 2. Negative values and NaN end at 0, and everything
// above a million seconds, infinity included, at 1'000'000'000, which still fits a 32-bit integer.
TEST(MonoFlopDyn, DurationFromTheInputStaysWithinItsRange) {
  struct Case {
    Extended t;
    std::int32_t ms;
  };
  for (const Case& c : {Case{0.25L, 250}, Case{0.0005L, 0}, Case{0.0015L, 2}, Case{-1.0L, 0}, Case{kNaN, 0},
                        Case{1e6L, 1'000'000'000}, Case{1e30L, 1'000'000'000},
                        Case{std::numeric_limits<Extended>::infinity(), 1'000'000'000}}) {
    TBTMonoFlopDyn mf;
    mf.AfterConstruction();
    TDrive(mf).Value(1, c.t).Step();
    EXPECT_EQ(mf.Duration, c.ms) << static_cast<double>(c.t);
  }
}

// Events: '1' or '0' sets the input and runs a cycle, 't' is a timer tick,
// 'L' lowers the on-delay to 2. One output level per event.
struct SwitchCase {
  const char* name;
  int on, off;
  const char* events;
  const char* out;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class SwitchDelay : public ::testing::TestWithParam<SwitchCase> {};

// Ticks and cycles are separate events: a tick calls TimerTick without running a cycle, and the
// output is read straight afterwards. The expected string therefore also fixes which of the two
// changes the output.
TEST_P(SwitchDelay, OutputPerEvent) {
  const SwitchCase& c = GetParam();
  TBTOnOffDelay d;
  d.AfterConstruction();
  d.OnDelay = c.on;
  d.OffDelay = c.off;
  TDrive drive(d);
  // The input is set low before the start because the start takes over its level at once; the
  // first '1' event is then a real change.
  drive.Bit(0, false);
  d.SimStart();
  std::string out;
  for (const char* e = c.events; *e; ++e) {
    if (*e == 't') d.TimerTick();
    else if (*e == 'L') d.OnDelay = 2;
    else drive.Bit(0, *e == '1').Step();
    out += Out(d, 0) == 5.0L ? '1' : '0';
  }
  EXPECT_EQ(out, c.out);
}

// An on-delay of 10 keeps the output low for nine ticks and raises it on the tenth. The short
// pulse gets only six ticks, and the twelve after it must not complete the count. In the lowered
// row five ticks have passed when the delay drops to 2: the change alone does nothing, and the
// next tick must switch although the count is already beyond the new delay.
INSTANTIATE_TEST_SUITE_P(
    OnOffDelay, SwitchDelay,
    ::testing::Values(SwitchCase{"OnAfterTenTicksOffAtOnce", 10, 0, "1tttttttttt0t", "0000000000100"},
                      SwitchCase{"PulseShorterThanTheOnDelayIsSwallowed", 10, 0, "1tttttt0tttttttttttt",
                                 "00000000000000000000"},
                      SwitchCase{"OffAfterThreeTicks", 0, 3, "1tt0ttt", "1111110"},
                      SwitchCase{"LoweredOnDelaySwitchesOnAtTheNextTick", 10, 0, "1tttttLt", "00000001"},
                      SwitchCase{"ZeroDelaysFollowTheInput", 0, 0, "1t0t1", "11001"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnOffDelay, StartShowsTheInputAtOnce) {
  TBTOnOffDelay d;
  d.AfterConstruction();
  d.OnDelay = 100;
  // A leftover count that the start has to clear; otherwise the first delay of the new run would
  // be too short.
  d.TickCount = 50;
  TDrive drive(d);
  drive.Bit(0, true);
  d.SimStart();
  EXPECT_EQ(Out(d, 0), 5.0L);
  EXPECT_EQ(d.TickCount, 0);
}

struct LineCase {
  const char* name;
  int n;
  std::vector<Extended> in;
  std::vector<Extended> out;
  bool invertedOutput = false;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class DelayLine : public ::testing::TestWithParam<LineCase> {};

// Each cycle sets the input, runs the block and then reads the output, so out[k] belongs to the
// same cycle as in[k].
TEST_P(DelayLine, OutputPerCycle) {
  const LineCase& c = GetParam();
  TBTVerzoegerung d;
  d.AfterConstruction();
  d.N = c.n;
  d.Outputs[0]->Inverted = c.invertedOutput;
  TDrive drive(d);
  d.SimStart();
  std::vector<Extended> out;
  for (Extended v : c.in) {
    drive.Value(0, v).Step();
    out.push_back(Out(d, 0));
  }
  EXPECT_EQ(out, c.out);
}

// With 3 the first input shows up in the fourth cycle, after three zeros. In the inverted row the
// delayed values are 0, 5, 0, 3.5: the levels 0 and 5 swap, while 3.5, being neither, changes its
// sign, which gives 5, 0, 5, -3.5.
INSTANTIATE_TEST_SUITE_P(
    Verzoegerung, DelayLine,
    ::testing::Values(LineCase{"ThreeCycles", 3, {5, 5, 5, 5, 5}, {0, 0, 0, 5, 5}},
                      LineCase{"OneCycleValuesAsTheyAre", 1, {1.5L, -2, 3}, {0, 1.5L, -2}},
                      LineCase{"InvertedOutputSwapsLevelsAndNegatesValues", 1, {5, 0, 3.5L, 0}, {5, 0, 5, -3.5L},
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

// Positions count from one, so the values 1 to 4 fill positions 1 to 4 and the 9 arrives with the
// write position at 5, beyond the new N. Old contents still come out while the shorter ring is
// refilled; the 8 is the first new value checked, two cycles after it went in.
TEST(Verzoegerung, LoweredNReadsNPositionsBackThenRestartsTheRing) {
  TBTVerzoegerung d;
  d.AfterConstruction();
  d.N = 5;
  TDrive drive(d);
  d.SimStart();
  for (Extended v : {1, 2, 3, 4}) drive.Value(0, v).Step();
  d.N = 2;
  drive.Value(0, 9).Step();
  EXPECT_EQ(Out(d, 0), 3.0L) << "position 5 - 2";
  EXPECT_EQ(d.WritePos, 1);
  drive.Value(0, 8).Step();
  EXPECT_EQ(Out(d, 0), 1.0L) << "ring position 1, from before the change";
  drive.Value(0, 7).Step();
  drive.Value(0, 6).Step();
  EXPECT_EQ(Out(d, 0), 8.0L);
}

TEST(Verzoegerung, OpenInputPassesFiveAndARestartForgetsThePreviousRun) {
  TBTVerzoegerung d;
  d.AfterConstruction();
  d.N = 50;
  d.SimStart();
  // Sixty cycles fill all 50 positions with 5.0, so any value surviving the restart would show up
  // among the 50 zeros expected below.
  for (int i = 0; i < 60; ++i) d.Calculate();
  EXPECT_EQ(Out(d, 0), 5.0L) << "an open input reads 5.0";
  d.SimStop();
  d.SimStart();
  for (int i = 1; i <= 50; ++i) {
    d.Calculate();
    ASSERT_EQ(Out(d, 0), 0.0L) << "cycle " << i;
  }
  d.Calculate();
  EXPECT_EQ(Out(d, 0), 5.0L);
}

// ---- records ----

TEST(MonoflopRecords, StoredFieldsComeBackAsTheyWereWritten) {
  TBTMonoFlop mf;
  mf.AfterConstruction();
  mf.Duration = 0.25L;
  mf.Retrigger = false;
  TBTMonoFlopDyn dyn;
  dyn.AfterConstruction();
  dyn.Retrigger = false;
  TBTOnOffDelay delay;
  delay.AfterConstruction();
  delay.OnDelay = 7;
  delay.OffDelay = 9999;
  TBTVerzoegerung line;
  line.AfterConstruction();
  line.N = 42;
  const std::pair<TIOBauteil*, const char*> stored[] = {
      {&mf, "TBTMonoFlop"}, {&dyn, "TBTMonoFlopDyn"}, {&delay, "TBTOnOffDelay"}, {&line, "TBTVerzoegerung"}};
  // Write, read into a new object, write again: a field that reading missed would return to its
  // initial value and change the second record, provided the value set above differs from it.
  for (const auto& [c, cls] : stored) {
    const TBytes bytes = RecordOf(*c);
    auto back = Create(cls);
    ReadInto(*back, bytes);
    EXPECT_EQ(RecordOf(*back), bytes) << cls;
  }
  const TBytes record = RecordOf(mf);
  const TBytes fields = BytesOf([](TWriter& w) {
    w.WriteInteger(0);
    w.WriteBoolean(false);
    w.WriteFloat(0.25L);
  });
  // Guards the iterator arithmetic below, which would start before the record if it were shorter
  // than the expected tail.
  ASSERT_GT(record.size(), fields.size());
  EXPECT_EQ(TBytes(record.end() - static_cast<std::ptrdiff_t>(fields.size()), record.end()), fields)
      << "Integer 0, Boolean, Float after the component record";
}

// Older records hold only the integer, so the Boolean and the float are written from version 40
// on, where the integer 20 no longer counts. 20 steps give 1.0 s, -20 gives 0, and INT32_MAX
// steps, about 107 million seconds, are cut to 1e6.
TEST(MonoflopRecords, BeforeVersionFortyTheDurationCountsFiftyMillisecondSteps) {
  struct Case {
    std::uint8_t version;
    std::int32_t steps;
    Extended duration;
    bool retrigger;
  };
  // 9 and 13 steps: n x 0.05 lies one bit above n / 20.
  for (const Case& c : {Case{39, 20, 1.0L, true}, Case{2, 3, 0.15L, true}, Case{39, 9, 9 * 0.05L, true},
                        Case{39, 13, 13 * 0.05L, true}, Case{39, -20, 0.0L, true}, Case{39, INT32_MAX, 1e6L, true},
                        Case{40, 20, 0.5L, false}, Case{255, 20, 0.5L, false}}) {
    TBTMonoFlop mf;
    mf.AfterConstruction();
    ReadInto(mf, RecordWith(2, 2, c.version, [&](TWriter& w) {
               w.WriteInteger(c.steps);
               if (c.version >= 40) {
                 w.WriteBoolean(false);
                 w.WriteFloat(0.5L);
               }
             }),
             c.version);
    // The comparison is exact, so the message needs 21 digits; with the default six, two values
    // one bit apart would look the same. The version is cast because an 8-bit integer would print
    // as a character.
    EXPECT_EQ(mf.Duration, c.duration) << "version " << int(c.version) << ", " << c.steps << " steps: read "
                                       << std::setprecision(21) << mf.Duration << ", wanted " << c.duration;
    EXPECT_EQ(mf.Retrigger, c.retrigger);
  }
}

TEST(MonoflopRecords, HostileValuesAreBroughtIntoRange) {
  for (auto [stored, duration] : std::initializer_list<std::pair<Extended, Extended>>{
           {kNaN, 0}, {-1.0L, 0}, {-std::numeric_limits<Extended>::infinity(), 0}, {1e300L, 1e6L},
           {std::numeric_limits<Extended>::infinity(), 1e6L}, {2.5L, 2.5L}}) {
    TBTMonoFlop mf;
    mf.AfterConstruction();
    ReadInto(mf, RecordWith(2, 2, 44, [&](TWriter& w) {
               w.WriteInteger(0);
               w.WriteBoolean(true);
               w.WriteFloat(stored);
             }));
    EXPECT_EQ(mf.Duration, duration) << static_cast<double>(stored);
  }
  for (auto [stored, n] : std::initializer_list<std::pair<std::int32_t, int>>{
           {0, 1}, {-1, 1}, {INT32_MIN, 1}, {101, 100}, {INT32_MAX, 100}, {64, 64}}) {
    TBTVerzoegerung line;
    line.AfterConstruction();
    ReadInto(line, RecordWith(1, 1, 44, [&](TWriter& w) { w.WriteInteger(stored); }));
    EXPECT_EQ(line.N, n) << stored;
    line.SimStart();
    // Three times round the ring, so that the write position wraps with each N taken from a
    // record.
    for (int i = 0; i < 3 * n; ++i) line.Calculate();
  }
  TBTOnOffDelay delay;
  delay.AfterConstruction();
  ReadInto(delay, RecordWith(1, 1, 44, [](TWriter& w) {
             w.WriteInteger(-5);
             w.WriteInteger(INT32_MAX);
           }));
  EXPECT_EQ(delay.OnDelay, 0);
  EXPECT_EQ(delay.OffDelay, TBTOnOffDelay::kMaxDelay);
}

// ---- run-time state ----

using MonoflopStates = TStateFileTest;

// The pulse is about half over when it is saved. Had the elapsed time been kept, it would end
// after some five cycles; ten show that only the fact of running is restored.
TEST_F(MonoflopStates, ARunningPulseRunsItsFullDurationAgainAfterTheStart) {
  TVirtualClockScope clock(100'000'000);
  TPlatine sheet;
  auto* trigger = Place<TTestSource>(sheet, 300, 300);
  trigger->WriteAs = TTestSource::Kind::Bit;
  TIOBauteil* mf = PlaceClass(sheet, "TBTMonoFlop", 700, 300);
  TIOBauteil* dyn = PlaceClass(sheet, "TBTMonoFlopDyn", 700, 900);
  Wire(sheet, *trigger->Outputs[0], *mf->Inputs[0]);
  sheet.StartSimulation();
  for (bool level : {true, false}) {
    trigger->Bit = level;
    sheet.SimulationStep();
  }
  ASSERT_EQ(Out(*mf, 1), 5.0L);
  for (int i = 0; i < 5; ++i) sheet.SimulationStep();
  {
    TIniFile ini(File());
    sheet.SaveStates(ini);
    // Each default is the opposite of the expected value, so a missing key fails the check instead
    // of passing by accident.
    EXPECT_TRUE(ini.ReadBool("MAIN.MF1", "Triggered", false));
    EXPECT_TRUE(ini.ValueExists("MAIN.MFD1", "Triggered"));
    EXPECT_FALSE(ini.ReadBool("MAIN.MFD1", "Triggered", true));
  }
  sheet.StopSimulation();
  EXPECT_EQ(Out(*mf, 1), 0.0L) << "stop runs the start action";
  sheet.StartSimulation();
  {
    TIniFile ini(File());
    // Loading follows the start, because the start action sets the outputs to their idle levels
    // and would wipe out a restored pulse.
    sheet.LoadStates(ini, 0);
  }
  EXPECT_EQ(Out(*mf, 1), 5.0L) << "written at once on loading";
  EXPECT_EQ(Out(*mf, 0), 0.0L);
  EXPECT_EQ(Out(*dyn, 1), 0.0L);
  EXPECT_EQ(Out(*dyn, 0), 5.0L);
  int cycles = 0;
  // The limit of 100 ends the loop if the pulse never does, and the count below then fails.
  while (Out(*mf, 1) == 5.0L && cycles < 100) {
    sheet.SimulationStep();
    ++cycles;
  }
  EXPECT_EQ(cycles, 10) << "a full second of 100 ms cycles";
  sheet.StopSimulation();
}

TEST(MonoflopHints, DurationAndCycles) {
  TLanguageScope english(1);
  // The decimal comma comes from the locale override, independently of the English texts.
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  TBTMonoFlop mf;
  mf.AfterConstruction();
  mf.Duration = 0.25L;
  mf.Number = 1;
  EXPECT_EQ(mf.GetHint(), "MF 1\rMono-flop\r0,25 s");
  // The override is global, so it is removed here to keep the comma out of later tests.
  userlocale::SetOverride(std::nullopt);
  TBTVerzoegerung line;
  line.AfterConstruction();
  line.N = 12;
  EXPECT_EQ(line.GetHint(), "DLY 0\rDelay\r= 12");
}

}  // namespace
