// The LCR meter asked for each reading (its point and factor tables, the
// secondary scaling, the re-request after two seconds without an answer) and
// the anemometer's 16-character records.
#include "InstrumentFixtures.h"

namespace {

// Feeds scripted characters to two serial instruments and compares the decoded pins, with a
// simulated clock for the timing rules. Answer and Record build well-formed input, so a case
// varies just the fields it is about. A typical case starts a driver, pushes bytes, runs a cycle
// and reads pins; the LCR meter must first be asked, while the anemometer's records are pushed
// unasked. The point and factor tables are checked by calling LCRMainValue directly, and the
// secondary scaling by decoding on a bare port, both without a serial line.
class LcrMeter : public InstrumentTest {
 protected:
  // 39 characters: functions and frequency, two flags, main digits and range,
  // secondary digits and range, a blank, D and Q digits with ranges, ten flags, CR LF.
  static std::string Answer(std::string_view fns, std::string_view main, char range, std::string_view sub = "0000",
                            char subRange = '0', std::string_view flags = "          ") {
    std::string a;
    a += fns;
    a += "PA";
    a += main;
    a += range;
    a += sub;
    a += subRange;
    a += ' ';
    // Four digits and then their range: 5678 with range 5 reads 0.5678, and 4321 with range 2
    // reads 43.21. With these ten characters in place the flags start at index 27.
    a += "56785";
    a += "43212";
    a += flags;
    a += "\r\n";
    return a;
  }
};

TEST_F(LcrMeter, AsksDecodesAndWaitsBeforeTheNextRequest) {
  auto d = Started<TLCR4080>();
  Cycle(*d);
  EXPECT_EQ(Sent(), std::string("N\r\n"));
  const std::string answer = Answer("CDA", "12345", '0');
  ASSERT_EQ(answer.size(), 39u);
  Push(answer.substr(0, 20));
  Cycle(*d);
  EXPECT_EQ(Pin(*d, 0, 0), 0.0) << "half an answer decodes nothing";
  // Taken after the first half was handled, so the difference measured later covers just the cycle
  // that completes and decodes the answer.
  const std::int64_t before = Clock->ElapsedNs();
  Push(answer.substr(20));
  Cycle(*d);
  // The letters are main function C, secondary function D and frequency A. Range 0 puts the point
  // before the fifth digit, 1234.5, and the factor 1e-12 makes it 1.2345e-9.
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 0), 1.2345e-9);
  EXPECT_EQ(Pin(*d, 0, 3), 5.0) << "C mode";
  EXPECT_EQ(Pin(*d, 0, 2), 0.0) << "L mode";
  EXPECT_EQ(Pin(*d, 0, 14), 5.0) << "A(1kHz)";
  EXPECT_EQ(Pin(*d, 0, 15), 5.0) << "PAL";
  EXPECT_EQ(Pin(*d, 0, 16), 5.0) << "AUTO";
  EXPECT_EQ(Pin(*d, 0, 8), 5.0) << "D mode";
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 12), 0.5678) << "D value, range 5";
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 10), 43.21) << "Q value, range 2";
  EXPECT_GE(Clock->ElapsedNs() - before, 100'000'000) << "waits 100 ms after a decode";
  EXPECT_EQ(Sent(), "");
  Cycle(*d);
  EXPECT_EQ(Sent(), std::string("N\r\n"));
  Push(Answer("CDA", "12345", '7'));
  Cycle(*d);
  EXPECT_DOUBLE_EQ(Pin(*d, 0, 0), 0.12345);
  d->SimStop();
}

TEST_F(LcrMeter, FlagsAndOverloadsFollowTheirCharacters) {
  auto d = Started<TLCR4080>();
  Cycle(*d);
  // Reading the sent text also empties it; this drops the request, which is not of interest here.
  Sent();
  // Flags 27..36: S F H, value type 'V', REL 'R', L, TOL 'T', B A B.
  Push(Answer("LRB", "91234", '3', "9999", '9', "SFHVRLTBAB"));
  Cycle(*d);
  const std::vector<std::pair<int, double>> expected = {{1, 5},    {2, 5},  {3, 0},  {6, 5},    {9, 5},    {14, 0},
                                                        {17, 5},   {18, 5}, {19, 5}, {20, 'V'}, {21, 'R'}, {22, 5},
                                                        {23, 'T'}, {24, 5}, {25, 5}, {26, 5}};
  // Pins 20, 21 and 23 carry the character itself as a number, so 'V' is expected as its character
  // code; the other set flags read 5. Frequency B leaves pin 14 at 0, where the A answer of the
  // previous case set it to 5.
  for (const auto& [pin, value] : expected) EXPECT_EQ(Pin(*d, 0, pin), value) << "pin " << pin;
  d->SimStop();
}

TEST_F(LcrMeter, PointPositionByFrequencyFunctionAndRange) {
  // The point's place before digit p of "12345" for ranges 0..9; "6" puts none.
  struct TRow {
    const char* FreqFn;
    const char* Points;
  } rows[] = {{"AC", "5345345111"}, {"AL", "5345345111"}, {"AR", "3453453111"}, {"BC", "3453453111"},
              {"BR", "3453453111"}, {"BL", "3453456111"}, {"XC", "1111111111"}, {"AQ", "1111111111"}};
  // Each value's factor divided out: the factors are checked below.
  const auto factor = [](char f, char fn, int r) -> long double {
    if (f == 'A' && fn == 'C') return r == 0 ? 1e-12L : r <= 3 ? 1e-9L : r <= 6 ? 1e-6L : 1;
    if (f == 'A' && fn == 'L') return r == 0 ? 1e-6L : r <= 3 ? 1e-3L : 1;
    if (f == 'B' && fn == 'C') return r <= 2 ? 1e-9L : r <= 5 ? 1e-6L : r == 6 ? 1e-3L : 1;
    if (f == 'B' && fn == 'L') return r <= 2 ? 1e-3L : 1;
    if ((f == 'A' || f == 'B') && fn == 'R') return r >= 3 && r <= 5 ? 1e3L : r == 6 ? 1e6L : 1;
    return 1;
  };
  // Indexed by the digit from the row, so entry 0 is a filler that no row uses. For "AC" range 0
  // the digit is 5 and the value 1234.5; for "BL" range 6 it is 6, which leaves 12345 whole.
  static const long double kByPoint[] = {0, 0.12345L, 1.2345L, 12.345L, 123.45L, 1234.5L, 12345};
  for (const TRow& row : rows) {
    for (int r = 0; r <= 9; ++r) {
      SCOPED_TRACE(std::string(row.FreqFn) + " range " + std::to_string(r));
      const int p = row.Points[r] - '0';
      const long double v = LCRMainValue(row.FreqFn[0], row.FreqFn[1], static_cast<char>('0' + r), "12345");
      // Dividing by the factor leaves the point position alone to be compared. The tolerance is
      // relative, one part in 1e9, because the factors have no exact binary form in many cases.
      EXPECT_NEAR(static_cast<double>(v / factor(row.FreqFn[0], row.FreqFn[1], r)), static_cast<double>(kByPoint[p]),
                  1e-9 * static_cast<double>(kByPoint[p]));
    }
  }
}

TEST_F(LcrMeter, MainFactors) {
  struct TCase {
    const char* FreqFn;
    char Range;
    double Value;
  } cases[] = {{"AC", '0', 1.2345e-9}, {"AC", '2', 1.2345e-7}, {"AC", '4', 1.2345e-5}, {"AC", '7', 0.12345},
               {"AL", '0', 1.2345e-3}, {"AL", '1', 1.2345e-2}, {"AL", '5', 123.45},    {"BC", '2', 1.2345e-6},
               {"BC", '3', 1.2345e-5}, {"BC", '6', 0.012345},  {"BL", '1', 0.12345},   {"BL", '6', 12345},
               {"AR", '3', 12345},     {"BR", '6', 1.2345e7},  {"AR", '8', 0.12345},   {"XR", '4', 0.12345}};
  // These values include point and factor together: "BC" range 2 gives 1234.5 times 1e-9, or
  // 1.2345e-6, and "BR" range 6 gives 12.345 times 1e6. Ranges above 6 and the unknown frequency X
  // fall back to 0.12345 with factor 1.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.FreqFn) + c.Range);
    EXPECT_NEAR(static_cast<double>(LCRMainValue(c.FreqFn[0], c.FreqFn[1], c.Range, "12345")), c.Value, 1e-9 * c.Value);
  }
}

TEST_F(LcrMeter, SecondaryResistanceInRanges3To5IsScaledBy1000) {
  struct TCase {
    char Fn;
    char Range;
    double Value;
  } cases[] = {{'R', '1', 123.4}, {'R', '2', 12.34},  {'R', '3', 1234},   {'R', '4', 123.4},
               {'R', '5', 123.4}, {'R', '6', 0.1234}, {'Q', '4', 0.1234}, {'D', '3', 1.234}};
  // For R, range 3 reads 1.234 and becomes 1234, while ranges 4 and 5 both read 0.1234 and become
  // 123.4. Range 6 is outside the scaled span and stays 0.1234, as do Q and D values in ranges
  // that are scaled for R.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(1, c.Fn) + c.Range);
    TLCR4080DataPort port;
    // The closing 0 ends the string, since Answer takes its length from the terminator.
    const char fns[] = {'C', c.Fn, 'A', 0};
    port.Decode(Answer(fns, "12345", '0', "1234", c.Range));
    EXPECT_NEAR(static_cast<double>(port.Pins[5]->GetValue()), c.Value, 1e-9 * c.Value);
  }
}

TEST_F(LcrMeter, AsksAgainAfterTwoSecondsWithoutACompleteAnswer) {
  auto d = Started<TLCR4080>();
  Cycle(*d);
  EXPECT_EQ(Sent(), std::string("N\r\n"));
  Push("CDA");
  // The chunk renews the time: two seconds from it, not from the request.
  Cycle(*d);
  // 1998 ms and the cycles that follow bring the wait to exactly the limit, which must not yet
  // count. The next cycle passes it and just gives up the old request; the one after that sends.
  Clock->Advance(1'998'000'000);
  Cycle(*d, 2);
  EXPECT_EQ(Sent(), "") << "2000 ms are not more than 2000 ms";
  Cycle(*d);
  EXPECT_EQ(Sent(), "") << "the mark is cleared; the next cycle asks";
  Cycle(*d);
  EXPECT_EQ(Sent(), std::string("N\r\n"));
  d->SimStop();
}

class Anemometer : public InstrumentTest {
 protected:
  // Characters 1..3, kind (4..5), sign (6), point (7), eight digits (8..15), CR.
  static std::string Record(std::string_view kind, char sign, char point, std::string_view digits) {
    // The literal is split because a hex escape takes every hex digit that follows: in one piece
    // the A would become part of the character code.
    std::string r =
        "\x02"
        "AN";
    r += kind;
    r += sign;
    r += point;
    r += digits;
    r += '\r';
    return r;
  }
};

TEST_F(Anemometer, KindsSetTheirPins) {
  struct TCase {
    const char* Kind;
    char Sign;
    char Point;
    double Speed, Temp, Unit, Degree;
  } cases[] = {{"01", '0', '1', 0, 123.4, 0, 5}, {"02", '1', '2', 0, -12.34, 0, 0}, {"08", '0', '0', 1234, 0, 0, 0},
               {"09", '0', '3', 1.234, 0, 3, 0}, {"10", '0', '4', 0.1234, 0, 4, 0}, {"11", '0', '1', 123.4, 0, 2, 0},
               {"12", '0', '1', 123.4, 0, 1, 0}};
  // The eight digits are divided by ten to the power of the point character: 00001234 with '2' is
  // 12.34, and sign '1' makes it -12.34. Kinds 01 and 02 fill the temperature pin, the others the
  // speed pin together with a unit number.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kind);
    // A new driver for each row, since kinds write different pins and a value left by the row
    // before would show up where 0 is expected.
    auto d = Started<TAN80>();
    Push(Record(c.Kind, c.Sign, c.Point, "00001234"));
    Cycle(*d);
    EXPECT_DOUBLE_EQ(Pin(*d, 0, 0), c.Speed);
    EXPECT_DOUBLE_EQ(Pin(*d, 0, 1), c.Temp);
    EXPECT_EQ(Pin(*d, 0, 2), c.Unit);
    EXPECT_EQ(Pin(*d, 0, 3), c.Degree);
    d->SimStop();
  }
}

TEST_F(Anemometer, RecordsOfOtherLengthsOrWithoutDigitsAreDropped) {
  auto d = Started<TAN80>();
  const std::string good = Record("09", '0', '0', "00000042");
  struct TCase {
    const char* What;
    std::string Bytes;
  } cases[] = {{"non-digits", Record("09", '0', '0', "0000x042")},
               {"17 characters", Record("09", '0', '0', "00000042") + "7"},
               {"blank digits", Record("09", '0', '0', "     042")}};
  // One driver takes all the bad input, so the good record at the end also shows that nothing
  // dropped here stayed behind to shift it.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Push(c.Bytes);
    Cycle(*d);
    EXPECT_EQ(Pin(*d, 0, 0), 0.0);
  }
  Push(good.substr(0, 10));
  Cycle(*d);
  EXPECT_EQ(Pin(*d, 0, 0), 0.0) << "15 characters are kept";
  // The remaining six characters complete the ten sent before to a record of 16, which decodes to
  // 42.
  Push(good.substr(10));
  Cycle(*d);
  EXPECT_EQ(Pin(*d, 0, 0), 42.0);
  d->SimStop();
}

}  // namespace
