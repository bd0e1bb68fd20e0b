#include "components/digital/BT_Monoflops.h"

#include <algorithm>
#include <cmath>

#include "core/Format.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "core/Validation.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace {

const TDigitalMember kMonoflopsMembers[] = {
    FixedMember({"MF", "MF", "MF"}, {"MonoFlop", "Mono-flop", "Monoflop"}, 2, 2, 18280, true, true),
    FixedMember({"MFD", "MFD", "MFD"}, {"MonoFlop, einstellbar", "Mono-flop", "Monoflop ajustable"}, 3, 2, 18281, true,
                true),
    FixedMember({"DLY", "DLY", "DLY"}, {"Schaltverz\u00f6gerung", "Switch delay", "Interrupteur\rtemporis\u00e9"}, 1, 1,
                18295, true, true),
    FixedMember({"DLY", "DLY", "DLY"}, {"Verz\u00f6gerung", "Delay", "D\u00e9lais"}, 1, 1, 18535, true),
};

constexpr const char* kTriggered = "Triggered";

void SignPen(TCanvas& canvas, TColor color) {
  canvas.Pen.Color = color;
  canvas.Pen.Width = 2;
  canvas.Pen.Style = psSolid;
}

}  // namespace

const TDigitalMember& MonoflopMember(MonoflopKind kind) { return kMonoflopsMembers[static_cast<int>(kind)]; }

// ---- both monoflops ----

Extended TBTMonoFlopBase::ValidDuration(Extended seconds) {
  if (!(seconds > 0.0L)) return 0.0L;
  return std::min(seconds, kMaxDuration);
}

void TBTMonoFlopBase::NameOutputs() { NamePins(Outputs, {"/Q", "Q"}); }

void TBTMonoFlopBase::WriteQ(bool q) {
  SetOutputBit(0, !q);
  SetOutputBit(1, q);
}

void TBTMonoFlopBase::Reset() {
  WriteQ(false);
  Triggered = false;
}

void TBTMonoFlopBase::SimStart() { Reset(); }

void TBTMonoFlopBase::Calculate() {
  TakeDuration();
  const bool e = GetInputBit(0);
  if (!GetInputBit(ResetInput())) {
    Reset();
  } else {
    const std::int64_t now = QueryPerformanceCounter();
    if (!e && PrevE && (Retrigger || !Triggered)) {
      Triggered = true;
      WriteQ(true);
      TriggerTime = now;
    }
    // In the same cycle as the trigger: a pulse of no duration ends where it began.
    if (Triggered && Elapsed(now - TriggerTime, QueryPerformanceFrequency())) Reset();
  }
  PrevE = e;
}

void TBTMonoFlopBase::SaveState(TIniFile& ini, const std::string& sheetName) {
  ini.WriteBool(StateSection(sheetName), kTriggered, Triggered);
}

// A pulse running at the stop runs its full duration again.
void TBTMonoFlopBase::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  Triggered = ini.ReadBool(StateSection(sheetName), kTriggered, false);
  WriteQ(Triggered);
  TriggerTime = QueryPerformanceCounter();
}

void TBTMonoFlopBase::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const int cx = (Body.Left + Body.Right) / 2;
  const int lo = PulseBase(), hi = lo - 16;
  SignPen(canvas, SignColor());
  canvas.Polyline({TPoint(cx - 15, lo), TPoint(cx - 8, lo), TPoint(cx - 8, hi), TPoint(cx + 8, hi),
                   TPoint(cx + 8, lo), TPoint(cx + 15, lo)});
  // The edge wedge at "|E", on whichever side the inputs lie.
  const int y = Inputs[0]->Y;
  const int edge = Mirrored ? Body.Right : Body.Left;
  const int inward = Mirrored ? -16 : 16;
  canvas.Polyline({TPoint(edge, y - 12), TPoint(edge + inward, y), TPoint(edge, y + 12)});
}

// ---- TBTMonoFlop ----

void TBTMonoFlop::NameInputs() { NamePins(Inputs, {"|E", "/RST"}); }

bool TBTMonoFlop::Elapsed(std::int64_t counts, std::int64_t frequency) const {
  return static_cast<Extended>(counts) / static_cast<Extended>(frequency) >= Duration;
}

int TBTMonoFlop::PulseBase() const { return Body.Top + 40; }

// The text shows the duration rounded: an OK over the text as shown keeps the duration to the
// last bit (an old project's 9 x 0.05 s is not the 0,45 the text reads back as).
int TBTMonoFlop::EditProperties() {
  const std::string shown = ValueToStr(Duration);
  std::string text = shown;
  bool retrigger = Retrigger;
  return EditWithOptions(
      [&](IPropertySink& sheet) {
        sheet.AddEdit(Translate("Dauer") + " [s]", text, 0, 64);
        sheet.AddCheck("Retrigger", retrigger);
      },
      [&] {
        if (text != shown) Duration = ValidDuration(StrToLogicValue(text));
        Retrigger = retrigger;
      });
}

std::string TBTMonoFlop::GetHint() const {
  return TBTMonoFlopBase::GetHint() + "\r" + FormatValue(fk::Unformatted, 0, 0, static_cast<double>(Duration)) + " s";
}

void TBTMonoFlop::WriteFields(TWriter& writer) {
  writer.WriteInteger(0);
  writer.WriteBoolean(Retrigger);
  writer.WriteFloat(Duration);
}

// Files before version 40 hold the duration in steps of 50 ms. The steps times 0.05, not divided
// by 20: for some counts (9, 13, 18, ...) the two differ in the last bit, and an old project saved
// again must carry the duration the earlier builds computed from it.
void TBTMonoFlop::ReadFields(TReader& reader, std::uint8_t version) {
  Duration = static_cast<Extended>(reader.ReadInteger()) * 0.05L;
  if (version < 40) return;
  Retrigger = reader.ReadBoolean();
  Duration = reader.ReadFloat();
}

void TBTMonoFlop::ValidateRecord() {
  TBTMonoFlopBase::ValidateRecord();
  Duration = ValidDuration(Duration);
}

// ---- TBTMonoFlopDyn ----

void TBTMonoFlopDyn::NameInputs() { NamePins(Inputs, {"|E", "T", "/RST"}); }

// Bounded before it becomes milliseconds: a huge "T" would not fit the integer.
void TBTMonoFlopDyn::TakeDuration() {
  const Extended seconds = ValidDuration(GetInputValue(1));
  Duration = static_cast<std::int32_t>(DelphiRound(seconds * 1000.0L));
}

bool TBTMonoFlopDyn::Elapsed(std::int64_t counts, std::int64_t frequency) const {
  return static_cast<Extended>(counts) / static_cast<Extended>(frequency) * 1000.0L >= Duration;
}

int TBTMonoFlopDyn::PulseBase() const { return (Body.Top + Body.Bottom) / 2 - 40; }

int TBTMonoFlopDyn::EditProperties() {
  bool retrigger = Retrigger;
  return EditWithOptions([&](IPropertySink& sheet) { sheet.AddCheck("Retrigger", retrigger); },
                         [&] { Retrigger = retrigger; });
}

void TBTMonoFlopDyn::WriteFields(TWriter& writer) { writer.WriteBoolean(Retrigger); }

void TBTMonoFlopDyn::ReadFields(TReader& reader, std::uint8_t) { Retrigger = reader.ReadBoolean(); }

// ---- TBTOnOffDelay ----

void TBTOnOffDelay::NameInputs() { NamePins(Inputs, {"In"}); }

void TBTOnOffDelay::NameOutputs() { NamePins(Outputs, {"Out"}); }

// The output follows the input at once; the direction of the last edge stays.
void TBTOnOffDelay::SimStart() {
  TickCount = 0;
  SetOutputBit(0, GetInputBit(0));
}

void TBTOnOffDelay::Calculate() {
  const bool in = GetInputBit(0);
  if (in != PrevInput) {
    // A falling input turns a pending switch-on into a switch-off: short pulses are swallowed.
    SwitchingOn = in;
    TickCount = 0;
    if ((in ? OnDelay : OffDelay) == 0) SetOutputBit(0, in);
  }
  PrevInput = in;
}

// Fires again every delay afterwards and writes the same level.
void TBTOnOffDelay::TimerTick() {
  ++TickCount;
  if (TickCount >= (SwitchingOn ? OnDelay : OffDelay)) {
    TickCount = 0;
    SetOutputBit(0, SwitchingOn);
  }
}

void TBTOnOffDelay::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const int cx = (Body.Left + Body.Right) / 2;
  const int hi = Body.Top + 20, lo = Body.Top + 40;
  SignPen(canvas, SignColor());
  canvas.Polyline({TPoint(cx - 25, lo), TPoint(cx - 20, lo), TPoint(cx - 20, hi), TPoint(cx + 20, hi),
                   TPoint(cx + 20, lo), TPoint(cx + 25, lo)});
  canvas.Polyline({TPoint(cx - 20, lo), TPoint(cx - 10, lo), TPoint(cx - 10, hi)});
  canvas.Polyline({TPoint(cx + 10, hi), TPoint(cx + 10, lo), TPoint(cx + 20, lo)});
}

int TBTOnOffDelay::EditProperties() {
  int on = OnDelay, off = OffDelay;
  return EditWithOptions(
      [&](IPropertySink& sheet) {
        sheet.AddSpin(Translate("Einschaltverz\u00f6gerung") + " [x 50ms]", on, 0, kMaxDelay, 64);
        sheet.AddSpin(Translate("Ausschaltverz\u00f6gerung") + " [x 50ms]", off, 0, kMaxDelay, 64);
      },
      [&] {
        OnDelay = std::clamp(on, 0, kMaxDelay);
        OffDelay = std::clamp(off, 0, kMaxDelay);
      });
}

void TBTOnOffDelay::WriteFields(TWriter& writer) {
  writer.WriteInteger(OnDelay);
  writer.WriteInteger(OffDelay);
}

void TBTOnOffDelay::ReadFields(TReader& reader, std::uint8_t) {
  OnDelay = reader.ReadInteger();
  OffDelay = reader.ReadInteger();
}

void TBTOnOffDelay::ValidateRecord() {
  TBTOptionsDigital::ValidateRecord();
  OnDelay = ClampToRange(OnDelay, 0, kMaxDelay);
  OffDelay = ClampToRange(OffDelay, 0, kMaxDelay);
}

// ---- TBTVerzoegerung ----

void TBTVerzoegerung::NameInputs() { NamePins(Inputs, {"E"}); }

void TBTVerzoegerung::NameOutputs() { NamePins(Outputs, {"A"}); }

// Nothing of an earlier run comes out of the ring.
void TBTVerzoegerung::SimStart() {
  WritePos = 1;
  Ring.fill(0.0L);
}

// Written before the input is read. With N lowered while running, the write
// position may lie beyond N for one cycle: the read then takes the value N back.
void TBTVerzoegerung::Calculate() {
  int readPos = WritePos - N;
  if (readPos < 1) readPos += N;
  SetOutputLogicValue(0, Ring[static_cast<std::size_t>(readPos - 1)]);
  Ring[static_cast<std::size_t>(WritePos - 1)] = GetInputLogicValue(0);
  if (++WritePos > N) WritePos = 1;
}

void TBTVerzoegerung::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const int cx = (Body.Left + Body.Right) / 2;
  const int cy = (Body.Top + Body.Bottom) / 2;
  SignText(canvas, cx - 22, cy - 54, 60, "...");
}

int TBTVerzoegerung::EditProperties() {
  int n = N;
  return EditWithOptions([&](IPropertySink& sheet) { sheet.AddSpin(Translate("Systemtakte"), n, 1, kMaxCycles, 64); },
                         [&] { N = std::clamp(n, 1, kMaxCycles); });
}

std::string TBTVerzoegerung::GetHint() const { return TBTOptionsDigital::GetHint() + "\r= " + std::to_string(N); }

void TBTVerzoegerung::WriteFields(TWriter& writer) { writer.WriteInteger(N); }

void TBTVerzoegerung::ReadFields(TReader& reader, std::uint8_t) { N = reader.ReadInteger(); }

void TBTVerzoegerung::ValidateRecord() {
  TBTOptionsDigital::ValidateRecord();
  N = ClampToRange(N, 1, kMaxCycles);
}
