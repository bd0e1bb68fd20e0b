// The mean value: a moving average of the last N samples of its input, taken on the 50 ms
// timer at a rate from 0.1 s to 30 min, averaging what it has while the ring first fills.
#pragma once

#include <array>
#include <cstdint>

#include "components/analog/BT_Analog.h"
#include "components/analog/SampleRate.h"

class TBTMittelwert final : public TBTAnalog {
 public:
  static constexpr int kMinValues = 2;
  static constexpr int kMaxValues = 1000;
  // Its rates are the sample-rate list from "100 ms" on.
  static constexpr int kFirstRow = 7;
  static constexpr int kRows = kSampleRateRows - kFirstRow;

  TBTMittelwert();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void TimerTick() override;
  int EditProperties() override;

  // The timer ticks per sample follow the period.
  void SetSamplePeriod();

  TSampleRate Rate;
  std::uint16_t TicksPerSample = 2;
  std::uint16_t TickCounter = 1;
  int Count = kMinValues;
  // Ring position of the last sample, 1 .. Count (0 before the first).
  int SampleCount = 0;
  bool Filling = true;
  std::array<Extended, kMaxValues + 1> Ring{};

 protected:
  void WriteFields(TWriter& writer) override;
  // The row is kept as read, also one beyond the list: it only selects the dialog's entry,
  // and the period stays as stored.
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;
};
