/*
 * Records up to four input channels into the recorder its panel element provides, and can play the
 * samples back on outputs. Commands arrive as falling edges seen by Calculate or as callbacks from
 * the element, and both lead to Record, Play and Stop. These set Running and Playing, by which
 * Tick, called from the element's timer, chooses between sampling and playback. PrepareStart has
 * to run before SimStart, because its ImportLoaded flag keeps SimStart from clearing loaded data.
 */
#include "instruments/BT_Graf.h"

#include <algorithm>
#include <cmath>

#include "core/DataFiles.h"
#include "core/FP_Element.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "core/Validation.h"
#include "instruments/InstrumentSymbol.h"
#include "instruments/YtRecorder.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/Locale.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

constexpr int kGrafHelpContext = 18065;
constexpr int kRecIn = 0, kStpIn = 1, kFirstChannelIn = 2, kPlyIn = 6;
constexpr int kRecOut = 0, kPlyOut = 1;
// Channel c plays back on output 5 - c.
constexpr int ChannelOutput(int c) { return 5 - c; }

}  // namespace

TBTGraf::~TBTGraf() {
  // The element may outlive its component: it must not call back into it.
  if (IYtRecorder* r = Recorder()) {
    // The timer's callback captures this object, so it has to end along with the four handlers.
    r->StopTimer();
    r->OnRateChanged = r->OnRecord = r->OnPlay = r->OnStop = nullptr;
  }
}

void TBTGraf::Init() {
  TBTFront::Init();
  SetInputCount(6);
  SetOutputCount(0);
  Prefix = "YT";
  PanelElementClass = "TFPGraf";
  HelpContext = kGrafHelpContext;
  HasProperties = true;
  TimerService = false;
}

// Null without a panel element or when the element is no recorder, so callers test the result
// before using it.
IYtRecorder* TBTGraf::Recorder() const { return dynamic_cast<IYtRecorder*>(PanelElement); }

std::string TBTGraf::GetTypeName() const { return ByLanguage("Y(t)-Schreiber", "Y(t)-plotter", "Plotteur Y(t)"); }

void TBTGraf::NameInputs() {
  static const char* const kNames[] = {"|REC", "|STP", "E1", "E2", "E3", "E4", "|PLY"};
  for (std::size_t i = 0; i < Inputs.size() && i < 7; ++i) Inputs[i]->Name = kNames[i];
}

void TBTGraf::NameOutputs() {
  // Outputs 2 to 5 carry the channels in reverse: channel 0 goes to output 5, "O1", and channel 3
  // to output 2, "O4".
  static const char* const kNames[] = {"REC", "PLY", "O4", "O3", "O2", "O1"};
  for (std::size_t i = 0; i < Outputs.size() && i < 6; ++i) Outputs[i]->Name = kNames[i];
}

void TBTGraf::SetAllowPlayback(bool allow) {
  AllowPlayback = allow;
  // Playback adds the six outputs and the seventh input, "|PLY"; without it those pins do not
  // exist, which is why other methods check the counts or the flag first.
  SetOutputCount(allow ? 6 : 0);
  SetInputCount(allow ? 7 : 6);
}

void TBTGraf::BindElementEvents(TFP_Element& element) {
  auto* r = dynamic_cast<IYtRecorder*>(&element);
  if (!r) return;
  r->OnRateChanged = [this] { SamplePeriodChanged(); };
  r->OnRecord = [this] { Record(); };
  r->OnPlay = [this] { Play(); };
  r->OnStop = [this] { Stop(); };
}

// ---- running ----

int TBTGraf::TimerInterval() const {
  if (SamplePeriod > 60) return 60000;
  // Milliseconds, at least 1: a period of 0.05 s gives 50, and 0.0001 s would round to 0 and is
  // raised to 1.
  return static_cast<int>(std::max<std::int64_t>(1, DelphiRound(SamplePeriod * 1000)));
}

void TBTGraf::StartTimer() {
  IYtRecorder* r = Recorder();
  MinuteCounter = 0;
  if (r) r->StartTimer(TimerInterval(), [this] { Tick(); });
}

void TBTGraf::SamplePeriodChanged() {
  if (IYtRecorder* r = Recorder()) SamplePeriod = r->SamplePeriod;
  // The number of samples in a tenth of a second: a period of 0.01 s gives 10, and 1 s gives 0.1,
  // raised to 1 below. A period of zero makes the quotient infinite and ends at 255.
  const Extended steps = 0.1L / SamplePeriod;
  const std::int64_t step = std::isfinite(steps) && steps < 255 ? DelphiRound(steps) : 255;
  UpdateStep = static_cast<std::uint8_t>(std::clamp<std::int64_t>(step, 1, 255));
  // The first sample updates the display at once.
  UpdateCounter = static_cast<std::uint16_t>(UpdateStep - 1);
}

void TBTGraf::Record() {
  IYtRecorder* r = Recorder();
  // Stopping first saves a recording in progress before SimStart clears its samples.
  if (Running) Stop();
  SimStart();
  if (!r) return;
  r->ShowStatus(yt::TStatus::Rec);
  r->ApplyTimeBase();
  StartTimer();
  Running = true;
  Playing = false;
  PlaybackIndex = r->FirstVisibleIndex();
  r->SetRecording(true);
  r->SetStartZeit(yt::Now());
}

void TBTGraf::Play() {
  IYtRecorder* r = Recorder();
  if (!AllowPlayback || Playing || !r) return;
  // Playing is still false here, so a recording that is interrupted by playback is saved like any
  // other.
  if (Running) Stop();
  Playing = true;
  r->Playing = true;
  r->ShowStatus(yt::TStatus::Play);
  r->ApplyTimeBase();
  StartTimer();
  Running = true;
  // The first visible sample: a window that begins before the recording begins with its first sample.
  PlaybackIndex = std::max(0, r->FirstVisibleIndex());
  r->SetRecording(true);
}

std::string TBTGraf::ExportFileName() const {
  const IYtRecorder* r = Recorder();
  // Needs a recorder: Stop calls this only after it has found one.
  std::string name = MakeValidFileName(r->ExportPrefix);
  if (r->OverwriteExport) {
    name += ".GRF";
  } else {
    const std::tm now = Clock().LocalNow().Tm;
    name += " " + MakeValidFileName(userlocale::FormatTime(userlocale::ShortDateFormat(), now)) + " " +
            MakeValidFileName(userlocale::FormatTime(userlocale::LongTimeFormat(), now)) + ".GRF";
  }
  // A time such as 10:15:30 could leave colons in the name; they become dots.
  std::replace(name.begin(), name.end(), ':', '.');
  return (ProgramFolder() / "Data" / name).string();
}

void TBTGraf::Stop() {
  if (!Running) return;
  // A stop that arrives while Tick is storing samples is only noted, and Tick carries it out after
  // its channel loop.
  if (inTick_) {
    stopPending_ = true;
    return;
  }
  IYtRecorder* r = Recorder();
  // Decided before Playing is reset below, since a playback must not be exported as a new
  // recording.
  const bool save = r && !r->ExportPrefix.empty() && !Playing;
  if (r) {
    r->ShowStatus(yt::TStatus::Stop);
    r->SetRecording(false);
    r->StopTimer();
  }
  // Idle before the save: a save that fails has shown its message and leaves nothing running.
  Running = false;
  Playing = false;
  if (save) r->SaveGrf(ExportFileName());
}

void TBTGraf::Tick() {
  IYtRecorder* r = Recorder();
  if (!Running || !r) return;
  if (SamplePeriod > 60) {
    // The timer runs at its longest, a minute: count minutes until the period is up.
    if (SamplePeriod > (MinuteCounter + 1) * 60.0L) {
      // With a period of 120 s the first tick finds 120 > 60 and counts a minute; the second finds
      // 120 > 120 false and goes on to sample.
      ++MinuteCounter;
      return;
    }
    MinuteCounter = 0;
  }
  if (!Playing) {
    bool any = false;
    // A channel that fills up stops the recording only after every channel has its sample.
    inTick_ = true;
    // Computed from the sample number instead of summed up, so rounding errors do not accumulate:
    // at 0.5 s the fourth sample, counter 3, lies at 1.5 s.
    const double t = static_cast<double>(SamplePeriod * SampleCounter);
    for (int c = 0; c < 4; ++c) {
      if (!Connected[static_cast<std::size_t>(c)]) continue;
      const Extended v = GetInputValue(kFirstChannelIn + c);
      // While recording, the outputs repeat the inputs on the same pins that playback uses.
      if (AllowPlayback) SetOutputValue(ChannelOutput(c), v);
      r->AddSample(c, t, static_cast<double>(v));
      any = true;
    }
    inTick_ = false;
    ++SampleCounter;
    // The display follows once per UpdateStep samples, so short periods do not move it with each
    // one.
    if (++UpdateCounter >= UpdateStep) {
      if (any) r->Follow(UpdateStep);
      UpdateCounter = 0;
    }
    if (stopPending_) {
      // Reset before the call, so the request cannot stop a later recording.
      stopPending_ = false;
      Stop();
    }
    return;
  }
  const int index = std::max(0, PlaybackIndex);
  bool any = false;
  for (int c = 0; c < 4; ++c) {
    const std::vector<TSamplePoint>& s = r->Channel(c);
    // Channels can differ in length; one that has ended is skipped and its output is not written.
    if (static_cast<std::size_t>(index) >= s.size()) continue;
    const TSamplePoint& p = s[static_cast<std::size_t>(index)];
    if (AllowPlayback) SetOutputValue(ChannelOutput(c), p.Value);
    // Only the first channel moves the cursor.
    if (c == 0) r->PlaceCursor(p.Time);
    any = true;
  }
  ++PlaybackIndex;
  ++SampleCounter;
  // Tested after the output, so if the last visible index is 99, sample 100 is still played if it
  // exists, and then playback stops.
  if (!any || index > r->LastVisibleIndex()) Stop();
}

void TBTGraf::Calculate() {
  // Set before the inputs are evaluated, so a start or stop in this sweep shows on the outputs in
  // the next.
  if (AllowPlayback && OutputCount >= 2) {
    SetOutputBit(kPlyOut, Playing);
    SetOutputBit(kRecOut, Running && !Playing);
  }
  const bool rec = GetInputBit(kRecIn), stp = GetInputBit(kStpIn);
  // The order settles simultaneous edges: stop and record together end one recording and begin
  // another, and record wins over playback because Running is then set.
  if (Running && !stp && LastStp) Stop();
  if (!Running && !rec && LastRec) Record();
  if (AllowPlayback && InputCount > kPlyIn) {
    const bool ply = GetInputBit(kPlyIn);
    if (!Running && !ply && LastPly) Play();
    LastPly = ply;
  }
  // Stored last because Record goes through SimStart, which resets the previous levels to false.
  LastRec = rec;
  LastStp = stp;
}

void TBTGraf::SimStart() {
  Stop();
  IYtRecorder* r = Recorder();
  // Imported samples keep their own period and survive the start.
  if (r && !r->ImportLoaded) {
    r->SamplePeriod = SamplePeriod;
    r->Clear();
  }
  SampleCounter = 0;
  MinuteCounter = 0;
  UpdateCounter = 0;
  // Taken once per start, so Tick need not look at the wiring. The count is compared first to keep
  // the index within Inputs.
  for (int c = 0; c < 4; ++c)
    Connected[static_cast<std::size_t>(c)] =
        kFirstChannelIn + c < InputCount && Inputs[static_cast<std::size_t>(kFirstChannelIn + c)]->Source != nullptr;
  // An input must be seen high before a low counts as an edge, so inputs that are low at the start
  // trigger nothing.
  LastRec = LastStp = LastPly = false;
}

void TBTGraf::PrepareStart() {
  IYtRecorder* r = Recorder();
  if (!r) return;
  // Cleared first, so a file that is no longer found does not leave an earlier import marked as
  // loaded.
  r->ImportLoaded = false;
  if (!r->ImportFile.empty()) r->ImportFile = ResolveDataFile(r->ImportFile);
  if (!r->ImportFile.empty() && files::FileExists(files::NativePath(r->ImportFile))) {
    r->LoadGrf(r->ImportFile);
    r->ImportLoaded = true;
  }
  r->ShowPlayback(AllowPlayback);
}

// ---- record, dialog, symbol ----

void TBTGraf::WriteToStream(TStream& stream, TWriter& w) {
  TBTFront::WriteToStream(stream, w);
  w.WriteBoolean(AllowPlayback);
}

void TBTGraf::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TBTFront::ReadFromStream(stream, r, version);
  if (version >= 40) AllowPlayback = r.ReadBoolean();
  // The pin counts follow from the flag just read, and the names are assigned afterwards because
  // they go by pin index.
  ForceInputCount(*this, AllowPlayback ? 7 : 6);
  ForceOutputCount(*this, AllowPlayback ? 6 : 0);
  NameInputs();
  NameOutputs();
}

int TBTGraf::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(kGrafHelpContext);
  std::string caption = GetCaption();
  bool allow = AllowPlayback;
  IPropertySink& sheet = dlg.Rows();
  sheet.AddCaption(Translate("Optionen"));
  sheet.AddEdit(Translate("Name"), caption, 0, 120);
  sheet.AddCheck(Translate("Wiedergabe"), allow);
  const int result = dlg.ShowModal();
  // The rows edit local copies, so any result other than 1 leaves the component unchanged.
  if (result == 1) {
    SetCaption(caption);
    SetAllowPlayback(allow);
  }
  return result;
}

void TBTGraf::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  // All drawing is relative to the body's centre, with y growing downwards: the vertical axis runs
  // from 34 below it to 36 above.
  const int cx = Body.Left + Body.Width() / 2, cy = Body.Top + Body.Height() / 2;
  instrument_symbol::Title(canvas, cx - 46, cy - 100, "Y( t )", 50);
  instrument_symbol::TSegments axes(canvas, cx, cy, {Selected ? clr::Red : CaptionColor, 3});
  axes.Line(-26, 34, -26, -36).Line(-26, -36, -20, -30).Line(-26, -36, -32, -30);
  axes.Line(-30, 30, 39, 30).Line(39, 30, 33, 36).Line(39, 30, 33, 24);
  canvas.Pen = {clr::Red, 3};
  canvas.Polyline({TPoint(cx - 26, cy + 30), TPoint(cx - 6, cy - 10), TPoint(cx + 29, cy - 10)});
  instrument_symbol::TSegments(canvas, cx, cy, {0xFF0000, 3}).Line(-26, 18, 29, 18);
  canvas.Pen.Width = 1;
}
