// Conversions between device codes and volts, built from the calibration the
// device stores for itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace quilomsr {

class InputCalibrator {
 public:
  virtual ~InputCalibrator() = default;
  // raw: the 16-bit code of the converter (QuiloPen: any code).
  virtual float Convert(int raw) const = 0;
};

// Two gains, one on each side of the zero code.
class DualPointInputCalibrator : public InputCalibrator {
 public:
  DualPointInputCalibrator(int zeroCode, double gainBelowZero, double gainAboveZero)
      : zeroCode_(zeroCode), gainBelowZero_(gainBelowZero), gainAboveZero_(gainAboveZero) {}
  // From the codes read at +full scale, 0 V and -full scale.
  static std::shared_ptr<DualPointInputCalibrator> FromRecord(uint16_t hi, uint16_t mid, uint16_t lo,
                                                               double fullScale);
  float Convert(int raw) const override;

  int ZeroCode() const { return zeroCode_; }
  double GainBelowZero() const { return gainBelowZero_; }
  double GainAboveZero() const { return gainAboveZero_; }

 private:
  int zeroCode_;
  double gainBelowZero_;
  double gainAboveZero_;
};

// QuiloPen: one zero code and one gain per input, all in single precision.
class SimpleInputCalibrator : public InputCalibrator {
 public:
  SimpleInputCalibrator(int zeroCode, float gain) : zeroCode_(zeroCode), gain_(gain) {}
  // From the stored words: a zero code and a gain factor with 28 fraction bits.
  static std::shared_ptr<SimpleInputCalibrator> FromRecord(uint32_t zero, uint32_t gainFactor);
  float Convert(int raw) const override;

  int ZeroCode() const { return zeroCode_; }
  float Gain() const { return gain_; }

 private:
  int zeroCode_;
  float gain_;
};

struct OutputCalibrator {
  int zeroCode = 2047;
  double gainBelowZero = 204.7;
  double gainAboveZero = 204.8;
  double offset = 10.0 / 4095.0;

  // From the DAC codes at +10 V, 0 V and -10 V.
  static std::shared_ptr<OutputCalibrator> FromRecord(uint16_t top, uint16_t mid, uint16_t bottom);
  // The 12-bit DAC code for the voltage.
  int Encode(float volts) const;
};

// The 696-byte block of QuiloMid and QuiloCore.
class CalibrationBlock {
 public:
  static constexpr int kSize = 696;
  explicit CalibrationBlock(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::shared_ptr<OutputCalibrator> Output(int output) const;
  // inputStart: 16 for QuiloMid, 8 for QuiloCore.
  std::shared_ptr<InputCalibrator> Input(int inputStart, int analogIndex, int range) const;
  // index 0: the "200uA" source, 1: the "10uA" source.
  float ReferenceCurrent(int index) const;

  static double FullScale(int range);

 private:
  uint16_t Word(int offset) const;
  uint32_t Long(int offset) const;
  std::vector<uint8_t> bytes_;
};

}  // namespace quilomsr
