// The limiter and the generators that run on the performance counter: the signal generator
// (sine, square, triangle and both saw-tooth waves of one frequency and amplitude), the pulse
// generator (high and low times in seconds) and the ramp generator (a linear ramp started by a
// falling edge). All their parameters are input pins; they store nothing of their own.
#pragma once

#include <cstdint>

#include "components/analog/BT_Analog.h"

// Clamps "IN" to "LiL" .. "LiH" while "EN" is high; with "LiL" above "LiH" the low limit wins.
class TBTLimiter final : public TBTAnalog {
 public:
  TBTLimiter();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
};

class TBTFktGenerator final : public TBTAnalog {
 public:
  // The lowest frequency; lower inputs run at it.
  static constexpr double kMinFrequency = 0.001;

  TBTFktGenerator();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;

  // Seconds into the current period.
  double PhaseTime = 0;
  std::int64_t LastTime = 0;
};

class TBTPulse final : public TBTAnalog {
 public:
  TBTPulse();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;

  bool Level = false;
  // Seconds into the current high or low phase.
  double PhaseTime = 0;
  std::int64_t LastTime = 0;
};

class TBTRampenGenerator final : public TBTAnalog {
 public:
  TBTRampenGenerator();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;

  double Elapsed = 0;
  std::int64_t StartTime = 0;
  bool Running = false;
  bool LastLevel = false;
  // Taken from the inputs at the start edge, kept for the whole ramp.
  Extended RampTime = 0;
  Extended StartValue = 0;
  Extended EndValue = 0;
};
