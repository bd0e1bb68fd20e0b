/*
 * Holds the analyser's clock tables and reads and writes its stored settings. The clock functions
 * turn a list index into a count the sweep compares with, falling back to the fastest rate for an
 * index outside the list. AnalyserComponentRecord wraps the fixed-size AnalyserSettingsBlock and
 * appends the later values, so Write and Read must keep the same field order in both.
 */
#include "instruments/AnalyserWindow.h"

#include "core/PrintSettingsRecord.h"
#include "platform/ObjectStream.h"

namespace analyser {

// The positions match the divider table below and are stored as SystemIndex, so reordering the
// list changes the meaning of saved records.
const std::array<const char*, kSystemClocks> kSystemClockCaptions = {"Max",   "1/2 ",  "1/4",   "1/10", "1/20",
                                                                     "1/40",  "1/100", "1/200", "1/400", "1/1000"};
const std::array<const char*, kTimeClocks> kTimeClockCaptions = {"0.05 s", "0.1 s", "0.2 s", "0.5 s",
                                                                 "1 s",    "2 s",   "5 s"};

}  // namespace analyser

int AnalyserSystemDivider(int index) {
  // One less than the caption's denominator: "1/10" at index 3 skips 9 cycles and samples on the
  // tenth.
  static constexpr int kDividers[analyser::kSystemClocks] = {0, 1, 3, 9, 19, 39, 99, 199, 399, 999};
  return index >= 0 && index < analyser::kSystemClocks ? kDividers[index] : 0;
}

int AnalyserTimerTicks(int index) {
  // Multiples of 50 ms: "5 s" at index 6 is 100 ticks.
  static constexpr int kTicks[analyser::kTimeClocks] = {1, 2, 4, 10, 20, 40, 100};
  return index >= 0 && index < analyser::kTimeClocks ? kTicks[index] : 1;
}

AnalyserSettingsBlock::AnalyserSettingsBlock() {
  for (int n = 0; n < analyser::kChannels; ++n) Names[static_cast<std::size_t>(n)] = "Data " + std::to_string(n);
}

void AnalyserSettingsBlock::Write(TWriter& w) const {
  // Each name takes a length byte and 30 characters, so the eight fill 248 bytes; the 12 bytes
  // that follow complete kSize.
  for (const std::string& name : Names) w.WriteShortString(name, analyser::kNameLength);
  w.WriteRawUInt8(SystemMode);
  w.WriteRawUInt8(TimeMode);
  w.WriteRawUInt8(ExternalMode);
  w.WriteRawInt16(SystemIndex);
  w.WriteRawInt16(TimeIndex);
  w.WriteRawUInt8(0);
  w.WriteRawInt16(Left);
  w.WriteRawInt16(Top);
}

AnalyserSettingsBlock AnalyserSettingsBlock::Read(TReader& r) {
  AnalyserSettingsBlock b;
  for (std::string& name : b.Names) name = r.ReadShortString(analyser::kNameLength);
  b.SystemMode = r.ReadRawUInt8();
  b.TimeMode = r.ReadRawUInt8();
  b.ExternalMode = r.ReadRawUInt8();
  b.SystemIndex = r.ReadRawInt16();
  b.TimeIndex = r.ReadRawInt16();
  r.ReadRawUInt8();  // reserved
  b.Left = r.ReadRawInt16();
  b.Top = r.ReadRawInt16();
  return b;
}

void AnalyserComponentRecord::Write(TWriter& w) const {
  Block.Write(w);
  w.WriteInteger(TriggerIndex);
  w.WriteInteger(Width);
  w.WriteInteger(Height);
  w.WriteBoolean(Fill);
  for (TColor c : Colors) w.WriteRawUInt32(static_cast<std::uint32_t>(c));
  WritePrintSettings(w, Print);
}

AnalyserComponentRecord AnalyserComponentRecord::Read(TReader& r, std::uint8_t version) {
  AnalyserComponentRecord a;
  a.Block = AnalyserSettingsBlock::Read(r);
  // Such a record ends after the block, so reading on would consume bytes that belong to the next
  // data.
  if (version < 3) {
    a.Width = 300;
    a.Height = 165;
    return a;
  }
  a.TriggerIndex = r.ReadInteger();
  a.Width = r.ReadInteger();
  a.Height = r.ReadInteger();
  a.Fill = r.ReadBoolean();
  for (TColor& c : a.Colors) c = static_cast<TColor>(r.ReadRawUInt32());
  // Versions 3 to 39 keep the default print settings from the constructor.
  if (version >= 40) a.Print = ReadPrintSettings(r);
  return a;
}
