// What the sampled control elements share: the list of sample periods offered in their
// dialogs, the period and row as their records hold them (6-byte real and 16-bit index,
// raw, kept byte for byte), and the four-stage low-pass filter on their inputs.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Types.h"

class TReader;
class TWriter;

using TReal48Bytes = std::array<std::uint8_t, 6>;

// The ten bytes of an extended value as integers: comparing them costs a fraction of a load
// of the value into the extended arithmetic.
struct TExtendedBits {
  std::uint64_t Mantissa = 0;
  std::uint16_t SignExponent = 0;

  static TExtendedBits Of(const Extended& v) {
    TExtendedBits b;
    std::memcpy(&b.Mantissa, &v, sizeof b.Mantissa);
    std::memcpy(&b.SignExponent, reinterpret_cast<const char*>(&v) + sizeof b.Mantissa, sizeof b.SignExponent);
    return b;
  }
  bool operator==(const TExtendedBits&) const = default;
};

// What a cycle asks of a sample period, in ticks of the counter, so that it asks without
// extended arithmetic: taken once per period and counter frequency.
struct TPeriodTicks {
  // Not greater than zero: an update in every cycle.
  bool Continuous = true;
  bool Zero = false;
  // The fewest ticks whose seconds, ticks / frequency in extended arithmetic, are at least
  // the period; the span of ticks since an update reaches the period from here on.
  std::int64_t Due = 0;
  bool Reached(std::int64_t ticks) const { return ticks >= Due; }
};

constexpr int kSampleRateRows = 21;
// Room for the widest rate, "100 ms", in the closed list box: the 64 units of the original's
// smaller dialog font cut it to "1...s" here.
constexpr int kRateListWidth = 80;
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
  // What a dialog's list of `rows` (from `firstRow` on) gave back: another row of it replaces
  // row and period; anything else (the row as shown, or nothing picked over a stored row the
  // list does not hold) keeps both, as the period is what the element runs with and may be one
  // the shown row does not stand for (an older record's, whose rows moved on by seven).
  void TakePicked(int index, int rows = kSampleRateRows, int firstRow = 0);
  bool Continuous() const { return Period <= 0; }
  // The period in counter ticks, to the nearest tick.
  std::int64_t PeriodTicks(std::int64_t frequency, Extended times = 1) const;
  // The period as the cycle tests it against a counter at `frequency`.
  const TPeriodTicks& Ticks(std::int64_t frequency) const {
    const TExtendedBits bits = TExtendedBits::Of(Period);
    if (!(bits == FTicksPeriod) || frequency != FTicksFrequency) TakeTicks(frequency, bits);
    return FTicks;
  }

 private:
  void TakeTicks(std::int64_t frequency, TExtendedBits bits) const;
  // FTicks, and the period and the frequency it was taken for.
  mutable TPeriodTicks FTicks;
  mutable TExtendedBits FTicksPeriod;
  mutable std::int64_t FTicksFrequency = 0;
};

// Four first-order low-pass sections in a row, one corner frequency, stepped over the time
// it measures itself from its last step.
class TFilter {
 public:
  static constexpr Extended kDefaultOmega = 62.83185307179586477L;

  int Kind = 1;
  bool Active = false;
  // Beside Active: an idle filter's step touches the two, and with them one cache line of
  // its owner, not two.
  std::int64_t LastTime = 0;
  Extended Omega = kDefaultOmega;
  std::array<Extended, 8> Stages{};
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
