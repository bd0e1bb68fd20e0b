/*
 * Samples eight digital inputs into the analyser window, 100 samples to a recording. Calculate
 * does the work in each sweep: it tests the trigger, starts a recording, and stores a sample
 * whenever the chosen clock is due. TimerTick only counts ticks, which Calculate consumes in the
 * time clock mode. The recording flag lives in the window, while position, counters and previous
 * input levels live here and are reset by SimStart. Without a window nothing is sampled, and the
 * settings stay in Stored.
 */
#include "instruments/BT_Analyser.h"

#include "core/Globals.h"
#include "core/PanelServices.h"
#include "core/Translate.h"
#include "core/Validation.h"
#include "platform/Graphics.h"
#include "platform/ObjectStream.h"

namespace {

constexpr int kHelpContext = 18080;
constexpr int kInTrg = 8, kInExt = 9;

}  // namespace

void TBT_Analyser::Init() {
  TWindowedBT::Init();
  SetInputCount(10);
  SetOutputCount(0);
  Prefix = "AN";
  PanelElementClass = "TFP_Analyser";
  HelpContext = kHelpContext;
  TimerService = true;
}

std::string TBT_Analyser::GetTypeName() const {
  return ByLanguage("8-Kanal-Analyser", "Logic analyser", "Analyseur\rlogique");
}

void TBT_Analyser::NameInputs() {
  static const char* const kNames[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "|Trg", "|Ext"};
  for (std::size_t i = 0; i < Inputs.size() && i < 10; ++i) Inputs[i]->Name = kNames[i];
}

// ---- window ----

void TBT_Analyser::SetWindowCaption() {
  if (Window) Window->SetWindowCaption(AnalyserWindowCaption(Number));
}

void TBT_Analyser::ApplyWindowSettings() {
  if (Window) Window->ApplySettings(Stored, PanelElement);
}

// ---- running ----

std::uint8_t TBT_Analyser::SampleByte() const {
  std::uint8_t s = 0;
  // D0 becomes bit 0 and D7 bit 7, the bit order StoreSample expects.
  for (int n = 0; n < analyser::kChannels; ++n)
    if (GetInputBit(n)) s = static_cast<std::uint8_t>(s | (1u << n));
  return s;
}

void TBT_Analyser::Calculate() {
  IAnalyserWindow* w = Window;
  if (!w) return;
  const bool trg = GetInputBit(kInTrg), ext = GetInputBit(kInExt);
  const std::uint8_t s = SampleByte();
  const int t = w->TriggerIndex();
  // The level of the trigger source now, for the edge sources.
  const bool edgeSource = t >= analyser::kExtern && t < analyser::kFirstChannel + analyser::kChannels;
  // The shift is reached only for a channel source, where t is 3..10 and the bit number 0..7.
  const bool level = t == analyser::kExtern ? trg : edgeSource && ((s >> (t - analyser::kFirstChannel)) & 1) != 0;
  bool start = false;
  if (t == analyser::kManual) start = w->ManualTrigger;
  else if (t == analyser::kLoop) start = true;
  else if (edgeSource) start = w->TriggerPositiv() ? level && !PreviousTrigger : !level && PreviousTrigger;

  if (start && !w->Aufnahme()) {
    // The clock choice is copied at the start, so changing it in the window during a recording
    // takes effect with the next one.
    Mode = w->ClockMode();
    Divider = AnalyserSystemDivider(w->SystemClockIndex());
    Ticks = AnalyserTimerTicks(w->TimeClockIndex());
    w->SetAufnahme(true);
    // Cleared only when a recording starts: a request set while one is running is not cleared
    // here.
    w->ManualTrigger = false;
    Position = 0;
  }
  if (w->Aufnahme()) {
    bool due = false;
    if (Mode == analyser::kSystemClock) {
      // With a divider of 9 the counter climbs from 0 to 9 and the tenth cycle samples; with 0
      // every cycle does.
      due = CycleCounter >= Divider;
      CycleCounter = due ? 0 : CycleCounter + 1;
    } else if (Mode == analyser::kTimeClock) {
      due = TickCounter >= Ticks;
      // Set to zero, not reduced by Ticks, so surplus ticks are dropped and a late sweep causes no
      // burst of samples.
      if (due) TickCounter = 0;
    } else {
      // Due on a falling edge: high in the previous sweep, low in this one.
      due = !ext && PreviousExt;
    }
    if (due) {
      w->StoreSample(Position, SampleByte());
      if (++Position >= analyser::kSamples) {
        // In loop mode the next sweep starts a new recording at once.
        w->SetAufnahme(false);
        Position = 0;
        w->RepaintChannels();
      }
    }
  }
  PreviousExt = ext;
  // Only the source selected keeps its level: a new source compares once with the old one's.
  if (edgeSource) PreviousTrigger = level;
}

void TBT_Analyser::TimerTick() {
  if (Window && Window->Aufnahme()) ++TickCounter;
}

void TBT_Analyser::SimStart() {
  PreviousExt = PreviousTrigger = false;
  if (Window) Window->SetAufnahme(false);
  Position = CycleCounter = TickCounter = 0;
}

// ---- record and symbol ----

void TBT_Analyser::WriteToStream(TStream& stream, TWriter& w) {
  // An open window holds the current settings; Stored serves only when there is none.
  TWindowedBT::WriteToStream(stream, w);
  (Window ? Window->Settings() : Stored).Write(w);
}

void TBT_Analyser::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TWindowedBT::ReadFromStream(stream, r, version);
  Stored = AnalyserComponentRecord::Read(r, version);
  ForceInputsOnly(*this, 10);
}

void TBT_Analyser::Paint(TCanvas& canvas) {
  TWindowedBT::Paint(canvas);
  DrawVerticalCaption(canvas, ByLanguage("Logik-Analyser", "Logic analyser", "Analyseur logique"), clr::Black);
}
