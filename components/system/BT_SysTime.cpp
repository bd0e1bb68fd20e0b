/*
 * Puts the local time or date on four number outputs and an optional text output, and measures the
 * frequency of a logic signal. Time and date share one class; a flag from the constructor picks
 * the pin names, the fields and the text format. The frequency counter samples its input once per
 * Calculate: rising edges update both a smoothed period measurement and an edge count, and when
 * the gate has run its time one of the two is put out. SimStart opens the first gate, and each
 * closing gate opens the next.
 */
#include "components/system/BT_SysTime.h"

#include "core/Validation.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/Locale.h"

namespace {

constexpr TFamilyMember kTime =
    FixedMember(Untranslated("TM"), {"Systemzeit", "System time", "Heure syst\u00e8me"}, 0, 5, 18220);
constexpr TFamilyMember kDate =
    FixedMember(Untranslated("DT"), {"Systemdatum", "System date", "Date syst\u00e8me"}, 0, 5, 18225);
constexpr TFamilyMember kFreq = FixedMember(
    Untranslated("FC"), {"Frequenzz\u00e4hler", "Frequency\rcounter", "Compteur\rfr\u00e9quence"}, 1, 1, 18510);

// The index of the text output and, since the numbers come before it, also the output count of a
// component without text.
constexpr int kTextOutput = 4;

std::string TextOf(bool date, const TLocalDateTime& now) {
  return userlocale::FormatTime(date ? userlocale::ShortDateFormat() : userlocale::LongTimeFormat(), now.Tm);
}

}  // namespace

TBTSysClock::TBTSysClock(const TFamilyMember& member, const char* sign, bool date)
    : TBTFamily(member), sign_(sign), date_(date) {}

TBTSysTime::TBTSysTime() : TBTSysClock(kTime, "T", false) {}
TBTSysDate::TBTSysDate() : TBTSysClock(kDate, "D", true) {}

void TBTSysClock::NameOutputs() {
  if (date_) NamePins(Outputs, {"DOW", "D", "M", "Y", "$"});
  else NamePins(Outputs, {"ms", "S", "M", "H", "$"});
  // Only a fifth output is a text pin.
  if (Outputs.size() == kTextOutput + 1) Outputs[kTextOutput]->Name = "$";
}

void TBTSysClock::ValidateRecord() {
  ForceInputCount(*this, 0);
  // Four outputs are kept as they are; any other count becomes five.
  if (OutputCount != kTextOutput) ForceOutputCount(*this, kTextOutput + 1);
}

void TBTSysClock::Calculate() {
  const TLocalDateTime now = Clock().LocalNow();
  if (date_) {
    SetOutputValue(0, now.DayOfWeek);
    SetOutputValue(1, now.Day);
    SetOutputValue(2, now.Month);
    SetOutputValue(3, now.Year);
  } else {
    SetOutputValue(0, now.Millisecond);
    SetOutputValue(1, now.Second);
    SetOutputValue(2, now.Minute);
    SetOutputValue(3, now.Hour);
  }
  if (Outputs.size() <= kTextOutput) return;
  // Neither format shows less than a second: the text is made again only when the
  // second (or the day) changes.
  const std::int64_t day = (now.Year * 13LL + now.Month) * 32 + now.Day;
  // The factors 13 and 32 leave room for month 12 and day 31, so two dates never share a number.
  // The time key includes the day, so the same time on the next day also renews the text.
  const std::int64_t key = date_ ? day : ((day * 24 + now.Hour) * 60 + now.Minute) * 60 + now.Second;
  if (key != textKey_) {
    textKey_ = key;
    text_ = TextOf(date_, now);
  }
  SetOutputString(kTextOutput, text_);
}

// Reads the clock afresh instead of using text_, which stays empty without a text output.
std::string TBTSysClock::GetHint() const { return TGrundBT::GetHint() + "\r" + TextOf(date_, Clock().LocalNow()); }

void TBTSysClock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, (Body.Left + Body.Right) / 2 - 22, (Body.Top + Body.Bottom) / 2 - 38, 80, sign_);
}

// ---------------------------------------------------------------------------------------------

TBTFreqCount::TBTFreqCount() : TBTFamily(kFreq) {}

void TBTFreqCount::NameInputs() { NamePins(Inputs, {"CLK"}); }

void TBTFreqCount::NameOutputs() { NamePins(Outputs, {"f"}); }

void TBTFreqCount::SimStart() {
  // The last edge and the input level stay from the run before: the first edge of a
  // run measures its period from there.
  edgeCount_ = 0;
  SetOutputValue(0, 0);
  periodFrequency_ = 0;
  gateStart_ = QueryPerformanceCounter();
}

void TBTFreqCount::Calculate() {
  const std::int64_t now = QueryPerformanceCounter();
  const Extended frequency = static_cast<Extended>(QueryPerformanceFrequency());
  const bool input = GetInputBit(0);
  if (input && input != previousInput_) {
    // Two edges at the same counter reading would make the period 0 and the division below fail.
    if (now != lastEdge_) {
      const Extended period = static_cast<Extended>(now - lastEdge_) / frequency;
      // The newest period has a weight of 0.9999. At 50 Hz, starting from 0, the first full period
      // gives (499950 + 0) / 10000 = 49.995, and further ones approach 50.
      periodFrequency_ = (9999 / period + periodFrequency_) / 10000;
    }
    ++edgeCount_;
    lastEdge_ = now;
  }
  // Must come before the return below, or an input held high would count as a new edge in each
  // cycle.
  previousInput_ = input;
  // In units of 10 microseconds, so the gate closes at the first cycle at or after 1 s.
  if (DelphiRound(static_cast<Extended>(now - gateStart_) / frequency * 100000) < 100000) return;
  // The count equals the frequency because the gate lasts about a second, but it moves in whole
  // steps: 2.5 Hz would show as 2 or 3. Up to 100 Hz the period measurement is therefore used.
  SetOutputValue(0, periodFrequency_ > 100 ? static_cast<Extended>(edgeCount_) : periodFrequency_);
  edgeCount_ = 0;
  gateStart_ = now;
}

void TBTFreqCount::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 60;
  canvas.Font.Style = fsItalic;
  canvas.Font.Color = SignColor();
  // A clear brush draws the letter without a filled box behind it; solid brush and upright font
  // are set again afterwards for later drawing.
  canvas.Brush.Style = bsClear;
  canvas.TextOut((Body.Left + Body.Right) / 2 - 10, (Body.Top + Body.Bottom) / 2 - 42, "f");
  canvas.Brush.Style = bsSolid;
  canvas.Font.Style = 0;
}
