// The oscilloscope window and element: the screen's grid and traces on a
// recording canvas, values beyond the screen, the record with and without a
// window, the lists kept to what they allow, hot keys, the dialogs, run-time
// state, web pages, the printed page and the screenshots.
#include <QComboBox>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>

#include <cmath>
#include <cstring>
#include <limits>

#include "ScopeFixture.h"
#include "core/Format.h"
#include "core/ui/DLG_Preview.h"
#include "instruments/BT_Scope.h"
#include "instruments/FP_Scope.h"
#include "instruments/Oscillograph.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "platform/Locale.h"
#include "platform/Numeric.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/platform/CanvasCalls.h"

namespace {

// Expected pixel positions go through DelphiRound before the cast, since a cast alone cuts the
// fraction off and would turn 75.9 into 75.
int R(double v) { return static_cast<int>(DelphiRound(v)); }

// The 10 bytes of an 80-bit float after its type byte.
class ScopeWindow : public ::testing::Test {
 protected:
  TOscillograph& W() { return *scope.element.Window; }
  int DisplayWidth() { return W().PB_Display->width(); }
  int DisplayHeight() { return W().PB_Display->height(); }
  // Channel A's points: `value(j)` for j = 0..100, the point written last `last`.
  template <class F>
  void FillA(F value, int last) {
    // The third argument stays false here, so the points are only stored. The live tests pass true
    // to draw each segment as it arrives.
    for (int j = 0; j <= 100; ++j) W().PutSample(j, 0, false, value(j));
    // Writing the point `last` a second time repeats its value, so the data stays the same and
    // only the position of the last write moves. `value` must therefore give the same result for
    // the same j.
    W().PutSample(last, 0, false, value(last));
    // With channel B off, the trace lines found on a canvas belong to channel A.
    W().ChannelActive = {true, false};
  }
  // The own fields of the component's record, after the component record.
  std::string OwnFields(TBT_Scope& c) {
    // The qualified call writes just the base class part of the record. Its length, not its
    // content, then decides where the component's own fields begin, so this holds as long as the
    // full record starts with that part.
    const std::string head = Written([&](TStream& s, TWriter& w) { c.TBTFront::WriteToStream(s, w); });
    return ComponentRecordOf(c).substr(head.size());
  }

  TInstrument<TBT_Scope, TFP_Scope> scope;
  TTempDir dir;
};

// The window keeps a one-pixel margin inside its element on each side: 500 by 300 gives 498 by 298
// at position (1, 1). The display gets what is left of that width beside the tool column.
TEST_F(ScopeWindow, IsDockedIntoItsElementAndFillsIt) {
  ASSERT_NE(scope.component->Window, nullptr);
  EXPECT_EQ(scope.component->Window, static_cast<IScopeWindow*>(&W()));
  EXPECT_EQ(W().parentWidget(), static_cast<QWidget*>(&scope.element));
  EXPECT_EQ(W().geometry(), QRect(1, 1, 318, 190));
  scope.element.SetBounds(0, 0, 500, 300);
  EXPECT_EQ(W().geometry(), QRect(1, 1, 498, 298));
  EXPECT_EQ(DisplayWidth(), 498 - TOscillograph::kToolWidth);
  EXPECT_EQ(W().windowTitle().toStdString(), "2-Kanal-Scope [0]");
  scope.component->SetNumber(4);
  EXPECT_EQ(W().windowTitle().toStdString(), "2-Kanal-Scope [4]");
}

TEST_F(ScopeWindow, TheDisplayTakesTheElementsDoubleClickAndTheSymbolAMiniature) {
  scope.element.userEdit = true;
  bool opened = false;
  TModalScript modal;
  // The answer has to be queued before the double click, because the dialog runs modally inside
  // OnDoubleClick and the call comes back only after it has closed.
  modal.Then([&](QDialog&) {
    opened = true;
    return mrCancel;
  });
  // The handler is called on the next line, so a missing one has to stop the test here.
  ASSERT_TRUE(W().PB_Display->OnDoubleClick);
  W().PB_Display->OnDoubleClick();
  EXPECT_TRUE(opened);

  W().SetFarbStil(1);
  TBT_Scope& c = *scope.component;
  TRecordingCanvas canvas(2000, 1000);
  c.PaintComponentStates(canvas);
  const int cx = c.Body.Left + c.Body.Width() / 2, cy = c.Body.Top + c.Body.Height() / 2;
  // The miniature's screen is 72 pixels square, centred across the body but 14 pixels above its
  // middle: cy - 50 to cy + 22 has its centre at cy - 14.
  EXPECT_TRUE(HasCall(canvas.CallsNamed("FillRect"), "FillRect", {cx - 36, cy - 50, cx + 36, cy + 22}));
  // The colour is taken from the first fill recorded, so the screen's background has to be painted
  // before other filled parts of the symbol.
  EXPECT_EQ(canvas.CallsNamed("FillRect").front().Brush.Color, 0x646400);
}

TEST_F(ScopeWindow, GridLinesLieOnRoundedTenthsWithTheMiddleOnesLighter) {
  const int w = DisplayWidth(), h = DisplayHeight();
  TRecordingCanvas canvas(w, h);
  // With true as the last argument the background and the grid are painted as well; with false
  // only the traces are, which the later tests rely on when they count lines.
  W().PaintTraces(canvas, TRect(0, 0, w, h), true);
  const auto calls = canvas.CallsNamed("LineTo");
  for (int k = 1; k <= 9; ++k) {
    SCOPED_TRACE(k);
    const TColor color = k == 5 ? 0xC0C0C0 : 0x808080;
    const int y = R(k * h / 10.0), x = R(k * w / 10.0);
    // A horizontal line is recognised by where it ends, at the right edge w and its own y, and a
    // vertical one by its x and the bottom edge h. The pen colour belongs to the match, so a
    // middle line in the darker grey fails.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const TCanvasCall& c) {
      return c.Args == std::vector<int>{w, y} && c.Pen.Color == color;
    }));
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const TCanvasCall& c) {
      return c.Args == std::vector<int>{x, h} && c.Pen.Color == color;
    }));
  }
  // The first grid lines lie a tenth of the display away from the corner, so this pixel shows the
  // bare background.
  EXPECT_EQ(canvas.Bitmap().Canvas().Pixels(3, 3), 0x800000);
}

TEST_F(ScopeWindow, TheTraceBreaksAfterThePointWrittenLast) {
  const int w = DisplayWidth(), h = DisplayHeight();
  // At 1 V per division a sample of 1.0 lies one tenth of the height above the middle and -1.0 one
  // tenth below it.
  W().RangeA = 1;
  // Points 0 to 40 are the newest sweep at +1, and points 41 to 100 are what an older sweep left
  // at -1. A line from 40 to 41 would join two sweeps that do not belong together.
  FillA([](int j) { return j < 41 ? 1.0f : -1.0f; }, 40);
  TRecordingCanvas canvas(w, h);
  W().PaintTraces(canvas, TRect(0, 0, w, h), false);
  // The step is a float and the product a long double, because a step of another precision could
  // round to the neighbouring pixel at some points.
  const float step = static_cast<float>(w) / 100.0f;
  const auto x = [&](int j) { return R(static_cast<long double>(j) * step); };
  // The middle is an integer division while the offset keeps its fraction. A height of 191 gives
  // 95 - 19.1 = 75.9, so 76, and 95 + 19.1 = 114.1, so 114.
  const int up = R(h / 2 - h / 10.0), down = R(h / 2 + h / 10.0);
  std::vector<std::vector<int>> moves, lines;
  for (const TCanvasCall& c : canvas.Calls()) {
    if (c.Name == "MoveTo" && c.Pen.Color == 0xFFFF00) moves.push_back(c.Args);
    if (c.Name == "LineTo" && c.Pen.Color == 0xFFFF00) lines.push_back(c.Args);
  }
  // Two moves mean two separate pieces: one starts at point 0, the other at point 41, right after
  // the point written last.
  EXPECT_EQ(moves, (std::vector<std::vector<int>>{{0, up}, {x(41), down}}));
  // Joining 101 points takes 100 lines. The break after point 40 leaves one out: 40 lines lead to
  // points 1 to 40 and 59 to points 42 to 100.
  ASSERT_EQ(lines.size(), 99u);
  EXPECT_EQ(lines.front(), (std::vector<int>{x(1), up}));
  EXPECT_EQ(lines[39], (std::vector<int>{x(40), up}));
  EXPECT_EQ(lines.back(), (std::vector<int>{x(100), down}));
  // Channel B is not active: nothing of it is drawn.
  W().ChannelActive = {false, false};
  // The canvas still holds the lines of the first drawing, which would otherwise be found again
  // below.
  canvas.ClearCalls();
  W().PaintTraces(canvas, TRect(0, 0, w, h), false);
  EXPECT_TRUE(canvas.CallsNamed("LineTo").empty());
}

TEST_F(ScopeWindow, ValuesBeyondTheScreenAndNaNAreLimited) {
  const int w = DisplayWidth(), h = DisplayHeight();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Whatever lies off the screen ends one pixel outside it, at -1 above or h + 1 below, and NaN is
  // treated like a value too high. At the default 10 V per division, 1000 V would be 100 divisions
  // up and is held at -1 too.
  const struct {
    float value;
    int y;
  } cases[] = {{nan, -1}, {inf, -1}, {-inf, h + 1}, {1e30f, -1}, {-1e30f, h + 1}, {0, h / 2}, {1000, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Point 100 is written last, so the trace has no break and all 100 lines are there.
    FillA([&](int) { return c.value; }, 100);
    TRecordingCanvas canvas(w, h);
    W().PaintTraces(canvas, TRect(0, 0, w, h), false);
    const auto lines = canvas.CallsNamed("LineTo");
    ASSERT_EQ(lines.size(), 100u);
    for (const TCanvasCall& l : lines) ASSERT_EQ(l.Args[1], c.y);
    // Drawn live the same values stay within the limits too.
    W().PutSample(10, 0, true, c.value);
  }
}

TEST_F(ScopeWindow, LiveDrawingPaintsTheNewSegmentIntoTheScreen) {
  W().ChannelActive = {true, false};
  W().RangeA = 1;
  // The buffer is cleared first, so that points 21 to 100 hold zero and the old trace beyond the
  // new one lies on the middle line.
  W().ResetBuffer();
  const int w = DisplayWidth(), h = DisplayHeight();
  for (int i = 0; i <= 20; ++i) W().PutSample(i, 0, true, 2.0f);
  // The picture is grabbed from the display widget itself, because live drawing changes the screen
  // without a call of PaintTraces by the test.
  const QImage screen = W().PB_Display->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const float step = static_cast<float>(w) / 100.0f;
  const int y = R(h / 2 - 2 * h / 10.0);
  // Halfway between points 15 and 16 the pixel is coloured by the segment joining them, not by a
  // single point.
  const int x = R(15.5L * step);
  EXPECT_EQ(Pixel(screen, x, y), 0xFFFF00);
  EXPECT_EQ(W().LastWritten(), 20);
  // Beyond the point written last the old (zero) trace is still there.
  EXPECT_EQ(Pixel(screen, R(60.5L * step), h / 2), 0xFFFF00);
}

TEST_F(ScopeWindow, AWindowLessComponentWritesTheTableDefaults) {
  auto bare = MakeObject<TBT_Scope>();
  TElementBytes golden;
  // The first eleven fields are position, size, time base, trigger index, edge, level, both ranges
  // and colour style. From there on come the print settings, which end with printer index,
  // orientation and the number of comment lines. Order and width of the fields are the file
  // format, so a change here makes stored projects unreadable.
  golden.Int(10).Int(10).Int(100).Int(100).Int(5).Int(5).Bool(true).Raw(FloatBytes(0.0001L)).Int(21).Int(21).Int(0);
  golden.Int(0).Int(0).Int(0).Int(0).Int(120).Raw(FloatBytes(0.5L)).Str("").Bool(false).Bool(true).Bool(false);
  golden.Int(-1).Int(0).Int(0);
  EXPECT_EQ(OwnFields(*bare), golden.s);

  // A window set up from those settings.
  EXPECT_EQ(W().CB_TimeBase->currentText().toStdString(), "50 ms");
  // The stored trigger index is 5, one past the list's last entry 4, so nothing is selected.
  EXPECT_EQ(W().TriggerIndex(), -1);
  EXPECT_TRUE(W().TriggerPositiv());
  EXPECT_EQ(W().Level, 0.0001L);
  EXPECT_EQ(W().RangeACombo->currentText().toStdString(), "10 V");
  EXPECT_EQ(W().RangeBCombo->currentText().toStdString(), "10 V");
  EXPECT_EQ(W().RangeA, 10.0);
  EXPECT_EQ(W().FarbStil, 0);
  EXPECT_FALSE(W().SB_Start->isVisible());
  // The window writes back what it was given.
  EXPECT_EQ(OwnFields(*scope.component), golden.s);
}

TEST_F(ScopeWindow, AVersion39RecordTakesTheDefaultsOfANewWindowForPrinting) {
  TElementBytes old;
  // A record of version 39 stops after the colour style. The fields are position 20, 30, size 400
  // by 300, time base 2, trigger 3, falling edge, level 1.5, ranges 18 and 24, style 2.
  old.Int(20).Int(30).Int(400).Int(300).Int(2).Int(3).Bool(false).Raw(FloatBytes(1.5L)).Int(18).Int(24).Int(2);
  auto c = MakeObject<TBT_Scope>();
  ReadBytes(old.s, [&](TStream&, TReader& r) {
    c->Stored = ScopeComponentRecord::Read(r, 39);
    // Nothing may be left over or read too far, since in a project the next record follows
    // directly.
    EXPECT_EQ(r.BytesLeft(), 0);
  });
  // Binding hands the stored settings to the window, so the record has to be read before this
  // call.
  c->BindWindow(&scope.element);
  TOscillograph& w = *scope.element.Window;
  EXPECT_EQ(w.CB_TimeBase->currentIndex(), 2);
  EXPECT_EQ(w.TriggerIndex(), 3);
  EXPECT_FALSE(w.TriggerPositiv());
  EXPECT_EQ(w.Level, 1.5);
  // Range index 18 stands for 1 V and index 24, two decades further, for 100 V.
  EXPECT_EQ(w.RangeA, 1.0);
  EXPECT_EQ(w.RangeB, 100.0);
  EXPECT_EQ(w.FarbStil, 2);
  EXPECT_EQ(w.Print.Scale, 0.5);
  EXPECT_EQ(w.Print.ZoomPosition, 120);
  EXPECT_TRUE(w.Print.Centre);
  EXPECT_FALSE(w.Print.BlackAndWhite);
  EXPECT_EQ(w.Print.PrinterIndex, -1);
  EXPECT_EQ(w.Print.Orientation, 0);
  EXPECT_TRUE(w.Print.Headline.empty());
  EXPECT_TRUE(w.Print.Comments.empty());
}

TEST_F(ScopeWindow, TablesOfTimeBasesAndRanges) {
  // The ranges checked follow the steps 1, 2, 5 in each decade, starting at one microvolt. Index
  // 11 is 3 * 3 + 2, the third step of the fourth decade, so 5 mV. The indexes run from 0 to 33,
  // and those outside give 5 V.
  const struct {
    int index;
    double volts;
  } ranges[] = {{18, 1}, {21, 10}, {-1, 5.0}, {0, 1e-6}, {1, 2e-6}, {11, 5e-3}, {33, 1e5}, {34, 5.0}};
  for (const auto& r : ranges) EXPECT_EQ(ScopeRangeVolts(r.index), r.volts) << r.index;
  // The factors follow the same 1, 2, 5 pattern: index 5 gives 50 and index 12 gives 10000. An
  // index outside 0 to 12 gives 1, so a time base without selection still has a usable factor.
  const struct {
    int index, factor;
  } bases[] = {{0, 1}, {4, 20}, {5, 50}, {12, 10000}, {13, 1}, {-1, 1}};
  for (const auto& b : bases) EXPECT_EQ(ScopeTimeBaseFactor(b.index), b.factor) << b.index;
  // The captions are a separate table, so they are checked against the volts at the same indexes.
  EXPECT_STREQ(scope::kRangeCaptions[18], "1 V");
  EXPECT_STREQ(scope::kRangeCaptions[21], "10 V");
}

TEST_F(ScopeWindow, SettingsOutsideTheListsLeaveNoSelection) {
  ScopeComponentRecord s;
  // Index 13 is one past the last time base, 34 one past the last range and style 3 one past the
  // last style, so each tests the first value no longer allowed.
  s.TimeBaseIndex = 13;
  s.TriggerIndex = 9;
  s.RangeAIndex = 34;
  s.RangeBIndex = -7;
  s.FarbStil = 3;
  s.TriggerLevel = std::numeric_limits<long double>::quiet_NaN();
  W().ApplySettings(s);
  EXPECT_EQ(W().TimeBaseIndex(), -1);
  EXPECT_EQ(ScopeTimeBaseFactor(W().TimeBaseIndex()), 1);
  EXPECT_EQ(W().TriggerIndex(), -1);
  EXPECT_EQ(W().RangeACombo->currentIndex(), -1);
  // Without a selection the range falls back to 5 V per division and never to zero, by which a
  // sample could not be scaled.
  EXPECT_EQ(W().RangeA, 5.0);
  EXPECT_EQ(W().RangeB, 5.0);
  EXPECT_EQ(W().FarbStil, 0);
  EXPECT_EQ(W().Level, 0);
  // The element's size is kept to what the window can show.
  TElementBytes tail;
  tail.I16(20).I16(30000);
  // The base class record is written by the element itself, so that only the two size values after
  // it are made up by the test.
  const std::string head = Written([&](TStream& st, TWriter& w) { scope.element.TFP_Element::WriteToStream(st, w); });
  ReadBytes(head + tail.s, [&](TStream& st, TReader& r) { scope.element.ReadFromStream(st, r, 44); });
  // A width of 20 is raised to the minimum and a height of 30000 is cut to the maximum, each side
  // by itself.
  EXPECT_EQ(scope.element.Width, scope::kMinWidth);
  EXPECT_EQ(scope.element.Height, scope::kMaxSize);
}

TEST_F(ScopeWindow, HotkeysStepTheListsAndRunTheirEvents) {
  // A plus key goes one entry down its list, to the smaller step per division, and a minus key one
  // entry up. From range 21, A+ therefore gives 20 and A- gives 22. Each row holds the complete
  // state expected, so a key that changes a second setting fails too.
  const struct {
    const char* what;
    int action;
    int rangeA, rangeB, timeBase, trigger;
    bool rising, manual;
  } cases[] = {
      {"A+", 1, 20, 21, 5, 0, true, false}, {"A-", 2, 22, 21, 5, 0, true, false},
      {"B+", 3, 21, 20, 5, 0, true, false}, {"B-", 4, 21, 22, 5, 0, true, false},
      {"T+", 5, 21, 21, 4, 0, true, false}, {"T-", 6, 21, 21, 6, 0, true, false},
      {"TGS", 7, 21, 21, 5, 1, true, false}, {"TGD", 8, 21, 21, 5, 0, false, false},
      {"TRG", 9, 21, 21, 5, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopeComponentRecord s;
    // The default trigger index 5 would leave the trigger list without a selection; 0 gives TGS a
    // defined entry to step from.
    s.TriggerIndex = 0;
    W().ApplySettings(s);
    W().ManualTrigger = false;
    // Recording is switched on for each case, so that its end after T+ and T- can be seen.
    W().SetAufnahme(true);
    scope.element.HotkeyDown(c.action);
    EXPECT_EQ(W().RangeACombo->currentIndex(), c.rangeA);
    EXPECT_EQ(W().RangeBCombo->currentIndex(), c.rangeB);
    // The volts are compared as well as the index, because setting the index and running the
    // list's change event are two steps and the range in use comes from the second.
    EXPECT_EQ(W().RangeA, ScopeRangeVolts(c.rangeA));
    EXPECT_EQ(W().RangeB, ScopeRangeVolts(c.rangeB));
    EXPECT_EQ(W().TimeBaseIndex(), c.timeBase);
    EXPECT_EQ(W().TriggerIndex(), c.trigger);
    EXPECT_EQ(W().TriggerPositiv(), c.rising);
    EXPECT_EQ(W().ManualTrigger, c.manual);
    // A time-base step ends the running sweep, even when the index stays.
    EXPECT_EQ(W().Aufnahme(), c.action != 5 && c.action != 6);
  }
  // At the ends of the lists the index stays, the event runs all the same; TGS wraps.
  W().RangeACombo->setCurrentIndex(0);
  // No range has the value 99, so finding 1e-6 afterwards proves that the event ran although the
  // index stayed at 0.
  W().RangeA = 99;
  scope.element.HotkeyDown(1);
  EXPECT_EQ(W().RangeACombo->currentIndex(), 0);
  EXPECT_EQ(W().RangeA, 1e-6);
  W().SetTriggerIndex(4);
  scope.element.HotkeyDown(7);
  EXPECT_EQ(W().TriggerIndex(), 0);
  W().SetTriggerIndex(0);
  scope.element.HotkeyDown(7);
  // One step from 0 selects the manual trigger, which brings up the start button. isVisibleTo asks
  // whether the button would show if its window did, so the window need not be on a screen.
  EXPECT_TRUE(W().SB_Start->isVisibleTo(&W()));
}

TEST_F(ScopeWindow, ThePrintHotkeyPrintsOnRelease) {
  TPdfOutput out(dir.Path() / "hotkey.pdf");
  scope.element.HotkeyDown(10);
  // Pressing the key must not print yet; the output appears with the release.
  EXPECT_FALSE(std::filesystem::exists(out.Pdf()));
  scope.element.HotkeyUp(10);
  EXPECT_TRUE(std::filesystem::exists(out.Pdf()));
}

TEST_F(ScopeWindow, TheElementDialogChoosesTheColourStyle) {
  TModalScript modal;
  // Rows 3 to 12 are the ten hotkeys, which puts the options heading at 13 and the hint at 14.
  modal.Then([](QDialog&) {
    const auto captions = DialogRowCaptions();
    EXPECT_EQ(captions[0], Translate("Farbe"));
    EXPECT_EQ(captions[1], Translate("Anzeige"));
    EXPECT_EQ(captions[2], Translate("Hotkeys"));
    EXPECT_EQ(captions[3], Translate("Hotkey") + " 1");
    EXPECT_EQ(captions[13], Translate("Optionen"));
    EXPECT_EQ(captions[14], Translate("Hinweistext"));
    EXPECT_EQ(captions.size(), 15u);
    auto* combo = DialogRow<TComboPropEditor>(1);
    EXPECT_EQ(combo->ItemIndex(), 0);
    combo->SetItemIndex(2);
    return mrOk;
  });
  // Both answers are queued in advance and used in order: the first dialog confirms style 2, the
  // second picks style 1 and cancels, after which style 2 must still be set.
  modal.Then([](QDialog&) {
    DialogRow<TComboPropEditor>(1)->SetItemIndex(1);
    return mrCancel;
  });
  EXPECT_EQ(scope.element.EditProperties(), mrOk);
  EXPECT_EQ(W().FarbStil, 2);
  // The pixel shows that the display was repainted in the new style, beyond the changed field.
  EXPECT_EQ(Pixel(W().PB_Display->grab().toImage().convertToFormat(QImage::Format_RGB32), 2, 2), 0x006262);
  EXPECT_EQ(scope.element.EditProperties(), mrCancel);
  EXPECT_EQ(W().FarbStil, 2);
  // While designing the run-time row follows.
  scope.element.userEdit = true;
  modal.Then([](QDialog&) {
    EXPECT_EQ(DialogRowCaptions().back(), Translate("Zur Laufzeit einstellbar"));
    return mrCancel;
  });
  scope.element.EditProperties();
}

TEST_F(ScopeWindow, TheTriggerLevelDialogTakesALogicValue) {
  TModalScript modal;
  modal.Then([](QDialog&) {
    EXPECT_EQ(DialogRowCaptions(), std::vector<std::string>{Translate("Schwelle")});
    DialogRow<TEditPropEditor>(0)->SetText("2.5");
    return mrOk;
  });
  W().SchwelleBtnClick();
  EXPECT_EQ(W().Level, 2.5);
}

// The dialog shows the level with eight digits; a level that holds more, as one read from a
// project may, comes back from OK as it was unless its text was edited.
TEST_F(ScopeWindow, TheTriggerLevelDialogConfirmedKeepsALevelThatWasNotEdited) {
  // The value has more digits than the dialog's text, so reading that text back would give a
  // different number.
  const Extended stored = 0.123456789012345678L;
  const struct {
    const char* what;
    const char* typed;  // nullptr: nothing edited
    Extended level;
  } cases[] = {
      {"nothing edited", nullptr, stored},
      {"typed", "0.5", 0.5L},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case starts from the long value again, because confirming the dialog may have changed
    // the level.
    W().Level = stored;
    TModalScript modal;
    modal.Then([&](QDialog&) {
      // The shortened text is what the user sees. Comparing the text on OK with the one shown
      // tells an edit from a plain confirmation.
      EXPECT_EQ(DialogRow<TEditPropEditor>(0)->Text(), ValueToStr(stored));
      if (k.typed) DialogRow<TEditPropEditor>(0)->SetText(k.typed);
      return mrOk;
    });
    W().SchwelleBtnClick();
    EXPECT_EQ(W().Level, k.level);
    // The settings are what gets stored, so they have to carry the same full value as the level in
    // use.
    EXPECT_EQ(W().Settings().TriggerLevel, k.level);
  }
}

TEST_F(ScopeWindow, RunTimeStateKeepsSevenKeys) {
  ScopeComponentRecord s;
  s.TimeBaseIndex = 7;
  s.TriggerIndex = 2;
  s.TriggerPositiv = false;
  s.RangeAIndex = 18;
  s.RangeBIndex = 24;
  s.TriggerLevel = 1.25L;
  W().ApplySettings(s);
  W().SetToolsVisible(false);
  scope.element.Designation = "SCP1";
  TIniFile ini(dir.Path() / "state.set");
  // The section name joins the given name and the element's designation, here Main.SCP1. Two
  // elements with the same designation would share one section.
  scope.element.SaveState(ini, "Main");
  for (const char* key : {"TimebaseIndex", "TriggerSignal", "TriggerPositiv", "RangeAIndex", "RangeBIndex",
                          "ToolsVisible", "Triggervoltage"})
    EXPECT_TRUE(ini.ValueExists("Main.SCP1", key)) << key;
  // With true the call tells whether the stored state is complete: it is here, but no longer at
  // the end of the test, where a single key is missing.
  EXPECT_TRUE(scope.element.LoadState(ini, "Main", true));

  // All settings are first put back to other values, so what is found after loading can only come
  // from the file.
  W().ApplySettings({});
  W().SetToolsVisible(true);
  W().SetAufnahme(true);
  EXPECT_TRUE(scope.element.LoadState(ini, "Main", false));
  EXPECT_EQ(W().TimeBaseIndex(), 7);
  EXPECT_TRUE(W().Aufnahme());  // the time base was set without its change event
  EXPECT_EQ(W().TriggerIndex(), 2);
  EXPECT_FALSE(W().TriggerPositiv());
  EXPECT_EQ(W().RangeA, 1.0);
  EXPECT_EQ(W().RangeB, 100.0);
  EXPECT_FALSE(W().ToolsVisible);
  EXPECT_EQ(W().Level, 1.25);

  ini.DeleteKey("Main.SCP1", "Triggervoltage");
  EXPECT_FALSE(scope.element.LoadState(ini, "Main", true));
}

TEST_F(ScopeWindow, WebValuesPickTheListByTheirFirstCharacter) {
  // The first character chooses range A, range B, time base or trigger, and the rest is the index;
  // a value without such a letter is the trigger level, with a decimal comma allowed. A number
  // that cannot be read counts as 0: the 2000 nines set range A to 0 instead of leaving it at 21.
  // T99 is readable but not in the list, so nothing is selected.
  const struct {
    std::string value;
    int rangeA, rangeB, timeBase, trigger;
    double level;
  } cases[] = {
      {"A18", 18, 21, 5, 0, 0.0001}, {"B3", 21, 3, 5, 0, 0.0001},  {"I9", 21, 21, 9, 0, 0.0001},
      {"T2", 21, 21, 5, 2, 0.0001},  {"Tx", 21, 21, 5, 0, 0.0001},  {"A" + std::string(2000, '9'), 0, 21, 5, 0, 0.0001},
      {"T99", 21, 21, 5, -1, 0.0001}, {"3,25", 21, 21, 5, 0, 3.25},  {"zz", 21, 21, 5, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.substr(0, 10));
    ScopeComponentRecord s;
    s.TriggerIndex = 0;
    W().ApplySettings(s);
    // The value comes from a web request and can be any text, so reading it must not throw.
    EXPECT_NO_THROW(scope.element.WebValue(c.value));
    EXPECT_EQ(W().RangeACombo->currentIndex(), c.rangeA);
    EXPECT_EQ(W().RangeBCombo->currentIndex(), c.rangeB);
    EXPECT_EQ(W().TimeBaseIndex(), c.timeBase);
    EXPECT_EQ(W().TriggerIndex(), c.trigger);
    // The level is an extended number and differs slightly from the double literal, so both are
    // compared as doubles.
    EXPECT_DOUBLE_EQ(static_cast<double>(W().Level), c.level);
  }
}

TEST_F(ScopeWindow, WebPagesAndActions) {
  // The trigger level's field shows the separator set here.
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  // The web directory is a global setting; pointing it to the temporary directory keeps the page's
  // files out of a real one.
  panel::WebDir = dir.Path();
  std::filesystem::create_directories(dir.Path() / "TempFiles");
  scope.element.Designation = "SCP1";
  W().SetTriggerIndex(1);
  TStringList map;
  scope.element.WriteImageHtml(map);
  std::string text;
  for (int i = 0; i < map.Count(); ++i) text += map[i] + "\n";
  EXPECT_NE(text.find("usemap=\"#"), std::string::npos);
  EXPECT_NE(text.find("Action=6"), std::string::npos) << text;
  EXPECT_NE(text.find("Action=4"), std::string::npos);
  EXPECT_NE(text.find("Action=16"), std::string::npos);
  EXPECT_NE(text.find("</map>"), std::string::npos);

  // The detail page offers the lists only where the element is editable at run time.
  scope.element.RuntimeEditable = true;
  TStringList detail;
  scope.element.WriteDetailHtml(detail);
  text.clear();
  for (int i = 0; i < detail.Count(); ++i) text += detail[i] + "\n";
  // The option values have the form WebValue reads, a letter and the index, so T1, I5 and A21
  // select the same entries again when the page sends them back.
  EXPECT_NE(text.find("<option VALUE=\"T1\"selected>MAN"), std::string::npos) << text;
  EXPECT_NE(text.find("value=\"0,0001\"> Trigger Volt</BR>"), std::string::npos) << text;
  EXPECT_NE(text.find("<option VALUE=\"I5\"selected>50 ms"), std::string::npos);
  EXPECT_NE(text.find("<option VALUE=\"A21\"selected>10 V"), std::string::npos);

  // The flag is cleared first, so that the action alone can have set it.
  W().ManualTrigger = false;
  scope.element.WebAction(6);
  EXPECT_TRUE(W().ManualTrigger);
  scope.element.WebAction(4);
  EXPECT_FALSE(W().TriggerPositiv());
  scope.element.WebAction(16);
  EXPECT_FALSE(W().ToolsVisible);
}

TEST_F(ScopeWindow, ThePrintedPagePlacesSettingsHeadlineCommentsTracesAndFrame) {
  const int w = DisplayWidth(), h = DisplayHeight();
  W().Print.Headline = "Messung";
  W().Print.Comments = {"Zeile eins", "Zeile zwei"};
  W().Print.Scale = 1;
  // Only the scale of the trace changes here, not the selection in the list, so the settings line
  // below still reads 10 V/div for channel A.
  W().RangeA = 1;
  // Alternating values put the points one division above and below the middle, so a trace line
  // never ends on the bottom edge, which the count below relies on.
  FillA([](int j) { return j % 2 ? 1.0f : -1.0f; }, 100);
  const int pw = 2000, ph = 1500;
  for (const bool bw : {false, true})
    for (const bool background : {false, true}) {
      SCOPED_TRACE(std::to_string(bw) + std::to_string(background));
      TRecordingCanvas canvas(pw, ph);
      W().PaintPage(canvas, bw, background, {TPageTarget::Printer, pw, ph});
      const TCanvasCall* line = TextCall(canvas.Calls(), "T: 50 ms/div    A: 10 V/div    B: 10 V/div    ");
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->Args, (std::vector<int>{0, h + 10}));
      ASSERT_NE(TextCall(canvas.Calls(), "Zeile zwei"), nullptr);
      EXPECT_EQ(TextCall(canvas.Calls(), "Zeile zwei")->Args, (std::vector<int>{0, h + 40}));
      const TCanvasCall* head = TextCall(canvas.Calls(), "Messung");
      ASSERT_NE(head, nullptr);
      // The page's origin is the top left corner of the screen, so the headline above it has a
      // negative y, while settings and comments follow below h.
      EXPECT_EQ(head->Args[1], -18);
      EXPECT_EQ(head->Font.Style, fsBold);
      // Black and white wins over the background. In colour the trace keeps its screen colour only
      // on the painted background and takes a darker one on bare paper.
      const TColor trace = bw ? clr::Black : background ? 0xFFFF00 : 0xFF0000;
      int traceLines = 0;
      // In black and white the grid may share the trace's colour, so lines ending on the bottom or
      // right edge, as grid lines do, are left out. The segment to point 100 would end at x = w
      // and drop out as well, which leaves the 99 lines joining points 0 to 99.
      for (const TCanvasCall& c : canvas.CallsNamed("LineTo")) traceLines += c.Pen.Color == trace && c.Args[1] != h && c.Args[0] != w;
      EXPECT_EQ(traceLines, 99);  // points 0..99
      EXPECT_EQ(canvas.CallsNamed("FillRect").size(), background ? 1u : 0u);
      const auto rects = canvas.CallsNamed("Rectangle");
      ASSERT_FALSE(rects.empty());
      EXPECT_EQ(rects.back().Args, (std::vector<int>{0, 0, w, h}));
      // The frame is drawn last, so a filled rectangle would cover the traces; the clear brush
      // leaves them visible.
      EXPECT_EQ(rects.back().Brush.Style, bsClear);
    }
  // A print scale of 0 leaves the page blank.
  W().Print.Scale = 0;
  TRecordingCanvas blank(pw, ph);
  W().PaintPage(blank, false, true, {TPageTarget::Printer, pw, ph});
  EXPECT_TRUE(blank.CallsNamed("TextOut").empty());
  EXPECT_TRUE(blank.CallsNamed("LineTo").empty());
}

TEST_F(ScopeWindow, PrintDirectPutsTheGridOnThePdfPage) {
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) SKIP_FOR_MISSING_PEER() << "pdftoppm is not installed";
  TPdfOutput out(dir.Path() / "scope.pdf");
  W().Print.Scale = 1;
  W().Print.BlackAndWhite = true;
  W().Print.PrintOffsetX = 0;
  W().Print.PrintOffsetY = 0;
  W().PrintDirect();
  ASSERT_TRUE(std::filesystem::exists(out.Pdf()));
  // A second printer with the same index and orientation supplies the paint area and resolution
  // needed to work out where the page's drawing lies.
  std::unique_ptr<QPrinter> printer = printing::SelectPrinter(-1, 0);
  ASSERT_NE(printer, nullptr);
  const QRect paint = printer->pageLayout().paintRectPixels(printer->resolution());
  const double dpi = printer->resolution();
  const double wf = W().width(), hf = W().height();
  // The smaller of the two ratios is taken, so that the window fits the page both ways. A window
  // of 500 by 400 on 2000 by 1000 gives 4 and 2.5, so 2.5.
  const double s = paint.width() / wf >= paint.height() / hf ? paint.height() / hf : paint.width() / wf;
  // A result of 0 also rules out that the program failed to start, for which QProcess returns a
  // negative value.
  ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", "100", "-png", "-singlefile", QString::fromStdString(out.Pdf().string()),
                                           QString::fromStdString((dir.Path() / "scope").string())}),
            0);
  QImage png(QString::fromStdString((dir.Path() / "scope.png").string()));
  ASSERT_FALSE(png.isNull());
  const auto dark = [&](double x, double y) {
    // Any dark pixel within two pixels of the place.
    for (int dx = -2; dx <= 2; ++dx)
      for (int dy = -2; dy <= 2; ++dy) {
        // Positions in printer pixels are converted to the picture's 100 dots per inch: at 1200
        // dpi, printer pixel 2400 is picture pixel 200.
        const QColor c = png.pixelColor(static_cast<int>((paint.left() + x * s) * 100 / dpi) + dx,
                                        static_cast<int>((paint.top() + y * s) * 100 / dpi) + dy);
        if (c.lightness() < 160) return true;
      }
    return false;
  };
  const int w = DisplayWidth(), h = DisplayHeight();
  // A vertical grid line, a horizontal one, and not between them.
  EXPECT_TRUE(dark(R(3 * w / 10.0), h * 0.25));
  EXPECT_TRUE(dark(w * 0.25, R(3 * h / 10.0)));
  EXPECT_FALSE(dark(w * 0.35, h * 0.35));
}

TEST_F(ScopeWindow, Screenshots) {
  TDrive drive(*scope.component);
  TVirtualClockScope clock(1'000'000);
  ScopeComponentRecord s;
  s.TimeBaseIndex = 3;
  s.TriggerIndex = 0;
  s.RangeAIndex = 18;
  s.RangeBIndex = 19;
  scope.element.SetBounds(0, 0, 480, 260);
  for (int style = 0; style < 3; ++style) {
    s.FarbStil = style;
    W().ApplySettings(s);
    scope.component->SimStart();
    for (int k = 0; k < 100; ++k) {
      clock->Advance(1'000'000);
      // Over 100 steps the sine runs through two periods of 50, and the rectangle changes sign
      // after each 25 steps, starting at -1.5. At 1 V per division the sine reaches three
      // divisions up and down.
      drive.Value(0, 3 * std::sin(k * 2 * M_PI / 50)).Value(1, (k / 25) % 2 ? 1.5 : -1.5).Step();
    }
    const QImage shot = scope.element.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The pixel lies inside the screen, past the element's one-pixel margin, and shows the
    // background from the style table.
    EXPECT_EQ(Pixel(shot, 5, 5), scope::kStyles[static_cast<std::size_t>(style)].Background);
    EXPECT_TRUE(shot.save(InstrumentShot("scope-style" + std::to_string(style) + ".png")));
  }
  W().Print.Headline = "Sinus und Rechteck";
  TModalScript modal;
  modal.Then([](QDialog& d) {
    d.resize(900, 650);
    // The paper is laid out again after the resize, so the picture shows it placed for the new
    // size. The cast needs PrintBtnClick to open the preview and no other dialog first.
    static_cast<TPreviewDlg&>(d).PlacePaper();
    EXPECT_TRUE(d.grab().toImage().convertToFormat(QImage::Format_RGB32).save(InstrumentShot("scope-preview.png")));
    return mrCancel;
  });
  TPdfOutput out(dir.Path() / "unused.pdf");
  W().PrintBtnClick();
}

}  // namespace
