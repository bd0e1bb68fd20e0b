// Conversions between codes and volts in both directions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "deviceapi/Calibration.h"

using quilomsr::CalibrationBlock;
using quilomsr::DualPointInputCalibrator;
using quilomsr::OutputCalibrator;
using quilomsr::SimpleInputCalibrator;

// Checks the arithmetic between codes and volts on calibrators built directly from record words,
// so no device is needed. The output and dual-point input calibrators have separate gains above
// and below a zero code; the simple one has a single gain. Erased records, and sides without span,
// fall back to usable defaults. The last test fills a whole block of bytes and checks that its
// records reach the right calibrators.
TEST(OutputCalibration, ErasedRecordCoversTheTwelveBitsAndClamps) {
  auto out = OutputCalibrator::FromRecord(0xFFFF, 0xFFFF, 0xFFFF);
  const std::pair<float, int> rows[] = {{0.0f, 2047}, {10.0f, 4095}, {-10.0f, 0},
                                        {20.0f, 4095}, {-20.0f, 0}, {5.0f, 3071}};
  // 5 V lies halfway between the zero code 2047 and 4095: 2047 + 1024 = 3071.
  for (auto [volts, code] : rows) EXPECT_EQ(out->Encode(volts), code) << volts;
  EXPECT_EQ(out->Encode(std::numeric_limits<float>::quiet_NaN()), 2047);
}

TEST(OutputCalibration, RecordWithOneErasedWordIsUsedUnchanged) {
  // A lone 0xFFFF counts as a real top code; the defaults are for a record with all three words
  // erased.
  auto out = OutputCalibrator::FromRecord(0xFFFF, 2000, 0);
  EXPECT_EQ(out->zeroCode, 2000);
  EXPECT_DOUBLE_EQ(out->gainAboveZero, (65535.0 - 2000.0) / 10.0);
  EXPECT_DOUBLE_EQ(out->gainBelowZero, 200.0);
  // The offset of 10/4095 V is added before truncation: -4.99756 * 200 + 2000 = 1000.49, which
  // becomes 1000.
  EXPECT_EQ(out->Encode(-5.0f), int((-5.0 + 10.0 / 4095) * 200.0 + 2000));
}

TEST(InputCalibration, ErasedRecordReadsTheFullRange) {
  auto in = DualPointInputCalibrator::FromRecord(0xFFFF, 0xFFFF, 0xFFFF, 10.0);
  EXPECT_EQ(in->Convert(0x8000), 0.0f);
  EXPECT_FLOAT_EQ(in->Convert(0xFFFF), 10.0f);
  EXPECT_FLOAT_EQ(in->Convert(0), -10.0f);
}

TEST(InputCalibration, ZeroCodeIsExactlyZeroAndSidesHaveTheirOwnGain) {
  // The words are the codes at full range, zero and negative full range. 40000 is 10000 of the
  // 20000 codes above zero, so half of 0.1 V; 25000 is half of the 10000 below.
  auto in = DualPointInputCalibrator::FromRecord(50000, 30000, 20000, 0.1);
  EXPECT_EQ(in->Convert(30000), 0.0f);
  EXPECT_FLOAT_EQ(in->Convert(50000), 0.1f);
  EXPECT_FLOAT_EQ(in->Convert(40000), 0.05f);
  EXPECT_FLOAT_EQ(in->Convert(20000), -0.1f);
  EXPECT_FLOAT_EQ(in->Convert(25000), -0.05f);
}

TEST(InputCalibration, SideWithoutSpanFallsBackAndStaysFinite) {
  auto top = DualPointInputCalibrator::FromRecord(30000, 30000, 20000, 1.0);
  auto bottom = DualPointInputCalibrator::FromRecord(40000, 30000, 30000, 1.0);
  // Equal codes give one side a span of 0, which must not become a divisor. The codes next to
  // 30000 probe both sides of the shared point.
  for (int code : {0, 29999, 30000, 30001, 65535}) {
    EXPECT_TRUE(std::isfinite(top->Convert(code))) << code;
    EXPECT_TRUE(std::isfinite(bottom->Convert(code))) << code;
  }
  EXPECT_FLOAT_EQ(top->Convert(20000), -1.0f);
  EXPECT_FLOAT_EQ(bottom->Convert(40000), 1.0f);
}

TEST(PenCalibration, SinglePrecisionStepByStep) {
  auto erased = SimpleInputCalibrator::FromRecord(0xFFFFFFFF, 0xFFFFFFFF);
  // One float step above 3.3f. The exact comparison pins the order and precision of the
  // operations, which a rearranged formula could change.
  EXPECT_EQ(erased->Convert(4095), 3.3000002f);
  EXPECT_EQ(erased->Convert(0), 0.0f);
  auto unity = SimpleInputCalibrator::FromRecord(10, 0x10000000);
  EXPECT_EQ(unity->Convert(10), 0.0f);
  EXPECT_EQ(unity->Convert(4105), 3.3000002f);
  // A zero code far below any reading does not overflow.
  auto low = SimpleInputCalibrator::FromRecord(0x80000000, 0x10000000);
  // As a signed 32-bit value the zero code is -2147483648; 65535 minus it is 2147549183, beyond
  // the int limit of 2147483647.
  EXPECT_GT(low->Convert(65535), 0.0f);
}

TEST(CalibrationBlock, LayoutOfRecordsAndCurrents) {
  std::vector<uint8_t> bytes(CalibrationBlock::kSize, 0xFF);
  auto put = [&](int at, uint16_t w) {
    bytes[size_t(at)] = uint8_t(w);
    bytes[size_t(at) + 1] = uint8_t(w >> 8);
  };
  put(8, 4000), put(10, 2000), put(12, 0);              // output 1
  // Input records start at byte 16, with 32 bytes per step of the second argument and 8 per step
  // of the third: 16 + 64 + 24 = 104.
  put(16 + 32 * 2 + 8 * 3, 60000), put(16 + 32 * 2 + 8 * 3 + 2, 30000), put(16 + 32 * 2 + 8 * 3 + 4, 0);
  // Low word first: 0x00030D40 is 200000, which is returned divided by 1000.
  put(688, 0x0D40), put(690, 0x0003);                      // 200000
  CalibrationBlock block(bytes);
  EXPECT_EQ(block.Output(1)->zeroCode, 2000);
  EXPECT_EQ(block.Output(0)->zeroCode, 2047);
  EXPECT_FLOAT_EQ(block.Input(16, 2, 3)->Convert(60000), 0.01f);
  EXPECT_FLOAT_EQ(block.Input(16, 2, 3)->Convert(0), -0.01f);
  EXPECT_FLOAT_EQ(block.ReferenceCurrent(0), 200.0f);
}
