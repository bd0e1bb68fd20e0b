/*
 * Turns converter codes into volts and volts into DAC codes. CalibrationBlock picks 16-bit words
 * out of the stored bytes and hands them to the FromRecord factories, which work out a zero code
 * and gains once; Convert and Encode then only apply these. A record whose words are all erased
 * gets fixed default codes, so a device without calibration still converts. SimpleInputCalibrator
 * stands apart: it takes two 32-bit words and works in single precision.
 */
#include "deviceapi/Calibration.h"

#include <cmath>

namespace quilomsr {

namespace {

constexpr uint16_t kErasedWord = 0xFFFF;
constexpr uint16_t kErasedInputHi = 0xFFFF;
constexpr uint16_t kErasedInputMid = 0x8000;
constexpr uint16_t kErasedInputLo = 0;

}  // namespace

std::shared_ptr<DualPointInputCalibrator> DualPointInputCalibrator::FromRecord(uint16_t hi,
                                                                               uint16_t mid,
                                                                               uint16_t lo,
                                                                               double fullScale) {
  if (hi == kErasedWord && mid == kErasedWord && lo == kErasedWord) {
    hi = kErasedInputHi;
    mid = kErasedInputMid;
    lo = kErasedInputLo;
  }
  // A side without span would divide by zero and read infinite volts: that
  // side falls back to the span of an uncalibrated device.
  const double above = hi != mid ? double(hi) - double(mid) : double(kErasedInputHi - kErasedInputMid);
  const double below = mid != lo ? double(mid) - double(lo) : double(kErasedInputMid - kErasedInputLo);
  // The lower gain is negative because Convert multiplies it by the positive distance below zero.
  // Erased record at 10 V: zero code 32768, raw 0 gives 32768 * (-10 / 32768) = -10 V, raw 65535
  // gives +10 V.
  return std::make_shared<DualPointInputCalibrator>(mid, -fullScale / below, fullScale / above);
}

float DualPointInputCalibrator::Convert(int raw) const {
  const double volts = raw < zeroCode_ ? double(zeroCode_ - raw) * gainBelowZero_
                                       : double(raw - zeroCode_) * gainAboveZero_;
  return static_cast<float>(volts);
}

std::shared_ptr<SimpleInputCalibrator> SimpleInputCalibrator::FromRecord(uint32_t zero,
                                                                         uint32_t gainFactor) {
  if (zero == 0xFFFFFFFFu && gainFactor == 0xFFFFFFFFu)
    return std::make_shared<SimpleInputCalibrator>(0, .00080586085f);
  // Every step rounds to single precision: readings must match the values
  // the device's calibration was made for (raw 4095 of an erased record reads 3.3000002).
  float gain = static_cast<float>(gainFactor);
  // 2^28 stands for a factor of 1.0, which ends as 3.3 / 4095 volts per code.
  gain = gain * (1.0f / 268435456.0f);
  gain = gain / 4095.0f;
  gain = gain * 3.3f;
  // The zero word is signed: 0xFFFFFFF6 is -10 and raises each reading by ten codes.
  return std::make_shared<SimpleInputCalibrator>(static_cast<int32_t>(zero), gain);
}

float SimpleInputCalibrator::Convert(int raw) const {
  // Taken in 64 bits, as a far negative zero code could overflow an int.
  const int64_t difference = int64_t(raw) - int64_t(zeroCode_);
  return static_cast<float>(difference) * gain_;
}

std::shared_ptr<OutputCalibrator> OutputCalibrator::FromRecord(uint16_t top, uint16_t mid,
                                                               uint16_t bottom) {
  if (top == kErasedWord && mid == kErasedWord && bottom == kErasedWord) {
    top = 4095;
    mid = 2047;
    bottom = 0;
  }
  auto calibrator = std::make_shared<OutputCalibrator>();
  calibrator->zeroCode = mid;
  calibrator->gainAboveZero = (double(top) - double(mid)) / 10.0;
  calibrator->gainBelowZero = (double(mid) - double(bottom)) / 10.0;
  // About 0.00244 V, half a code at the default gains, so the truncation in Encode rounds to the
  // nearest code.
  calibrator->offset = 10.0 / 4095.0;
  return calibrator;
}

int OutputCalibrator::Encode(float volts) const {
  // A voltage that is not a number drives the output to 0 V, never to an end.
  if (std::isnan(volts)) volts = 0.0f;
  const double gain = volts >= 0 ? gainAboveZero : gainBelowZero;
  // With the defaults 5 V gives 5.00244 * 204.8 + 2047 = 3071.5, cut to 3071. The limits come
  // before the cast, which is undefined for values an int cannot hold.
  const double x = (double(volts) + offset) * gain + zeroCode;
  if (x < 0) return 0;
  if (x > 4095) return 4095;
  return static_cast<int>(x);
}

uint16_t CalibrationBlock::Word(int offset) const {
  // Past the end of a short block everything reads as erased, which leads the factories to their
  // defaults.
  if (offset < 0 || offset + 2 > static_cast<int>(bytes_.size())) return kErasedWord;
  return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
}

uint32_t CalibrationBlock::Long(int offset) const {
  return uint32_t(Word(offset)) | uint32_t(Word(offset + 2)) << 16;
}

double CalibrationBlock::FullScale(int range) {
  static constexpr double kFullScale[4] = {10.0, 1.0, 0.1, 0.01};
  // range must be 0 to 3, as it indexes the table directly.
  return kFullScale[range];
}

std::shared_ptr<OutputCalibrator> CalibrationBlock::Output(int output) const {
  const int at = 8 * output;
  return OutputCalibrator::FromRecord(Word(at), Word(at + 2), Word(at + 4));
}

std::shared_ptr<InputCalibrator> CalibrationBlock::Input(int inputStart, int analogIndex,
                                                         int range) const {
  // Four ranges of 8 bytes make 32 per input: start 16, input 1, range 2 begins at 64.
  const int at = inputStart + 32 * analogIndex + 8 * range;
  return DualPointInputCalibrator::FromRecord(Word(at), Word(at + 2), Word(at + 4),
                                              FullScale(range));
}

float CalibrationBlock::ReferenceCurrent(int index) const {
  return static_cast<float>(Long(688 + 4 * index) / 1000.0);
}

}  // namespace quilomsr
