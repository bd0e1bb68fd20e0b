/*
 * Implements the panel's clock elements: a stopwatch, an alarm clock, and a time switch that runs
 * by the week or by the day from a list of entries. Shared helpers give them one look and one
 * record layout for size and colours. The alarm clock and the time switch take their settings from
 * a dialog, a project record, a state file or a web form. For the time switch, Resync derives the
 * switch state from the clock and CheckTimes then moves it on entry by entry; both rely on Entries
 * being in ascending order. The stopwatch only raises events for its commands and formats the
 * counts it holds.
 */
#include "frontpanel/FP_Uhren.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Colors.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/DLG_WochenSchaltuhr.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/IniFiles.h"
#include "platform/Locale.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// The clock elements share their look: a lowered bevel around a silver face.
void InitClockFace(TFP_Element& e, int width, int height) {
  e.SetSize(width, height);
  e.SetHintergrundFarbe(0xC0C0C0);
  e.BevelOuter = panel::bvLowered;
  e.BevelWidth = 2;
}

// Writes twelve bytes: two 16-bit sizes and two 32-bit colours. ReadSizeAndColours takes them back
// in exactly this order, so the two must change together or every field after them in the record
// shifts.
void WriteSizeAndColours(TWriter& w, const TFP_Element& e, TColor text) {
  w.WriteRawInt16(static_cast<std::int16_t>(e.Width));
  w.WriteRawInt16(static_cast<std::int16_t>(e.Height));
  w.WriteRawUInt32(static_cast<std::uint32_t>(text));
  w.WriteRawUInt32(static_cast<std::uint32_t>(e.HintergrundFarbe));
}

// Width and height, the text colour, the background; returns the text colour.
TColor ReadSizeAndColours(TReader& r, TFP_Element& e) {
  // The two declarators are evaluated from left to right, so the width is read before the height.
  // As arguments of one function call the two reads would have no fixed order.
  const int w = r.ReadRawInt16(), h = r.ReadRawInt16();
  const auto text = static_cast<TColor>(r.ReadRawUInt32());
  e.SetHintergrundFarbe(static_cast<TColor>(r.ReadRawUInt32()));
  // A stored size of zero or less becomes 1, so the face keeps at least one pixel each way.
  e.SetSize(std::max(w, 1), std::max(h, 1));
  return text;
}

// The face of every clock element: a gradient inside the frame, and text in Arial
// of `fontHeight` with a clear background, clipped to the inner area.
void PaintFace(TCanvas& canvas, TFP_Element& e, int fontHeight) {
  const int fw = e.FrameWidth();
  const TRect inner{fw, fw, e.Width - fw, e.Height - fw};
  // A transparent or adapting element gets no gradient, because it would cover the background that
  // is meant to show.
  if (!e.GetBisteTransparent() && !e.AdaptBackground)
    GradientFillRect(canvas, inner, e.HintergrundFarbe, ScaleColor(e.HintergrundFarbe, 0.92), true, true);
  // The clip and the clear brush stay set on the canvas after the return. Each Paint that calls
  // this must end with ResetClipRect and a solid brush, or later drawing is cut off at this
  // element's inner area.
  canvas.SetClipRect(inner);
  canvas.Font.Name = "Arial";
  canvas.Font.Height = fontHeight;
  canvas.Font.Style = 0;
  canvas.Brush.Style = bsClear;
}

// The alarm clock and the time switches write two lines of half the inner height.
int HalfHeight(const TFP_Element& e) { return (e.Height - 2 * e.FrameWidth() - 4) / 2; }

std::string TmText(const std::string& format, const TLocalDateTime& now) { return userlocale::FormatTime(format, now.Tm); }

// The rows follow globals::LanguageIndex (German, English, French) and the columns run from Sunday
// to Saturday, so day 1 is Sunday and day 7 is Saturday.
const char* const kDayTexts[3][7] = {
    {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
    {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"},
    {"Di", "Lu", "Ma", "Me", "Ju", "Ve", "Sa"},
};

// The switching times call Thursday "Je" in French, the alarm clock "Ju".
std::string DayAbbreviation(int day, bool switchingTimes) {
  // Day 0 (daily) and numbers beyond 7 give an empty text, which callers can test for; without
  // this check the table would be read outside its bounds.
  if (day < 1 || day > 7) return {};
  const int language = std::clamp(globals::LanguageIndex, 0, 2);
  if (switchingTimes && language == 2 && day == 5) return "Je";
  return kDayTexts[language][day - 1];
}

// Builds the name under which the browser sends a form value back. For client 1 and panel 2 it
// starts with Client1.FPL2, followed by a dot and the element's web name.
std::string WebFieldName(const TFP_Element& e) {
  return "Client" + std::to_string(panel::WebClientNo) + ".FPL" + std::to_string(e.FrontplattenNR) + "." +
         e.GetWebName();
}

// Closes the form as well, so the caller must already have written the opening form tag.
void AddSubmitLines(TStringList& lines) {
  lines.Add("<input type=\"submit\" value=\"" + Translate("Absenden") + "\">");
  lines.Add("</form>");
}

}  // namespace

// ---- time of day ----

TTimeOfDay DecodeTimeOfDay(TDateTime value) {
  // Infinity and NaN cannot be converted to an integer, so they give midnight.
  if (!std::isfinite(value)) return {};
  // Takes the size of the value without its sign, rounds to whole milliseconds and drops full
  // days. For example, 1.75 becomes 151,200,000 ms, the remainder is 64,800,000 and the result is
  // 18:00:00.000. Rounding before the remainder matters: a value a hair below 1 rounds up to a
  // full day and so becomes 0:00, never 24:00.
  const std::int64_t ms = DelphiRound(std::fabs(static_cast<Extended>(value)) * kMsPerDay) % kMsPerDay;
  return {static_cast<int>(ms / 3'600'000), static_cast<int>(ms / 60'000 % 60), static_cast<int>(ms / 1000 % 60),
          static_cast<int>(ms % 1000)};
}

// Returns the fraction of a day: 6:30 is 23,400,000 of 86,400,000 ms, about 0.2708. The parts are
// not checked here, so callers must limit them first; hour 24 would give 1.0, which
// DecodeTimeOfDay shows as midnight.
TDateTime EncodeTimeOfDay(int hour, int minute, int second, int millisecond) {
  return (hour * 3'600'000.0 + minute * 60'000.0 + second * 1000.0 + millisecond) / static_cast<double>(kMsPerDay);
}

std::string LongTimeText(int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // The formatter gets a complete date, 30 December 1899, which is day zero of Delphi's TDateTime.
  // tm_mon counts from 0 and tm_year from 1900, hence 11 and -1.
  tm.tm_mday = 30;
  tm.tm_mon = 11;
  tm.tm_year = -1;
  return userlocale::FormatTime(userlocale::LongTimeFormat(), tm);
}

// ---- shared ----

void TClockFace::InvalidateRect(const TRect& r) { update(QRect(r.Left, r.Top, r.Width(), r.Height())); }

// Starts an element's detail page. On false the plain overview has been written instead and the
// caller must add nothing more; on true the title stands and the caller appends its form.
bool TClockFace::BeginDetailPage(TStringList& lines) {
  if (!RuntimeEditable) {
    WriteOverviewHtml(lines);
    return false;
  }
  WriteTitleHtml(lines);
  lines.Add("</BR>");
  return true;
}

// ---- stopwatch ----

TStopUhr::TStopUhr() {
  InitClockFace(*this, 128, 32);
  Hint = ByLanguage("Stoppuhr", "Stop watch", "Chronom\u00e8tre");
  // The position of each text is the ActionIndex handed to Fire, so index 0 does nothing and 1 to
  // 3 run, stop and reset. The menu tags below use the same numbers.
  panel::AddHotkeys(*this, 10, [this](THotkey* key) { HotkeyDown(key); }, {" ---", "= RUN", "= STP", "= RST"});
  menu_ = new QMenu(this);
  const struct {
    const char* caption;
    int tag;
  } items[] = {{"Start", 1}, {"Stop", 2}, {"-", 0}, {"Reset", 3}};
  for (const auto& item : items) {
    if (item.tag == 0) {
      menu_->addSeparator();
      continue;
    }
    QAction* action = menu_->addAction(QString::fromUtf8(item.caption));
    // The tag is captured by value because item is gone once the constructor ends. Qt deletes the
    // menu and its actions along with this element, their parent.
    QObject::connect(action, &QAction::triggered, this, [this, tag = item.tag] { MenuClick(tag); });
  }
}

// popup returns at once, whereas exec would hold the caller until the menu closes.
void TStopUhr::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event->globalPos()); }

// Hot keys and the context menu meet here. The array index is the action number; a number outside
// 1 to 3 or an event nobody has set is ignored. The stopwatch does not change its own counts here,
// that is left to the handlers.
void TStopUhr::Fire(int action) {
  const Event* events[] = {nullptr, &OnStart, &OnStop, &OnReset};
  if (action >= 1 && action <= 3 && *events[action]) (*events[action])(this);
}

void TStopUhr::MenuClick(int tag) { Fire(tag); }

void TStopUhr::HotkeyDown(THotkey* hotkey) {
  if (hotkey) Fire(hotkey->ActionIndex);
}

std::string TStopUhr::FormatElapsed() {
  // Seconds and the remainder apart, so that no product leaves 64 bits; a
  // negative elapsed time comes only from a damaged state and counts as 0.
  const std::int64_t f = std::max<std::int64_t>(globals::PerformanceFrequency, 1);
  const std::int64_t ticks = std::max<std::int64_t>(CurrentCount - StartCount, 0);
  const std::int64_t seconds = ticks / f;
  const std::int64_t rest = ticks % f;
  // rest is smaller than f, so the integer product fits as long as f * 1000 does; a larger
  // frequency goes through Extended. With f = 10,000,000 and 37,251,234,567 ticks, seconds is 3725
  // and rest is 1,234,567, which gives 123 ms and the text 01:02:05:123.
  const std::int64_t ms = f <= INT64_MAX / 1000 ? rest * 1000 / f
                                                : static_cast<std::int64_t>(static_cast<Extended>(rest) * 1000 / f);
  const std::int64_t h = seconds / 3600;
  // Formatting has a side effect: from the 99th hour on, each call asks the owner to stop the
  // watch. The time worked out above is still returned.
  if (h > 98 && OnStop) OnStop(this);
  char text[40];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%03lld", static_cast<long long>(h),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                static_cast<long long>(ms));
  std::string out = text;
  // While running, only tenths are shown, so 123 ms reads 100 and the text changes ten times a
  // second at most. Running is read after OnStop, so a handler that clears it gets the full
  // milliseconds shown.
  if (Running) out.replace(out.size() - 2, 2, "00");
  return out;
}

namespace {

// Where the milliseconds begin: at the last colon, which stays in the large font.
std::size_t SmallPart(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  return colon == std::string::npos ? text.size() : colon;
}

int SmallHeight(int large) { return static_cast<int>(DelphiRound(large * 3 / 4.0L)); }

}  // namespace

// Compares the new text with the one shown last and invalidates just the cells whose characters
// differ. The positions repeat the arithmetic of Paint, so a change to the layout there must be
// made here too, or the wrong cells are redrawn.
void TStopUhr::ShowTime() {
  TimeText = FormatElapsed();
  if (TimeText == ShownText) return;
  const int fw = FrameWidth(), large = Height - 2 * fw - 4, x0 = fw + Height / 12 + 2, y0 = fw + 2;
  // Measured on a canvas of its own, kept: a running stopwatch changes its text ten times a second.
  if (!measure_) measure_ = std::make_unique<TBitmap>(1, 1);
  TCanvas& c = measure_->Canvas();
  c.Font.Name = "Arial";
  c.Font.Height = large;
  const std::size_t split = SmallPart(TimeText);
  const std::size_t n = std::min(TimeText.size(), ShownText.size());
  const int lineHeight = c.TextHeight("0");
  for (std::size_t i = 0; i < split && i < n; ++i)
    if (TimeText[i] != ShownText[i]) {
      const int x = x0 + c.TextWidth(std::string_view(TimeText).substr(0, i));
      InvalidateRect({x, y0, x + c.TextWidth(std::string_view(TimeText).substr(i, 1)), y0 + lineHeight});
    }
  if (split + 1 < n && TimeText[split + 1] != ShownText[split + 1]) {
    // The large-font widths must be taken before the font height changes on the next line. The
    // width of an l is the gap Paint leaves before the small part.
    const int big = c.TextWidth(std::string_view(TimeText).substr(0, split)) + c.TextWidth("l");
    c.Font.Height = SmallHeight(large);
    const int x = x0 + big + c.TextWidth(":");
    InvalidateRect({x, y0, x + c.TextWidth(std::string_view(TimeText).substr(split + 1, 1)), y0 + c.TextHeight("0")});
  }
  // Hours that gained a digit move every cell: the whole element then.
  if (TimeText.size() != ShownText.size()) Invalidate();
  // Remembered last, because the comparisons above need the old text.
  ShownText = TimeText;
}

void TStopUhr::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  const int fw = FrameWidth();
  const int large = Height - 2 * fw - 4, x0 = fw + Height / 12 + 2, y0 = fw + 2;
  PaintFace(canvas, *this, large);
  canvas.Font.Color = ZeichenFarbe;
  const std::size_t split = SmallPart(TimeText);
  const std::string head = TimeText.substr(0, split);
  canvas.TextOut(x0, y0, head);
  // Measured while the large font is still set. What follows, from the last colon on, is drawn in
  // three quarters of that height: a large height of 24 gives 18.
  const int w = canvas.TextWidth(head) + canvas.TextWidth("l");
  canvas.Font.Height = SmallHeight(large);
  canvas.TextOut(x0 + w, y0, TimeText.substr(split));
  canvas.ResetClipRect();
  canvas.Brush.Style = bsSolid;
}

void TStopUhr::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  WriteSizeAndColours(w, *this, ZeichenFarbe);
}

void TStopUhr::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  ZeichenFarbe = ReadSizeAndColours(r, *this);
  Invalidate();
}

int TStopUhr::EditProperties() {
  TPropScrollbox& sheet = panel::ElementSheet(Hint, 18200);
  sheet.AddColor(Translate("Farbe"), ZeichenFarbe);
  panel::AddBackgroundRow(*this);
  panel::AddHotkeyRows(sheet, *this);
  panel::AddHintRows(*this);
  const int result = Default_Dlg().ShowModal();
  update();
  return result;
}

// ---- alarm clock ----

TSchaltUhr::TSchaltUhr() {
  InitClockFace(*this, 128, 48);
  Hint = ByLanguage("Wecker", "Alarm clock", "Heure d\u00b4alarme");
  RuntimeEditable = true;
  panel::AddHotkeys(*this, 5, [this](THotkey* key) { HotkeyDown(key); }, {" ---", "= RST"});
  // The position in this list is the value of Weekday: 0 rings daily, 1 is Sunday and 7 is
  // Saturday. The dialog's combo and the web form both use the position as the number, so the
  // order must stay.
  for (const char* day : {"T\u00e4glich", "Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag",
                          "Samstag"})
    WeekdayNames.push_back(Translate(day));
}

std::string TSchaltUhr::DayText(int day) { return DayAbbreviation(day, false); }

void TSchaltUhr::HotkeyDown(THotkey* hotkey) {
  if (hotkey && hotkey->ActionIndex == 1 && OnReset) OnReset(this);
}

// Covers only the upper line with the current time. At height 48 the area ends at 23, just above
// 24, where the alarm line that the clock does not change begins.
void TSchaltUhr::InvalidateTime() {
  const int fw = FrameWidth();
  InvalidateRect({fw, fw, Width - fw, Height / 2 - 1});
}


void TSchaltUhr::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  PaintFace(canvas, *this, HalfHeight(*this));
  const int fw = FrameWidth();
  const int x0 = fw + Height / 6 + 2;
  // Both times start in the same column, to the right of the day text. With a font height of 20
  // that is 34 pixels after x0.
  const int x1 = x0 + static_cast<int>(DelphiRound(canvas.Font.Height * 1.7L));
  const TTimeOfDay alarm = Alarm();
  canvas.Font.Color = AlarmFarbe;
  // A weekday no day has (stored from the web) shows no day at all.
  if (!DayText(Weekday).empty()) canvas.TextOut(x0, Height / 2, DayText(Weekday) + ", ");
  canvas.TextOut(x1, Height / 2, LongTimeText(alarm.Hour, alarm.Minute, alarm.Second));
  const TLocalDateTime now = Clock().LocalNow();
  canvas.Font.Color = ZeitFarbe;
  canvas.TextOut(x0, fw + 2, DayText(now.DayOfWeek) + ", ");
  canvas.TextOut(x1, fw + 2, TmText(userlocale::LongTimeFormat(), now));
  canvas.ResetClipRect();
  canvas.Brush.Style = bsSolid;
}

void TSchaltUhr::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  WriteSizeAndColours(w, *this, ZeitFarbe);
  w.WriteRawUInt32(static_cast<std::uint32_t>(AlarmFarbe));
  w.WriteRawDouble(AlarmTime);
  w.WriteInteger(Weekday);
}

void TSchaltUhr::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  ZeitFarbe = ReadSizeAndColours(r, *this);
  AlarmFarbe = static_cast<TColor>(r.ReadRawUInt32());
  AlarmTime = r.ReadRawDouble();
  // Not a time of day at all: midnight, rather than a value no format can show.
  if (!std::isfinite(AlarmTime)) AlarmTime = 0;
  // Records of version 1 hold no weekday. Reading one anyway would use up bytes that belong to
  // whatever follows, so the element keeps the day it has.
  if (version > 1) Weekday = r.ReadInteger();
  Invalidate();
}

int TSchaltUhr::EditProperties() {
  TPropScrollbox& sheet = panel::ElementSheet(Hint, 18205);
  sheet.AddCaption(Translate("Alarm"));
  sheet.AddDayTime(Translate("Zeit"), AlarmTime);
  // A stored day outside the list (a damaged file, a web request) shows as no choice at all,
  // as the element shows no day for it, rather than as a day that would never come.
  int day = Weekday >= 0 && Weekday <= 7 ? Weekday : -1;
  sheet.AddCombo(Translate("Wochentag"), day, WeekdayNames, 120);
  sheet.AddCaption(Translate("Farbe"));
  sheet.AddColor(Translate("Zeit"), ZeitFarbe);
  sheet.AddColor(Translate("Alarm"), AlarmFarbe);
  panel::AddBackgroundRow(*this);
  panel::AddHotkeyRows(sheet, *this);
  panel::AddHintRows(*this);
  // Taken before the dialog runs, because the time row works on AlarmTime itself.
  const TTimeOfDay before = Alarm();
  const int weekdayBefore = Weekday;
  const int result = Default_Dlg().ShowModal();
  // The row's choice is stored; a row left without one keeps the stored day.
  if (day >= 0) Weekday = day;
  const TTimeOfDay after = Alarm();
  // Compares hours, minutes and seconds instead of the raw AlarmTime, since the same time encoded
  // again can differ in its last bits. SettingsConfirmed is thus called only for a real change
  // accepted with OK, and TakeNewerSettings in LoadState can then let it win over the state file.
  if (result == mrOk && (Weekday != weekdayBefore || after.Hour != before.Hour || after.Minute != before.Minute ||
                         after.Second != before.Second))
    SettingsConfirmed();
  update();
  return result;
}

// Stores the alarm as whole seconds under a section named after the prefix and Designation.
// LoadState builds the same section name, so an element with a changed Designation no longer finds
// its values.
void TSchaltUhr::SaveState(TIniFile& ini, const std::string& prefix) {
  StateRemembered();
  const std::string s = prefix + "." + Designation;
  const TTimeOfDay t = Alarm();
  ini.WriteInteger(s, "Hour", t.Hour);
  ini.WriteInteger(s, "Minute", t.Minute);
  ini.WriteInteger(s, "Second", t.Second);
  ini.WriteInteger(s, "Day", Weekday);
}

bool TSchaltUhr::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string s = prefix + "." + Designation;
  // In this mode the element stays untouched; the answer only tells whether all four keys are
  // there.
  if (checkOnly) {
    for (const char* key : {"Hour", "Minute", "Second", "Day"})
      if (!ini.ValueExists(s, key)) return false;
    return true;
  }
  if (TakeNewerSettings()) return true;
  // A key the file lacks keeps what the element has: the panel loads its last setting
  // before the first stop wrote one, and the project's alarm must survive that.
  const TTimeOfDay t = Alarm();
  Weekday = ini.ReadInteger(s, "Day", Weekday);
  // Damaged numbers are pulled into range, so an hour of 99 becomes 23.
  AlarmTime = EncodeTimeOfDay(std::clamp(ini.ReadInteger(s, "Hour", t.Hour), 0, 23),
                              std::clamp(ini.ReadInteger(s, "Minute", t.Minute), 0, 59),
                              std::clamp(ini.ReadInteger(s, "Second", t.Second), 0, 59));
  Invalidate();
  return true;
}

void TSchaltUhr::WriteDetailHtml(TStringList& lines) {
  if (!BeginDetailPage(lines)) return;
  lines.Add(Translate("Alarm") + " (H:M:S-" + Translate("Wochentag") + ")");
  lines.Add("<form action=\"/Submit\">");
  const TTimeOfDay t = Alarm();
  // Each opening text passed to select ends inside the name attribute, and this completes it.
  const std::string field = WebFieldName(*this) + "\">";
  // Writes one drop-down list whose values are a letter and a number, such as H7 or M30. All four
  // lists share one field name, so the letter is what tells WebValue which part of the alarm a
  // value belongs to.
  const auto select = [&](const char* open, char letter, int count, int current,
                          const std::vector<std::string>* texts, const char* close) {
    lines.Add(std::string(open) + field);
    for (int i = 0; i < count; ++i) {
      const std::string text = texts ? (*texts)[static_cast<std::size_t>(i)] : std::to_string(i);
      lines.Add("<option VALUE=\"" + std::string(1, letter) + std::to_string(i) + (i == current ? "\"selected>" : "\">") +
                text);
    }
    lines.Add(close);
  };
  select("<select name=\"", 'H', 24, t.Hour, nullptr, "</select>");
  select(":<select name=\"", 'M', 60, t.Minute, nullptr, "</select>");
  select(":<select name=\"", 'S', 60, t.Second, nullptr, "</select>");
  select("-<select name=\"", 'D', 8, Weekday, &WeekdayNames, "</select></BR></BR>");
  AddSubmitLines(lines);
}

// Changes one part of the alarm per call and keeps the others. With the alarm at 06:15:00, the
// text M30 gives 06:30:00. An unknown letter, a missing number or a time part out of range leaves
// the alarm as it was.
void TSchaltUhr::WebValue(const std::string& text) {
  // Only a page that offered the form may change the alarm.
  if (!RuntimeEditable || text.empty()) return;
  int n = 0;
  // substr(1) needs at least one character and would throw on an empty text, which the check above
  // has ruled out.
  if (!TryStrToInt(std::string_view(text).substr(1, 1000), n)) return;
  TTimeOfDay t = Alarm();
  switch (text[0]) {
    case 'D': Weekday = n; break;
    case 'H':
      if (n < 0 || n > 23) return;
      t.Hour = n;
      break;
    case 'M':
      if (n < 0 || n > 59) return;
      t.Minute = n;
      break;
    case 'S':
      if (n < 0 || n > 59) return;
      t.Second = n;
      break;
    default: return;
  }
  AlarmTime = EncodeTimeOfDay(t.Hour, t.Minute, t.Second, t.Millisecond);
  Invalidate();
}

// ---- switching times ----

void TSchaltZeit::Assign(const TSchaltZeit& s) {
  Hour = s.Hour;
  Minute = s.Minute;
  Second = s.Second;
  Day = s.Day;
  Action = s.Action;
}

// Nine bytes per entry: four 16-bit numbers and one byte for the action. ReadFromStream must keep
// the same order; it checks no ranges, which is why the time switch calls Clamp on each entry it
// reads.
void TSchaltZeit::WriteToStream(TWriter& w) const {
  w.WriteRawUInt16(Hour);
  w.WriteRawUInt16(Minute);
  w.WriteRawUInt16(Second);
  w.WriteRawUInt16(Day);
  w.WriteRawUInt8(Action ? 1 : 0);
}

void TSchaltZeit::ReadFromStream(TReader& r) {
  Hour = r.ReadRawUInt16();
  Minute = r.ReadRawUInt16();
  Second = r.ReadRawUInt16();
  Day = r.ReadRawUInt16();
  Action = r.ReadRawUInt8() != 0;
}

// Orders by day, then by time. At the same moment the answer depends on a alone: an entry that
// switches off comes before one that switches on, so the on state is what remains. Two off entries
// at one moment each precede the other, so this is not the strict order std::sort requires.
bool TSchaltZeit::Precedes(const TSchaltZeit& a, const TSchaltZeit& b) {
  if (a.Day != b.Day) return a.Day < b.Day;
  if (a.TimeOfDay() != b.TimeOfDay()) return a.TimeOfDay() < b.TimeOfDay();
  return !a.Action;
}

std::string TSchaltZeit::ActionText() const {
  if (LanguageColumn() > 0) return Action ? "ON" : "OFF";
  return Action ? "einschalten" : "ausschalten";
}

std::string TSchaltZeit::DayText() const { return DayAbbreviation(Day, true); }

// Gives, for example, "Mo. " followed by the time in the user's long format and ON. The daily
// switch leaves the day out, as its entries carry day 0, which has no text.
std::string TSchaltZeit::ListText(bool withDay) const {
  return (withDay ? DayText() + ". " : std::string()) + LongTimeText(Hour, Minute, Second) + " " + ActionText();
}

// Exchanges pairs in two fixed loops, so it ends even when Precedes is true both ways. The time
// needed grows with the square of the list's length.
void SortSwitchTimes(TSwitchTimes& list) {
  for (std::size_t i = 0; i + 1 < list.size(); ++i)
    for (std::size_t j = i + 1; j < list.size(); ++j)
      if (TSchaltZeit::Precedes(*list[j], *list[i])) std::swap(list[i], list[j]);
}

void ClearSwitchTimes(TSwitchTimes& list) {
  while (!list.empty()) list.pop_back();
}

void DeleteSwitchTime(TSwitchTimes& list, int index) {
  // The sign is tested before the cast; otherwise -1 would turn into a huge index. An index
  // outside the list changes nothing.
  if (index >= 0 && static_cast<std::size_t>(index) < list.size()) list.erase(list.begin() + index);
}

// The list owns its entries through unique_ptr, so a copy needs new objects. Edits to the copy, as
// in the dialog, then leave the original list alone.
TSwitchTimes CopySwitchTimes(const TSwitchTimes& list) {
  TSwitchTimes out;
  out.reserve(list.size());
  for (const auto& e : list) {
    out.push_back(std::make_unique<TSchaltZeit>());
    out.back()->Assign(*e);
  }
  return out;
}

bool SameSwitchTimes(const TSwitchTimes& a, const TSwitchTimes& b) {
  const auto same = [](const auto& x, const auto& y) {
    return x->Hour == y->Hour && x->Minute == y->Minute && x->Second == y->Second && x->Day == y->Day &&
           x->Action == y->Action;
  };
  // Lists of different length are unequal, and the order of the entries counts. Fired is not
  // compared, so a switch that has merely run is not seen as changed.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

// ---- weekly and daily time switches ----

TWochenSchaltuhr::TWochenSchaltuhr(bool daily) : daily_(daily) {
  InitClockFace(*this, 128, 48);
  Hint = daily ? ByLanguage("Tagesschaltuhr", "Day timer", "Timer journalier")
               : ByLanguage("Wochenschaltuhr", "Week timer", "Timer semaine");
  RuntimeEditable = true;
}

// Brings an entry into the range the switch can handle: hour 30 becomes 23, and for the weekly
// switch day 0 becomes 1 and day 9 becomes 7. The daily switch sets day 0 everywhere, here and in
// SetNow, so that Precedes decides by time alone.
void TWochenSchaltuhr::Clamp(TSchaltZeit& e) const {
  e.Hour = std::min<std::uint16_t>(e.Hour, 23);
  e.Minute = std::min<std::uint16_t>(e.Minute, 59);
  e.Second = std::min<std::uint16_t>(e.Second, 59);
  e.Day = daily_ ? 0 : std::clamp<std::uint16_t>(e.Day, 1, 7);
}

void TWochenSchaltuhr::SetNow() {
  const TLocalDateTime now = Clock().LocalNow();
  NowEntry.Hour = static_cast<std::uint16_t>(now.Hour);
  NowEntry.Minute = static_cast<std::uint16_t>(now.Minute);
  NowEntry.Second = static_cast<std::uint16_t>(now.Second);
  NowEntry.Day = daily_ ? 0 : static_cast<std::uint16_t>(now.DayOfWeek);
  // With Action false, Precedes(NowEntry, e) is true when both name the same moment, so that
  // comparison treats the entry as still to come.
  NowEntry.Action = false;
}

// Works out the state from the clock alone, as if the switch had been running all along. With
// daily entries 06:00 on and 22:00 off, at 03:00 the state is off, left by the last entry; at
// 12:00 it is on, the first entry is marked and NextIndex is 1.
void TWochenSchaltuhr::Resync() {
  for (auto& e : Entries) e->Fired = false;
  // Set before the empty check, so an empty list does not bring CheckTimes back here for the same
  // day change on each call.
  LastDay = static_cast<std::uint16_t>(Clock().LocalNow().DayOfWeek);
  if (Entries.empty()) return;
  SetNow();
  LastNowEntry.Assign(NowEntry);
  NextIndex = 0;
  if (!TSchaltZeit::Precedes(*Entries.front(), NowEntry)) {
    // Before the first entry of the week (or day): what the last one left.
    SwitchState = Entries.back()->Action;
    return;
  }
  // Goes through the entries already past, marks them so that CheckTimes does not run them again,
  // and stops at the first one still to come. If all are past, NextIndex stays on the last, whose
  // mark holds CheckTimes back until the day changes.
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    NextIndex = static_cast<int>(i);
    if (!TSchaltZeit::Precedes(*Entries[i], NowEntry)) return;
    SwitchState = Entries[i]->Action;
    Entries[i]->Fired = true;
  }
}

void TWochenSchaltuhr::CheckTimes() {
  // Every round executes one entry and marks it; a round that executes nothing ends
  // the call, so it runs at most once per entry and once more.
  for (std::size_t round = 0; round <= Entries.size(); ++round) {
    // A new day clears the marks through Resync, which is what lets a daily entry run again.
    if (Clock().LocalNow().DayOfWeek != LastDay) Resync();
    if (Entries.empty()) return;
    SetNow();
    // A clock that was set back makes the marks and NextIndex wrong, so they are worked out again.
    // A reading equal to the last one also ends up here, because NowEntry.Action is false.
    if (TSchaltZeit::Precedes(NowEntry, LastNowEntry)) Resync();
    LastNowEntry.Assign(NowEntry);
    if (NextIndex < 0 || static_cast<std::size_t>(NextIndex) >= Entries.size()) NextIndex = 0;
    TSchaltZeit& e = *Entries[static_cast<std::size_t>(NextIndex)];
    // The next entry waits if it has already run, belongs to another weekday or is still to come.
    // Looking at this one entry is enough because the list is in order.
    if (e.Fired || (!daily_ && e.Day != NowEntry.Day) || TSchaltZeit::Precedes(NowEntry, e)) return;
    SwitchState = e.Action;
    e.Fired = true;
    // Entries that became due since the last call are run one after another in later rounds, so
    // the last of them decides SwitchState.
    NextIndex = static_cast<std::size_t>(NextIndex) + 1 >= Entries.size() ? 0 : NextIndex + 1;
  }
}

void TWochenSchaltuhr::InvalidateClock() {
  const int fw = FrameWidth();
  InvalidateRect({fw, fw, Width - fw, Height - fw});
}


void TWochenSchaltuhr::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  PaintFace(canvas, *this, HalfHeight(*this));
  const int fw = FrameWidth(), x = fw + Height / 6 + 2;
  canvas.Font.Color = ZeichenFarbe;
  const TLocalDateTime now = Clock().LocalNow();
  canvas.TextOut(x, fw + 2, TmText(userlocale::ShortDateFormat(), now));
  canvas.TextOut(x, Height / 2, TmText(userlocale::LongTimeFormat(), now));
  canvas.ResetClipRect();
  canvas.Brush.Style = bsSolid;
}

void TWochenSchaltuhr::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  WriteSizeAndColours(w, *this, ZeichenFarbe);
  w.WriteInteger(Tag);
  w.WriteInteger(static_cast<std::int32_t>(Entries.size()));
  for (const auto& e : Entries) e->WriteToStream(w);
}

void TWochenSchaltuhr::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  ZeichenFarbe = ReadSizeAndColours(r, *this);
  Tag = r.ReadInteger();
  const int n = r.ReadInteger();
  // A negative count would skip the loop and pass for an empty list, so it is reported as a read
  // error.
  if (n < 0) throw EReadError(readreason::kSwitchingTimes);
  TSwitchTimes read;
  // Entries are added as they are read: a count beyond the record ends in the
  // stream's read error, never in a huge allocation.
  for (int i = 0; i < n; ++i) {
    auto e = std::make_unique<TSchaltZeit>();
    e->ReadFromStream(r);
    Clamp(*e);
    read.push_back(std::move(e));
  }
  // The old list is replaced only after every entry has been read; an exception on the way leaves
  // Entries as they were.
  Entries = std::move(read);
  Invalidate();
}

int TWochenSchaltuhr::EditProperties() {
  TWochenUhr_Dlg dlg(daily_, this);
  dlg.setWindowTitle(QString::fromStdString(Hint));
  dlg.HelpContext = daily_ ? 18210 : 18215;
  dlg.SetColours(ZeichenFarbe, HintergrundFarbe);
  // The dialog works on a copy, so leaving it without OK changes nothing in the element.
  dlg.Times = CopySwitchTimes(Entries);
  dlg.HintEdit->setText(QString::fromStdString(Hint));
  dlg.SetEditable(RuntimeEditable, userEdit);
  const int result = dlg.Execute();
  if (result == mrOk) {
    RuntimeEditable = dlg.Editable();
    Hint = dlg.HintEdit->text().toStdString();
    ZeichenFarbe = dlg.TextColour();
    SetHintergrundFarbe(dlg.BackgroundColour());
    // Must come before the assignment below, after which both lists would be equal and no change
    // would be noticed.
    if (!SameSwitchTimes(Entries, dlg.Times)) SettingsConfirmed();
    Entries = CopySwitchTimes(dlg.Times);
    // The copied entries carry no marks from the old list and NextIndex may point anywhere in the
    // new one, so both are set up again from the clock.
    Resync();
  }
  update();
  return result;
}

void TWochenSchaltuhr::SaveState(TIniFile& ini, const std::string& prefix) {
  StateRemembered();
  const std::string s = prefix + "." + Designation;
  ini.WriteInteger(s, "ActionCount", static_cast<int>(Entries.size()));
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    const TSchaltZeit& e = *Entries[i];
    // Keys are numbered from 1: Hour1, Minute1 and so on up to ActionCount. LoadState counts the
    // same way.
    const std::string n = std::to_string(i + 1);
    ini.WriteInteger(s, "Hour" + n, e.Hour);
    ini.WriteInteger(s, "Minute" + n, e.Minute);
    ini.WriteInteger(s, "Second" + n, e.Second);
    if (!daily_) ini.WriteInteger(s, "Day" + n, e.Day);
    ini.WriteBool(s, "Action" + n, e.Action);
  }
}

bool TWochenSchaltuhr::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string s = prefix + "." + Designation;
  // Only checks that the list is complete. Two weekly entries need ten numbered keys and two daily
  // ones eight, as the daily switch writes no Day. The first missing key ends the loop, so even a
  // huge count stops early.
  if (checkOnly) {
    if (!ini.ValueExists(s, "ActionCount")) return false;
    const int count = ini.ReadInteger(s, "ActionCount", 0);
    if (count < 0) return false;
    for (int i = 1; i <= count; ++i)
      for (const char* key : {"Hour", "Minute", "Second", "Day", "Action"}) {
        if (daily_ && std::string_view(key) == "Day") continue;
        if (!ini.ValueExists(s, key + std::to_string(i))) return false;
      }
    return true;
  }
  // No list in the file (the panel loads its last setting before the first stop wrote
  // one), or a list confirmed in the dialog since: the element's list stays.
  if (TakeNewerSettings() || !ini.ValueExists(s, "ActionCount")) {
    // Even an unchanged list needs this, since the time of day may be different from when the
    // state was last worked out.
    Resync();
    return true;
  }
  const int count = ini.ReadInteger(s, "ActionCount", 0);
  // A damaged state file: the list stays as the project has it.
  if (count < 0) return false;
  TSwitchTimes read;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    // Stop at the first entry the file lacks: a huge count must not fill memory.
    if (!ini.ValueExists(s, "Hour" + n) && !ini.ValueExists(s, "Action" + n)) break;
    auto e = std::make_unique<TSchaltZeit>();
    // Clamps before narrowing to 16 bits; the other way round 65543 would wrap to 7 and look
    // valid. A missing key reads as 0, and for the weekly switch Clamp then turns day 0 into 1.
    const auto field = [&](const char* key, int high) {
      return static_cast<std::uint16_t>(std::clamp(ini.ReadInteger(s, key + n, 0), 0, high));
    };
    e->Hour = field("Hour", 23);
    e->Minute = field("Minute", 59);
    e->Second = field("Second", 59);
    e->Day = daily_ ? 0 : field("Day", 7);
    e->Action = ini.ReadBool(s, "Action" + n, false);
    Clamp(*e);
    read.push_back(std::move(e));
  }
  Entries = std::move(read);
  Resync();
  Invalidate();
  return true;
}

void TWochenSchaltuhr::WriteDetailHtml(TStringList& lines) {
  if (!BeginDetailPage(lines)) return;
  for (const auto& e : Entries) lines.Add(e->ListText(!daily_) + "</BR>");
  lines.Add("</BR>");
  lines.Add(daily_ ? "H;M;S;STAT</BR>" : "H;M;S;D;STAT</BR>");
  lines.Add("<form action=\"/Submit\">");
  // The text area starts out with the present list, in the field order WebValue expects and with a
  // carriage return ending each entry. A submission therefore replaces the whole list and does not
  // add to it.
  lines.Add("<textarea name=\"" + WebFieldName(*this) + "\" cols=\"20\" rows=\"10\" wrap=\"off\">");
  for (const auto& e : Entries) {
    lines.Add(std::to_string(e->Hour) + ";");
    lines.Add(std::to_string(e->Minute) + ";");
    lines.Add(std::to_string(e->Second) + ";");
    if (!daily_) lines.Add(std::to_string(e->Day) + ";");
    lines.Add(e->Action ? "1" : "0");
    lines.Add("\r");
  }
  lines.Add("</textarea></BR>");
  AddSubmitLines(lines);
}

namespace {

// Accepts CR, LF or the pair CR LF as the end of a row and drops empty rows, so blank lines in the
// text area do no harm.
std::vector<std::string> SplitRows(const std::string& text) {
  std::vector<std::string> rows;
  std::string row;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (!row.empty()) rows.push_back(row);
      row.clear();
    } else {
      row += c;
    }
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

std::string TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// Splits at semicolons, trims blanks and drops empty parts. The rest after the last semicolon is
// taken untrimmed, and nothing is added if the row ends with one, so "7;30;0;2;1;" still gives
// five fields.
std::vector<std::string> SplitFields(const std::string& row) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = row.find(';'); at != std::string::npos; at = row.find(';', start)) {
    std::string part = TrimBlanks(std::string_view(row).substr(start, at - start));
    if (!part.empty()) parts.push_back(part);
    start = at + 1;
  }
  if (start < row.size()) parts.push_back(row.substr(start));
  return parts;
}

}  // namespace

// Reads one entry per row; for the weekly switch 7;30;0;2;1 means Monday 07:30:00 on. The rows are
// collected first, and one that fails a test discards the whole submission and keeps the old list.
// An empty text has no rows and so clears the list.
void TWochenSchaltuhr::WebValue(const std::string& text) {
  if (!RuntimeEditable) return;
  const std::size_t fields = daily_ ? 4 : 5;
  TSwitchTimes read;
  for (const std::string& row : SplitRows(text)) {
    const std::vector<std::string> parts = SplitFields(row);
    if (parts.size() != fields) return;
    std::uint16_t v[5] = {};
    for (std::size_t i = 0; i < fields; ++i) {
      int n = 0;
      if (!TryStrToInt(parts[i], n)) return;
      v[i] = static_cast<std::uint16_t>(n);
    }
    auto e = std::make_unique<TSchaltZeit>();
    e->Hour = v[0];
    e->Minute = v[1];
    e->Second = v[2];
    e->Day = daily_ ? 0 : v[3];
    // The action is the last field, the fourth for the daily switch and the fifth for the weekly
    // one. Any number but 0 means on.
    e->Action = v[fields - 1] != 0;
    if (e->Hour >= 24 || e->Minute >= 60 || e->Second >= 60 || (!daily_ && (e->Day < 1 || e->Day > 7))) return;
    read.push_back(std::move(e));
  }
  Entries = std::move(read);
  // Rows may be typed in any order, but Resync takes the first entry as the earliest and stops at
  // the first one still to come, so sorting has to happen before it.
  SortSwitchTimes(Entries);
  Resync();
  Invalidate();
}
