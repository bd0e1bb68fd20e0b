// The FREQ, HALVEK and ZIMTAK modules against the fake serial device: request
// bytes built from pins, answers applied to pins, the pacing of requests and
// answer checks, edges, and the give-up of a lost answer.
#include <cmath>
#include <functional>

#include "OrvikFixtures.h"
#include "testsupport/hardware/HwFixtures.h"

namespace {

using F = TNelmorFreq;
using M = TNelmor_Multi;
using Z = TNelmor_Incr;

// A 33-byte FREQ answer.
std::vector<std::uint8_t> FreqAnswer(std::uint32_t t0, std::uint32_t t1, std::uint32_t t2, std::uint32_t count,
                                     std::uint8_t g, std::uint16_t adc0 = 0, std::uint8_t b = 0,
                                     std::uint8_t d = 0) {
  // Every field sits at a fixed offset, low byte first: three time stamps at 0, 4 and 8, the count
  // at 12, port B at 16, port D at 18, the gate code at 19 and ADC0 at 20. Bytes that no argument
  // fills stay 0, so the other analog channels read 0.
  std::vector<std::uint8_t> a(F::AnswerSize, 0);
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    // The lowest byte goes first: 72000 is 0x00011940 and becomes 40 19 01 00.
    for (int k = 0; k < 4; ++k) a[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  put32(0, t0);
  put32(4, t1);
  put32(8, t2);
  put32(12, count);
  a[16] = b;
  a[18] = d;
  a[19] = g;
  a[20] = static_cast<std::uint8_t>(adc0);
  a[21] = static_cast<std::uint8_t>(adc0 >> 8);
  return a;
}

// One second in the module's time stamps.
constexpr std::uint32_t kSecond = 72000;

class OrvikFreq : public OrvikRigTest {};

// The stamps in the bytes are 0, 72000 and 144000. The first gap of 72000 is a period of one
// second, hence F 1 and T 1; the second gap is the time since then, hence TE 1. The gate code is
// 0, so the count 5 is shown as it came.
TEST_F(OrvikFreq, AnswerOfTheTestDataGivesOneHertzAndItsPins) {
  F d;
  const std::vector<std::uint8_t> a = HexBytes(
      "00 00 00 00 40 19 01 00 80 32 02 00 05 00 00 00 01 00 04 00 FF 03 00 00 00 00 00 00 00 00 00 00 00");
  ASSERT_EQ(a.size(), 33u);
  d.Evaluate(a.data());
  EXPECT_DOUBLE_EQ(static_cast<double>(Get(d, F::CounterPort, 0)), 1.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(Get(d, F::CounterPort, 1)), 1.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(Get(d, F::CounterPort, 2)), 1.0);
  EXPECT_EQ(Get(d, F::CounterPort, 3), 5);
  EXPECT_EQ(Get(d, F::ReadB, 0), 5.0L);
  EXPECT_EQ(Get(d, F::ReadD, 0), 5.0L) << "D2 from bit 2 of the D byte";
  EXPECT_EQ(Get(d, F::ReadD, 1), 0.0L);
  // The raw value FF 03 is 1023, the full scale, so the pin shows the whole default reference of
  // 1.1.
  EXPECT_NEAR(static_cast<double>(Get(d, F::AdcPort, 0)), 1.1, 1e-12);
}

// T comes from T1 - T0 and TE from T2 - T1, each divided by 72000. A gate code other than 0 blanks
// the count. F drops to 0 once TE exceeds ten periods: with T 1 and TE 11 nothing has arrived for
// too long. Stamps that run backwards give no period and leave TE as it was, even where T2 lies
// above T1.
TEST_F(OrvikFreq, AnswerRulesForPeriodGateAndVref) {
  struct Row {
    const char* What;
    std::uint32_t T0, T1, T2, Count;
    std::uint8_t G;
    // Expected on pins 0 to 3 of CounterPort, in this order.
    double F, T, TE, Cnt;
  };
  // TE starts at 7 (an earlier answer), so a kept TE shows.
  const Row rows[] = {
      {"period wins over the gate", 0, kSecond / 2, kSecond, 1234, 63, 2.0, 0.5, 0.5, 0},
      {"elapsed beyond ten periods", 0, kSecond, 12 * kSecond, 9, 0, 0.0, 1.0, 11.0, 9},
      {"no period, elapsed time: F 0 though gated", 5, 5, 5 + kSecond, 300, 3, 0.0, 0.0001, 1.0, 0},
      {"plain counting without period keeps TE", 5, 5, 5, 42, 0, 0.0, 0.0, 7.0, 42},
      {"stamps running backwards", kSecond, 0, kSecond, 1, 0, 0.0, 0.0, 7.0, 1},
  };
  for (const Row& r : rows) {
    F d;
    Set(d, F::CounterPort, 2, 7);
    const std::vector<std::uint8_t> a = FreqAnswer(r.T0, r.T1, r.T2, r.Count, r.G);
    d.Evaluate(a.data());
    EXPECT_NEAR(static_cast<double>(Get(d, F::CounterPort, 0)), r.F, 1e-9) << r.What;
    EXPECT_NEAR(static_cast<double>(Get(d, F::CounterPort, 1)), r.T, 1e-9) << r.What;
    EXPECT_NEAR(static_cast<double>(Get(d, F::CounterPort, 2)), r.TE, 1e-9) << r.What;
    EXPECT_EQ(static_cast<double>(Get(d, F::CounterPort, 3)), r.Cnt) << r.What;
  }
  F d;
  // 5000 stands for a reference of 5.0, which becomes the High of the analog pins as well as the
  // scale: raw 512 gives 512 * 5 / 1023, about 2.502.
  d.Vref = 5000;
  const std::vector<std::uint8_t> a = FreqAnswer(0, 0, 0, 0, 0, 512);
  d.Evaluate(a.data());
  EXPECT_EQ(PinOf(d, F::AdcPort, 0).High, 5.0L);
  EXPECT_EQ(PinOf(d, F::AdcPort, 5).High, 5.0L);
  EXPECT_NEAR(static_cast<double>(Get(d, F::AdcPort, 0)), 512 * 5.0 / 1023, 1e-12);
}

// Byte 0 holds GT in its low three bits with DOUT bits above them, byte 1 CP1, byte 2 the Gen3
// input, bytes 4-5 and 6-7 two Gen2 values low byte first, and byte 8 flags. The last byte follows
// AdcSource: 0, 1 and 2 give 00, 01 and 03.
TEST_F(OrvikFreq, RequestBytesFromPinsAndOptions) {
  struct Row {
    const char* What;
    std::function<void(F&)> Prepare;
    const char* Bytes;
  };
  const Row rows[] = {
      {"all pins 0, options off, ADC source 2", [](F&) {}, "00 00 00 00 00 00 00 00 20 03"},
      {"DOUT B2 and D6, GT 5", [](F& d) {
         Set(d, F::DoutPort, 0, 5);
         Set(d, F::DoutPort, 4, 5);
         Set(d, F::CounterPort, 4, 5);
       }, "8D 00 00 00 00 00 00 00 20 03"},
      {"GT beyond 7 keeps the DOUT bits", [](F& d) {
         // 9 is binary 1001; only its low three bits are kept, so GT adds 1 and the 08 of DOUT B2
         // stays whole: 09.
         Set(d, F::DoutPort, 0, 5);
         Set(d, F::CounterPort, 4, 9);
       }, "09 00 00 00 00 00 00 00 20 03"},
      {"DOUT D7 only in the flags", [](F& d) { Set(d, F::DoutPort, 5, 5); }, "00 00 00 00 00 00 00 00 A0 03"},
      {"generator inputs, ties to even", [](F& d) {
         Set(d, F::Gen1Port, 0, 3);
         Set(d, F::Gen1Port, 1, 2);
         // 100.5 lies halfway between two integers and goes to the even one, 100, which is 64 in
         // byte 1.
         Set(d, F::Gen1Port, 2, 100.5L);
         Set(d, F::Gen1Port, 3, 5);
         Set(d, F::Gen2Port, 0, 1);
         Set(d, F::Gen2Port, 1, 1000);
         Set(d, F::Gen2Port, 2, 500);
         Set(d, F::Gen2Port, 3, 5);
         Set(d, F::Gen3Port, 0, 50);
       }, "00 64 32 63 E8 03 F4 01 08 03"},
      {"options and ADC sources", [](F& d) {
         d.OptReset = d.OptSync = d.OptEnable = d.OptClock = true;
         d.AdcSource = 1;
       }, "00 00 00 00 00 00 00 00 67 01"},
      {"external reference", [](F& d) { d.AdcSource = 0; }, "00 00 00 00 00 00 00 00 20 00"},
      {"huge inputs as the ends of the integers", [](F& d) {
         // Values too large for an integer are held to its ends before the bits are cut out. The
         // largest integer has all low bits set, so GT gives 07, CP1 FF and the 16-bit value FF
         // FF; the smallest has them clear, so byte 2 is 00.
         Set(d, F::CounterPort, 4, 1e300L);
         Set(d, F::Gen1Port, 2, 1e300L);
         Set(d, F::Gen2Port, 1, 1e300L);
         Set(d, F::Gen3Port, 0, -1e300L);
       }, "07 FF 00 00 FF FF 00 00 20 03"},
  };
  for (const Row& r : rows) {
    F d;
    r.Prepare(d);
    // BuildRequest returns an optional; value() throws if no request could be made, so a refused
    // row fails here instead of comparing garbage.
    const std::array<std::uint8_t, 10> got = d.BuildRequest().value();
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), HexBytes(r.Bytes)) << r.What;
  }
}

// A refused request must leave the remembered pin levels alone. If it took over the reset's low
// level, the falling edge would be used up without ever reaching the module.
TEST_F(OrvikFreq, NoRequestWhileANumericInputHasNoInteger) {
  const std::pair<std::size_t, std::size_t> inputs[] = {{F::CounterPort, 4}, {F::Gen1Port, 0}, {F::Gen1Port, 1},
                                                        {F::Gen1Port, 2},    {F::Gen2Port, 0}, {F::Gen2Port, 1},
                                                        {F::Gen2Port, 2},    {F::Gen3Port, 0}};
  for (const auto& [port, pin] : inputs) {
    for (const Extended bad : kValuesWithoutInteger) {
      SCOPED_TRACE(testing::Message() << "port " << port << ", pin " << pin << ", value " << static_cast<double>(bad));
      F d;
      Set(d, F::CounterPort, 5, 5);
      // This build makes the driver remember the reset pin as high; without it the later 0 would
      // not count as a fall.
      ASSERT_TRUE(d.BuildRequest());
      // A falling reset meanwhile goes with the next request that is made.
      Set(d, F::CounterPort, 5, 0);
      Set(d, port, pin, bad);
      EXPECT_FALSE(d.BuildRequest());
      Set(d, port, pin, 1);
      const auto request = d.BuildRequest();
      ASSERT_TRUE(request);
      // Byte 3 carries the reset bit, although the edge happened before the refused build.
      EXPECT_TRUE((*request)[3] & 0x08);
    }
  }
  // On the line: nothing goes out until the value is a number.
  F d;
  TFakeSerialLine& line = Start(d);
  Set(d, F::Gen1Port, 2, kValuesWithoutInteger[0]);
  for (int k = 0; k < 50; ++k) Cycle(d);
  EXPECT_TRUE(line.TakeOut().empty());
  Set(d, F::Gen1Port, 2, 100);
  for (int k = 0; k < 50; ++k) Cycle(d);
  EXPECT_FALSE(line.TakeOut().empty());
}

// The edge is found by comparing the pin with its level at the previous BuildRequest, so each call
// of the lambda is one step in time and the order of the five checks matters. A new driver starts
// with the pin low, which makes the first 5 a rise.
TEST_F(OrvikFreq, FallingResetAndTriggerSetTheirBitInExactlyOneRequest) {
  struct Row {
    const char* Pin;
    std::size_t Port, Index, Byte;
    std::uint8_t Bit;
  };
  for (const Row& r : {Row{"|RES", F::CounterPort, 5, 3, 0x08}, Row{"|TG2", F::Gen2Port, 4, 8, 0x10}}) {
    F d;
    const auto bit = [&](Extended level) {
      Set(d, r.Port, r.Index, level);
      return (d.BuildRequest().value()[r.Byte] & r.Bit) != 0;
    };
    EXPECT_FALSE(bit(5)) << r.Pin << " rising";
    EXPECT_TRUE(bit(0)) << r.Pin << " falling";
    EXPECT_FALSE(bit(0)) << r.Pin << " staying low";
    EXPECT_FALSE(bit(5)) << r.Pin << " rising again";
    EXPECT_FALSE(bit(5)) << r.Pin << " staying high";
  }
}

// SC1 picks the base frequency and MD1 the divider: 512 for mode 0, 2 * 255 for mode 1, 2 * (CP1 +
// 1) for mode 2 and 256 for mode 3. With SC1 3, MD1 2 and CP1 100 that is 288000 / 2 / 101, about
// 1425.7. The duty PW1 is a fixed 50 in modes 0 and 2 and follows CP1 in modes 1 and 3, as 51 of
// 255 gives 20. CP1 255 gives frequency 0 in all four modes, while PW1 still shows 50 or 100.
TEST_F(OrvikFreq, GeneratorValuesComputedLocally) {
  struct Row {
    int Sc1, Md1, Cp1;
    double F1, Pw1;
  };
  const Row rows[] = {
      {3, 2, 100, 288000.0 / 2 / 101, 50}, {1, 0, 0, 18432000.0 / 512, 50}, {2, 1, 51, 2304000.0 / 2 / 255, 20},
      {4, 3, 128, 72000.0 / 256, 50},      {5, 0, 7, 18000.0 / 512, 50},    {6, 3, 3, 0, 1},
      {3, 0, 255, 0, 50},                  {3, 1, 255, 0, 100},             {3, 2, 255, 0, 50},
      {3, 3, 255, 0, 100},
  };
  for (const Row& r : rows) {
    F d;
    Set(d, F::Gen1Port, 0, r.Sc1);
    Set(d, F::Gen1Port, 1, r.Md1);
    Set(d, F::Gen1Port, 2, r.Cp1);
    d.ComputeGenerators();
    EXPECT_NEAR(static_cast<double>(Get(d, F::Gen1Port, 4)), r.F1, 1e-9) << r.Sc1 << " " << r.Md1 << " " << r.Cp1;
    EXPECT_EQ(static_cast<double>(Get(d, F::Gen1Port, 5)), r.Pw1) << r.Sc1 << " " << r.Md1 << " " << r.Cp1;
  }
  struct Gen2 {
    int Tb, Th, Tl;
    double High, Low, Pw;
  };
  // PW is the rounded share of the high time: 1000 of 1500 is 66.7 and shows 67. If either time is
  // 0, both times and PW show 0, so no division by a zero sum or a half-defined signal reaches the
  // pins.
  for (const Gen2& g : {Gen2{1, 1000, 500, 0.5, 0.25, 67}, Gen2{3, 2, 2, 1.0, 1.0, 50}, Gen2{1, 0, 500, 0, 0, 0},
                        Gen2{0, 8, 0, 0, 0, 0}}) {
    F d;
    Set(d, F::Gen2Port, 0, g.Tb);
    Set(d, F::Gen2Port, 1, g.Th);
    Set(d, F::Gen2Port, 2, g.Tl);
    Set(d, F::Gen3Port, 0, 50);
    d.ComputeGenerators();
    EXPECT_NEAR(static_cast<double>(Get(d, F::Gen2Port, 5)), g.High, 1e-12) << g.Th << "/" << g.Tl;
    EXPECT_NEAR(static_cast<double>(Get(d, F::Gen2Port, 6)), g.Low, 1e-12) << g.Th << "/" << g.Tl;
    EXPECT_EQ(static_cast<double>(Get(d, F::Gen2Port, 7)), g.Pw) << g.Th << "/" << g.Tl;
    // The Gen3 result must come out the same whatever the Gen2 row holds, also where Gen2 shows
    // only zeros.
    EXPECT_EQ(Get(d, F::Gen3Port, 1), 20);
  }
}

// The number of digits kept depends on the gate code and the size of the value together. With code
// 15, 5432.1 becomes 5400, yet 543210 becomes 543200 and 5432100 becomes 5432000. Codes outside
// the row of 3, 7, 15 and so on, such as 5 and 200, must give a result too.
TEST(OrvikRoundFrequency, DigitsByGateCodeAndMagnitude) {
  struct Row {
    int G;
    double X, Expected;
  };
  const Row rows[] = {
      {0, 0.0123456789, 0.01234568}, {0, 1234.56789, 1234.56789},  {3, 0.123456, 0.12346},
      {3, 5.43219, 5.432},           {7, 54.321, 54.3},            {7, 543.21, 540},
      {15, 5432.1, 5400},            {15, 543210, 543200},         {15, 5432100, 5432000},
      {31, 54321.5, 54320},          {31, 5432100, 5432000},       {63, 543.21, 543},
      {63, 543216, 543220},          {63, 5432160, 5432000},       {127, 5432160, 5432200},
      {127, 54321.6, 54320},         {255, 5432.16, 5432},         {255, 54321.6, 54322},
      {255, 543216.4, 543216},       {255, 5432123.4, 5432123},    {5, 543.212345, 543.2123},
      {200, 5432123.4, 5432123},
  };
  // The tolerance is relative because the expected values run from about 0.01 to over five
  // million.
  for (const Row& r : rows)
    EXPECT_NEAR(static_cast<double>(RoundFrequency(r.G, r.X)), r.Expected, std::fabs(r.Expected) * 1e-12)
        << "g " << r.G << " x " << r.X;
}

// Each answer is pushed in the same cycle its request is seen, so only the driver's own pacing can
// hold it back. The count equals the cycle number and differs in every answer, so a change on pin
// 3 marks the cycle in which an answer was taken.
TEST_F(OrvikFreq, AnswerIsCheckedAtMostEvery15Ms) {
  F d;
  TFakeSerialLine& line = Start(d);
  std::vector<std::uint64_t> consumed;
  Extended last = 0;
  for (std::uint32_t cycle = 1; cycle <= 200; ++cycle) {
    Cycle(d);
    if (!line.TakeOut().empty()) line.Push(FreqAnswer(0, 0, 0, cycle, 0));
    if (Get(d, F::CounterPort, 3) != last) {
      last = Get(d, F::CounterPort, 3);
      consumed.push_back(clock_->Cycles());
    }
  }
  // Without enough answers the loop below would compare nothing and pass; 200 cycles leave room
  // for about 13 checks.
  ASSERT_GE(consumed.size(), 10u);
  for (std::size_t k = 1; k < consumed.size(); ++k) EXPECT_GE(consumed[k] - consumed[k - 1], 15u);
}

// The driver may take bytes only when all 33 are there. The wait of 100 ms with 32 bytes stays
// well below the second after which an answer is given up, so the bytes must still be in the
// queue.
TEST_F(OrvikFreq, PartialAnswerIsNeverRead) {
  F d;
  TFakeSerialLine& line = Start(d);
  Cycle(d);
  ASSERT_EQ(line.TakeOut().size(), 10u);
  const std::vector<std::uint8_t> a = FreqAnswer(0, 0, 0, 777, 0);
  line.Push({a.begin(), a.end() - 1});
  Cycle(d, 100);
  EXPECT_EQ(line.With([](TFakeSerialLine& l) { return l.In.size(); }), 32u);
  EXPECT_TRUE(d.Link.Awaiting);
  line.Push({a.back()});
  // 15 cycles are one full check interval, so a check is sure to fall after the last byte came.
  Cycle(d, 15);
  EXPECT_EQ(Get(d, F::CounterPort, 3), 777);
  EXPECT_EQ(line.TakeOut().size(), 10u) << "the next request";
}

// ---- HALVEK ----

class OrvikHalvek : public OrvikRigTest {};

// Byte 0 follows AdcSource, bytes 1 to 3 are the directions of B, C and D complemented, and bytes
// 4 to 6 the levels to write. A high direction pin therefore clears its bit: DirB pin 0 turns FF
// into FE. Port D's pins start at bit 2, so DirD pin 5 clears bit 7 (7F) and WriteD pin 0 sets bit
// 2 (04).
TEST_F(OrvikHalvek, RequestFromDirectionAndWritePorts) {
  struct Row {
    const char* What;
    std::function<void(M&)> Prepare;
    const char* Bytes;
  };
  const Row rows[] = {
      {"all direction pins low, ADC source 2", [](M&) {}, "03 FF FF FF 00 00 00"},
      {"inputs and outputs", [](M& d) {
         d.AdcSource = 0;
         Set(d, M::DirB, 0, 5);
         Set(d, M::DirD, 5, 5);
         Set(d, M::WriteB, 5, 5);
         Set(d, M::WriteD, 0, 5);
         Set(d, M::WriteC, 1, 5);
       }, "00 FE FF 7F 20 02 04"},
  };
  for (const Row& r : rows) {
    M d;
    r.Prepare(d);
    const std::array<std::uint8_t, 7> got = d.BuildRequest();
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), HexBytes(r.Bytes)) << r.What;
  }
}

TEST_F(OrvikHalvek, AnswerIsReadOneByteEachCycle) {
  M d;
  TFakeSerialLine& line = Start(d);
  Cycle(d);
  EXPECT_EQ(line.TakeOut(), HexBytes("03 FF FF FF 00 00 00"));
  // Ports B, C and D come first, then six analog values with the high byte first: 03 FF is 1023 on
  // channel 0 and 02 00 is 512 on channel 5. That makes 3 + 6 * 2 = 15 bytes, hence 15 cycles of
  // reading.
  line.Push(HexBytes("21 02 0C 03 FF 00 00 00 00 00 00 00 00 02 00"));
  Cycle(d, 14);
  EXPECT_EQ(Get(d, M::AdcPort, 0), 0) << "nothing applied before the 15th byte";
  EXPECT_TRUE(d.Link.Awaiting);
  Cycle(d);
  EXPECT_FALSE(d.Link.Awaiting);
  EXPECT_NEAR(static_cast<double>(Get(d, M::AdcPort, 0)), 1.1, 1e-12);
  EXPECT_NEAR(static_cast<double>(Get(d, M::AdcPort, 5)), 512 * 1.1 / 1023, 1e-12);
  EXPECT_EQ(Get(d, M::ReadB, 0), 5);
  EXPECT_EQ(Get(d, M::ReadB, 5), 5);
  EXPECT_EQ(Get(d, M::ReadC, 1), 5);
  EXPECT_EQ(Get(d, M::ReadD, 0), 5) << "D2";
  EXPECT_EQ(Get(d, M::ReadD, 1), 5) << "D3";
  EXPECT_EQ(Get(d, M::ReadD, 2), 0);
  Cycle(d);
  EXPECT_EQ(line.TakeOut().size(), 7u) << "the next request follows the answer";
}

// ---- ZIMTAK ----

class OrvikZimtak : public OrvikRigTest {
 protected:
  // The next frame written; the module answers it with 21 zero bytes.
  std::vector<std::uint8_t> Frame(Z& d, TFakeSerialLine& line) {
    // Cycles until the driver writes something, at most 50 times; an empty result means that no
    // frame came.
    for (int i = 0; i < 50; ++i) {
      Cycle(d);
      std::vector<std::uint8_t> out = line.TakeOut();
      if (out.empty()) continue;
      line.Push(std::vector<std::uint8_t>(Z::AnswerSize, 0));
      // The answer has to be taken before the next frame can go out. The tests change pins between
      // two calls and expect the change in the very next frame.
      Cycle(d);
      return out;
    }
    return {};
  }
  // One character per frame, so that a sequence compares as a string: the command letter, 0 for a
  // plain poll whose first byte is 0, and ? where no frame came.
  static std::string Letters(const std::vector<std::vector<std::uint8_t>>& frames) {
    std::string s;
    for (const auto& f : frames) s += f.empty() ? '?' : f[0] == 0 ? '0' : static_cast<char>(f[0]);
    return s;
  }
};

// A load goes out on the falling edge of the load pin, so the pin must be seen high in one frame
// first. The letter counts up from the counter's index: counter 1 sends 48 (H) and counter 4 sends
// 4B (K). The value follows as four bytes, low first, negative ones in two's complement: 1000 is
// E8 03 00 00 and -2 is FE FF FF FF.
TEST_F(OrvikZimtak, LoadSendsTheWritePinLowByteFirst) {
  Z d;
  TFakeSerialLine& line = Start(d);
  EXPECT_EQ(Frame(d, line), HexBytes("59 00 00 00 00")) << "port D byte at the first start";
  Set(d, 1, Z::PinWrite, 1000);
  Set(d, 1, Z::PinLoad, 5);
  EXPECT_EQ(Frame(d, line), HexBytes("00 00 00 00 00")) << "a rising load pin is a poll";
  Set(d, 1, Z::PinLoad, 0);
  EXPECT_EQ(Frame(d, line), HexBytes("48 E8 03 00 00"));
  Set(d, 4, Z::PinWrite, -2);
  Set(d, 4, Z::PinLoad, 5);
  Frame(d, line);
  Set(d, 4, Z::PinLoad, 0);
  EXPECT_EQ(Frame(d, line), HexBytes("4B FE FF FF FF"));
}

TEST_F(OrvikZimtak, LoadOrFrequencyWithoutAnIntegerGivesNoCommand) {
  for (const Extended bad : kValuesWithoutInteger) {
    SCOPED_TRACE(static_cast<double>(bad));
    Z d;
    TFakeSerialLine& line = Start(d);
    // Takes the port D frame of the first start out of the way, so that the frames below show only
    // what the pins ask for.
    Frame(d, line);
    Set(d, 1, Z::PinWrite, bad);
    Set(d, 1, Z::PinLoad, 5);
    Frame(d, line);
    Set(d, 1, Z::PinLoad, 0);
    Set(d, Z::WriteD, 6, bad);
    // Both the load edge and the frequency are due here, but neither value can be sent, so the
    // frame falls back to a plain poll.
    EXPECT_EQ(Frame(d, line), HexBytes("00 00 00 00 00"));
    // Numbers again: the frequency goes out; a huge load value is held to the integers.
    Set(d, Z::WriteD, 6, 200);
    EXPECT_EQ(Frame(d, line), HexBytes("58 C8 00 00 00"));
    Set(d, 1, Z::PinWrite, 1e300L);
    Set(d, 1, Z::PinLoad, 5);
    Frame(d, line);
    Set(d, 1, Z::PinLoad, 0);
    EXPECT_EQ(Frame(d, line), HexBytes("48 FF FF FF FF"));
  }
}

// A frame carries one command, so changes that come together wait and go out one per frame. Resets
// use the letters from A on (counters 0 and 2 give A and C), then come the load H, direction Z,
// port D Y and frequency X; the closing 0 shows that nothing is left or sent twice.
TEST_F(OrvikZimtak, PriorityResetsThenLoadsThenDirectionPortAndFrequency) {
  Z d;
  TFakeSerialLine& line = Start(d);
  Frame(d, line);
  for (std::size_t i : {0u, 2u}) Set(d, i, Z::PinReset, 5);
  Set(d, 1, Z::PinLoad, 5);
  Set(d, 1, Z::PinWrite, 7);
  // The driver has to see the pins high in one frame, or setting them to 0 would be no falling
  // edge.
  Frame(d, line);
  // Two resets and a load fall together; the outputs change at the same time.
  for (std::size_t i : {0u, 2u}) Set(d, i, Z::PinReset, 0);
  Set(d, 1, Z::PinLoad, 0);
  Set(d, Z::DirD, 0, 5);
  Set(d, Z::WriteD, 1, 5);
  Set(d, Z::WriteD, 6, 200);
  std::vector<std::vector<std::uint8_t>> frames;
  for (int k = 0; k < 7; ++k) frames.push_back(Frame(d, line));
  EXPECT_EQ(Letters(frames), std::string("ACHZYX0"));
  EXPECT_EQ(frames[3], HexBytes("5A FB 00 00 00")) << "direction: not (DRD2 << 2)";
  EXPECT_EQ(frames[4], HexBytes("59 08 00 00 00")) << "port D: D3 << 2";
  EXPECT_EQ(frames[5], HexBytes("58 C8 00 00 00"));
}

// The first run sends no direction frame, since the pins ask for nothing that differs from the
// starting state. After a stop and a new start Z and Y go out although no pin changed, so the
// module gets its outputs back.
TEST_F(OrvikZimtak, EachStartSendsThePreviousRunsBytesAgain) {
  Z d;
  TFakeSerialLine& line = Start(d);
  std::vector<std::vector<std::uint8_t>> frames;
  for (int k = 0; k < 2; ++k) frames.push_back(Frame(d, line));
  EXPECT_EQ(Letters(frames), std::string("Y0")) << "an all-low direction port equals the complemented 0";
  d.SimStop();
  d.SimStart();
  line.TakeOut();
  frames.clear();
  for (int k = 0; k < 3; ++k) frames.push_back(Frame(d, line));
  EXPECT_EQ(Letters(frames), std::string("ZY0"));
  EXPECT_EQ(frames[0], HexBytes("5A FF 00 00 00"));
}

TEST_F(OrvikZimtak, AnswerFillsPortsAndSignedCounters) {
  Z d;
  // After the three port bytes come counters 0 to 2 with four bytes each and counters 3 to 5 with
  // two, 3 + 12 + 6 = 21 in all, low byte first. Each width needs its own sign extension: FD FF is
  // -3 and 00 80 is -32768. The temporary vector lives until the call ends, so its data stays
  // valid for Evaluate.
  d.Evaluate(HexBytes("21 00 80 FE FF FF FF 10 00 00 00 00 00 00 80 FD FF 01 00 00 80").data());
  EXPECT_EQ(Get(d, Z::ReadB, 0), 5);
  EXPECT_EQ(Get(d, Z::ReadB, 5), 5);
  EXPECT_EQ(Get(d, Z::ReadD, 5), 5) << "D7";
  EXPECT_EQ(Get(d, 0, Z::PinRead), -2);
  EXPECT_EQ(Get(d, 1, Z::PinRead), 16);
  EXPECT_EQ(Get(d, 2, Z::PinRead), -2147483648.0L);
  EXPECT_EQ(Get(d, 3, Z::PinRead), -3);
  EXPECT_EQ(Get(d, 4, Z::PinRead), 1);
  EXPECT_EQ(Get(d, 5, Z::PinRead), -32768);
}

// ---- shared pacing ----

TEST(OrvikLink, PlainPollCheckWithRequestDelayAndTickWrap) {
  struct Row {
    int Delay;
    std::uint32_t LastPoll, Now;
    bool Due;
    std::uint32_t LastPollAfter;
  };
  // A due poll moves LastPoll to now. A tick below LastPoll means the counter wrapped: the
  // interval starts again at now, and only delay 0 is due at once. In the last two rows LastPoll +
  // Delay would overflow to a small number and look due, while the true distances are 4080 of 5300
  // and 15 of 100.
  const Row rows[] = {
      {0, 0, 0, true, 0},          {100, 1000, 1099, false, 1000}, {100, 1000, 1100, true, 1100},
      {100, 5000, 20, false, 20},  {0, 5000, 20, true, 20},        {5300, 0xFFFFF000u, 0xFFFFFFF0u, false, 0xFFFFF000u},
      {100, 0xFFFFFFF0u, 0xFFFFFFFFu, false, 0xFFFFFFF0u},
  };
  for (const Row& r : rows) {
    TOrvikLink link;
    link.RequestDelay = r.Delay;
    link.LastPoll = r.LastPoll;
    EXPECT_EQ(link.PollDue(r.Now), r.Due) << r.Delay << " " << r.LastPoll << " " << r.Now;
    EXPECT_EQ(link.LastPoll, r.LastPollAfter) << r.Delay << " " << r.LastPoll << " " << r.Now;
  }
}

class OrvikPacing : public OrvikRigTest {};

// Answers come at once and take HALVEK 15 cycles to read, less than the delay of 50, so the delay
// alone sets the distance between requests, counted from request to request.
TEST_F(OrvikPacing, RequestDelaySpacesPlainPolls) {
  M d;
  d.Link.RequestDelay = 50;
  TFakeSerialLine& line = Start(d);
  std::vector<std::uint64_t> sent;
  for (int i = 0; i < 300; ++i) {
    Cycle(d);
    if (!line.TakeOut().empty()) {
      sent.push_back(clock_->Cycles());
      line.Push(std::vector<std::uint8_t>(M::AnswerSize, 0));
    }
  }
  ASSERT_GE(sent.size(), 4u);
  for (std::size_t k = 1; k < sent.size(); ++k) EXPECT_EQ(sent[k] - sent[k - 1], 50u);
}

// Every module gives up an answer of which nothing more arrived for over 1000 ms:
// purges the input and sends the next request; until then a partial answer is kept.
class OrvikAnswerTimeout : public OrvikRigTest {};

TEST_F(OrvikAnswerTimeout, LostAnswerIsGivenUpOneSecondAfterItsLastByte) {
  struct Row {
    const char* Driver;
    std::function<std::unique_ptr<TSerialInterface>()> Make;
    std::uint32_t StartTick;
  };
  const auto freq = [] { return std::make_unique<F>(); };
  const auto multi = [] { return std::make_unique<M>(); };
  const auto incr = [] { return std::make_unique<Z>(); };
  const auto sendra = [] {
    auto d = std::make_unique<TNelmor_SENDRA>();
    d->AutoUpload = false;
    return d;
  };
  const Row rows[] = {
      {"FREQ", freq, 0},     {"HALVEK", multi, 0},     {"ZIMTAK", incr, 0},     {"SENDRA", sendra, 0},
      {"FREQ", freq, 0xFFFFFF00u}, {"HALVEK", multi, 0xFFFFFF00u}, {"ZIMTAK", incr, 0xFFFFFF00u},
      {"SENDRA", sendra, 0xFFFFFF00u},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.Driver) + (r.StartTick ? " across the tick wrap" : ""));
    // Each row runs on a clock of its own that begins at StartTick; 0xFFFFFF00 lies 256 ms before
    // the 32-bit tick wraps to 0.
    TVirtualClockScope clock(1'000'000, {.Tick = r.StartTick});
    ClearComPortTable();
    TFakeSerialLine& line = FakeCom(3);
    std::unique_ptr<TSerialInterface> d = r.Make();
    d->SetComPort(3);
    d->SimStart();
    line.TakeOut();
    const auto cycle = [&](int n) {
      for (int i = 0; i < n; ++i) {
        clock->AdvanceCycle();
        d->MachEsJetzt();
      }
    };
    cycle(1);
    ASSERT_FALSE(line.TakeOut().empty());
    // Two bytes complete no answer: the binary ones are longer, and for SENDRA this is the text 12
    // without a line end.
    line.Push({0x31, 0x32});
    // Empties the log so that the counts of Purge below start from here and leave out whatever the
    // start did.
    line.ClearLog();
    // The step after the request finds the two bytes that came.
    cycle(1);
    const std::uint32_t arrivedAt = clock->TickCount();
    // Across the wrap the interval starts again where the tick was found below its start.
    const std::uint32_t wrapAt = r.StartTick ? 0u - arrivedAt : 0;
    cycle(static_cast<int>(wrapAt) + 999);
    EXPECT_TRUE(line.TakeOut().empty()) << "still awaited";
    EXPECT_EQ(line.CountOf("Purge"), 0);
    cycle(1);
    EXPECT_TRUE(line.TakeOut().empty()) << "1000 ms are not more than 1000 ms";
    cycle(1);
    EXPECT_FALSE(line.TakeOut().empty()) << "the next request goes out";
    // The purge drops the two stray bytes, which would otherwise be read as the beginning of the
    // next answer and shift every later one.
    EXPECT_EQ(line.CountOf("Purge"), 1);
    d->SimStop();
    // The driver goes before the port table is cleared, and the next row asks for COM 3 afresh.
    d.reset();
    ClearComPortTable();
  }
}

}  // namespace
