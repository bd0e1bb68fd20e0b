/*
 * Moves an integrator, a differentiator and the PT1, PT2 and DT1 elements through time measured
 * with the performance counter. TBTSampled supplies the time base in LastTime, the sample rate,
 * the reset and the dialog. The integrator, PT1 and PT2 first ask ResetWhileLow and then pass
 * their arithmetic to TimedStep, which picks the time step. The differentiator and DT1 do their
 * own timing and step their input filter before the rate is tested. SimStart must set LastTime
 * before the first Calculate, or the first step would span the counter's whole reading.
 */
#include "components/analog/BT_Dynamic.h"

#include "core/Format.h"
#include "core/PropertySink.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace {

// PT1 is held to its limit only when it runs without a sample period, PT2 only when it runs with
// one.
constexpr Extended kPt1Limit = 1E12L;
constexpr Extended kPt2Limit = 1E20L;

const TFamilyMember kIntegratorMember = FixedMember(
    {"INT", "INT", "INT"}, {"Integrierer", "Integral", "Int\u00e9grale"}, 2, 1, 18485, true);
const TFamilyMember kDifferentiatorMember = FixedMember(
    {"DIF", "DIF", "DIF"}, {"Differenzierer", "Differential", "Diff\u00e9rentiel"}, 2, 1, 18490, true);
const TFamilyMember kPt1Member = FixedMember({"PT1-", "PT1-", "PT1-"}, {"PT1", "PT1", "PT1"}, 4, 1, 18838, true);
const TFamilyMember kPt2Member = FixedMember({"PT2-", "PT2-", "PT2-"}, {"PT2", "PT2", "PT2"}, 5, 1, 18841, true);
const TFamilyMember kDt1Member = FixedMember({"DT1-", "DT1-", "DT1-"}, {"DT1", "DT1", "DT1"}, 3, 1, 18842, true);

// A NaN fails both comparisons and comes back unchanged.
Extended Held(Extended v, Extended limit) {
  if (v > limit) return limit;
  if (v < -limit) return -limit;
  return v;
}

// A text left as the dialog showed it keeps the value it stands for to the last bit: the text
// is rounded, and Cancel or an untouched OK must not move a stored value.
void TakeEdited(Extended* value, const std::string& shown, const std::string& text) {
  // A null pointer stands for a value that had no row in the dialog.
  if (value && text != shown) *value = StrToLogicValue(text);
}

}  // namespace

// ---- TBTSampled ----

template <class Step>
void TBTSampled::TimedStep(std::int64_t now, std::int64_t frequency, Step step) {
  // This template is defined here and not in the header, so a class in another source file that
  // called it with its own lambda would not link.
  const TPeriodTicks& period = Rate.Ticks(frequency);
  if (period.Continuous) {
    step(Seconds(now - LastTime, frequency), false);
    LastTime = now;
    return;
  }
  // Between two samples nothing is read.
  if (!period.Reached(now - LastTime)) return;
  // One call takes at most one step. With a 100 ms period and a cycle arriving after 250 ms, this
  // call and the next take one step each, and 50 ms stay over towards the third.
  step(Rate.Period, true);
  // One period on, not now: a late cycle is made up by the next ones.
  LastTime += Rate.PeriodTicks(frequency);
}

// Only the output and the time base are handled here. A caller that gets true must clear its own
// state and return, or the output would jump back to the old state after the reset.
bool TBTSampled::ResetWhileLow(int pin, std::int64_t now) {
  if (GetInputBit(pin)) return false;
  SetOutputValue(0, 0);
  LastTime = now;
  return true;
}

void TBTSampled::WriteFields(TWriter& writer) { Rate.Write(writer); }

void TBTSampled::ReadFields(TReader& reader, std::uint8_t version) {
  Rate.Read(reader, version < 3 && RowsFromSevenBeforeVersion3());
}

Extended TBTSampled::Seconds(std::int64_t ticks) {
  return static_cast<Extended>(ticks) / static_cast<Extended>(QueryPerformanceFrequency());
}

int TBTSampled::EditSampled(TFilter* filter, Extended* minimum, Extended* maximum, Extended* init) {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  // A row the list does not hold shows as no entry, and only a row picked from the list replaces it.
  int index = Rate.Index;
  sheet.AddCombo(Translate("Abtastrate"), index, SampleRateTexts(), kRateListWidth);
  std::string low = minimum ? ValueToStr(*minimum) : "";
  std::string high = maximum ? ValueToStr(*maximum) : "";
  std::string start = init ? ValueToStr(*init) : "";
  std::string corner = filter ? filter->CornerText() : "";
  // Copies from before the rows can change the texts; comparing with them afterwards shows which
  // values were really edited.
  const std::string shownLow = low, shownHigh = high, shownStart = start, shownCorner = corner;
  if (minimum) {
    sheet.AddCaption(Translate("Ausgang"));
    sheet.AddRange(Translate("Grenze") + " [min/max]", low, high);
  }
  if (init) {
    sheet.AddCaption("Integration");
    sheet.AddEdit("Init", start, 0, 64);
  }
  if (filter) {
    sheet.AddCaption(Translate("Filter"));
    // The check box works on the filter's own flag, while the numbers go through texts and are
    // converted after the dialog.
    sheet.AddCheck(Translate("Aktivieren"), filter->Active);
    sheet.AddEdit(Translate("Filter") + " fo [Hz]", corner, 0, 64);
  }
  AddOptionRows(sheet, Caption, RuntimeEditable);
  const int result = dlg.ShowModal();
  // Whatever the result: the texts come back as they were after Cancel.
  if (filter && corner != shownCorner) filter->SetCornerText(corner);
  TakeEdited(minimum, shownLow, low);
  TakeEdited(maximum, shownHigh, high);
  TakeEdited(init, shownStart, start);
  Rate.TakePicked(index);
  return result;
}

void DrawSymbolFrame(TCanvas& canvas, TPoint centre) {
  // The clear brush leaves the body inside the frame visible. Pen width and brush style are set
  // back at the end for whatever is drawn next.
  canvas.Brush.Style = bsClear;
  canvas.Pen.Width = 2;
  canvas.Pen.Color = clr::Black;
  canvas.Rectangle(centre.X - 40, centre.Y - 54, centre.X + 40, centre.Y + 26);
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
}

void DrawSymbolLine(TCanvas& canvas, TPoint centre, TColor color, std::initializer_list<TPoint> offsets) {
  std::vector<TPoint> points;
  points.reserve(offsets.size());
  // With the centre at (100, 100), the offset {-38, 23} becomes the point (62, 123).
  for (const TPoint& p : offsets) points.push_back({centre.X + p.X, centre.Y + p.Y});
  canvas.Pen.Width = 2;
  canvas.Pen.Color = color;
  canvas.Polyline(points);
  canvas.Pen.Width = 1;
  canvas.Pen.Color = clr::Black;
}

// ---- TBTIntegrierer ----

TBTIntegrierer::TBTIntegrierer() : TOwnPinsAnalog(kIntegratorMember) {}

void TBTIntegrierer::NameInputs() { NamePins(Inputs, {"E", "/RST"}); }

void TBTIntegrierer::NameOutputs() { NamePins(Outputs, {"A"}); }

void TBTIntegrierer::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, CenterX() - 34, CenterY() - 50, 50, "d(+)");
}

void TBTIntegrierer::SimStart() {
  LastTime = QueryPerformanceCounter();
  Integral = 0;
  SetOutputValue(0, 0);
}

void TBTIntegrierer::Calculate() {
  const std::int64_t now = QueryPerformanceCounter();
  if (ResetWhileLow(1, now)) {
    Integral = 0;
    return;
  }
  TimedStep(now, QueryPerformanceFrequency(), [this](Extended h, bool) {
    // The present input counts for the whole step: an input of 2 with h = 0.1 s adds 0.2, so ten
    // steps make 2.0.
    Integral = h * GetInputValue(0) + Integral;
    SetOutputValue(0, Integral);
  });
}

int TBTIntegrierer::EditProperties() { return EditSampled(nullptr); }

void TBTIntegrierer::SaveState(TIniFile& ini, const std::string& sheetName) {
  ini.WriteFloat(StateSection(sheetName), "Value", Integral);
}

void TBTIntegrierer::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  Integral = ini.ReadFloat(StateSection(sheetName), "Value", 0);
  // Set at once, because with a long sample period the next step that writes the output may be
  // some time away.
  SetOutputValue(0, Integral);
}

// ---- TBTDifferenzierer ----

TBTDifferenzierer::TBTDifferenzierer() : TOwnPinsAnalog(kDifferentiatorMember) {}

void TBTDifferenzierer::NameInputs() { NamePins(Inputs, {"X", "/RST"}); }

void TBTDifferenzierer::NameOutputs() { NamePins(Outputs, {"Y"}); }

void TBTDifferenzierer::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, CenterX() - 40, CenterY() - 50, 44, "dx/dt");
}

void TBTDifferenzierer::SimStart() {
  LastTime = QueryPerformanceCounter();
  // The first sample is due one full period after the start, not at the start itself.
  SampleCount = 1;
  Previous = 0;
  SetOutputValue(0, 0);
  Filter.Reset();
}

void TBTDifferenzierer::Calculate() {
  if (!GetInputBit(1)) {
    // A low reset repeats the whole start, so the filter, the previous value and the sample times
    // begin anew when the pin goes high.
    SimStart();
    return;
  }
  const Extended x = GetInputValue(0);
  const std::int64_t now = QueryPerformanceCounter();
  const Extended t = Seconds(now - LastTime);
  // Stepped before any return below, so the filter also follows the input between two samples.
  const Extended y = Filter.Step(x, now);
  if (Rate.Continuous()) {
    // Two cycles within one counter tick: the output holds until time has passed.
    if (t == 0) return;
    SetOutputValue(0, (y - Previous) / t);
    Previous = y;
    LastTime = now;
    return;
  }
  // LastTime stays put between samples and the count moves the due time: with a 0.1 s period,
  // samples fall due at 0.1, 0.2, 0.3 s after it.
  if (t < Rate.Period * SampleCount) return;
  // Divides by the nominal period even if the cycle came late: a rise of 0.5 with a 0.1 s period
  // gives 5.
  SetOutputValue(0, (y - Previous) / Rate.Period);
  Previous = y;
  // The base moves on in steps of 1000 samples, so the due times stay where they were
  // while the product stays small.
  if (++SampleCount >= 1000) {
    // Sample 999 brings the count to 1000. The base then moves on by 1000 periods and the count
    // returns to 0, so the next sample is due exactly at the new base; until then t is negative.
    LastTime += Rate.PeriodTicks(QueryPerformanceFrequency(), 1000);
    SampleCount = 0;
  }
}

int TBTDifferenzierer::EditProperties() { return EditSampled(&Filter); }

void TBTDifferenzierer::WriteFields(TWriter& writer) {
  TBTSampled::WriteFields(writer);
  Filter.WriteToStream(writer);
}

void TBTDifferenzierer::ReadFields(TReader& reader, std::uint8_t version) {
  TBTSampled::ReadFields(reader, version);
  // Older records hold no filter fields, and reading them anyway would consume the data that
  // follows.
  if (version >= 40) Filter.ReadFromStream(reader);
}

// ---- TBTPT1 ----

TBTPT1::TBTPT1() : TOwnPinsAnalog(kPt1Member) {}

void TBTPT1::NameInputs() { NamePins(Inputs, {"X", "P", "1/T1", "/RST"}); }

void TBTPT1::NameOutputs() { NamePins(Outputs, {"Y"}); }

void TBTPT1::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawResponse(canvas, {CenterX(), CenterY()}, {{-38, 23}, {-36, -6}, {-32, -21}, {-24, -28}, {-8, -32}, {14, -34}, {38, -34}});
}

void TBTPT1::SimStart() {
  LastTime = QueryPerformanceCounter();
  Y = 0;
  SetOutputValue(0, 0);
}

void TBTPT1::Calculate() {
  const std::int64_t now = QueryPerformanceCounter();
  if (ResetWhileLow(3, now)) {
    Y = 0;
    return;
  }
  TimedStep(now, QueryPerformanceFrequency(), [this](Extended h, bool sampled) {
    const Extended x = GetInputValue(0);
    const Extended p = GetInputValue(1);
    const Extended a = GetInputValue(2);
    // The state covers the share h * a of its distance to the input: with h = 0.1, a = 2 and x = 1
    // it goes 0, 0.2, 0.36.
    const Extended y = h * (x - Y) * a + Y;
    Y = sampled ? y : Held(y, kPt1Limit);
    // The gain is applied after the lag, so a changed P shows in full at the next update.
    SetOutputValue(0, p * Y);
  });
}

int TBTPT1::EditProperties() { return EditSampled(nullptr); }

void TBTPT1::SaveState(TIniFile& ini, const std::string& sheetName) {
  ini.WriteFloat(StateSection(sheetName), "Value", Y);
}

// The output shows the state without the gain until the next update applies it.
void TBTPT1::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  Y = ini.ReadFloat(StateSection(sheetName), "Value", 0);
  SetOutputValue(0, Y);
}

// ---- TBTPT2 ----

TBTPT2::TBTPT2() : TOwnPinsAnalog(kPt2Member) {}

void TBTPT2::NameInputs() { NamePins(Inputs, {"X", "P", "1/T", "D", "/RST"}); }

void TBTPT2::NameOutputs() { NamePins(Outputs, {"Y"}); }

void TBTPT2::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawResponse(canvas, {CenterX(), CenterY()}, {{-38, 24}, {-31, -24}, {-27, -33}, {-25, -35}, {-23, -36}, {-20, -35}, {-15, -25},
                        {-13, -23}, {-10, -22}, {-4, -28}, {-1, -30}, {0, -30}, {3, -28}, {6, -25}, {8, -24},
                        {12, -26}, {38, -26}});
}

void TBTPT2::SimStart() {
  LastTime = QueryPerformanceCounter();
  V = 0;
  Y = 0;
  SetOutputValue(0, 0);
}

void TBTPT2::Calculate() {
  const std::int64_t now = QueryPerformanceCounter();
  const std::int64_t frequency = QueryPerformanceFrequency();
  if (ResetWhileLow(4, now)) {
    V = 0;
    Y = 0;
    return;
  }
  TimedStep(now, frequency, [this](Extended h, bool sampled) {
    // Here the gain scales the input ahead of the lag, unlike in PT1: Y itself settles at p * x,
    // and a changed P reaches the output gradually.
    const Extended x = GetInputValue(0);
    const Extended p = GetInputValue(1);
    const Extended a = GetInputValue(2);
    const Extended d = GetInputValue(3);
    auto limited = [sampled](Extended v) { return sampled ? Held(v, kPt2Limit) : v; };
    // Semi-implicit: the output moves with the rate just computed, which keeps an undamped
    // oscillation bounded.
    V = limited(h * (p * x - Y - 2 * d * V) * a + V);
    // With h = 0.1, a = p = x = 1 and d = 0.5, the first step gives V = 0.1 and Y = 0.01, the
    // second V = 0.189 and Y = 0.0289.
    Y = limited(h * V * a + Y);
    SetOutputValue(0, Y);
  });
}

int TBTPT2::EditProperties() { return EditSampled(nullptr); }

void TBTPT2::SaveState(TIniFile& ini, const std::string& sheetName) {
  const std::string section = StateSection(sheetName);
  // Both states are needed to resume: with Y alone, a swing under way would go on from a slope of
  // zero.
  ini.WriteFloat(section, "Value1", V);
  ini.WriteFloat(section, "Value2", Y);
}

void TBTPT2::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  const std::string section = StateSection(sheetName);
  V = ini.ReadFloat(section, "Value1", 0);
  Y = ini.ReadFloat(section, "Value2", 0);
  // Y already contains the gain, so the restored output is the one that was saved.
  SetOutputValue(0, Y);
}

// ---- TBTDT1 ----

TBTDT1::TBTDT1() : TOwnPinsAnalog(kDt1Member) {}

void TBTDT1::NameInputs() { NamePins(Inputs, {"X", "KD", "T1"}); }

void TBTDT1::NameOutputs() { NamePins(Outputs, {"Y"}); }

void TBTDT1::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawResponse(canvas, {CenterX(), CenterY()}, {{-38, -26}, {-17, -1}, {-7, 9}, {6, 16}, {19, 20}, {38, 21}});
}

// The previous input and the filter's stages carry over from the last run, so a steady input
// gives no kick at a start; only the filter's clock starts again, or its first step would
// span the whole pause.
void TBTDT1::SimStart() {
  LastTime = QueryPerformanceCounter();
  Y = 0;
  Filter.LastTime = LastTime;
  SetOutputValue(0, 0);
}

void TBTDT1::Calculate() {
  const std::int64_t now = QueryPerformanceCounter();
  const Extended x = GetInputValue(0);
  const Extended kd = GetInputValue(1);
  const Extended t1 = GetInputValue(2);
  const Extended xf = Filter.Step(x, now);
  const Extended dt = Seconds(now - LastTime);
  // LastTime is set to the current reading after each update, so dt is the time really passed and
  // a late cycle gives one longer step, with none made up.
  if (dt < Rate.Period) return;
  // Implicit step over the measured time; no time passed: the output holds.
  const Extended divisor = t1 + dt;
  if (dt == 0 || divisor == 0) return;
  // A jump of 1 with kd = 1, t1 = 0.9 and dt = 0.1 gives 1, and then 0.9 and 0.81 while the input
  // stays. With t1 = 0 it is the plain difference quotient times kd.
  Y = (Y * t1 + kd * (xf - PreviousInput)) / divisor;
  SetOutputValue(0, Y);
  // Moved on only with a finished update, so a change seen in a cycle that returned early still
  // counts in the next one.
  PreviousInput = xf;
  LastTime = now;
}

int TBTDT1::EditProperties() { return EditSampled(&Filter); }

void TBTDT1::SaveState(TIniFile& ini, const std::string& sheetName) {
  ini.WriteFloat(StateSection(sheetName), "Value", Y);
}

void TBTDT1::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  Y = ini.ReadFloat(StateSection(sheetName), "Value", 0);
  SetOutputValue(0, Y);
}
