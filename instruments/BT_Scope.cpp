/*
 * Runs a two-channel sweep on the simulation's cycles: Calculate decides the trigger, waits until
 * the time base has elapsed and hands one sample per active channel to the window. The window
 * holds the recording flag, the trigger settings and the buffer, while SampleCount, Factor and
 * LastSampleTime here describe the sweep in progress. SimStart resets both sides before a run.
 * Without a window nothing is sampled, and the settings stay in Stored until a window takes them.
 */
#include "instruments/BT_Scope.h"

#include <cmath>
#include <limits>

#include "core/Globals.h"
#include "core/Translate.h"
#include "core/Validation.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

constexpr int kScopeHelpContext = 18075;
constexpr int kInA = 0, kInB = 1, kScopeInTrg = 2;

// Values beyond single precision become infinities, which the drawing clamps.
float ToSingle(Extended v) {
  if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// (now - last) / frequency >= factor / 10000 seconds, in whole counts.
bool PeriodElapsed(std::int64_t now, std::int64_t last, std::int64_t frequency, int factor) {
  // With a 10 MHz counter and factor 10 the period is 1 ms: 10000 counts * 10000 reaches 10 *
  // 10000000, while 9999 counts do not.
  const std::int64_t elapsed = now - last;
  if (elapsed < 0) return false;
  // The product below would overflow for such a gap, so it counts as elapsed without multiplying.
  if (elapsed > std::numeric_limits<std::int64_t>::max() / 10000) return true;
  return elapsed * 10000 >= static_cast<std::int64_t>(factor) * frequency;
}

}  // namespace

void TBT_Scope::Init() {
  TWindowedBT::Init();
  SetInputCount(3);
  SetOutputCount(0);
  Prefix = "SCP";
  PanelElementClass = "TFP_Scope";
  HelpContext = kScopeHelpContext;
}

std::string TBT_Scope::GetTypeName() const {
  return ByLanguage("2-Kanal-Scope", "2-Channel-Scope", "Oscilloscope\r2 canaux");
}

void TBT_Scope::NameInputs() {
  static const char* const kNames[] = {"A", "B", "Trg"};
  for (std::size_t i = 0; i < Inputs.size() && i < 3; ++i) Inputs[i]->Name = kNames[i];
}

// ---- window ----

void TBT_Scope::SetWindowCaption() {
  if (Window)
    Window->SetWindowCaption(ByLanguage("2-Kanal-Scope [", "2-Channel-Scope [", "Oscilloscope 2 canaux [") +
                             std::to_string(Number) + "]");
}

void TBT_Scope::ApplyWindowSettings() {
  if (Window) Window->ApplySettings(Stored);
}

// ---- running ----

void TBT_Scope::Calculate() {
  IScopeWindow* w = Window;
  if (!w) return;
  const Extended a = GetInputValue(kInA), b = GetInputValue(kInB);
  // Stays true for a source other than 1 to 4, so those sweeps start freely, one after another.
  // The remainder makes index 130 pick the same source as 2.
  bool start = true;
  // While a sweep runs the trigger is not looked at, and its previous value stays.
  if (!w->Aufnahme()) {
    const int source = w->TriggerIndex() % 128;
    if (source == 1) {
      start = w->ManualTrigger;
    } else if (source >= 2 && source <= 4) {
      const Extended s = source == 2 ? a : source == 3 ? b : GetInputValue(kScopeInTrg);
      // With a rising trigger at level 2, a step from 1.5 to 2.5 fires; staying at 2.5 does not,
      // because the previous value must lie below the level.
      const Extended level = w->TriggerLevel();
      // A NaN compares false either way: it never fires, nor does the value after it.
      start = w->TriggerPositiv() ? s >= level && PreviousTrigger < level : s <= level && PreviousTrigger >= level;
      PreviousTrigger = s;
    }
  }
  // The flag is tested again because `start` is still true during a sweep; without the test every
  // cycle would go back to sample 0.
  if (start && !w->Aufnahme()) {
    Factor = ScopeTimeBaseFactor(w->TimeBaseIndex());
    w->SetAufnahme(true);
    w->ManualTrigger = false;
    SampleCount = 0;
    // Settled once per sweep: an input wired up later delivers samples only from the next sweep
    // on.
    w->ChannelActive = {Inputs[kInA]->Source != nullptr, Inputs[kInB]->Source != nullptr};
  }
  const std::int64_t now = QueryPerformanceCounter();
  if (!w->Aufnahme()) {
    // While idle the clock follows the present, so a late trigger does not find a long gap to make
    // up with a burst of samples.
    LastSampleTime = now;
    return;
  }
  const std::int64_t frequency = QueryPerformanceFrequency();
  // At most one sample is taken per cycle. After a slow cycle the following ones catch up, each
  // with the input values of its own moment.
  if (!PeriodElapsed(now, LastSampleTime, frequency, Factor)) return;
  // One period on, not to now: the spacing keeps to the time base whatever the cycles do.
  LastSampleTime += DelphiRound(static_cast<Extended>(Factor) * frequency / 10000.0L);
  // Slow time bases draw each sample as it arrives; the fast ones are painted once, when the sweep
  // is full.
  const bool draw = Factor > scope::kLiveDrawingFactor;
  if (w->ChannelActive[0]) w->PutSample(SampleCount, 0, draw, ToSingle(a));
  if (w->ChannelActive[1]) w->PutSample(SampleCount, 1, draw, ToSingle(b));
  if (++SampleCount >= scope::kSamples) {
    w->SetAufnahme(false);
    SampleCount = 0;
    if (!draw) w->RepaintScreen();
  }
}

void TBT_Scope::SimStart() {
  if (Window) {
    Window->SetAufnahme(false);
    Window->ResetBuffer();
  }
  SampleCount = 0;
  LastSampleTime = QueryPerformanceCounter();
}

// ---- record and symbol ----

void TBT_Scope::WriteToStream(TStream& stream, TWriter& w) {
  // The base part comes first, in the order ReadFromStream expects. An open window holds the
  // current settings, otherwise those last read are written back.
  TWindowedBT::WriteToStream(stream, w);
  (Window ? Window->Settings() : Stored).Write(w);
}

void TBT_Scope::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TWindowedBT::ReadFromStream(stream, r, version);
  Stored = ScopeComponentRecord::Read(r, version);
  ForceInputsOnly(*this, 3);
}

void TBT_Scope::Paint(TCanvas& canvas) {
  TWindowedBT::Paint(canvas);
  const int cx = Body.Left + Body.Width() / 2, cy = Body.Top + Body.Height() / 2;
  canvas.Pen = {clr::Black, 1};
  canvas.Brush = {0x808080, bsSolid};
  canvas.Rectangle(cx - 38, cy - 52, cx + 38, cy + 24);
  canvas.Pen = {clr::White, 1};
  canvas.MoveTo(cx - 36, cy - 14);
  canvas.LineTo(cx + 36, cy - 14);
}

void TBT_Scope::PaintComponentStates(TCanvas& canvas) {
  if (Window) {
    const int cx = Body.Left + Body.Width() / 2, cy = Body.Top + Body.Height() / 2;
    // The 72 by 72 area leaves a margin of 2 inside the frame drawn by Paint. The base states
    // follow, so they lie over the traces.
    Window->PaintTraces(canvas, TRect(cx - 36, cy - 50, cx + 36, cy + 22), false);
  }
  TWindowedBT::PaintComponentStates(canvas);
}
