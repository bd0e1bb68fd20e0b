/*
 * Runs the clock components of the panel: a stopwatch, an alarm and two time switches, each acting
 * on a panel element that SetPanelElement casts to its class. A failed cast leaves a null pointer,
 * which the methods test before use. The stopwatch works in Calculate, where input edges start,
 * stop and reset it and a running watch puts out its time. The alarm and the time switches work in
 * TimerTick, which acts on every 20th call. Wall-clock moments are compared as one running count
 * of seconds, so midnight and month ends need no case of their own.
 */
#include "frontpanel/bound/BT_Uhren.h"

#include <algorithm>

#include "core/Globals.h"
#include "core/Validation.h"
#include "frontpanel/FP_Uhren.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"

namespace {

constexpr TClockRow kStopUhr{"TStopUhr", "Stp", {"Stoppuhr", "Stop watch", "Chronom\u00e8tre"}, 18200, 3, 2};
constexpr TClockRow kSchaltUhr{"TSchaltUhr", "Ti", {"Wecker", "Alarm clock", "Alarme horloge"}, 18205, 1, 1};
constexpr TClockRow kWochen{
    "TWochenSchaltuhr", "WTi", {"Wochenschaltuhr", "Week timer", "Timer semaine"}, 18215, 0, 1};
constexpr TClockRow kTages{
    "TTagesSchaltuhr", "DTi", {"Tagesschaltuhr", "Day timer", "Timer journalier"}, 18210, 0, 1};

// The clock components act on every 20th tick of the 50 ms timer.
constexpr int kTicksPerCheck = 20;
constexpr std::int64_t kSecondsPerDay = 86'400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the very end.
  y -= m <= 2;
  // An era is 400 years. Subtracting 399 from a negative year makes the division round down: year
  // -1 gives era -1, and yoe is then 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // March becomes month 0, and the fraction gives the days before a month: 0 for March, 31 for
  // April, 61 for May.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080, and 584388 + 135080 -
  // 719468 gives 0.
  return era * 146097 + doe - 719468;
}

// Plain division truncates toward zero, which would put moments before 1970 on the wrong day.
// Second -1 belongs to day -1: -1 / 86400 is 0, and the correction takes off one.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// 1 = Sunday .. 7 = Saturday; 1970-01-01 was a Thursday.
int DayOfWeekOfDays(std::int64_t days) { return static_cast<int>(((days + 4) % 7 + 7) % 7) + 1; }

// Names as many pins as there are: a record being read may bring any count.
void UhrenNamePins(TIOBauteil::PinList& pins, std::initializer_list<const char*> names) {
  std::size_t i = 0;
  for (const char* name : names)
    if (i < pins.size()) pins[i++]->Name = name;
}

std::int64_t NowSeconds(const TLocalDateTime& t) {
  return LocalSeconds(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
}

}  // namespace

std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

// ---- shared ----

bool TBTPanelClock::Edge(int input, bool& previous) {
  // The flag is overwritten on each call, so every input needs its own flag and one call per
  // cycle; a second call in the same cycle would find no edge.
  const bool level = GetInputBit(input);
  const bool edge = previous && !level;
  previous = level;
  return edge;
}

void TBTPanelClock::PaintSymbol(TCanvas& canvas, bool stopwatch) {
  const int cx = Body.Left + Body.Width() / 2;
  const int cy = Body.Top + Body.Height() / 2 - (stopwatch ? 14 : 12);
  const TColor pen = Selected ? clr::Red : CaptionColor;
  const int dial = stopwatch ? 30 : 16;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = pen;
  canvas.Pen.Width = 3;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clr::White;
  canvas.Ellipse(cx - dial, cy - dial, cx + dial, cy + dial);
  canvas.Pen.Width = 2;
  if (!stopwatch) {
    // The bells: the upper and lower quarters of a wider circle, its sides open.
    constexpr int r = 22, d = 16;  // d = r cos 45 degrees
    canvas.Brush.Style = bsClear;
    // The arc runs counterclockwise from the first end point to the second, so right to left gives
    // the top quarter and, below, left to right the bottom one. Swapped ends would draw the other
    // three quarters of the circle.
    canvas.Arc(cx - r, cy - r, cx + r, cy + r, cx + d, cy - d, cx - d, cy - d);
    canvas.Arc(cx - r, cy - r, cx + r, cy + r, cx - d, cy + d, cx + d, cy + d);
  }
  const int hub = stopwatch ? 3 : 2;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = pen;
  canvas.Ellipse(cx - hub, cy - hub, cx + hub + 1, cy + hub + 1);
  canvas.MoveTo(cx, cy);
  canvas.LineTo(cx, cy - (stopwatch ? 26 : 12));
  canvas.MoveTo(cx, cy);
  canvas.LineTo(cx + (stopwatch ? 20 : 10), cy);
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
}

// ---- stopwatch ----

TBTStopUhr::TBTStopUhr() : TBTPanelClock(kStopUhr) {}

void TBTStopUhr::NameInputs() { UhrenNamePins(Inputs, {"|RUN", "|STP", "|RST"}); }

void TBTStopUhr::NameOutputs() {
  if (!Outputs.empty()) Outputs[0]->Name = "T";
  if (Outputs.size() > 1) Outputs[1]->Name = "$T";
}

// The text output is optional.
void TBTStopUhr::ForcePins() {
  // Calculate reads inputs 0 to 2, so the three inputs are fixed, whatever count was set before.
  ForceInputCount(*this, 3);
  ForceOutputCount(*this, std::clamp(OutputCount, 1, 2));
}

void TBTStopUhr::SetPanelElement(TFP_Element* element) {
  TBTPanelClock::SetPanelElement(element);
  watch_ = dynamic_cast<TStopUhr*>(element);
}

void TBTStopUhr::BindElementEvents(TFP_Element& element) {
  auto* watch = dynamic_cast<TStopUhr*>(&element);
  if (!watch) return;
  // The element's own buttons take the same path as the input edges. The handlers keep a bare
  // pointer to this component, so they must not be called after it is gone.
  watch->OnStart = [this](TStopUhr*) { Start(); };
  watch->OnStop = [this](TStopUhr*) { Stop(); };
  watch->OnReset = [this](TStopUhr*) { Reset(); };
}

// While the watch is stopped neither count moves, so the difference holds the measured time.
std::int64_t TBTStopUhr::ElapsedTicks() const { return watch_ ? watch_->CurrentCount - watch_->StartCount : 0; }

void TBTStopUhr::ShowOutputs(Extended seconds) {
  SetOutputValue(0, seconds);
  // The text comes from the element, so callers run ShowTime before this to keep it in step with
  // the number.
  if (OutputCount > 1 && watch_) SetOutputString(1, watch_->TimeText);
}

void TBTStopUhr::SimStart() {
  if (!watch_) return;
  // Equal counts mean zero elapsed time, whatever the performance counter reads.
  watch_->CurrentCount = watch_->StartCount;
  watch_->Running = false;
  watch_->ShowTime();
  watch_->Invalidate();
  ShowOutputs(0);
}

void TBTStopUhr::Calculate() {
  // The levels are not reset at start: a level left high by the last run gives an edge too.
  const bool run = Edge(0, PrevRun), stp = Edge(1, PrevStp), rst = Edge(2, PrevRst);
  // All three edges were read before any is acted on, so no flag misses a level. If the inputs
  // fall together, the reset comes last and leaves the watch stopped at zero.
  if (run) Start();
  if (stp) Stop();
  if (rst) Reset();
  if (watch_ && watch_->Running) {
    watch_->CurrentCount = QueryPerformanceCounter();
    watch_->ShowTime();
    // The lower bound of 1 keeps a frequency of zero from becoming a division by zero.
    ShowOutputs(static_cast<Extended>(ElapsedTicks()) / std::max<long long>(globals::PerformanceFrequency, 1));
  }
}

void TBTStopUhr::Start() {
  if (!watch_) return;
  if (!watch_->Running) {
    const std::int64_t now = QueryPerformanceCounter();
    // Moving the start forward leaves out the pause. With counts 1000 and 1400 the watch holds 400
    // ticks; started again at 5000, StartCount becomes 4600 and the 400 ticks remain. A start
    // while running skips this and changes no count.
    watch_->StartCount = now - ElapsedTicks();
    watch_->CurrentCount = now;
  }
  watch_->Running = true;
  watch_->ShowTime();
  watch_->Invalidate();
}

void TBTStopUhr::Stop() {
  if (!watch_ || !watch_->Running) return;
  watch_->CurrentCount = QueryPerformanceCounter();
  watch_->Running = false;
  watch_->ShowTime();
  watch_->Invalidate();
  const Extended seconds = static_cast<Extended>(ElapsedTicks()) / std::max<long long>(globals::PerformanceFrequency, 1);
  // The final value is rounded to whole milliseconds, so 12.34567 s goes out as 12.346; the values
  // sent while running are not rounded.
  ShowOutputs(static_cast<Extended>(DelphiRound(seconds * 1000)) / 1000);
}

void TBTStopUhr::Reset() {
  SimStart();
  if (!watch_) return;
  watch_->ShowTime();
  watch_->Invalidate();
}

void TBTStopUhr::SaveState(TIniFile& ini, const std::string& sheetName) {
  if (!watch_) return;
  const std::string s = Section(sheetName);
  const auto ticks = static_cast<std::uint64_t>(ElapsedTicks());
  ini.WriteBool(s, "Running", watch_->Running);
  // The 64-bit tick count is split into two 32-bit entries. For 3,000,000,000 ticks TimeH is 0 and
  // TimeL is written as -1294967296.
  ini.WriteInteger(s, "TimeH", static_cast<std::int32_t>(ticks >> 32));
  // Signed, as state files have always held it; reading takes its 32 bits unsigned.
  ini.WriteInteger(s, "TimeL", static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks)));
}

void TBTStopUhr::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  if (!watch_) return;
  const std::string s = Section(sheetName);
  const std::int64_t now = QueryPerformanceCounter();
  const auto high = static_cast<std::uint32_t>(ini.ReadInteger(s, "TimeH", 0));
  const auto low = static_cast<std::uint32_t>(ini.ReadInteger(s, "TimeL", 0));
  // A negative time can only come from a damaged file.
  const std::int64_t ticks =
      std::max<std::int64_t>(static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low), 0);
  // The start is set back from the present count by the saved ticks, so a watch saved while
  // running goes on from its saved time and the time in between is not counted.
  watch_->StartCount = now - ticks;
  watch_->CurrentCount = now;
  watch_->Running = ini.ReadBool(s, "Running", false);
  watch_->ShowTime();
  watch_->Invalidate();
  const Extended seconds = static_cast<Extended>(ticks) / std::max<long long>(globals::PerformanceFrequency, 1);
  ShowOutputs(static_cast<Extended>(DelphiRound(seconds * 1000)) / 1000);
}

void TBTStopUhr::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintSymbol(canvas, true);
}

// ---- alarm clock ----

TBTSchaltUhr::TBTSchaltUhr() : TBTPanelClock(kSchaltUhr) {}

void TBTSchaltUhr::Init() {
  TBTPanelClock::Init();
  TimerService = true;
}

void TBTSchaltUhr::NameInputs() { UhrenNamePins(Inputs, {"|RST"}); }
void TBTSchaltUhr::NameOutputs() { UhrenNamePins(Outputs, {"Q"}); }

void TBTSchaltUhr::SetPanelElement(TFP_Element* element) {
  TBTPanelClock::SetPanelElement(element);
  alarm_ = dynamic_cast<TSchaltUhr*>(element);
}

void TBTSchaltUhr::BindElementEvents(TFP_Element& element) {
  if (auto* alarm = dynamic_cast<TSchaltUhr*>(&element)) alarm->OnReset = [this](TSchaltUhr*) { Reset(); };
}

void TBTSchaltUhr::SimStart() { Reset(); }

void TBTSchaltUhr::Reset() {
  if (alarm_) BindElementEvents(*alarm_);
  TickCount = 0;
  SetOutputBit(0, false);
  PrevRst = false;
  // The window of the next check opens now, so an alarm time already past today does not fire
  // after a reset.
  LastCheck = NowSeconds(Clock().LocalNow());
  Triggered = false;
}

void TBTSchaltUhr::Calculate() {
  if (Edge(0, PrevRst)) Reset();
}

void TBTSchaltUhr::TimerTick() {
  // The count returns to zero at 20 even when no element is attached. Without that it would pass
  // 20 and the equality would not be met again.
  if (++TickCount != kTicksPerCheck) return;
  TickCount = 0;
  if (!alarm_) return;
  alarm_->InvalidateTime();
  const TLocalDateTime now = Clock().LocalNow();
  const int weekday = alarm_->Weekday;
  // On another day the check is not made at all, and the window of the next check
  // still begins at the last one.
  if (weekday != 0 && now.DayOfWeek != weekday) return;
  const std::int64_t n = NowSeconds(now);
  const TTimeOfDay a = alarm_->Alarm();
  const std::int64_t alarmSecond = a.Hour * 3600 + a.Minute * 60 + a.Second;
  // The alarm fires when one of its instants lies after the last check and not
  // after this one; a clock set back leaves no such window.
  const std::int64_t lastDay = std::max(FloorDiv(LastCheck, kSecondsPerDay), FloorDiv(n, kSecondsPerDay) - 7);
  // Starting at the day of the last check finds an alarm just before midnight: with checks at
  // 23:59:58 and 00:00:00, an alarm at 23:59:59 lies on the earlier day. The limit of seven days
  // back keeps the loop to eight passes when the clock has jumped far ahead.
  for (std::int64_t day = lastDay; day <= FloorDiv(n, kSecondsPerDay); ++day) {
    if (weekday != 0 && DayOfWeekOfDays(day) != weekday) continue;
    const std::int64_t instant = day * kSecondsPerDay + alarmSecond;
    // The window excludes its start and includes its end, so an instant that falls exactly on a
    // check fires there and not again at the next one. The output then stays high until a reset.
    if (LastCheck < instant && instant <= n) {
      Triggered = true;
      SetOutputBit(0, true);
    }
  }
  LastCheck = n;
}

std::string TBTSchaltUhr::GetHint() const {
  std::string hint = TBTPanelClock::GetHint();
  if (!alarm_) return hint;
  hint += "\r";
  const std::string day = TSchaltUhr::DayText(alarm_->Weekday);
  // When the day text is empty, the hint shows the time alone.
  if (!day.empty()) hint += day + ". ";
  const TTimeOfDay a = alarm_->Alarm();
  return hint + LongTimeText(a.Hour, a.Minute, a.Second);
}

void TBTSchaltUhr::SaveState(TIniFile& ini, const std::string& sheetName) {
  ini.WriteBool(Section(sheetName), "Triggered", Triggered);
}

void TBTSchaltUhr::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  Triggered = ini.ReadBool(Section(sheetName), "Triggered", false);
  // The output is set from the restored flag, so an alarm that had gone off before saving shows at
  // once.
  SetOutputBit(0, Triggered);
}

void TBTSchaltUhr::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintSymbol(canvas, false);
}

// ---- time switches ----

TBTWochenSchaltuhr::TBTWochenSchaltuhr() : TBTTimeSwitch(kWochen) {}
TBTTagesSchaltuhr::TBTTagesSchaltuhr() : TBTTimeSwitch(kTages) {}

void TBTTimeSwitch::Init() {
  TBTPanelClock::Init();
  TimerService = true;
}

void TBTTimeSwitch::NameOutputs() { UhrenNamePins(Outputs, {"Q"}); }

void TBTTimeSwitch::SetPanelElement(TFP_Element* element) {
  TBTPanelClock::SetPanelElement(element);
  // The weekly and the daily switch are both driven through TWochenSchaltuhr; an element that is
  // not of that class leaves the output untouched.
  switch_ = dynamic_cast<TWochenSchaltuhr*>(element);
}

void TBTTimeSwitch::SimStart() {
  TickCount = 0;
  if (!switch_) return;
  // The element works out its state first, so the output has the right level from the start and
  // does not wait for the 20th tick.
  switch_->Resync();
  SetOutputBit(0, switch_->SwitchState);
}

void TBTTimeSwitch::TimerTick() {
  if (++TickCount != kTicksPerCheck) return;
  TickCount = 0;
  if (!switch_) return;
  switch_->InvalidateClock();
  // SwitchState is read after the times are checked; read before, the output would lag by one
  // check.
  switch_->CheckTimes();
  SetOutputBit(0, switch_->SwitchState);
}

void TBTTimeSwitch::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintSymbol(canvas, false);
}
