/*
 * Turns a picked row into a sample period, keeps that period as record bytes, and prepares the
 * tick threshold against which a cycle tests elapsed time. A row leads through the byte table to
 * PeriodBytes, and Period is decoded from those bytes on selection and on reading alike, so a
 * stored element runs with the same value as a freshly picked one. The threshold is cached under
 * the bits of Period and the counter frequency. The filter half steps four low-pass stages from
 * the time since its last step, so Reset must set that time before a run starts.
 */
#include "components/analog/SampleRate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Format.h"
#include "platform/Clock.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

// The rows stand in the order of SampleRateTexts, since one index selects both text and period.
// Select copies a row's bytes into the element and Write stores them unchanged.
constexpr TReal48Bytes kPeriods[kSampleRateRows] = {
    {0x81, 0x00, 0x00, 0x00, 0x00, 0x80}, {0x77, 0x8D, 0x97, 0x6E, 0x12, 0x03}, {0x78, 0x8D, 0x97, 0x6E, 0x12, 0x03},
    {0x79, 0x71, 0x3D, 0x0A, 0xD7, 0x23}, {0x7A, 0x71, 0x3D, 0x0A, 0xD7, 0x23}, {0x7B, 0x71, 0x3D, 0x0A, 0xD7, 0x23},
    {0x7C, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}, {0x7E, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C},
    {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x82, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x83, 0x00, 0x00, 0x00, 0x00, 0x20}, {0x84, 0x00, 0x00, 0x00, 0x00, 0x20}, {0x85, 0x00, 0x00, 0x00, 0x00, 0x70},
    {0x86, 0x00, 0x00, 0x00, 0x00, 0x70}, {0x87, 0x00, 0x00, 0x00, 0x00, 0x70}, {0x89, 0x00, 0x00, 0x00, 0x00, 0x16},
    {0x8A, 0x00, 0x00, 0x00, 0x00, 0x16}, {0x8B, 0x00, 0x00, 0x00, 0x00, 0x16}, {0x8B, 0x00, 0x00, 0x00, 0x00, 0x61},
};

constexpr Extended kTwoPi = 6.283185307179586477L;
constexpr Extended kStageLimit = 1E20L;

}  // namespace

const std::vector<std::string>& SampleRateTexts() {
  static const std::vector<std::string> texts = {"Max",  "1 ms",  "2 ms",  "5 ms",   "10 ms",  "20 ms",  "50 ms",
                                                 "100 ms", "200 ms", "500 ms", "1 s",    "2 s",    "5 s",    "10 s",
                                                 "30 s",  "1 min", "2 min", "5 min",  "10 min", "20 min", "30 min"};
  return texts;
}

// A row outside the table gives its nearest end: 25 reads row 20, -1 reads row 0.
const TReal48Bytes& SampleRateBytes(int row) { return kPeriods[std::clamp(row, 0, kSampleRateRows - 1)]; }

// ---- TSampleRate ----

void TSampleRate::Select(int index, int firstRow) {
  // Index counts within the shown list, not the table: Select(2, 7) stores 2 but takes the period
  // of row 9, "500 ms".
  Index = static_cast<std::int16_t>(index);
  PeriodBytes = SampleRateBytes(firstRow + index);
  Period = Real48FromBytes(PeriodBytes);
}

void TSampleRate::Write(TWriter& writer) const {
  writer.Write(PeriodBytes.data(), PeriodBytes.size());
  writer.WriteRawInt16(Index);
}

void TSampleRate::Read(TReader& reader, bool addSeven) {
  reader.Read(PeriodBytes.data(), PeriodBytes.size());
  Index = reader.ReadRawInt16();
  // Only the row moves, 3 becoming 10 ("1 s"); the period still comes from the bytes just read.
  if (addSeven) Index = static_cast<std::int16_t>(Index + 7);
  Period = Real48FromBytes(PeriodBytes);
}

void TSampleRate::TakePicked(int index, int rows, int firstRow) {
  if (index >= 0 && index < rows && index != Index) Select(index, firstRow);
}

std::int64_t TSampleRate::PeriodTicks(std::int64_t frequency, Extended times) const {
  return DelphiRound(Period * times * static_cast<Extended>(frequency));
}

void TSampleRate::TakeTicks(std::int64_t frequency, TExtendedBits bits) const {
  const Extended f = static_cast<Extended>(frequency);
  // As the elements test it: not less than the period (so every count reaches a NaN period).
  const auto reaches = [&](std::int64_t ticks) { return !(static_cast<Extended>(ticks) / f < Period); };
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  // A guess near period x frequency, then tick by tick to the edge: the seconds of a count
  // never fall as the count grows, so the counts that reach the period are those from the
  // edge on. A period no count reaches leaves the edge at the largest count (2^63 - 1 ticks,
  // 292 years of a nanosecond counter).
  const Extended guess = std::ceil(Period * f);
  // A NaN guess fails the first comparison and starts at kLeast, which a NaN period counts as
  // reached. The second case keeps the cast within 64 bits. With 0.5 s at 1000 Hz the guess is
  // 500, which is reached while 499 is not, so neither loop moves it.
  std::int64_t due = !(guess > static_cast<Extended>(kLeast)) ? kLeast
                     : guess >= static_cast<Extended>(kMost)  ? kMost
                                                              : static_cast<std::int64_t>(guess);
  while (due < kMost && !reaches(due)) ++due;
  while (due > kLeast && reaches(due - 1)) --due;
  FTicks.Due = due;
  FTicks.Continuous = Period <= 0;
  FTicks.Zero = Period == 0;
  // The key is the bit pattern, not the value: a NaN never equals itself and would be taken anew
  // in every call.
  FTicksPeriod = bits;
  FTicksFrequency = frequency;
}

// ---- TFilter ----

Extended TFilter::ActiveStep(Extended x, std::int64_t now) {
  // The step factor is corner times elapsed seconds: the default Omega gives about 0.063 after 1
  // ms and passes 1 after about 16 ms.
  Extended k = Omega * static_cast<Extended>(now - LastTime) / static_cast<Extended>(QueryPerformanceFrequency());
  LastTime = now;
  // Beyond one step factor the explicit step overshoots, beyond two it diverges.
  if (k > 1) k = 1;
  // Each stage feeds its new value to the next within the same step, so at k = 1 the input reaches
  // the output at once.
  Extended in = x;
  for (int i = 0; i < 4; ++i) {
    Extended& s = Stages[static_cast<std::size_t>(i)];
    s += k * (in - s);
    if (s > kStageLimit) s = kStageLimit;
    if (s < -kStageLimit) s = -kStageLimit;
    in = s;
  }
  return Stages[3];
}

void TFilter::Reset() {
  LastTime = QueryPerformanceCounter();
  // StageCount can come straight from a record, so the clamp keeps the fill inside the array.
  std::fill_n(Stages.begin(), std::clamp<int>(StageCount, 0, static_cast<int>(Stages.size())), 0.0L);
}

void TFilter::WriteToStream(TWriter& writer) const {
  // ReadFromStream takes these five values in the same order. Stages and LastTime are running
  // state and stay out of the record.
  writer.WriteInteger(Kind);
  writer.WriteBoolean(Active);
  writer.WriteFloat(Omega);
  writer.WriteInteger(Spare);
  writer.WriteInteger(StageCount);
}

void TFilter::ReadFromStream(TReader& reader) {
  Kind = reader.ReadInteger();
  Active = reader.ReadBoolean();
  Omega = reader.ReadFloat();
  Spare = static_cast<std::uint8_t>(reader.ReadInteger());
  StageCount = reader.ReadInteger();
}

// Omega is in radians per second, so the default shows as about 10 Hz.
std::string TFilter::CornerText() const { return ValueToStr(Omega / kTwoPi); }

void TFilter::SetCornerText(const std::string& text) { Omega = StrToLogicValue(text) * 2 * 3.1415926535897932385L; }
