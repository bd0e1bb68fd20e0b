// The stopwatch, the alarm clock and the weekly and daily time switches, with their
// components, on the virtual clock: edges and times of the stopwatch, alarm windows
// across midnight, weekdays and a clock set back, switching lists, web values and
// pages, run-time state, records from hand-made bytes and the symbols.
#include <QAction>
#include <QMenu>

#include "PanelFixture.h"
#include "core/Format.h"
#include "frontpanel/FP_Uhren.h"
#include "frontpanel/bound/BT_Uhren.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "platform/Locale.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestModal.h"

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;  // ticks of the virtual 1 GHz counter

// A stopwatch element that notes the cells it asks to repaint.
class TRecordingStopUhr : public TStopUhr {
 public:
  std::vector<TRect> Cells;

 protected:
  // Notes the cell and does not call the base class, so the list holds the requests in the order
  // they were made.
  void InvalidateRect(const TRect& r) override { Cells.push_back(r); }
};

// The clock tests: fixed time formats, German texts and a virtual clock standing on
// Sunday 2024-06-02 05:00 local time, moved by the tests.
class ClockTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    globals::LanguageIndex = 0;
    // With a billion ticks a second, the tick counts in these tests read as nanoseconds:
    // 2'500'000'000 is 2.5 seconds.
    globals::PerformanceFrequency = kSecond;
    panel::RootPanelName = "MainModul";
    panel::WebClientNo = 0;
    userlocale::SetOverride(userlocale::Override{"", "%H:%M:%S", "%d.%m.%Y"});
  }
  // Puts the global format override and language index back. HintAndDayTexts leaves index 1
  // behind, for example, which would change the texts other tests expect.
  void TearDown() override {
    userlocale::SetOverride(std::nullopt);
    globals::LanguageIndex = 0;
    PanelTest::TearDown();
  }
  // Day of June 2024: 2 is a Sunday, 3 a Monday.
  void SetWall(int day, int h, int m, int s, int ms = 0) {
    // ShiftWallClock takes a distance, so this is the target time less the present one. It may be
    // negative, which is how the tests set the clock back.
    clock->ShiftWallClock(WallClockMsOfLocal(2024, 6, day, h, m, s, ms) - clock->WallClockMs());
  }
  TVirtualClockScope clock{1'000'000, {.WallClockMs = WallClockMsOfLocal(2024, 6, 2, 5, 0, 0)}};
};

// The clocks look at the wall time on every twentieth TimerTick. Starting from a tick count of 0,
// this makes exactly one check and leaves the count at 0 again.
template <class C>
void Tick20(C& component) {
  for (int i = 0; i < 20; ++i) component.TimerTick();
}

std::string TextOut(const TIOBauteil& c, int i) { return c.Outputs[static_cast<std::size_t>(i)]->GetText(); }

// ---- stopwatch ----

using Stopwatch = ClockTest;

// Input 0 starts and input 1 stops, both on a falling edge. The constructor therefore raises all
// three inputs and steps once, so that the component has seen them high before a test pulls one
// low.
struct TStopwatch : TBound<TBTStopUhr, TStopUhr> {
  TDrive drive{*component};
  TStopwatch() {
    component->SimStart();
    for (int i = 0; i < 3; ++i) drive.Bit(i, true);
    drive.Step();
  }
  // A falling edge at the inputs named, then high again.
  void Fall(std::initializer_list<int> inputs) {
    // The inputs go high again without a Step, so the component sees the rise in the next one. Two
    // calls in a row for the same input would give it no second edge.
    for (int i : inputs) drive.Bit(i, false);
    drive.Step();
    for (int i : inputs) drive.Bit(i, true);
  }
};

TEST_F(Stopwatch, EdgesStartAndStopAndTheTimeAddsUp) {
  TStopwatch w;
  w.Fall({0});
  // The first run lasts 2.5 s, and the 7.5 s that follow the stop must not count. The second run
  // adds 0.5 s up to the check while running and another 0.5 s up to the stop, which makes 3.5 s.
  clock->Advance(2'500'000'000);
  w.Fall({1});
  EXPECT_EQ(Out(*w.component, 0), 2.5L);
  clock->Advance(7'500'000'000);
  w.Fall({0});
  clock->Advance(500'000'000);
  w.drive.Step();
  EXPECT_TRUE(w.element.Running);
  EXPECT_EQ(TextOut(*w.component, 1), "00:00:03:000") << "tenths while running";
  clock->Advance(500'000'000);
  w.Fall({1});
  EXPECT_EQ(Out(*w.component, 0), 3.5L);
  EXPECT_EQ(TextOut(*w.component, 1), "00:00:03:500");
  EXPECT_EQ(w.element.TimeText, "00:00:03:500");
}

TEST_F(Stopwatch, RunAndStopInOneCycleStartAndStopAtOnce) {
  TStopwatch w;
  // Both edges arrive in the same step. The watch starts and stops at the same tick count, so it
  // stands with nothing elapsed.
  w.Fall({0, 1});
  EXPECT_FALSE(w.element.Running);
  EXPECT_EQ(Out(*w.component, 0), 0);
  EXPECT_EQ(w.component->ElapsedTicks(), 0);
}

TEST_F(Stopwatch, AHighLevelLeftByTheLastRunGivesAnEdgeInTheNext) {
  TStopwatch w;
  // No step runs between stop and start, so input 0 still counts as high from the constructor's
  // step. If SimStart forgot that level, the low that follows would be no edge and the watch would
  // stay still.
  w.component->SimStop();
  w.component->SimStart();
  w.drive.Bit(0, false).Step();
  EXPECT_TRUE(w.element.Running);
}

TEST_F(Stopwatch, FormatsElapsedTimes) {
  const std::int64_t hms = ((1 * 60 + 2) * 60 + 3) * kSecond + 456'000'000;
  // A standing watch shows milliseconds, cut and not rounded: 999'999 ticks more still read 456. A
  // running one shows tenths, so 456 becomes 400. Hours may take more than two digits, up to the
  // largest tick count, which is 2562047 hours and a rest.
  const struct {
    std::int64_t ticks;
    bool running;
    const char* text;
  } rows[] = {
      {0, false, "00:00:00:000"},           {0, true, "00:00:00:000"},
      {hms, false, "01:02:03:456"},         {hms, true, "01:02:03:400"},
      {hms + 999'999, false, "01:02:03:456"}, {100 * 3600 * kSecond, false, "100:00:00:000"},
      {-5, false, "00:00:00:000"},          {INT64_MAX, false, "2562047:47:16:854"},
  };
  for (const auto& row : rows) {
    TStopUhr e;
    // The elapsed time is CurrentCount less StartCount. For the negative row that is 0 - 5 = -5
    // ticks, which must read as zero.
    e.StartCount = row.ticks < 0 ? 5 : 0;
    e.CurrentCount = row.ticks < 0 ? 0 : row.ticks;
    e.Running = row.running;
    EXPECT_EQ(e.FormatElapsed(), row.text) << row.ticks;
  }
}

TEST_F(Stopwatch, StopsItselfAtNinetyNineHours) {
  TStopUhr e;
  int stops = 0;
  e.OnStop = [&](TStopUhr*) { ++stops; };
  // One tick short of 99 hours. The limit is tested while the text is formatted, and it takes
  // effect at exactly 99 hours, even though this element is not running.
  e.CurrentCount = 99 * 3600 * kSecond - 1;
  e.FormatElapsed();
  EXPECT_EQ(stops, 0);
  e.CurrentCount = 99 * 3600 * kSecond;
  e.FormatElapsed();
  EXPECT_EQ(stops, 1);

  // In a bound pair the same limit really stops the watch. The text then has the full milliseconds
  // of a standing watch.
  TStopwatch w;
  w.Fall({0});
  clock->Advance(99 * 3600 * kSecond);
  w.drive.Step();
  EXPECT_FALSE(w.element.Running);
  EXPECT_EQ(w.element.TimeText, "99:00:00:000");
}

TEST_F(Stopwatch, RepaintsOnlyTheCellsThatChanged) {
  TRecordingStopUhr e;
  // One second after 9:59:59 all six digits change, from 09:59:59 to 10:00:00, while the colons
  // and the milliseconds stay the same.
  e.CurrentCount = (9 * 3600 + 59 * 60 + 59) * kSecond;
  e.ShowTime();
  // The first ShowTime repaints cells of its own. They are dropped so that the list holds just the
  // effect of the step that follows.
  e.Cells.clear();
  e.CurrentCount += kSecond;
  e.ShowTime();
  ASSERT_EQ(e.TimeText, "10:00:00:000");
  // Independent measure of where the digits stand in the large font.
  TBitmap b(1, 1);
  TCanvas& c = b.Canvas();
  c.Font.Name = "Arial";
  // These lines repeat the element's layout: the font height is the element's height less both
  // frames and 4, and the text starts a twelfth of the height plus 2 inside the frame. A change to
  // the painting has to be made here as well.
  const int fw = e.FrameWidth();
  c.Font.Height = e.Height - 2 * fw - 4;
  const int x0 = fw + e.Height / 12 + 2, y0 = fw + 2, h = c.TextHeight("0");
  std::vector<TRect> expected;
  // Positions 2 and 5 are the colons. A cell starts where the text before it ends, so its left
  // edge is the measured width of that leading part.
  for (int i : {0, 1, 3, 4, 6, 7}) {
    const int x = x0 + c.TextWidth(e.TimeText.substr(0, static_cast<std::size_t>(i)));
    expected.push_back({x, y0, x + c.TextWidth(e.TimeText.substr(static_cast<std::size_t>(i), 1)), y0 + h});
  }
  EXPECT_EQ(e.Cells, expected);

  // The first millisecond digit sits in the small font after the colon.
  e.Cells.clear();
  // A tenth of a second changes just the character at position 9, the first of the three
  // millisecond digits, so one cell is expected.
  e.CurrentCount += 100'000'000;
  e.ShowTime();
  ASSERT_EQ(e.Cells.size(), 1u);
  EXPECT_GT(e.Cells[0].Left, expected.back().Right);
  e.Cells.clear();
  e.ShowTime();
  EXPECT_TRUE(e.Cells.empty()) << "an unchanged text repaints nothing";
}

TEST_F(Stopwatch, RunTimeStateKeepsTheElapsedTicks) {
  // The tick count is the high word times 2^32 plus the low word taken as unsigned. High 1 with
  // low 0x80000000 gives 6'442'450'944 ticks, or 6.442 s. High -1 with low -1 gives -1 tick, which
  // loads as zero.
  TTempDir dir;
  // Written the Windows way, "TimeL" is the low word read as a signed number.
  const struct {
    const char* what;
    int high, low;
    bool running;
    std::int64_t ticks;
    Extended t;
    const char* text;
  } rows[] = {
      {"bit 31 of the low word set", 1, static_cast<int>(0x80000000u), false, 0x1'8000'0000LL, 6.442L,
       "00:00:06:442"},
      {"two seconds, standing", 0, static_cast<int>(2 * kSecond), false, 2 * kSecond, 2, "00:00:02:000"},
      {"a damaged negative time", -1, -1, true, 0, 0, "00:00:00:000"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The rows share one file; each overwrites all three keys, so nothing is left over from the
    // row before.
    TIniFile ini(dir.Path() / "state.ini");
    ini.WriteInteger("MAIN.Stp1", "TimeH", row.high);
    ini.WriteInteger("MAIN.Stp1", "TimeL", row.low);
    ini.WriteBool("MAIN.Stp1", "Running", row.running);
    TStopwatch w;
    // The number is part of the section name: path MAIN and number 1 give "MAIN.Stp1". Without it,
    // LoadState would not look where the keys were written.
    w.component->Number = 1;
    w.component->LoadState(ini, "MAIN", 0);
    EXPECT_EQ(w.component->ElapsedTicks(), row.ticks);
    EXPECT_EQ(w.element.Running, row.running);
    EXPECT_EQ(Out(*w.component, 0), row.t);
    EXPECT_EQ(w.element.TimeText, row.text);
  }

  TStopwatch w;
  w.component->Number = 1;
  w.Fall({0});
  // Chosen so that the low word is exactly 0x80000000, which is INT32_MIN when written as a signed
  // number.
  clock->Advance(0x1'8000'0000LL);
  w.drive.Step();
  TIniFile ini(dir.Path() / "round.ini");
  w.component->SaveState(ini, "MAIN");
  EXPECT_EQ(ini.ReadInteger("MAIN.Stp1", "TimeL", 0), INT32_MIN) << "still written signed";
  TStopwatch read;
  read.component->Number = 1;
  read.component->LoadState(ini, "MAIN", 0);
  // The loaded watch is running, yet the count can be compared exactly because the virtual clock
  // does not move between saving and this check.
  EXPECT_EQ(read.component->ElapsedTicks(), 0x1'8000'0000LL);
  EXPECT_TRUE(read.element.Running);
}

TEST_F(Stopwatch, MenuAndHotKeysReachOnlyABoundComponent) {
  TStopUhr alone;
  std::vector<std::string> items;
  for (QAction* a : alone.PopupMenu()->actions()) items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"Start", "Stop", "-", "Reset"}));
  ASSERT_EQ(alone.Hotkeys.size(), 10u);
  // Key 65 is tied to action 1, which starts a bound watch. On the lone element neither the menu
  // entry nor the key has a component to act on, so Running stays false.
  alone.Hotkeys[0]->KeyCode = 65;
  alone.Hotkeys[0]->ActionIndex = 1;
  alone.PopupMenu()->actions()[0]->trigger();
  alone.KeyDown(65, 0);
  EXPECT_FALSE(alone.Running);

  TStopwatch w;
  w.element.Hotkeys[0]->KeyCode = 65;
  w.element.Hotkeys[0]->ActionIndex = 1;
  w.element.KeyDown(65, 0);
  EXPECT_TRUE(w.element.Running);
  clock->Advance(kSecond);
  w.element.PopupMenu()->actions()[1]->trigger();
  EXPECT_FALSE(w.element.Running);
  EXPECT_EQ(Out(*w.component, 0), 1);
  // Menu positions count from 0 and include the separator, so Reset is 3. Hot key actions are
  // numbered apart from that: action 1 starts the watch, while menu position 0 is Start.
  w.element.MenuClick(3);
  EXPECT_EQ(w.component->ElapsedTicks(), 0);
  EXPECT_EQ(Out(*w.component, 0), 0);
}

// ---- alarm clock ----

using AlarmClock = ClockTest;

// An alarm clock with its reset input held high, since a falling edge there resets it. The alarm
// is set before SimStart, and tests set the wall clock before constructing one, because the first
// check looks back to the time of the start.
struct TAlarm : TBound<TBTSchaltUhr, TSchaltUhr> {
  TDrive drive{*component};
  TAlarm(int h, int m, int s, int weekday) {
    element.AlarmTime = EncodeTimeOfDay(h, m, s);
    element.Weekday = weekday;
    drive.Bit(0, true);
    component->SimStart();
  }
  // The output is a voltage-like number; above 2.5 counts as high.
  bool Q() const { return Out(*component, 0) > 2.5L; }
};

TEST_F(AlarmClock, FiresWhenItsInstantLiesSinceTheLastCheck) {
  struct TCheck {
    int day, h, m, s, ms;
    bool q;
  };
  // An alarm fires when its instant lies after the last check and not after now. Checks at
  // 23:59:59 and 00:00:01 thus catch midnight, and 07:00:00.000 itself counts. Started at 08:00 on
  // its own day, a 07:00 alarm waits for the next week.
  const struct {
    const char* what;
    int h, m, s, weekday;
    TCheck start;
    std::vector<TCheck> checks;
  } rows[] = {
      {"daily at seven", 7, 0, 0, 0, {2, 6, 59, 58, 0, false},
       {{2, 6, 59, 59, 700, false}, {2, 7, 0, 0, 700, true}}},
      {"across midnight", 0, 0, 0, 0, {2, 23, 59, 58, 0, false},
       {{2, 23, 59, 59, 0, false}, {3, 0, 0, 1, 0, true}}},
      {"Monday, started on Sunday morning", 7, 0, 0, 2, {2, 5, 0, 0, 0, false},
       {{2, 23, 59, 59, 0, false}, {3, 0, 0, 0, 500, false}, {3, 6, 59, 59, 0, false}, {3, 7, 0, 0, 0, true}}},
      {"the clock set back from ten to nine", 12, 0, 0, 0, {2, 10, 0, 0, 0, false},
       {{2, 9, 0, 0, 0, false}, {2, 9, 0, 1, 0, false}, {2, 11, 59, 59, 0, false}, {2, 12, 0, 1, 0, true}}},
      {"a weekday no day has", 7, 0, 0, 9, {2, 6, 0, 0, 0, false}, {{2, 7, 0, 1, 0, false}, {3, 7, 0, 1, 0, false}}},
      {"a week later on its day", 7, 0, 0, 1, {2, 8, 0, 0, 0, false},
       {{3, 8, 0, 0, 0, false}, {9, 6, 0, 0, 0, false}, {9, 7, 30, 0, 0, true}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The clock is set before the alarm is built, so that the start time of the row, and not the
    // time left by the row before, becomes its first reference.
    SetWall(row.start.day, row.start.h, row.start.m, row.start.s, row.start.ms);
    TAlarm alarm(row.h, row.m, row.s, row.weekday);
    for (const TCheck& c : row.checks) {
      SetWall(c.day, c.h, c.m, c.s, c.ms);
      // One check for each entry. The component carries its last check time and its latch from one
      // entry to the next, so the order of the entries matters.
      Tick20(*alarm.component);
      EXPECT_EQ(alarm.Q(), c.q) << c.day << " " << c.h << ":" << c.m << ":" << c.s;
    }
  }
}

TEST_F(AlarmClock, OnAnotherWeekdayItMakesNoCheck) {
  TAlarm alarm(7, 0, 0, 2);
  const std::int64_t last = alarm.component->LastCheck;
  // Sunday just after seven, while the alarm is set for Monday.
  SetWall(2, 7, 0, 1);
  for (int i = 0; i < 19; ++i) alarm.component->TimerTick();
  EXPECT_EQ(alarm.component->TickCount, 19);
  // The twentieth tick wraps the count to 0, which shows that the turn for a check came. LastCheck
  // stays as it was, because the day does not match.
  alarm.component->TimerTick();
  EXPECT_EQ(alarm.component->TickCount, 0);
  EXPECT_EQ(alarm.component->LastCheck, last);
}

TEST_F(AlarmClock, StaysHighUntilAResetEdgeTheResetKeyOrARestart) {
  // Three ways to end the alarm: a low level on the reset input, a hot key tied to action 1, which
  // here means reset, and a new simulation start.
  const std::function<void(TAlarm&)> resets[] = {
      [](TAlarm& a) { a.drive.Bit(0, false).Step(); },
      [](TAlarm& a) {
        a.element.Hotkeys[2]->KeyCode = 82;
        a.element.Hotkeys[2]->ActionIndex = 1;
        a.element.KeyDown(82, 0);
      },
      [](TAlarm& a) { a.component->SimStart(); },
  };
  for (const auto& reset : resets) {
    // This also sets the clock back from 07:00:05, where the previous pass ended, so that each
    // alarm starts one second before its time.
    SetWall(2, 6, 59, 59);
    TAlarm alarm(7, 0, 0, 0);
    SetWall(2, 7, 0, 0);
    Tick20(*alarm.component);
    ASSERT_TRUE(alarm.Q());
    // A step with the reset input still high, followed by a check in which no new alarm instant
    // lies, must both leave the latch set.
    alarm.drive.Step();
    SetWall(2, 7, 0, 5);
    Tick20(*alarm.component);
    EXPECT_TRUE(alarm.Q()) << "latched";
    reset(alarm);
    EXPECT_FALSE(alarm.Q());
    EXPECT_FALSE(alarm.component->Triggered);
  }
}

TEST_F(AlarmClock, TheTriggeredStateRoundTrips) {
  TTempDir dir;
  TIniFile ini(dir.Path() / "state.ini");
  // The true pass comes first and both use the same section, so the false pass also shows that
  // saving overwrites an older true.
  for (const bool triggered : {true, false}) {
    TAlarm alarm(7, 0, 0, 0);
    alarm.component->Triggered = triggered;
    alarm.component->SaveState(ini, "MAIN");
    TAlarm read(7, 0, 0, 0);
    read.component->LoadState(ini, "MAIN", 0);
    EXPECT_EQ(read.component->Triggered, triggered);
    // Loading must drive the output as well as the flag, without waiting for a tick or a step.
    EXPECT_EQ(read.Q(), triggered);
  }
}

TEST_F(AlarmClock, WebValuesSetTheAlarmOnlyWhenValidAndAllowed) {
  TSchaltUhr e;
  // A web value is one letter for the field and a number: H, M and S for the time, D for the
  // weekday. These are the highest values allowed.
  for (const char* v : {"H23", "M59", "S59"}) e.WebValue(v);
  EXPECT_EQ(LongTimeText(e.Alarm().Hour, e.Alarm().Minute, e.Alarm().Second), "23:59:59");
  // Wrong letters, missing or broken numbers and values out of range leave all three fields alone.
  // The last one is too large for a 32-bit integer and must be refused without an exception.
  for (const char* v : {"Hx", "H24", "", "M60", "S-1", "H", "X5", "H 7x", "H99999999999"}) {
    SCOPED_TRACE(v);
    EXPECT_NO_THROW(e.WebValue(v));
    EXPECT_EQ(e.Alarm().Hour, 23);
    EXPECT_EQ(e.Alarm().Minute, 59);
    EXPECT_EQ(e.Alarm().Second, 59);
  }
  e.WebValue("H 7");
  EXPECT_EQ(e.Alarm().Hour, 7) << "leading blanks are allowed";
  // Unlike the time fields, the day is stored without a range check. A day that does not exist
  // simply has no text and, as the alarm test above shows, never fires.
  e.WebValue("D9");
  EXPECT_EQ(e.Weekday, 9);
  EXPECT_EQ(TSchaltUhr::DayText(e.Weekday), "");

  // With RuntimeEditable off, even valid values for time and day are ignored.
  e.RuntimeEditable = false;
  e.WebValue("H1");
  e.WebValue("D2");
  EXPECT_EQ(e.Alarm().Hour, 7);
  EXPECT_EQ(e.Weekday, 9);
}

TEST_F(AlarmClock, TheDetailPageOffersTheFormOnlyWhenEditable) {
  TSchaltUhr e;
  e.Designation = "Ti1";
  e.AssignFullName("MainModul", "");
  e.AlarmTime = EncodeTimeOfDay(7, 30, 0);
  e.Weekday = 2;
  TStringList page;
  e.WriteDetailHtml(page);
  std::vector<std::string> lines;
  for (int i = 0; i < page.Count(); ++i) lines.push_back(page[i]);
  // Compares whole lines, so the missing blank in "H7\"selected" and the colon in front of a
  // select are part of what is expected.
  const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("<select name=\"Client0.FPL0.Ti1\">"));
  EXPECT_TRUE(has(":<select name=\"Client0.FPL0.Ti1\">"));
  EXPECT_TRUE(has("<option VALUE=\"H7\"selected>7"));
  EXPECT_TRUE(has("<option VALUE=\"H8\">8"));
  EXPECT_TRUE(has("<option VALUE=\"M30\"selected>30"));
  EXPECT_TRUE(has("<option VALUE=\"D2\"selected>" + Translate("Montag")));
  EXPECT_TRUE(has("</select></BR></BR>"));
  EXPECT_TRUE(has("<form action=\"/Submit\">"));

  e.RuntimeEditable = false;
  TStringList overview, detail;
  {
    const TWebFolder web;
    e.WriteOverviewHtml(overview);
    e.WriteDetailHtml(detail);
  }
  // Without the right to edit, the detail page is the same text as the overview, so there is no
  // form to submit.
  EXPECT_EQ(detail.Text(), overview.Text());
}

TEST_F(AlarmClock, HintAndDayTexts) {
  TAlarm alarm(7, 5, 9, 3);
  const std::string hint = alarm.component->GetHint();
  // The alarm is the last line of the hint, behind the last carriage return. Weekday 0 means daily
  // and puts no day in front of the time.
  EXPECT_EQ(hint.substr(hint.rfind('\r') + 1), "Di. 07:05:09");
  alarm.element.Weekday = 0;
  const std::string daily = alarm.component->GetHint();
  EXPECT_EQ(daily.substr(daily.rfind('\r') + 1), "07:05:09");

  // The element shows the alarm's day on its lower line, and none for a day that does not exist.
  const auto lowerLine = [](TSchaltUhr& e) {
    TRecordingCanvas canvas(e.Width, e.Height);
    e.Paint(canvas);
    std::vector<std::string> texts;
    // The second argument of TextOut is the y position. The lower line is drawn at half the
    // height, with separate calls for the day and the time, so a day without text leaves one call.
    for (const TCanvasCall& call : canvas.CallsNamed("TextOut"))
      if (call.Args[1] == e.Height / 2) texts.push_back(call.Text);
    return texts;
  };
  globals::LanguageIndex = 2;
  TSchaltUhr french;
  french.AlarmTime = EncodeTimeOfDay(6, 30, 0);
  french.Weekday = 5;
  EXPECT_EQ(lowerLine(french), (std::vector<std::string>{"Ju, ", "06:30:00"}));
  french.Weekday = 9;
  EXPECT_EQ(lowerLine(french), std::vector<std::string>{"06:30:00"});
  EXPECT_EQ(TSchaltUhr::DayText(5), "Ju");
  EXPECT_EQ(TSchaltUhr::DayText(1), "Di");
  // TSchaltZeit has a DayText of its own, which need not agree with the alarm clock's: for French
  // day 5 it gives "Je" where TSchaltUhr gives "Ju".
  TSchaltZeit thursday;
  thursday.Day = 5;
  EXPECT_EQ(thursday.DayText(), "Je");
  globals::LanguageIndex = 1;
  EXPECT_EQ(TSchaltUhr::DayText(5), "Th");
}

TEST_F(AlarmClock, RunTimeStateClampsTheTimeAndKeepsTheDay) {
  TTempDir dir;
  TIniFile ini(dir.Path() / "panel.ini");
  TSchaltUhr e;
  e.Designation = "Ti1";
  e.AlarmTime = EncodeTimeOfDay(6, 45, 0);
  e.Weekday = 3;
  // With true as the last argument LoadState reports whether the keys are there; with false it
  // loads. The empty file fails the first, while the second succeeds and keeps the alarm.
  EXPECT_FALSE(e.LoadState(ini, "MainModul", true));
  // Loaded from a file without its keys, the element keeps its alarm.
  EXPECT_TRUE(e.LoadState(ini, "MainModul", false));
  EXPECT_EQ(LongTimeText(e.Alarm().Hour, e.Alarm().Minute, e.Alarm().Second), "06:45:00");
  EXPECT_EQ(e.Weekday, 3);
  // Out of range on purpose: 31 loads as 23, -4 as 0 and 75 as 59. The check still passes, since
  // it asks for the keys and not for good values. Day 12 is kept as it is.
  ini.WriteInteger("MainModul.Ti1", "Hour", 31);
  ini.WriteInteger("MainModul.Ti1", "Minute", -4);
  ini.WriteInteger("MainModul.Ti1", "Second", 75);
  ini.WriteInteger("MainModul.Ti1", "Day", 12);
  EXPECT_TRUE(e.LoadState(ini, "MainModul", true));
  EXPECT_TRUE(e.LoadState(ini, "MainModul", false));
  EXPECT_EQ(e.Alarm().Hour, 23);
  EXPECT_EQ(e.Alarm().Minute, 0);
  EXPECT_EQ(e.Alarm().Second, 59);
  EXPECT_EQ(e.Weekday, 12);
}

// The weekday row shows the stored day, or no choice for a day outside the list (as the
// element shows none); OK stores what the row shows, and a choice made counts even when it
// names the day the old dialog showed for a bad value.
TEST_F(AlarmClock, TheWeekdayRowShowsAndStoresWhatIsStored) {
  if (!TranslationTableExists()) BuildTranslationTable();
  // Not -1, because -1 is what the row shows for a day outside its list.
  constexpr int kUntouched = -2;
  const struct {
    int stored, choice;
    int answer;
    int shown, after;
  } cases[] = {
      {9, kUntouched, mrOk, -1, 9},  {9, 7, mrOk, -1, 7},        {-3, 0, mrOk, -1, 0},
      {3, kUntouched, mrOk, 3, 3},   {3, 7, mrCancel, 3, 3},     {0, 1, mrOk, 0, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << k.stored << ", choice " << k.choice);
    TSchaltUhr e;
    e.Weekday = k.stored;
    TModalScript script;
    script.Then([&](QDialog&) {
      // The row is looked up by its caption, so the test does not depend on its place in the
      // dialog.
      const std::vector<std::string> captions = DialogRowCaptions();
      const auto at = std::find(captions.begin(), captions.end(), Translate("Wochentag"));
      if (at == captions.end()) {
        ADD_FAILURE() << "no weekday row";
        // Ends the dialog, so that a missing row is reported as a failure without touching a row
        // that is not there.
        return mrCancel;
      }
      auto* row = DialogRow<TComboPropEditor>(static_cast<int>(at - captions.begin()));
      EXPECT_EQ(row->ItemIndex(), k.shown);
      EXPECT_EQ(row->ShownText().empty(), k.shown < 0);
      // Left untouched, a stored 9 survives OK although the row shows no choice. Choosing 7 stores
      // 7, and Cancel drops any choice.
      if (k.choice != kUntouched) row->SetItemIndex(k.choice);
      return k.answer;
    });
    e.EditProperties();
    EXPECT_EQ(e.Weekday, k.after);
  }
}

// ---- switching times ----

using TimeSwitch = ClockTest;

struct TEntry {
  int h, m, s, day;
  bool on;
};

// Replaces the list and sorts it, so indexes such as NextIndex refer to the sorted order and not
// to the order in which a test names the entries.
template <class E>
void Fill(E& e, std::initializer_list<TEntry> entries) {
  ClearSwitchTimes(e.Entries);
  for (const TEntry& x : entries) {
    auto t = std::make_unique<TSchaltZeit>();
    t->Hour = static_cast<std::uint16_t>(x.h);
    t->Minute = static_cast<std::uint16_t>(x.m);
    t->Second = static_cast<std::uint16_t>(x.s);
    t->Day = static_cast<std::uint16_t>(x.day);
    t->Action = x.on;
    e.Entries.push_back(std::move(t));
  }
  SortSwitchTimes(e.Entries);
}

TEST_F(TimeSwitch, FollowsItsListThroughTheWeek) {
  struct TStep {
    int day, h, m, s;
    // A resync works out the state and the next entry from the wall time. A check goes on from
    // where the element stands, so the steps of a row build on each other.
    bool resync;  // else a check
    bool state;
    int next;     // -1: not checked
  };
  // An entry is due once the time has passed it: off at 17:00:00 leaves the switch on at that
  // second and takes effect at 17:00:01. Of two entries for 08:00:00 the one that switches on has
  // the last word, though it is named first. After the clock is set back to 08:10, a plain check
  // finds the earlier state and next entry again.
  const struct {
    const char* what;
    bool daily;
    std::initializer_list<TEntry> entries;
    std::vector<TStep> steps;
  } rows[] = {
      {"Monday eight to five", false, {{8, 0, 0, 2, true}, {17, 0, 0, 2, false}},
       {{3, 12, 0, 0, true, true, 1},
        {3, 17, 0, 0, false, true, 1},
        {3, 17, 0, 1, false, false, -1},
        {4, 0, 0, 0, false, false, -1}}},
      {"Sunday midnight before the first entry", false, {{9, 0, 0, 1, true}, {20, 0, 0, 5, false}},
       {{2, 0, 0, 0, true, false, 0}, {2, 9, 0, 1, false, true, 1}}},
      {"on and off in one second", false, {{7, 0, 0, 2, false}, {8, 0, 0, 2, true}, {8, 0, 0, 2, false}},
       {{3, 7, 59, 59, true, false, 1}, {3, 8, 0, 0, false, false, 1}, {3, 8, 0, 1, false, true, -1}}},
      {"the clock set back an hour", false, {{8, 0, 0, 2, true}, {9, 0, 0, 2, false}, {9, 30, 0, 2, true}},
       {{3, 9, 10, 0, true, false, 2}, {3, 8, 10, 0, false, true, 1}}},
      {"daily six to ten", true, {{6, 0, 0, 0, true}, {22, 0, 0, 0, false}},
       {{3, 3, 0, 0, true, false, 0}, {3, 6, 0, 0, false, false, -1}, {3, 6, 0, 1, false, true, 1},
        {3, 22, 0, 1, false, false, -1}, {4, 3, 0, 0, false, false, 0}, {4, 6, 0, 1, false, true, -1}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The daily switch is held through a pointer to the weekly one, its base class, so the same
    // steps run against both.
    std::unique_ptr<TWochenSchaltuhr> e =
        row.daily ? std::unique_ptr<TWochenSchaltuhr>(new TTagesSchaltuhr) : std::make_unique<TWochenSchaltuhr>();
    Fill(*e, row.entries);
    for (const TStep& s : row.steps) {
      SetWall(s.day, s.h, s.m, s.s);
      if (s.resync) e->Resync();
      else e->CheckTimes();
      EXPECT_EQ(e->SwitchState, s.state) << s.day << " " << s.h << ":" << s.m << ":" << s.s;
      if (s.next >= 0) {
        EXPECT_EQ(e->NextIndex, s.next) << s.h << ":" << s.m << ":" << s.s;
      }
    }
  }
}

TEST_F(TimeSwitch, OneCheckRunsEveryDueEntryInListOrder) {
  TWochenSchaltuhr e;
  Fill(e, {{8, 0, 0, 2, true}, {8, 0, 30, 2, false}, {9, 0, 0, 2, true}, {18, 0, 0, 2, false}});
  SetWall(3, 7, 0, 0);
  e.Resync();
  EXPECT_FALSE(e.SwitchState);
  SetWall(3, 9, 30, 0);
  // From 07:00 to 09:30 three entries fall due at once: on, off, on. The switch ends up on and the
  // fourth entry, index 3, is next.
  e.CheckTimes();
  EXPECT_TRUE(e.SwitchState);
  EXPECT_EQ(e.NextIndex, 3);
  // The final state alone would look the same if just the last of the three had run, so the Fired
  // marks are checked too.
  EXPECT_TRUE(e.Entries[0]->Fired && e.Entries[1]->Fired && e.Entries[2]->Fired);
  EXPECT_FALSE(e.Entries[3]->Fired);
}

TEST_F(TimeSwitch, AnEmptyListKeepsItsState) {
  TWochenSchaltuhr e;
  e.SwitchState = true;
  // Without entries there is no last or next one to take a state from, so both calls must leave
  // the switch as it was.
  e.Resync();
  e.CheckTimes();
  EXPECT_TRUE(e.SwitchState);
}

TEST_F(TimeSwitch, WebTextReplacesTheListOnlyWhenEveryRowIsGood) {
  // A weekly row is hour;minute;second;day;state and a daily one lacks the day, so the wrong
  // number of fields is an error. CR LF, a lone CR and a lone LF all end a row, and one bad row
  // rejects the whole text, good rows included.
  const struct {
    const char* what;
    bool daily;
    std::string text;
    std::vector<std::string> rows;  // empty: unchanged
  } cases[] = {
      {"two rows", false, "17;0;0;2;0\r\n8;0;0;2;1", {"Mo. 08:00:00 einschalten", "Mo. 17:00:00 ausschalten"}},
      {"a bare CR keeps the next row's first digit", false, "8;0;0;2;1\r17;0;0;2;0",
       {"Mo. 08:00:00 einschalten", "Mo. 17:00:00 ausschalten"}},
      {"bare LF and blanks", false, " 8 ; 0;0;2;1\n\n", {"Mo. 08:00:00 einschalten"}},
      {"hour 24", false, "8;0;0;2;1\r\n24;0;0;2;1", {}},
      {"not a number", false, "8;0;0;2;1\r\nx;0;0;2;1", {}},
      {"day 0", false, "8;0;0;0;1", {}},
      {"day 8", false, "8;0;0;8;1", {}},
      {"four fields in the weekly switch", false, "8;0;0;1", {}},
      {"daily four fields", true, "22;0;0;0\r\n6;0;0;1", {"06:00:00 einschalten", "22:00:00 ausschalten"}},
      {"daily five fields", true, "6;0;0;2;1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TWochenSchaltuhr> e =
        c.daily ? std::unique_ptr<TWochenSchaltuhr>(new TTagesSchaltuhr) : std::make_unique<TWochenSchaltuhr>();
    Fill(*e, {{12, 0, 0, c.daily ? 0 : 3, true}});
    // Monday noon lies after the switch-on and before any switch-off of each good text, so the
    // switch must be on after the recomputation.
    SetWall(3, 12, 0, 0);
    e->WebValue(c.text);
    std::vector<std::string> rows;
    for (const auto& x : e->Entries) rows.push_back(x->ListText(!c.daily));
    if (c.rows.empty()) {
      EXPECT_EQ(rows, std::vector<std::string>{e->Entries[0]->ListText(!c.daily)});
    } else {
      EXPECT_EQ(rows, c.rows);
      EXPECT_EQ(e->SwitchState, c.rows.size() > 1 || !c.daily) << "recomputed at Monday noon";
    }
  }
  // A switch locked against editing ignores a row that would otherwise be good.
  TWochenSchaltuhr locked;
  locked.RuntimeEditable = false;
  locked.WebValue("8;0;0;2;1");
  EXPECT_TRUE(locked.Entries.empty());
}

TEST_F(TimeSwitch, TheDetailPageListsEachFieldAsALine) {
  TWochenSchaltuhr e;
  e.Designation = "WTi1";
  e.AssignFullName("MainModul", "");
  Fill(e, {{8, 0, 0, 2, true}, {17, 5, 9, 6, false}});
  TStringList page;
  e.WriteDetailHtml(page);
  std::vector<std::string> lines;
  for (int i = 0; i < page.Count(); ++i) lines.push_back(page[i]);
  const auto start = std::find(lines.begin(), lines.end(), "</tr></table></BR>");
  // Must be an ASSERT: the next line starts one past this position, which would run beyond the end
  // if the heading were missing.
  ASSERT_NE(start, lines.end());
  const std::vector<std::string> rest(start + 1, lines.end());
  // Inside the text area each field is a line of its own with its semicolon, and a carriage return
  // closes the entry. Joined, they give the same hour;minute;second;day;state order that WebValue
  // reads.
  const std::vector<std::string> expected = {
      "</BR>",
      "Mo. 08:00:00 einschalten</BR>",
      "Fr. 17:05:09 ausschalten</BR>",
      "</BR>",
      "H;M;S;D;STAT</BR>",
      "<form action=\"/Submit\">",
      "<textarea name=\"Client0.FPL0.WTi1\" cols=\"20\" rows=\"10\" wrap=\"off\">",
      "8;", "0;", "0;", "2;", "1", "\r",
      "17;", "5;", "9;", "6;", "0", "\r",
      "</textarea></BR>",
      "<input type=\"submit\" value=\"" + Translate("Absenden") + "\">",
      "</form>",
  };
  EXPECT_EQ(rest, expected);

  // The daily page drops the D column from the legend and the day from the list text.
  TTagesSchaltuhr daily;
  Fill(daily, {{6, 0, 0, 0, true}});
  TStringList dailyPage;
  daily.WriteDetailHtml(dailyPage);
  const std::string text = dailyPage.Text();
  EXPECT_NE(text.find("H;M;S;STAT</BR>"), std::string::npos);
  EXPECT_NE(text.find("06:00:00 einschalten</BR>"), std::string::npos);
}

TEST_F(TimeSwitch, RunTimeStateWithAndWithoutDays) {
  TTempDir dir;
  for (const bool daily : {false, true}) {
    SCOPED_TRACE(daily);
    TIniFile ini(dir.Path() / (daily ? "daily.ini" : "weekly.ini"));
    std::unique_ptr<TWochenSchaltuhr> e =
        daily ? std::unique_ptr<TWochenSchaltuhr>(new TTagesSchaltuhr) : std::make_unique<TWochenSchaltuhr>();
    e->Designation = "T1";
    // Kept in their stored order, not sorted; a file without the list keeps it.
    e->Entries.push_back(std::make_unique<TSchaltZeit>(TSchaltZeit{17, 0, 0, static_cast<std::uint16_t>(daily ? 0 : 2), false}));
    e->Entries.push_back(std::make_unique<TSchaltZeit>(TSchaltZeit{8, 30, 0, static_cast<std::uint16_t>(daily ? 0 : 2), true}));
    // Nothing has been written to this file yet. Loading reports success and keeps both entries.
    EXPECT_TRUE(e->LoadState(ini, "MainModul", false));
    EXPECT_EQ(e->Entries.size(), 2u);
    e->SaveState(ini, "MainModul");
    EXPECT_EQ(ini.ValueExists("MainModul.T1", "Day1"), !daily);
    EXPECT_TRUE(e->LoadState(ini, "MainModul", true));
    std::unique_ptr<TWochenSchaltuhr> read =
        daily ? std::unique_ptr<TWochenSchaltuhr>(new TTagesSchaltuhr) : std::make_unique<TWochenSchaltuhr>();
    read->Designation = "T1";
    SetWall(3, 12, 0, 0);
    ASSERT_TRUE(read->LoadState(ini, "MainModul", false));
    ASSERT_EQ(read->Entries.size(), 2u);
    EXPECT_EQ(read->Entries[0]->ListText(!daily), e->Entries[0]->ListText(!daily));
    EXPECT_EQ(read->Entries[1]->ListText(!daily), e->Entries[1]->ListText(!daily));
    // A damaged section built by hand: hour 40 loads as 23, and day 9 as 7 in the weekly switch
    // and as 0 in the daily one, which has no days.
    ini.EraseSection("MainModul.T1");
    ini.WriteInteger("MainModul.T1", "ActionCount", 1);
    ini.WriteInteger("MainModul.T1", "Hour1", 40);
    ini.WriteInteger("MainModul.T1", "Minute1", 7);
    ini.WriteInteger("MainModul.T1", "Second1", 7);
    ini.WriteInteger("MainModul.T1", "Day1", 9);
    // The check fails because a key is missing, yet the load after it still takes the entry and
    // reads the missing action as off.
    EXPECT_FALSE(read->LoadState(ini, "MainModul", true)) << "Action1 missing";
    read->LoadState(ini, "MainModul", false);
    ASSERT_EQ(read->Entries.size(), 1u);
    EXPECT_EQ(read->Entries[0]->Hour, 23);
    EXPECT_EQ(read->Entries[0]->Day, daily ? 0 : 7);
    EXPECT_FALSE(read->Entries[0]->Action);
    // A negative count fails both the check and the load, and the entry from the load before
    // stays.
    ini.WriteInteger("MainModul.T1", "ActionCount", -3);
    EXPECT_FALSE(read->LoadState(ini, "MainModul", true));
    EXPECT_FALSE(read->LoadState(ini, "MainModul", false));
    EXPECT_EQ(read->Entries.size(), 1u) << "a damaged count changes nothing";
  }
}

TEST_F(TimeSwitch, TheOutputFollowsOnTheTickThatChecks) {
  TBound<TBTWochenSchaltuhr, TWochenSchaltuhr> bound;
  Fill(bound.element, {{8, 0, 0, 2, true}, {17, 0, 0, 2, false}});
  // One second before the entry at 08:00 on Monday, so the simulation starts with the output low.
  SetWall(3, 7, 59, 59);
  bound.component->SimStart();
  EXPECT_EQ(Out(*bound.component, 0), 0);
  SetWall(3, 8, 0, 1);
  // The time is already past 08:00, but for 19 ticks nothing looks at it. The twentieth makes the
  // check and sets the output in the same tick.
  for (int i = 0; i < 19; ++i) bound.component->TimerTick();
  EXPECT_EQ(Out(*bound.component, 0), 0);
  bound.component->TimerTick();
  EXPECT_GT(Out(*bound.component, 0), 2.5L);
}

// ---- records ----

using ClockRecords = ClockTest;

TEST_F(ClockRecords, ReadFromBytesBuiltByHand) {
  {
    TStopUhr e;
    // Width, height, text colour and background close a stopwatch record. This tail has the same
    // length as the real one, so cutting that many bytes off a written record leaves its head, and
    // the new values can be put behind it.
    const std::string tail = TBytes().I16(140).I16(36).U32(0x0000FF).U32(0x00FFFF).s;
    EXPECT_EQ(ElementTail(e), TBytes().I16(128).I16(32).U32(0).U32(0xC0C0C0).s);
    const std::string record = ElementRecord(e);
    TStopUhr read;
    ReadBytes(record.substr(0, record.size() - tail.size()) + tail,
              [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
    EXPECT_EQ(read.Width, 140);
    EXPECT_EQ(read.Height, 36);
    EXPECT_EQ(read.ZeichenFarbe, 0x0000FF);
    EXPECT_EQ(read.HintergrundFarbe, 0x00FFFF);
  }
  {
    TSchaltUhr e;
    e.AlarmTime = EncodeTimeOfDay(7, 0, 0);
    e.Weekday = 2;
    const std::string tail = TBytes()
                                 .I16(128).I16(48).U32(0).U32(0xC0C0C0).U32(0x000080)
                                 .Raw({0xAB, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xD2, 0x3F})
                                 .Int(2)
                                 .s;
    // The written bytes are compared first. The same record is then read back, so the writer and
    // the reader are held to one layout.
    EXPECT_EQ(ElementTail(e), tail);
    const std::string record = ElementRecord(e);
    TSchaltUhr read;
    ReadBytes(record, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
    EXPECT_EQ(read.Weekday, 2);
    EXPECT_EQ(LongTimeText(read.Alarm().Hour, read.Alarm().Minute, read.Alarm().Second), "07:00:00");
    // A version-1 record (its head only the id and the transparency) ends before the
    // weekday; a stored value that is no number reads as midnight.
    const std::string old = TBytes()
                                .Int(1).Bool(false)
                                .I16(128).I16(48).U32(0).U32(0xC0C0C0).U32(0x000080)
                                .Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})
                                .s;
    TSchaltUhr v1;
    // The last argument is the version of the record. With 1 the reader expects the short head and
    // must not ask for the weekday, which would lie beyond the end of these bytes.
    ReadBytes(old, [&](TStream& s, TReader& r) { v1.ReadFromStream(s, r, 1); });
    EXPECT_EQ(v1.Weekday, 0);
    EXPECT_EQ(v1.AlarmTime, 0);
  }
  {
    TWochenSchaltuhr e;
    // Behind the colours come the Tag, the number of entries and nine bytes for each entry: hour,
    // minute, second and day with two bytes each, low byte first, and one byte for the action.
    Fill(e, {{8, 0, 0, 2, true}, {17, 30, 5, 6, false}});
    const std::string tail = TBytes()
                                 .I16(128).I16(48).U32(0).U32(0xC0C0C0)
                                 .Int(0).Int(2)
                                 .Raw({8, 0, 0, 0, 0, 0, 2, 0, 1})
                                 .Raw({17, 0, 30, 0, 5, 0, 6, 0, 0})
                                 .s;
    EXPECT_EQ(ElementTail(e), tail);
    // Read in stored order, unsorted, and clamped to the dialog's ranges.
    const std::string head = ElementRecord(e).substr(0, ElementRecord(e).size() - tail.size());
    const std::string stored = TBytes()
                                   .I16(128).I16(48).U32(0).U32(0xC0C0C0)
                                   .Int(7).Int(2)
                                   .Raw({17, 0, 0, 0, 0, 0, 2, 0, 0})
                                   .Raw({99, 0, 0, 0, 0, 0, 0, 0, 5})
                                   .s;
    TWochenSchaltuhr read;
    ReadBytes(head + stored, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
    EXPECT_EQ(read.Tag, 7);
    // The entry for 17:00 stays first. In the second, hour 99 becomes 23, day 0 becomes 1, and any
    // action byte other than 0, here 5, means on.
    ASSERT_EQ(read.Entries.size(), 2u);
    EXPECT_EQ(read.Entries[0]->Hour, 17);
    EXPECT_EQ(read.Entries[1]->Hour, 23);
    EXPECT_EQ(read.Entries[1]->Day, 1);
    EXPECT_TRUE(read.Entries[1]->Action);
    // A negative count and a count beyond the bytes are read errors.
    for (const std::string& bad : {TBytes().I16(128).I16(48).U32(0).U32(0).Int(0).Int(-1).s,
                                   TBytes().I16(128).I16(48).U32(0).U32(0).Int(0).Int(1000000).s}) {
      // A new element for each bad record, so nothing read before the exception carries over to
      // the next.
      TWochenSchaltuhr damaged;
      EXPECT_THROW(ReadBytes(head + bad, [&](TStream& s, TReader& r) { damaged.ReadFromStream(s, r, 44); }),
                   EReadError);
    }
  }
}

TEST_F(ClockRecords, AlarmTimesDecodeAsTheDesktopLibraryDoes) {
  // Whole days and the sign are dropped: 1.25 is 06:00 and -0.75 is 18:00. 0.9999999999 lies about
  // 9 microseconds before midnight and rounds up to it, reading 00:00 and not 24:00, while
  // 23:59:59.999 must stay as it is. Infinity reads as midnight.
  const struct {
    double value;
    int h, m, s, ms;
  } rows[] = {
      {0.5, 12, 0, 0, 0},
      {EncodeTimeOfDay(23, 59, 59, 999), 23, 59, 59, 999},
      {1.25, 6, 0, 0, 0},
      {-0.75, 18, 0, 0, 0},
      {0.9999999999, 0, 0, 0, 0},
      {std::numeric_limits<double>::infinity(), 0, 0, 0, 0},
  };
  for (const auto& row : rows) {
    const TTimeOfDay t = DecodeTimeOfDay(row.value);
    EXPECT_EQ((std::vector<int>{t.Hour, t.Minute, t.Second, t.Millisecond}),
              (std::vector<int>{row.h, row.m, row.s, row.ms}))
        << row.value;
  }
}

// ---- symbols ----

TEST(ClockSymbols, DialsHandsAndTheAlarmClocksOpenBells) {
  // Radii of dial and hub, lengths of the upright and the right-hand hand, and how far the dial's
  // centre lies above the centre of the body.
  const struct {
    bool stopwatch;
    int dial, hub, up, right, dy;
  } rows[] = {{true, 30, 3, 26, 20, 14}, {false, 16, 2, 12, 10, 12}};
  for (const auto& row : rows) {
    std::unique_ptr<TIOBauteil> c;
    if (row.stopwatch) c = MakeObject<TBTStopUhr>();
    else c = MakeObject<TBTSchaltUhr>();
    // Comes before Paint, and the expected centre below is taken from the laid-out Body.
    c->LayoutPins();
    TRecordingCanvas canvas(400, 400);
    c->Paint(canvas);
    const int cx = c->Body.Left + c->Body.Width() / 2, cy = c->Body.Top + c->Body.Height() / 2 - row.dy;
    const auto ellipses = canvas.CallsNamed("Ellipse");
    ASSERT_GE(ellipses.size(), 2u);
    // The dial is the last ellipse but one and the hub the last. Painted the other way round, the
    // white dial would cover the hub.
    const TCanvasCall& dial = ellipses[ellipses.size() - 2];
    EXPECT_EQ(dial.Args, (std::vector<int>{cx - row.dial, cy - row.dial, cx + row.dial, cy + row.dial}));
    EXPECT_EQ(dial.Pen.Width, 3);
    EXPECT_EQ(dial.Brush.Color, clr::White);
    const TCanvasCall& hub = ellipses.back();
    // The right and bottom edges lie one pixel further out than the left and top ones.
    EXPECT_EQ(hub.Args, (std::vector<int>{cx - row.hub, cy - row.hub, cx + row.hub + 1, cy + row.hub + 1}));
    EXPECT_EQ(hub.Brush.Color, hub.Pen.Color);
    const auto lines = canvas.CallsNamed("LineTo");
    ASSERT_GE(lines.size(), 2u);
    // The last two lines are the hands, both ending in straight directions from the centre: one
    // straight up, one straight to the right.
    EXPECT_EQ(lines[lines.size() - 2].Args, (std::vector<int>{cx, cy - row.up}));
    EXPECT_EQ(lines.back().Args, (std::vector<int>{cx + row.right, cy}));
    const auto arcs = canvas.CallsNamed("Arc");
    if (row.stopwatch) {
      EXPECT_TRUE(arcs.empty());
      continue;
    }
    // Counter-clockwise from 45 to 135 and from 225 to 315 degrees: the sides stay open.
    ASSERT_EQ(arcs.size(), 2u);
    const std::vector<int> box{cx - 22, cy - 22, cx + 22, cy + 22};
    // Arc takes the box, then the start point and the end point. The points (16, -16) and (-16,
    // -16) from the centre lie on the diagonals, so this is the upper bell, and the next call
    // mirrors it below.
    EXPECT_EQ(arcs[0].Args, (std::vector<int>{box[0], box[1], box[2], box[3], cx + 16, cy - 16, cx - 16, cy - 16}));
    EXPECT_EQ(arcs[1].Args, (std::vector<int>{box[0], box[1], box[2], box[3], cx - 16, cy + 16, cx + 16, cy + 16}));
    EXPECT_EQ(arcs[0].Brush.Style, bsClear);
    EXPECT_EQ(arcs[0].Pen.Width, 2);
  }
}

}  // namespace
