// Scaling and random values: the amplifier (signal times a factor input plus an offset
// input, within fixed limits), the gain and offset blocks with one stored value each, and
// the random source with a new value every fifth cycle, analog or as a binary number.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "components/analog/BT_Analog.h"

class TBTVerstaerker final : public TBTAnalog {
 public:
  TBTVerstaerker();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;

  // v within -limit .. limit (a NaN stays NaN).
  static Extended Limit(Extended limit, Extended v);
};

// The gain and offset blocks: one value, edited as text, stored as a typed float.
class TBTScaling : public TBTAnalog {
 public:
  using TBTAnalog::TBTAnalog;
  void SimStart() override;
  int EditProperties() override;
  std::string GetHint() const override;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  virtual Extended Value() const = 0;
  virtual void SetValue(Extended value) = 0;
  virtual std::string RowCaption() const = 0;
};

class TBTGain final : public TBTScaling {
 public:
  TBTGain();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;

  Extended GainValue = 1.0L;

 protected:
  Extended Value() const override { return GainValue; }
  void SetValue(Extended value) override { GainValue = value; }
  std::string RowCaption() const override;
};

class TBTOffset final : public TBTScaling {
 public:
  TBTOffset();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;

  Extended OffsetValue = 0;

 protected:
  Extended Value() const override { return OffsetValue; }
  void SetValue(Extended value) override { OffsetValue = value; }
  std::string RowCaption() const override { return "Offset"; }
};

class TBTRandom final : public TBTAnalog {
 public:
  static constexpr int kRangeLimit = 99999;
  static constexpr int kMaxBits = 17;
  // A new value in every fifth cycle.
  static constexpr int kCyclesPerValue = 5;

  TBTRandom();
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;
  std::string GetHint() const override;

  // The binary digits of RangeMax, at least 1.
  static int BitsFor(int rangeMax);

  bool DigitalOutput = false;
  int RangeMin = 0;
  int RangeMax = 1;
  int CycleCount = 0;
  // Seeded from the clock at every start; a test may seed it again after the start.
  std::mt19937_64 Generator;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;
};
