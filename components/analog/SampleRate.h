// What the sampled control elements share: the list of sample periods offered in their
// dialogs, the period and row as their records hold them (6-byte real and 16-bit index,
// raw, kept byte for byte), and the four-stage low-pass filter on their inputs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Types.h"

class TReader;
class TWriter;

using TReal48Bytes = std::array<std::uint8_t, 6>;

constexpr int kSampleRateRows = 21;
// Row 0 is "Max": the period -1, an update in every cycle.
const std::vector<std::string>& SampleRateTexts();
const TReal48Bytes& SampleRateBytes(int row);

struct TSampleRate {
  TReal48Bytes PeriodBytes = SampleRateBytes(0);
  std::int16_t Index = 0;
  // PeriodBytes decoded; not greater than zero means continuous operation.
  Extended Period = -1.0L;

  // The row of the list `firstRow + index` (a shorter list starts further down).
  void Select(int index, int firstRow = 0);
  void Write(TWriter& writer) const;
  // Records before version 3 numbered the rows from "100 ms"; `addSeven` moves them on.
  void Read(TReader& reader, bool addSeven);
  // Keeps the row within a list of `rows`; the period stays as stored.
  void Validate(int rows = kSampleRateRows);
  bool Continuous() const { return Period <= 0; }
  // The period in counter ticks, to the nearest tick.
  std::int64_t PeriodTicks(std::int64_t frequency, Extended times = 1) const;
};

// Four first-order low-pass sections in a row, one corner frequency, stepped over the time
// it measures itself from its last step.
class TFilter {
 public:
  static constexpr Extended kDefaultOmega = 62.83185307179586477L;

  int Kind = 1;
  bool Active = false;
  Extended Omega = kDefaultOmega;
  std::array<Extended, 8> Stages{};
  std::int64_t LastTime = 0;
  std::uint8_t Spare = 0;
  int StageCount = 4;

  // One step at `now`, the counter reading of the calculation that steps it.
  Extended Step(Extended x, std::int64_t now) {
    // An idle filter keeps its time, so switching it on never spans the idle stretch.
    if (!Active) {
      LastTime = now;
      return x;
    }
    return ActiveStep(x, now);
  }
  void Reset();
  void WriteToStream(TWriter& writer) const;
  void ReadFromStream(TReader& reader);
  // The corner frequency as the dialog shows it (Hz) and takes it back.
  std::string CornerText() const;
  void SetCornerText(const std::string& text);

 private:
  Extended ActiveStep(Extended x, std::int64_t now);
};
