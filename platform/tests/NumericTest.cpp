/*
 * Checks the byte codecs for 80-bit, 48-bit and double values, the rounding to integers, the guard
 * that reports floating-point errors, and the conversion, case and order of Windows-1252 text.
 * Fixed tables pin the known cases and the edges of each format. For the 80-bit layout the
 * processor is the second witness: HardwareBytes copies a long double out of memory, so these
 * tests need a little-endian machine with x87 extended values. The random rows use fixed seeds, so
 * that a failure comes back on the next run.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "platform/Cp1252.h"
#include "platform/Numeric.h"

namespace {

using Bytes10 = std::array<std::uint8_t, 10>;
using Bytes6 = std::array<std::uint8_t, 6>;

// What the FPU itself holds in the first 10 bytes of a long double.
Bytes10 HardwareBytes(Extended v) {
  Bytes10 b{};
  // A long double takes more than 10 bytes in memory, and the rest is padding of no fixed content;
  // copying it would make equal values differ.
  std::memcpy(b.data(), &v, 10);
  return b;
}

struct ExtendedCase {
  Extended value;
  Bytes10 bytes;
};

// Bytes 0 to 7 are the significand, lowest first, with the integer bit on top of byte 7; bytes 8
// and 9 hold the exponent, biased by 16383, and the sign. So 2.5 is 1.25 times 2 to the 1:
// significand 0xA0 on top, exponent 0x4000.
const ExtendedCase kExtendedCases[] = {
    {2.5L, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0x40}},
    {0.5L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}},
    {1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
    {-1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xBF}},
    {0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {-0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
    {std::numeric_limits<Extended>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
    {-std::numeric_limits<Extended>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}},
    {LDBL_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F}},
    {LDBL_MIN, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00}},
    {std::numeric_limits<Extended>::denorm_min(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {-LDBL_MIN / 2, {0, 0, 0, 0, 0, 0, 0, 0x40, 0x00, 0x80}},
    {LDBL_MIN - std::numeric_limits<Extended>::denorm_min(),
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00}},
};

TEST(ExtendedCodec, KnownValuesBothWays) {
  for (const auto& c : kExtendedCases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(ExtendedToBytes(c.value), c.bytes);
    EXPECT_EQ(HardwareBytes(c.value), c.bytes);
    const Extended back = ExtendedFromBytes(c.bytes);
    // Bytes are compared, not values, because -0.0 equals 0.0 and a lost sign would go unseen.
    EXPECT_EQ(HardwareBytes(back), c.bytes);
  }
}

TEST(ExtendedCodec, NaNKeepsItsSignAndStaysNaN) {
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  for (Extended v : {nan, -nan}) {
    const Bytes10 b = ExtendedToBytes(v);
    // The mask takes off the sign, which shares this byte with the top seven exponent bits; all 15
    // exponent bits must be set for a NaN.
    EXPECT_EQ(b[9] & 0x7F, 0x7F);
    EXPECT_EQ(b[8], 0xFF);
    const Extended back = ExtendedFromBytes(b);
    EXPECT_TRUE(std::isnan(back));
    EXPECT_EQ(std::signbit(back), std::signbit(v));
  }
  // A signalling NaN pattern and a pseudo-infinity (integer bit clear) read as NaN.
  EXPECT_TRUE(std::isnan(ExtendedFromBytes(Bytes10{1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F})));
  EXPECT_TRUE(std::isnan(ExtendedFromBytes(Bytes10{0, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0x7F})));
}

// An unnormal has an exponent other than zero but a clear integer bit. The FPU takes such a
// pattern as invalid, so it must not decode to a number.
TEST(ExtendedCodec, UnnormalReadsAsNaN) {
  EXPECT_TRUE(std::isnan(ExtendedFromBytes(Bytes10{0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F})));
}

// Exponent 0 with the integer bit set counts as exponent 1, so the value is 1.0 times 2 to the
// -16382, which is LDBL_MIN.
TEST(ExtendedCodec, PseudoDenormalTakesTheSmallestExponent) {
  EXPECT_EQ(ExtendedFromBytes(Bytes10{0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x00}), LDBL_MIN);
}

// Random finite values decode exactly as the FPU reads the same bytes, and encode back.
TEST(ExtendedCodec, RandomFiniteValuesMatchTheHardware) {
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    Bytes10 b{};
    const std::uint64_t m = rng();
    std::memcpy(b.data(), &m, 8);
    const unsigned se = static_cast<unsigned>(rng() % 0x10000);
    b[8] = static_cast<std::uint8_t>(se);
    b[9] = static_cast<std::uint8_t>(se >> 8);
    const unsigned exponent = se & 0x7FFF;
    // All ones mark infinities and NaNs. They are left out because a NaN equals nothing, itself
    // included, and the comparison below would fail.
    if (exponent == 0x7FFF) continue;
    if (exponent != 0) b[7] |= 0x80;  // a normal number has its integer bit set
    else b[7] &= 0x7F;                // a denormal has it clear
    long double hw = 0;
    std::memcpy(&hw, b.data(), 10);
    const Extended soft = ExtendedFromBytes(b);
    ASSERT_EQ(soft, hw) << i;
    // Encoding must give back the same ten bytes, which holds only because the integer bit was
    // made to fit the exponent above.
    ASSERT_EQ(ExtendedToBytes(soft), b) << i;
  }
}

struct Real48Case {
  Extended value;
  Bytes6 bytes;
};

TEST(Real48Codec, KnownValuesBothWays) {
  const Real48Case cases[] = {
      {1.0L, {0x81, 0, 0, 0, 0, 0}},
      {0.5L, {0x80, 0, 0, 0, 0, 0}},
      {-1.0L, {0x81, 0, 0, 0, 0, 0x80}},
      {2.5L, {0x82, 0, 0, 0, 0, 0x20}},
      {1000.0L, {0x8A, 0, 0, 0, 0, 0x7A}},
      {0.0L, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(Real48ToBytes(c.value), c.bytes);
    EXPECT_EQ(Real48FromBytes(c.bytes), c.value);
  }
}

TEST(Real48Codec, RoundsToNearestEvenAndKeepsFortyBits) {
  // The format stores 39 fraction bits, so this is the step between neighbours just above 1. Half
  // a step is a tie that falls back to the even 1.0; one and a half steps is a tie that goes up to
  // two.
  const Extended ulp = std::ldexp(1.0L, -39);
  EXPECT_EQ(Real48FromBytes(Real48ToBytes(1 + ulp / 2)), 1.0L);
  EXPECT_EQ(Real48FromBytes(Real48ToBytes(1 + 3 * ulp / 2)), 1 + 2 * ulp);
  EXPECT_EQ(Real48FromBytes(Real48ToBytes(1 + ulp)), 1 + ulp);
  // A fraction of all ones rounding up carries into the exponent.
  EXPECT_EQ(Real48FromBytes(Real48ToBytes(2 - ulp / 4)), 2.0L);
  for (Extended v : {0.001L, 0.05L, 1e-3L / 7, 123456.789L}) {
    const Extended back = Real48FromBytes(Real48ToBytes(v));
    // Rounding to nearest is off by half a step at most, which relative to the value is no more
    // than 2 to the -40.
    EXPECT_LE(std::fabs(back - v), std::fabs(v) * std::ldexp(1.0L, -40)) << static_cast<double>(v);
    EXPECT_EQ(Real48ToBytes(back), Real48ToBytes(v));
  }
}

// Too large a value becomes the largest magnitude with its sign and a NaN becomes zero, both
// reported by the guard. Too small a value becomes zero without an error, so callers learn nothing
// of that loss.
TEST(Real48Codec, ValuesOutsideTheFormat) {
  Bytes6 b{};
  EXPECT_FALSE(FpuGuard([&] { b = Real48ToBytes(1e39L); }));
  EXPECT_EQ(b, (Bytes6{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  EXPECT_FALSE(FpuGuard([&] { b = Real48ToBytes(-std::numeric_limits<Extended>::infinity()); }));
  EXPECT_EQ(b, (Bytes6{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_FALSE(FpuGuard([&] { b = Real48ToBytes(std::numeric_limits<Extended>::quiet_NaN()); }));
  EXPECT_EQ(b, Bytes6{});
  EXPECT_TRUE(FpuGuard([&] { b = Real48ToBytes(1e-40L); }));
  EXPECT_EQ(b, Bytes6{});
}

TEST(Rounding, DelphiRoundIsHalfToEven) {
  const struct {
    Extended in;
    std::int64_t out;
  } cases[] = {{2.5L, 2},   {3.5L, 4},  {-2.5L, -2}, {-3.5L, -4}, {0.5L, 0},        {-0.5L, 0},
               {1.5L, 2},   {12.5L, 12}, {2.4999L, 2}, {2.5001L, 3}, {-2.5001L, -3},
               {4503599627370497.5L, 4503599627370498}, {1e15L + 0.5L, 1000000000000000}};
  for (const auto& c : cases) EXPECT_EQ(DelphiRound(c.in), c.out) << static_cast<double>(c.in);
}

TEST(Rounding, TruncGoesTowardZero) {
  EXPECT_EQ(Trunc(2.9L), 2);
  EXPECT_EQ(Trunc(-2.9L), -2);
  EXPECT_EQ(Trunc(-0.1L), 0);
  EXPECT_EQ(Trunc(9.2e18L), 9200000000000000000LL);
}

// The smallest int64 stands for a result that does not fit. It is also a valid number, so only the
// guard tells the two apart.
TEST(Rounding, OutOfRangeRaisesInvalid) {
  std::int64_t r = 0;
  EXPECT_FALSE(FpuGuard([&] { r = DelphiRound(1e30L); }));
  EXPECT_EQ(r, std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(FpuGuard([&] { r = Trunc(std::numeric_limits<Extended>::quiet_NaN()); }));
  EXPECT_EQ(r, std::numeric_limits<std::int64_t>::min());
}

TEST(FpuGuardTest, ReportsTheErrorsCodeWouldCatch) {
  // Volatile keeps the compiler from working out the results beforehand, in which case no error
  // flag would be raised at run time.
  volatile Extended zero = 0;
  volatile Extended big = LDBL_MAX;
  Extended r = 0;
  EXPECT_FALSE(FpuGuard([&] { r = 1 / zero; }));
  EXPECT_TRUE(std::isinf(r));  // the IEEE result stands
  EXPECT_FALSE(FpuGuard([&] { r = zero / zero; }));
  EXPECT_FALSE(FpuGuard([&] { r = big * 2; }));
  EXPECT_FALSE(FpuGuard([&] { r = std::sqrt(zero - 1); }));
  EXPECT_TRUE(FpuGuard([&] { r = 1 / (zero + 3); }));  // inexact is no error
}

TEST(FpuGuardTest, NestedGuardsKeepTheOuterFlags) {
  volatile Extended zero = 0;
  Extended r = 0;
  bool inner = true;
  // The division raises the outer flag before the inner guard starts. The inner one must neither
  // report that old error as its own nor wipe it out, so it returns true and the outer one false.
  const bool outer = FpuGuard([&] {
    r = 1 / zero;
    inner = FpuGuard([&] { r = 2 + zero; });
  });
  EXPECT_TRUE(inner);
  EXPECT_FALSE(outer);
}

// ---------------------------------------------------------------------------

TEST(Cp1252, BytesAndCharacters) {
  const struct {
    unsigned char byte;
    char32_t cp;
  } cases[] = {{'A', U'A'},      {0x80, U'\u20AC'}, {0x8A, U'\u0160'}, {0x9F, U'\u0178'},
               {0xE4, U'\u00E4'}, {0xB4, U'\u00B4'}, {0xFF, U'\u00FF'}, {0x81, 0x81}};
  // Byte 0x81 has no character in the code page and maps to the code point of the same number,
  // which keeps the mapping reversible.
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1252ToCodePoint(c.byte), c.cp) << int(c.byte);
    EXPECT_EQ(CodePointToCp1252(c.cp), c.byte) << int(c.byte);
  }
  EXPECT_EQ(CodePointToCp1252(U'\u65E5'), '?');
  EXPECT_EQ(CodePointToCp1252(U'\U0001F600'), '?');
}

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // The text starts with a NUL byte, so both conversions must go by length and not stop at a
  // terminator.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, TextConversion) {
  EXPECT_EQ(Cp1252ToUtf8("Kan\xE4le \x80"), "Kanäle €");
  EXPECT_EQ(Utf8ToCp1252("Kanäle € 日本"), "Kan\xE4le \x80 ??");
  // Malformed UTF-8 (lone continuation, truncated sequence, overlong slash) becomes '?'.
  EXPECT_EQ(Utf8ToCp1252("a\x80z\xC3"), "a?z?");
  EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??");
  EXPECT_EQ(ValidUtf8("ok ä \xFF"), "ok ä ?");
}

TEST(Cp1252, LengthsAndPositionsCountCharacters) {
  // The characters take 1, 2, 3, 4 and 1 bytes, 11 in all. Two characters from offset 0 end at 3,
  // two more from there at 10, and a count beyond the end stops at the size.
  const std::string text = "aä€😀z";
  EXPECT_EQ(Utf8Length(text), 5u);
  EXPECT_EQ(Utf8Length("a\x80z\xC3"), 4u) << "a malformed byte is one character";
  EXPECT_EQ(Utf8Length(std::string(3, '\0')), 3u);
  EXPECT_EQ(Utf8Advance(text, 0, 2), 3u);
  EXPECT_EQ(Utf8Advance(text, 3, 2), 10u);
  EXPECT_EQ(Utf8Advance(text, 0, 99), text.size());
  EXPECT_EQ(Utf8Advance(text, text.size(), 1), text.size());
}

TEST(Cp1252, UpperCaseKeepsOneCharacter) {
  // Some letters stay because their capital is not one character of the code page: ß would need
  // two, µ would turn into a Greek letter. The division sign lies among the small letters by its
  // code but is none.
  const std::pair<char32_t, char32_t> rows[] = {
      {U'a', U'A'},           {U'z', U'Z'},           {U'ä', U'Ä'}, {U'þ', U'Þ'},
      {U'÷', U'÷'}, {U'ß', U'ß'}, {U'µ', U'µ'}, {U'š', U'Š'},
      {U'œ', U'Œ'}, {U'ž', U'Ž'}, {U'ÿ', U'Ÿ'}, {U'', U''},
      {U'ω', U'Ω'}, {U'ж', U'Ж'}, {U'A', U'A'},           {U'1', U'1'},
      {kMalformedUtf8, kMalformedUtf8},
  };
  for (const auto& [lower, upper] : rows) EXPECT_EQ(Cp1252UpperCase(lower), upper) << std::hex << static_cast<std::uint32_t>(lower);
}

TEST(Cp1252, OrderByCodesThenCharactersWithoutAByte) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } rows[] = {
      {"abc", "abd", -1},
      {"ab", "abc", -1},
      {"", "", 0},
      {"€", "ä", -1},       // 0x80 < 0xE4
      {"ÿ", "Ω", -1},       // a byte before no byte
      {"Ω", "Ж", -1},       // among themselves by code point
      {"Ω", "Ω", 0},
      {"?", "Ω", -1},            // the question mark itself has a byte
      {"\x80", "\x81", -1},          // malformed bytes apart from each other
      {"😀", "\xF0", -1},     // and after every character
  };
  for (const auto& r : rows) {
    // Only the sign of the result counts, so it is reduced to -1, 0 or 1. The swapped call must
    // give the opposite sign, as sorting relies on it.
    const int got = Cp1252Compare(r.a, r.b);
    EXPECT_EQ((got > 0) - (got < 0), r.sign) << r.a << " / " << r.b;
    const int back = Cp1252Compare(r.b, r.a);
    EXPECT_EQ((back > 0) - (back < 0), -r.sign) << r.b << " / " << r.a;
  }
}

}  // namespace

namespace {

std::uint64_t BitsOf(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return bits;
}

double FromBits(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

}  // namespace

// Raw settings ride in double values: every bit pattern comes back, signalling
// NaNs (the FPU would set their quiet bit) and payloads included, and wherever a
// pattern is a number its extended bytes are those the FPU holds.
TEST(DoubleExtendedBits, EveryDoublePatternSurvivesTheRoundTrip) {
  std::vector<std::uint64_t> patterns = {
      0x0000000000000000ull, 0x8000000000000000ull, 0x3FF0000000000000ull, 0xBFF8000000000000ull,
      0x7FEFFFFFFFFFFFFFull, 0x0010000000000000ull, 0x000FFFFFFFFFFFFFull, 0x0000000000000001ull,
      0x7FF0000000000000ull, 0xFFF0000000000000ull, 0x7FF8000000000000ull, 0xFFF8000000000123ull,
      0xFFF0000000000001ull, 0x7FF4000000000000ull,
      0xFFF0123456789ABCull,  // bytes 6/7 "F0 FF": a signalling NaN
  };
  std::mt19937_64 random(26);
  for (int i = 0; i < 20000; ++i) patterns.push_back(random());
  for (std::uint64_t bits : patterns) {
    Bytes10 ext{};
    DoubleBitsToExt80(bits, ext.data());
    EXPECT_EQ(Ext80ToDoubleBits(ext.data()), bits) << std::hex << bits;
    const double d = FromBits(bits);
    // NaNs are left out here because the cast to Extended may set the quiet bit, so the FPU is no
    // fair witness for them.
    if (!std::isnan(d)) {
      EXPECT_EQ(ext, HardwareBytes(static_cast<Extended>(d))) << std::hex << bits;
    }
  }
}

// Extended values that are no double round half to even, as the FPU does, also
// where they overflow or fall among the denormals; extended denormals become zero.
TEST(DoubleExtendedBits, NarrowingRoundsAsTheHardware) {
  // 1 + 2^-53 is a tie that goes to the even 1.0, and 2^-60 more tips it upward. At the low end
  // 2^-1075 is half the smallest denormal and goes to zero, while one and a half times that rounds
  // up to the denormal.
  std::vector<Extended> values = {1.0L + LDBL_EPSILON, 1.0L + 0x1p-53L, 1.0L + 0x1p-53L + 0x1p-60L,
                                  1.0L + 3 * 0x1p-53L, 0x1p1024L, -0x1.fffffffffffff8p1023L,
                                  0x1p-1075L, 0x1.8p-1075L, 0x1p-1076L, 0x1.0000000000001p-1060L,
                                  LDBL_TRUE_MIN, -LDBL_MIN, LDBL_MAX};
  std::mt19937_64 random(5101);
  // With a factor between 0.5 and 1.5 these exponents reach past both ends of the double range,
  // about 2^-1074 and 2^1024, so overflow and denormals turn up among the random values too.
  std::uniform_int_distribution<int> exponent(-1100, 1100);
  for (int i = 0; i < 20000; ++i)
    values.push_back(std::ldexp(static_cast<Extended>(random()) / 0x1p64L + 0.5L, exponent(random)) *
                     ((random() & 1) ? -1 : 1));
  for (Extended v : values) {
    const Bytes10 ext = HardwareBytes(v);
    EXPECT_EQ(Ext80ToDoubleBits(ext.data()), BitsOf(static_cast<double>(v))) << static_cast<double>(v);
  }
}

TEST(DoubleExtendedBits, NaNPayloadKeepsItsTopBits) {
  const Bytes10 quietWithLowBits = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xFF, 0x7F};
  // A double keeps the top 52 fraction bits, so the lowest bit set here drops out and only the
  // quiet bit is left.
  EXPECT_EQ(Ext80ToDoubleBits(quietWithLowBits.data()), 0x7FF8000000000000ull);
  const Bytes10 signallingLowBitsOnly = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF};
  // A payload lost entirely would read as infinity: it stays NaN.
  EXPECT_TRUE(std::isnan(FromBits(Ext80ToDoubleBits(signallingLowBitsOnly.data()))));
}
