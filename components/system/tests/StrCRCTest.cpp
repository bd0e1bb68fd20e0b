// The parameterised CRC against the catalogue's check values over "123456789",
// widths that are not whole bytes, the bytes of the character model, and inputs
// out of range.
#include <cmath>
#include <limits>

#include "components/system/BT_StringCRC.h"
#include "testsupport/components/SystemFixtures.h"

namespace {

// Feeds the CRC component one table row at a time and compares its number output with the expected
// check value, then calls ReflectBits and ComputeCrc directly. A row carries the text and seven
// inputs in pin order; CheckValue puts them on a fresh component and runs one cycle. The table
// mixes well-known CRC models with widths, polynomials and start values out of range, so it also
// fixes how odd input is rounded and clamped. The last test holds the input order on which the pin
// numbers in CheckValue rest.
struct TCrcCase {
  const char* Model;
  std::string Data;
  TIn C, P, I, R1, R2, R3, FX;
  Extended Crc;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TCrcCase; without it a failing row would be printed as raw bytes.
void PrintTo(const TCrcCase& c, std::ostream* os) { *os << c.Model; }

class StrCRC : public ::testing::TestWithParam<TCrcCase> {};

TEST_P(StrCRC, CheckValue) {
  const TCrcCase& c = GetParam();
  auto crc = Create("TBTStrCRC");
  TFeed feed(*crc);
  feed.Set(0, T(c.Data)).Set(1, c.C).Set(2, c.P).Set(3, c.I).Set(4, c.R1).Set(5, c.R2).Set(6, c.R3).Set(7, c.FX).Step();
  EXPECT_EQ(OutValue(*crc, 0), c.Crc) << std::hex << static_cast<std::uint64_t>(OutValue(*crc, 0));
  // A result with bit 31 set must stay positive: 0xFFFFFFFF passed through a signed 32-bit integer
  // would come out as -1.
  EXPECT_GE(OutValue(*crc, 0), 0);
}

const std::string kCheck = "123456789";
const TIn kLow = Low(), kHigh = High();
constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Catalogue, StrCRC,
    ::testing::Values(
        TCrcCase{"CRC-32", kCheck, N(32), N(0x04C11DB7), N(0xFFFFFFFF), kLow, kHigh, kLow, N(0xFFFFFFFF), 0xCBF43926},
        TCrcCase{"CRC-32 reflected poly", kCheck, N(32), N(0xEDB88320), N(0xFFFFFFFF), kLow, kLow, kLow, N(0xFFFFFFFF),
                 0xCBF43926},
        TCrcCase{"CRC-32/BZIP2", kCheck, N(32), N(0x04C11DB7), N(0xFFFFFFFF), kHigh, kHigh, kHigh, N(0xFFFFFFFF),
                 0xFC891918},
        TCrcCase{"CRC-16/ARC", kCheck, N(16), N(0x8005), N(0), kLow, kHigh, kLow, N(0), 0xBB3D},
        TCrcCase{"CRC-16/MODBUS", kCheck, N(16), N(0x8005), N(0xFFFF), kLow, kHigh, kLow, N(0), 0x4B37},
        TCrcCase{"CRC-16/KERMIT", kCheck, N(16), N(0x1021), N(0), kLow, kHigh, kLow, N(0), 0x2189},
        TCrcCase{"CRC-16/XMODEM", kCheck, N(16), N(0x1021), N(0), kHigh, kHigh, kHigh, N(0), 0x31C3},
        TCrcCase{"CRC-16/IBM-3740", kCheck, N(16), N(0x1021), N(0xFFFF), kHigh, kHigh, kHigh, N(0), 0x29B1},
        TCrcCase{"CRC-8/SMBUS", kCheck, N(8), N(0x07), N(0), kHigh, kHigh, kHigh, N(0), 0xF4},
        // Widths that are not whole bytes.
        TCrcCase{"CRC-7/MMC", kCheck, N(7), N(0x09), N(0), kHigh, kHigh, kHigh, N(0), 0x75},
        TCrcCase{"CRC-3/ROHC", kCheck, N(3), N(0x3), N(0x7), kLow, kHigh, kLow, N(0), 0x6},
        // The Windows-1252 byte E4, not the UTF-8 bytes C3 A4 (which give 0x70B5F183).
        TCrcCase{"CRC-32 of \u00e4", "\u00e4", N(32), N(0x04C11DB7), N(0xFFFFFFFF), kLow, kHigh, kLow, N(0xFFFFFFFF),
                 0x7565C9EC},
        TCrcCase{"CRC-16/MODBUS of an empty text", "", N(16), N(0x8005), N(0xFFFF), kLow, kHigh, kLow, N(0), 0xFFFF},
        TCrcCase{"every input open", kCheck, Open(), Open(), Open(), Open(), Open(), Open(), Open(), 0},
        TCrcCase{"width 40 works as 32", kCheck, N(40), N(0x04C11DB7), N(0xFFFFFFFF), kLow, kHigh, kLow,
                 N(0xFFFFFFFF), 0xCBF43926},
        TCrcCase{"width 0.4 works as 1", kCheck, N(0.4), N(1), N(0), kHigh, kHigh, kHigh, N(0), 1},
        TCrcCase{"width NaN works as 1", kCheck, N(kNaN), N(1), N(0), kHigh, kHigh, kHigh, N(0), 1},
        TCrcCase{"I = -1 is 0xFFFFFFFF", kCheck, N(32), N(0x04C11DB7), N(-1), kLow, kHigh, kLow, N(-1), 0xCBF43926},
        TCrcCase{"the low 32 bits of a larger value", kCheck, N(32), N(0x104C11DB7LL), N(0x1FFFFFFFFLL), kLow, kHigh,
                 kLow, N(0xFFFFFFFF), 0xCBF43926},
        TCrcCase{"halves round to even", "", N(16), N(0), N(2.5), kHigh, kHigh, kHigh, N(0.5), 2},
        TCrcCase{"NaN, infinite and huge values count as 0", "", N(32), N(kNaN), N(kInf), kHigh, kHigh, kHigh,
                 N(1e30), 0},
        TCrcCase{"4294967295 is never negative", "", N(32), N(0), N(0), kHigh, kHigh, kHigh, N(0xFFFFFFFF),
                 4294967295.0L}),
    [](const auto& info) { return std::to_string(info.index); });

// The lowest n bits are mirrored within n places: 011 at n = 3 becomes 110, which is 6.
TEST(StrCRC, ReflectBitsTakesTheLowestBits) {
  EXPECT_EQ(ReflectBits(0x1, 8), 0x80u);
  EXPECT_EQ(ReflectBits(0x3, 3), 0x6u);
  EXPECT_EQ(ReflectBits(0xF0, 4), 0x0u) << "bits above n are dropped";
  EXPECT_EQ(ReflectBits(0x04C11DB7, 32), 0xEDB88320u);
  EXPECT_EQ(ReflectBits(0xFFFFFFFF, 1), 0x1u);
}

TEST(StrCRC, ComputeCrcFlags) {
  const std::string data = "123456789";
  EXPECT_EQ(ComputeCrc(data, 0xFFFFFFFF, crcflag::ReflectIn | crcflag::ReflectOut, 32, 0x04C11DB7, 0xFFFFFFFF),
            0xCBF43926u);
  // The mirrored polynomial needs its own flag; with it the result equals that of the normal form
  // above.
  EXPECT_EQ(ComputeCrc(data, 0xFFFFFFFF, crcflag::ReflectIn | crcflag::ReflectOut | crcflag::ReflectedPoly, 32,
                       0xEDB88320, 0xFFFFFFFF),
            0xCBF43926u);
  EXPECT_EQ(ComputeCrc(data, 0, 0, 16, 0x1021, 0), 0x31C3u);
  // With no data the start value goes straight to the final XOR: 0x1234 XOR 0xFFFF0000 is
  // 0xFFFF1234, not cut to the width of 16.
  EXPECT_EQ(ComputeCrc("", 0x1234, 0, 16, 0x1021, 0xFFFF0000), 0xFFFF1234u) << "all 32 bits of xorout count";
}

TEST(StrCRC, PinsAndSymbol) {
  auto crc = Create("TBTStrCRC");
  std::vector<std::string> names;
  for (const auto& p : crc->Inputs) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"$D", "C", "P", "I", "/R1", "/R2", "/R3", "FX"}));
  EXPECT_EQ(crc->Outputs[0]->Name, "CRC");
  EXPECT_EQ(crc->HelpContext, 35012);
  EXPECT_FALSE(crc->HasProperties);
}

}  // namespace
