// The bench instruments: the dual supply's commands in their order with their
// waits, its status queries in turn and the answers it ignores; the single
// supply's number texts and limits; the counter's display line and its
// time-out for a lost answer.
#include "InstrumentFixtures.h"
#include "testsupport/hardware/HwFixtures.h"

namespace {

// The commands in the bytes, one per carriage return (line feeds dropped).
std::vector<std::string> Commands(const std::string& bytes) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : bytes) {
    if (c == '\n') continue;
    if (c == '\r') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // A last piece without its carriage return still becomes an entry, so a cut-off command shows up
  // in a comparison instead of vanishing.
  if (!cur.empty()) out.push_back(cur);
  return out;
}
// Only a match at position 0 drops a command, since rfind with start 0 looks nowhere else; the
// order of the rest is kept.
std::vector<std::string> Without(const std::vector<std::string>& all, std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& c : all)
    if (c.rfind(prefix, 0) != 0) out.push_back(c);
  return out;
}
using TList = std::vector<std::string>;

class DualSupply : public InstrumentTest {
 protected:
  // The casts are unchecked and rest on the driver's port order: control at index 0, status at
  // index 1.
  TMotech_LPS305ControlPort& Control(TMotech_LPS305& d) { return static_cast<TMotech_LPS305ControlPort&>(*d.Ports[0]); }
  TMotech_LPS305StatusPort& Status(TMotech_LPS305& d) { return static_cast<TMotech_LPS305StatusPort&>(*d.Ports[1]); }
  // One control cycle (the turn starts with it) and the status cycle after it; the commands sent.
  TList Round(TMotech_LPS305& d) {
    // The two ports take turns, so two cycles serve each once. With no answer pushed the status
    // port keeps asking VOUT1, which the filter removes; a STATUS query would stay in the list and
    // fail the comparison.
    Cycle(d, 2);
    return Without(Commands(Sent()), "VOUT");
  }
};

TEST_F(DualSupply, EverySettingGoesAtStartThenOnlyChanges) {
  const std::int64_t before = Clock->ElapsedNs();
  auto d = Started<TMotech_LPS305>();
  // The order is that of the control port's pins 0 to 8, with the two tracking pins (5 and 6) and
  // the two VDD pins (7 and 8) sharing one command each, then BEEP and LOWA.
  EXPECT_EQ(Commands(Sent()),
            (TList{"VSET1 0", "VSET2 0", "OUT0", "ISET1 0", "ISET2 0", "TRACK0", "VDD0", "BEEP0", "LOWA0"}));
  EXPECT_GE(Clock->ElapsedNs() - before, 800'000'000) << "4 x 100 ms and 5 x 80 ms";
  // The steps build on each other, because a pin keeps its value until a later step sets it.
  // TRACK0 in "TR1 and TR2" needs pin 5 still high from the step before, and VDD0 in "VD5 too"
  // needs pin 7 still high. What counts as a change is the pin's value, not the text: 1e16 and
  // then 1e-16 both send "ISET2 0".
  struct TStep {
    const char* What;
    int Pin;
    Extended Value;
    TList Sent;
  } steps[] = {
      {"V1", 0, 12.5L, {"VSET1 12.5"}},
      {"V1 unchanged", 0, 12.5L, {}},
      {"V2", 1, 3.3L, {"VSET2 3.3"}},
      {"I1", 3, 0.125L, {"ISET1 0.125"}},
      {"I2 huge", 4, 1e16L, {"ISET2 0"}},
      {"I2 tiny", 4, 1e-16L, {"ISET2 0"}},
      {"I2 small", 4, 1e-5L, {"ISET2 0.00001"}},
      {"TR1", 5, 5, {"TRACK1"}},
      {"TR1 and TR2", 6, 5, {"TRACK0"}},
      {"TR2 alone", 5, 0, {"TRACK2"}},
      {"VD3", 7, 5, {"VDD3"}},
      {"output on with VD3 unchanged", 2, 5, {"OUT1", "VDD3"}},
      {"output off", 2, 0, {"OUT0"}},
      {"VD5 too", 8, 5, {"VDD0"}},
      {"beeper", 9, 5, {"BEEP1"}},
      {"compensation", 10, 3, {"LOWA1"}},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.What);
    SetPin(*d, 0, s.Pin, s.Value);
    EXPECT_EQ(Round(*d), s.Sent);
  }
  d->SimStop();
}

// The text has at most 15 decimals and no trailing zeros. 1e15 is still written out while 2e15
// becomes "0", and at the small end 1e-15 keeps its last digit while 5e-16 becomes "0". There is
// never an exponent, as 1e15 shows.
TEST_F(DualSupply, NumberTexts) {
  struct TCase {
    long double Value;
    const char* Text;
  } cases[] = {{0, "0"},          {12.5L, "12.5"},
               {-3.25L, "-3.25"}, {1e15L, "1000000000000000"},
               {2e15L, "0"},      {1e-15L, "0.000000000000001"},
               {5e-16L, "0"},     {1.0L / 3, "0.333333333333333"},
               {30, "30"},        {0.1L, "0.1"}};
  for (const TCase& c : cases) {
    char out[48];
    const int n = SupplyNumberText(c.Value, out);
    // The string is built from the returned length, so the check does not depend on a terminating
    // zero in the buffer.
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), c.Text);
  }
}

TEST_F(DualSupply, StatusQueriesTakeTheirAnswersInTurn) {
  auto d = Started<TMotech_LPS305>();
  Sent();
  TMotech_LPS305StatusPort& status = Status(*d);
  // Query is what the status cycle sends and Step is where the port stands afterwards. The query
  // goes out before the waiting answer is taken, so "12.50" arrives with VOUT1 sent and Step
  // already 1. An ignored answer leaves Step alone and the same query is repeated. "7" has no line
  // end and stays buffered; "2" completes it to 72 in the next round, and Step returns to 0.
  struct TStep {
    const char* Answer;
    const char* Query;
    int Step;
  } steps[] = {
      {"", "VOUT1", 0},       {"OK\r\n", "VOUT1", 0},  {"ERROR 3\r\n", "VOUT1", 0}, {"12.50\r\n", "VOUT1", 1},
      {"x1\r\n", "VOUT2", 1}, {"3.3\r\n", "VOUT2", 2}, {"7", "STATUS", 2},          {"2\r\n", "STATUS", 0},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Answer);
    Push(s.Answer);
    Cycle(*d);  // the control port: nothing changed
    EXPECT_EQ(Sent(), "");
    Cycle(*d);
    EXPECT_EQ(Sent(), std::string(s.Query) + "\r");
    EXPECT_EQ(status.Step, s.Step);
  }
  EXPECT_DOUBLE_EQ(Pin(*d, 1, 0), 12.5);
  EXPECT_DOUBLE_EQ(Pin(*d, 1, 1), 3.3);
  // 72: bits 3 and 6, tracking code 2.
  const double expected[13] = {12.5, 3.3, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 0};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(Pin(*d, 1, i), expected[i]) << "pin " << i;
  d->SimStop();
}

// Bits 2 and 3 form one two-bit tracking code rather than two flags: code 1 (word 4) sets no pin,
// code 2 (word 8) sets pin 4 and code 3 (word 12) sets pin 5. That is why 65535 leaves pin 4 low.
// The other bits map singly: bits 0 and 1 to pins 2 and 3, bits 4 to 10 to pins 6 to 12.
TEST_F(DualSupply, StatusWordBits) {
  struct TCase {
    const char* Word;
    std::vector<int> On;
  } cases[] = {{"1", {2}},
               {"2", {3}},
               {"4", {}},
               {"12", {5}},
               {"16", {6}},
               {"32", {7}},
               {"128", {9}},
               {"256", {10}},
               {"512", {11}},
               {"1024", {12}},
               {"65535", {2, 3, 5, 6, 7, 8, 9, 10, 11, 12}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Word);
    TMotech_LPS305StatusPort port;
    // The port stands alone without a driver, so the state a sent STATUS query would leave is set
    // by hand; TakeAnswer refuses an answer when none is awaited.
    port.Step = 2;
    port.AnswerAwaited = true;
    ASSERT_TRUE(port.TakeAnswer(c.Word));
    // Pins 0 and 1 hold the two voltages and are not part of the status word.
    for (int i = 2; i < 13; ++i) {
      const bool on = std::find(c.On.begin(), c.On.end(), i) != c.On.end();
      EXPECT_EQ(port.Pins[static_cast<std::size_t>(i)]->GetValue(), on ? 5.0L : 0.0L) << "pin " << i;
    }
  }
  TMotech_LPS305StatusPort port;
  port.Step = 2;
  EXPECT_FALSE(port.TakeAnswer("72")) << "nothing asked";
  port.AnswerAwaited = true;
  EXPECT_FALSE(port.TakeAnswer("7.2"));
  EXPECT_FALSE(port.TakeAnswer("72 OK"));
  // Refused answers must not move the sequence on, or the next answer would be read as one to a
  // different query.
  EXPECT_EQ(port.Step, 2);
}

// While a port waits, its hook runs the driver again, as a running circuit would. Those nested
// calls must neither send nor pass the turn on: both VSET commands come from the one outer cycle,
// and only after it does Turn become 1.
TEST_F(DualSupply, TheTurnWaitsWhileAPortWaits) {
  auto d = Started<TMotech_LPS305>();
  Sent();
  int nested = 0;
  int statusRuns = 0;
  for (auto& p : d->Ports)
    p->OnWait = [&] {
      ++nested;
      d->MachEsJetzt();
      Clock->AdvanceCycle();
    };
  SetPin(*d, 0, 0, 10);
  SetPin(*d, 0, 1, 10);
  EXPECT_EQ(d->Turn(), 0);
  Cycle(*d);
  EXPECT_GT(nested, 100) << "the circuit ran on during the waits";
  EXPECT_EQ(Commands(Sent()), (TList{"VSET1 10", "VSET2 10"})) << "no status query inside the control port's wait";
  EXPECT_EQ(d->Turn(), 1);
  Cycle(*d);
  statusRuns = static_cast<int>(Commands(Sent()).size());
  EXPECT_EQ(statusRuns, 1);
  EXPECT_EQ(d->Turn(), 0);
  d->SimStop();
}

class SingleSupply : public InstrumentTest {};

TEST_F(SingleSupply, SettingsAndKeyboard) {
  auto d = Started<TVoltcraft_Digi35CPU>();
  EXPECT_EQ(Sent(), "V000\r\nC000\r\nL\r") << "every setting at start";
  EXPECT_TRUE(FakeCom(3).With([](TFakeSerialLine& l) { return !l.Rts && !l.Dtr; }));
  // Voltages go as tenths, cut and not rounded (12.34 gives 123, 0.25 gives 002), and are held to
  // 0 to 35. Pin 1 goes as hundredths up to 2.5. For these two a new value is sent even if its
  // text is the same, as 40 then 50 shows, but on pin 2 only the level counts: 5 to 4 is silent. A
  // not-a-number never equals itself, so a plain comparison would send it again each cycle.
  struct TStep {
    int Pin;
    Extended Value;
    const char* Sent;
  } steps[] = {{0, 12.34L, "V123\r\n"},
               {0, 5, "V050\r\n"},
               {0, 40, "V350\r\n"},
               {0, 40, ""},
               {0, 50, "V350\r\n"},
               {0, -1, "V000\r\n"},
               {0, 0.25L, "V002\r\n"},
               {0, 35, "V350\r\n"},
               {0, 1e300L, "V350\r\n"},
               {0, -1e300L, "V000\r\n"},
               // Not a number is 0 and goes once like any setting; the infinities go as the ends.
               {0, kValuesWithoutInteger[0], "V000\r\n"},
               {0, kValuesWithoutInteger[0], ""},
               {0, kValuesWithoutInteger[1], "V350\r\n"},
               {0, kValuesWithoutInteger[2], "V000\r\n"},
               {1, 2.5L, "C250\r\n"},
               {1, 0.05L, "C005\r\n"},
               {1, 1.5L, "C150\r\n"},
               {1, 9, "C250\r\n"},
               {2, 5, "E\r"},
               {2, 4, ""},
               {2, 0, "L\r"}};
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Sent);
    SetPin(*d, 0, s.Pin, s.Value);
    const std::int64_t before = Clock->ElapsedNs();
    // The driver is called directly because Cycle would add 1 ms, which would break both the 76 ms
    // limit and the exact 0 for silent steps.
    d->MachEsJetzt();
    EXPECT_EQ(Sent(), s.Sent);
    const std::int64_t waited = Clock->ElapsedNs() - before;
    if (*s.Sent) {
      EXPECT_GE(waited, 75'000'000);
      EXPECT_LT(waited, 76'000'000);
    } else {
      EXPECT_EQ(waited, 0);
    }
  }
  d->SimStop();
  // The last step left the keyboard locked with "L", so the stop has something to release.
  EXPECT_EQ(Sent(), "E\r") << "the keyboard is released at the stop";
}

class FrequencyCounter : public InstrumentTest {};

TEST_F(FrequencyCounter, DisplayLineSetsThePins) {
  auto d = Started<TVoltcraft_MXG9810A>();
  EXPECT_TRUE(FakeCom(3).With([](TFakeSerialLine& l) { return l.Config.Lines == TSerialLineConfig::DtrOnRtsOff; }));
  Cycle(*d);
  EXPECT_EQ(Sent(), "D");
  Push("   12.3456KHzA 01FRQH  \r");
  Cycle(*d, 200);
  EXPECT_EQ(Sent(), "") << "one request at a time";
  Cycle(*d);
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 0), 12345.6);
  EXPECT_EQ(Pin(*d, 0, 1), 1);
  EXPECT_EQ(Pin(*d, 0, 2), 5.0);
  EXPECT_EQ(Pin(*d, 0, 3), 5.0);
  EXPECT_EQ(Pin(*d, 0, 4), 0.0);
  Cycle(*d);
  EXPECT_EQ(Sent(), "D") << "answered: the next cycle asks again";
  // The last two lines, one with PER instead of FRQ and one cut short, are ignored: their expected
  // values are those of the 100 Hz line before. Att is set by an A or a B in its own column near
  // the end, independent of the input letter after the unit.
  struct TCase {
    const char* Line;
    double Frq, Gate, Ab, Hold, Att;
  } cases[] = {{"    1.2345GHzB 10FRQ A \r", 1.2345e9, 10, 0, 0, 5},
               {"    0.5000MHzA 05FRQ  B\r", 5e5, 5, 5, 0, 5},
               {"  100.0000 HzA 01FRQ   \r", 100, 1, 5, 0, 0},
               {"    9.9999KHzA 01PER   \r", 100, 1, 5, 0, 0},
               {"    9.9999KHzA 01FRQ\r", 100, 1, 5, 0, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    Push(c.Line);
    Cycle(*d, 201);
    Sent();
    const double got[] = {Pin(*d, 0, 0), Pin(*d, 0, 1), Pin(*d, 0, 2), Pin(*d, 0, 3), Pin(*d, 0, 4)};
    const double want[] = {c.Frq, c.Gate, c.Ab, c.Hold, c.Att};
    // The tolerance is relative above 1, about 1234 for 1.2345e9, and 1e-6 below.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], want[i], 1e-6 * std::max(1.0, want[i])) << i;
  }
  d->SimStop();
}

TEST_F(FrequencyCounter, ALostAnswerIsGivenUpAfterASecondOfTheTick) {
  struct TCase {
    const char* What;
    std::uint32_t StartTick;
  } cases[] = {{"plain", 5000}, {"wrapping", 0xFFFFFFFFu - 400}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // This clock stands in for the fixture's, so the test advances it directly; Cycle would move
    // the fixture's Clock instead.
    TVirtualClockScope clock(1'000'000, TVirtualClockStart{0, c.StartTick, 0, 0});
    auto d = Started<TVoltcraft_MXG9810A>();
    d->MachEsJetzt();
    EXPECT_EQ(Sent(), "D");
    if (c.StartTick > 0xF0000000u) {
      // Past the wrap the interval starts again at the first cycle that sees it.
      clock->Advance(500'000'000);
      d->MachEsJetzt();
      EXPECT_EQ(Sent(), "");
    }
    const std::uint32_t from = GetTickCount();
    clock->Advance(999'000'000);
    d->MachEsJetzt();
    EXPECT_EQ(Sent(), "") << "still awaited at 999 ms";
    clock->Advance(1'000'000);
    d->MachEsJetzt();
    EXPECT_EQ(Sent(), "D") << "given up at 1000 ms";
    // Unsigned subtraction gives the elapsed time even across a wrap.
    EXPECT_EQ(GetTickCount() - from, 1000u);
    d->SimStop();
  }
}

}  // namespace
