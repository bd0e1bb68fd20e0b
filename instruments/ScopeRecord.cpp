/*
 * Supplies the oscilloscope's list captions and colour styles, the numbers behind its time-base
 * and range lists, and the stream form of its stored settings. A caption and its number are found
 * by the same list index, so the tables must change together. Write and Read go through the fields
 * in one fixed order, which has to stay identical on both sides.
 */
#include "instruments/ScopeWindow.h"

#include "core/PrintSettingsRecord.h"
#include "platform/ObjectStream.h"

namespace scope {

const std::array<const char*, kTimeBases> kTimeBaseCaptions = {
    "1 ms", "2 ms", "5 ms", "10 ms", "20 ms", "50 ms", "100 ms", "200 ms", "500 ms", "1 s", "2 s", "5 s", "10 s"};

const std::array<const char*, kRanges> kRangeCaptions = {
    "1 µV",  "2 µV",  "5 µV",  "10 µV", "20 µV", "50 µV", "100 µV", "200 µV", "500 µV", "1 mV",  "2 mV",  "5 mV",
    "10 mV", "20 mV", "50 mV", "100 mV", "200 mV", "500 mV", "1 V",   "2 V",    "5 V",    "10 V",  "20 V",  "50 V",
    "100 V", "200 V", "500 V", "1 kV",  "2 kV",  "5 kV",  "10 kV",  "20 kV",  "50 kV",  "100 kV"};

const std::array<const char*, kTriggerSources> kTriggerCaptions = {"OFF", "MAN", "A", "B", "TRG"};

const std::array<TStyleColors, 3> kStyles = {{
    {0x800000, 0xFFFF00, 0xFF0000},
    {0x646400, 0x00FF00, 0x008000},
    {0x006262, 0x00FFFF, 0x008080},
}};

}  // namespace scope

int ScopeTimeBaseFactor(int index) {
  static constexpr int kFactors[scope::kTimeBases] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
  // Index 5, "50 ms", gives 50, a sample every 5 ms, so the 100 samples of a sweep span 500 ms.
  return index >= 0 && index < scope::kTimeBases ? kFactors[index] : 1;
}

double ScopeRangeVolts(int index) {
  // Decades as literals, so that "1 V" is 1 and "10 V" is 10 exactly.
  static constexpr double kDecades[12] = {1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5};
  static constexpr double kSteps[3] = {1, 2, 5};
  if (index < 0 || index >= scope::kRanges) return 5.0;
  // The captions run 1, 2, 5 within each decade: index 21 gives kSteps[0] * kDecades[7] = 10, the
  // "10 V" entry.
  return kSteps[index % 3] * kDecades[index / 3];
}

void ScopeComponentRecord::Write(TWriter& w) const {
  w.WriteInteger(Left);
  w.WriteInteger(Top);
  w.WriteInteger(Width);
  w.WriteInteger(Height);
  w.WriteInteger(TimeBaseIndex);
  w.WriteInteger(TriggerIndex);
  w.WriteBoolean(TriggerPositiv);
  w.WriteFloat(TriggerLevel);
  w.WriteInteger(RangeAIndex);
  w.WriteInteger(RangeBIndex);
  w.WriteInteger(FarbStil);
  WritePrintSettings(w, Print);
}

ScopeComponentRecord ScopeComponentRecord::Read(TReader& r, std::uint8_t version) {
  ScopeComponentRecord s;
  s.Left = r.ReadInteger();
  s.Top = r.ReadInteger();
  s.Width = r.ReadInteger();
  s.Height = r.ReadInteger();
  s.TimeBaseIndex = r.ReadInteger();
  s.TriggerIndex = r.ReadInteger();
  s.TriggerPositiv = r.ReadBoolean();
  s.TriggerLevel = r.ReadFloat();
  s.RangeAIndex = r.ReadInteger();
  s.RangeBIndex = r.ReadInteger();
  s.FarbStil = r.ReadInteger();
  // An older record ends with FarbStil; reading on would take bytes that are not its own, so Print
  // keeps its defaults.
  if (version >= 40) s.Print = ReadPrintSettings(r);
  return s;
}
