/*
 * Produces square waves and a start-up reset pulse, timed in two ways. The two tick-driven clocks
 * flip State in TimerTick, and their Calculate copies that level to the output. The two fast
 * clocks and the reset compare the time inside Calculate, so an edge can appear no sooner than the
 * next cycle. SimStart must run before the cycles, because it sets the starting point they measure
 * from. The two clocks without an input keep a stored setting, which is edited through EditSetting
 * and limited to its range in ValidateRecord.
 */
#include "components/digital/BT_Clocks.h"

#include <algorithm>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "core/Validation.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/ObjectStream.h"

namespace {

// Indexed by the value of ClockKind, so the entries must stay in the order of that enum.
const TDigitalMember kMembers[] = {
    FixedMember({"G", "G", "G"},
                {"Taktgenerator\r0,1s...1000s", "Pulse generator\r0,1s...1000s", "Impulsion\r0,1s...1000s"}, 0, 1,
                18270, true, true),
    FixedMember({"G", "G", "G"}, {"Taktgenerator\r1Hz...1kHz", "Pulse generator\r1Hz...1kHz", "Impulsion\r1Hz...1kHz"},
                0, 1, 18275, true, true),
    FixedMember({"G", "G", "G"},
                {"Takt, einstellbar\r0,1s...1000s", "Pulse, adjustable\r0,1s...1000s",
                 "Impulsion ajustable\r0,1s...1000s"},
                1, 1, 18285, false, true),
    FixedMember({"VCO", "VCO", "VCO"},
                {"Takt, einstellbar\r0.01Hz...1kHz", "Pulse, adjustable\r0.01Hz...1kHz",
                 "Impulsion ajustable\r0.01Hz...1kHz"},
                1, 1, 18290, false, true),
    FixedMember({"PON", "PON", "PON"}, {"Power-On-Reset", "Power-On-Reset", "Reset \u00e0 la mise\rsous tension"}, 0,
                1, 18540),
};

constexpr Extended kMinVcoFrequency = 0.001L;
constexpr Extended kMaxVcoFrequency = 1000.0L;
constexpr int kMaxInputInterval = 10000;

// Counts of the performance counter in half a period of f; never 0, so the
// next toggle always lies ahead.
std::int64_t HalfPeriod(Extended f, std::int64_t frequency) {
  // At 1000 Hz and 10,000,000 counts per second this gives 1/2000 s, or 5000 counts. f must not be
  // 0; the VCO passes at least kMinVcoFrequency.
  return std::max<std::int64_t>(1, DelphiRound(1.0L / (2.0L * f) * static_cast<Extended>(frequency)));
}

}  // namespace

const TDigitalMember& ClockMember(ClockKind kind) { return kMembers[static_cast<int>(kind)]; }

// ---- TBTClock ----

void TBTClock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const int cx = (Body.Left + Body.Right) / 2;
  // Canvas y grows downwards, so the smaller value is the high level.
  const int hi = Body.Top + 20, lo = Body.Top + 40;
  canvas.Pen.Color = SignColor();
  canvas.Pen.Width = 2;
  canvas.Pen.Style = psSolid;
  canvas.Polyline({TPoint(cx - 25, hi), TPoint(cx - 20, hi), TPoint(cx - 20, lo), TPoint(cx - 10, lo),
                   TPoint(cx - 10, hi), TPoint(cx, hi), TPoint(cx, lo), TPoint(cx + 10, lo), TPoint(cx + 10, hi),
                   TPoint(cx + 20, hi), TPoint(cx + 20, lo), TPoint(cx + 25, lo)});
}

// The dialog works on copies, so leaving it with anything but mrOk changes neither the setting nor
// the options. The result is passed on for the caller to judge.
int TBTClock::EditSetting(const std::string& rowCaption, int& value, int lo, int hi) {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  int edited = value;
  std::string caption = Caption;
  bool runtimeEditable = RuntimeEditable;
  dlg.Rows().AddSpin(rowCaption, edited, lo, hi, 64);
  AddOptionRows(dlg.Rows(), caption, runtimeEditable);
  const int result = dlg.ShowModal();
  if (result == mrOk) {
    value = std::clamp(edited, lo, hi);
    // The row is bound to the caption itself: a two-line type name left as it was stays as it was.
    Caption = caption;
    RuntimeEditable = runtimeEditable;
  }
  return result;
}

// ---- TBTTaktgeber ----

void TBTTaktgeber::NameOutputs() { NamePins(Outputs, {""}); }

void TBTTaktgeber::TimerTick() {
  // One count is half a period: interval 5 toggles after 5 ticks of 50 ms, which gives the 500 ms
  // period shown in the hint. With >= an interval lowered below the current count takes effect on
  // the next tick.
  if (++TickCount >= Interval) {
    State = !State;
    TickCount = 0;
  }
}

void TBTTaktgeber::Calculate() { SetOutputBit(0, State); }

// The level stays: a restarted clock goes on with the level it had.
void TBTTaktgeber::SimStart() { TickCount = 0; }

int TBTTaktgeber::EditProperties() {
  return EditSetting(Translate("Intervall") + " [x100ms]", Interval, kMinInterval, kMaxInterval);
}

std::string TBTTaktgeber::GetHint() const {
  return TBTClock::GetHint() + "\rT = " + std::to_string(static_cast<long long>(Interval) * 100) + " ms";
}

void TBTTaktgeber::WriteFields(TWriter& writer) { writer.WriteInteger(Interval); }

// Takes the number as stored; ValidateRecord brings it into range.
void TBTTaktgeber::ReadFields(TReader& reader, std::uint8_t) { Interval = reader.ReadInteger(); }

void TBTTaktgeber::ValidateRecord() {
  TBTClock::ValidateRecord();
  Interval = ClampToRange(Interval, kMinInterval, kMaxInterval);
}

// ---- TBTHiTakt ----

void TBTHiTakt::NameOutputs() { NamePins(Outputs, {""}); }

void TBTHiTakt::SimStart() {
  // The run starts low with toggle number 1 pending, so the first rising edge comes half a period
  // after this moment.
  BaseTime = QueryPerformanceCounter();
  State = false;
  SetOutputBit(0, false);
  K = 1;
}

// K numbers the next toggle since BaseTime, which is due K half periods after it. Measuring from a
// fixed base instead of from the previous toggle keeps late cycles from adding up to drift. One
// call makes at most one toggle, so after a delay the missed ones follow one per cycle.
void TBTHiTakt::Calculate() {
  const std::int64_t now = QueryPerformanceCounter();
  const Extended counts = static_cast<Extended>(QueryPerformanceFrequency());
  // Keeps the divisions by f valid even if Frequency is below its minimum.
  const Extended f = Frequency >= kMinFrequency ? Frequency : kMinFrequency;
  const Extended elapsed = static_cast<Extended>(now - BaseTime) / counts;
  // At 1000 Hz toggle 1 is due after 0.5 ms and toggle 2 after 1 ms.
  if (static_cast<Extended>(K) / (2.0L * f) > elapsed) return;
  State = !State;
  SetOutputBit(0, State);
  // When K reaches 1000, 999 toggles have been given, so the base moves by 999 half periods,
  // 0.4995 s at 1000 Hz. K = 1 then means the same moment that K = 1000 did, and rounding to whole
  // counts happens once per rebase, not at each toggle.
  if (++K >= kRebase) {
    BaseTime += DelphiRound(static_cast<Extended>(kRebase - 1) / (2.0L * f) * counts);
    K = 1;
  }
}

int TBTHiTakt::EditProperties() {
  return EditSetting(Translate("Frequenz") + " [Hz]", Frequency, kMinFrequency, kMaxFrequency);
}

std::string TBTHiTakt::GetHint() const { return TBTClock::GetHint() + "\rf = " + std::to_string(Frequency) + " Hz"; }

void TBTHiTakt::WriteFields(TWriter& writer) { writer.WriteInteger(Frequency); }

void TBTHiTakt::ReadFields(TReader& reader, std::uint8_t) { Frequency = reader.ReadInteger(); }

void TBTHiTakt::ValidateRecord() {
  TBTClock::ValidateRecord();
  Frequency = ClampToRange(Frequency, kMinFrequency, kMaxFrequency);
}

// ---- TBTTaktgeber_ES ----

void TBTTaktgeber_ES::NameInputs() { NamePins(Inputs, {"f"}); }

void TBTTaktgeber_ES::NameOutputs() { NamePins(Outputs, {"CLK"}); }

// Toggles every interval + 1 ticks: the period is one tick longer than the input asks.
void TBTTaktgeber_ES::TimerTick() {
  if (++TickCount > Interval) {
    State = !State;
    TickCount = 0;
  }
}

// Puts out the level from the ticks so far, then converts the input to tenths of a second for the
// ticks to come: 0.5 s gives an interval of 5.
void TBTTaktgeber_ES::Calculate() {
  SetOutputBit(0, State);
  const Extended tenths = GetInputValue(0) * 10.0L;
  // Written as a negation so that NaN lands here too, along with zero and negative inputs. The
  // upper limit is tested before the cast, as a huge value would not fit an int.
  if (!(tenths > 0.0L))
    Interval = 1;
  else if (tenths >= kMaxInputInterval)
    Interval = kMaxInputInterval;
  else
    Interval = std::max(1, static_cast<int>(DelphiRound(tenths)));
}

// State and Interval are left alone; Calculate refreshes Interval from the input in each cycle.
void TBTTaktgeber_ES::SimStart() { TickCount = 0; }

// ---- TBTVCO ----

void TBTVCO::NameInputs() { NamePins(Inputs, {"f"}); }

void TBTVCO::NameOutputs() { NamePins(Outputs, {"CLK"}); }

// The frequency in use stays from the last run.
void TBTVCO::SimStart() {
  LastToggle = QueryPerformanceCounter();
  State = false;
  SetOutputBit(0, false);
}

// Keeps LastToggle as the start of the current half period, in performance counter units, and
// toggles once that half period has passed. A changed input first moves LastToggle so that the new
// half period fits.
void TBTVCO::Calculate() {
  const std::int64_t now = QueryPerformanceCounter();
  const std::int64_t counts = QueryPerformanceFrequency();
  const Extended x = GetInputValue(0);
  // Below the range, and anything that is no number, runs the timing at the lowest frequency.
  const Extended f = x >= kMinVcoFrequency ? std::min(x, kMaxVcoFrequency) : kMinVcoFrequency;
  if (f != Frequency) {
    // The next toggle comes within one new half period from now, on the grid of
    // new half periods through the last toggle.
    LastToggle -= HalfPeriod(Frequency, counts);
    const std::int64_t half = HalfPeriod(f, counts);
    // Integer division rounded up: with 12 counts to cover and a half period of 5, (12 + 4) / 5 *
    // 5 = 15, the first grid point not before now. HalfPeriod is at least 1, so the division is
    // valid.
    if (LastToggle < now) LastToggle += (now - LastToggle + half - 1) / half * half;
    // One half period back, because the test below adds it again when it measures the elapsed
    // time.
    LastToggle -= half;
    Frequency = f;
  }
  const double elapsed = static_cast<double>(now - LastToggle) / static_cast<double>(counts);
  if (1.0L / (2.0L * Frequency) > elapsed) return;
  // With an input below the range the level is frozen while LastToggle still moves on, so no
  // backlog of toggles is waiting when the input returns.
  if (x >= kMinVcoFrequency) {
    State = !State;
    SetOutputBit(0, State);
  }
  // Advances by the nominal half period and not to now, so a late cycle does not shift later
  // edges.
  LastToggle += HalfPeriod(Frequency, counts);
}

// ---- TBTPowerOnReset ----

void TBTPowerOnReset::NameOutputs() { NamePins(Outputs, {""}); }

void TBTPowerOnReset::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const int cx = (Body.Left + Body.Right) / 2;
  const int cy = (Body.Top + Body.Bottom) / 2;
  SignText(canvas, cx - 14, cy - 32, 40, "R");
}

void TBTPowerOnReset::SimStart() {
  Active = true;
  Started = 0;
  SetOutputBit(0, true);
}

// The output is high from SimStart, goes low after more than 10 ms and returns high after more
// than 100 ms; then Active ends the work until the next SimStart.
void TBTPowerOnReset::Calculate() {
  if (!Active) return;
  // Time is taken at the first cycle, not in SimStart, so a delay before the cycles begin does not
  // shorten the pulse.
  if (!Started) {
    StartTick = GetTickCount();
    Started = 1;
  }
  if (GetTickCount() - StartTick > 10) SetOutputBit(0, false);
  // Must follow the 10 ms test: past 100 ms both conditions hold, and the later call leaves the
  // output high.
  if (GetTickCount() - StartTick > 100) {
    SetOutputBit(0, true);
    Active = false;
  }
}
