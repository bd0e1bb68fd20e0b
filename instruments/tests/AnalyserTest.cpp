// The logic analyser through the harness: a component bound to its element with
// its window docked. Triggers and the three sample clocks on the simulation's
// cycles and timer ticks, the sweep's progress and repaint, the record and its
// raw settings block, the traces' drawing, hot keys, the dialog, run-time state,
// web pages, printing and the screenshots.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include <cstring>
#include <functional>

#include "ScopeFixture.h"
#include "core/ui/DLG_Preview.h"
#include "instruments/BT_Analyser.h"
#include "instruments/FP_Analyser.h"
#include "instruments/LogicAnalyser.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/StringList.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/platform/CanvasCalls.h"

namespace {

// Input numbers of the trigger and the external clock, right after the data inputs 0 .. 7.
constexpr int kTrg = 8, kExt = 9;

// Gives each test a component bound to its element and window, already started. A test sets the
// inputs with Inputs, runs the simulation with Cycle and reads the outcome from the window or from
// the component's Position and TickCounter.
class Analyser : public ::testing::Test {
 protected:
  // Fetched through the element at each call, because BindWindow gives the element a new window; a
  // reference kept across that call would point to the old one.
  TMyAnalyser& W() { return *an.element.Window; }
  TBT_Analyser& C() { return *an.component; }
  void SetUp() override { C().SimStart(); }
  // The eight data inputs from a byte, and the two edge inputs.
  void Inputs(std::uint8_t byte, bool trg = false, bool ext = false) {
    for (int n = 0; n < 8; ++n) drive.Bit(n, (byte >> n) & 1);
    drive.Bit(kTrg, trg).Bit(kExt, ext);
  }
  void Cycle() { drive.Step(); }
  // The analyser's part of the record: the base class's part is written separately just to learn
  // its length, then cut off the front. This holds as long as the base part comes first.
  std::string OwnFields(TBT_Analyser& c) {
    const std::string head = Written([&](TStream& s, TWriter& w) { c.TBTFront::WriteToStream(s, w); });
    return ComponentRecordOf(c).substr(head.size());
  }

  TInstrument<TBT_Analyser, TFP_Analyser> an;
  // Built from the component, so it has to be declared after the instrument that holds it.
  TDrive drive{*an.component};
  TTempDir dir;
};

TEST_F(Analyser, WithoutATriggerItemNoSweepEverStarts) {
  W().SetTriggerIndex(-1);
  // Even a pending manual request must not start a sweep while the trigger list has no selection.
  // The data and trigger inputs change in every cycle, so an edge would be there to find.
  W().ManualTrigger = true;
  for (int k = 0; k < 20; ++k) {
    Inputs(static_cast<std::uint8_t>(k % 2 ? 0xFF : 0), k % 2, k % 3 == 0);
    Cycle();
    ASSERT_FALSE(W().Aufnahme()) << k;
  }
}

// One cycle: the trigger item selected before it, the levels at the inputs, and whether a sweep
// has to be running after it.
struct TEdgeStep {
  int Trigger;
  std::uint8_t Byte;
  bool Trg;
  bool Starts;
};

// Trigger items are 0 for Manual, 1 for Loop, 2 for Extern and 3 + n for channel n, so item 6
// watches channel 3, which is bit 0x08 of the byte.
TEST_F(Analyser, ExternAndChannelTriggersFireOnTheirEdges) {
  const struct {
    const char* what;
    bool rising;
    std::vector<TEdgeStep> steps;
  } cases[] = {
      {"Extern rising", true, {{2, 0, false, false}, {2, 0, true, true}, {2, 0, true, false}, {2, 0, false, false}}},
      {"Extern falling", false, {{2, 0, true, false}, {2, 0, false, true}, {2, 0, false, false}}},
      {"channel 3 rising", true, {{6, 0x00, false, false}, {6, 0x08, false, true}, {6, 0xF7, false, false}, {6, 0x08, false, true}}},
      {"channel 7 falling", false, {{10, 0x80, false, false}, {10, 0x00, false, true}, {10, 0x00, false, false}}},
      // The level is kept for the source selected only: switching compares once with the old one's.
      {"a new source meets the old source's last level", true,
       // Channel 1 was low in the cycle before it became the source, but channel 0's high counts.
       {{3, 0x01, false, true}, {4, 0x02, false, false}, {4, 0x00, false, false}, {2, 0x00, true, true}}},
      {"Manual waits for the request", true, {{0, 0xFF, true, false}}},
      {"Loop always", true, {{1, 0, false, true}, {1, 0, false, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case with the new source expects a rise in its very first step, so the level kept for
    // comparison has to be low when a case begins.
    C().SimStart();
    W().SetTriggerPositiv(c.rising);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const TEdgeStep& s = c.steps[i];
      // In the case with the new source, step 0 keeps channel 0's high. Step 1 then sees channel 1
      // high too, so there is no rise although the source has changed. Step 2 keeps a low, and the
      // external input's high in step 3 counts as an edge.
      W().SetTriggerIndex(s.Trigger);
      Inputs(s.Byte, s.Trg);
      Cycle();
      EXPECT_EQ(W().Aufnahme(), s.Starts) << "step " << i;
      // Ends a sweep that has started, so that the next step shows its own trigger and not a sweep
      // still running from this one.
      W().SetAufnahme(false);
    }
  }
}

TEST_F(Analyser, LoopStartsTheNextSweepInTheCycleAfterTheLastEnded) {
  W().SetTriggerIndex(1);
  Inputs(0x55);
  // With a sample in each cycle, 100 cycles fill samples 0 .. 99 and the last one ends the sweep.
  // Loop does not restart it within that same cycle.
  for (int k = 0; k < 100; ++k) Cycle();
  EXPECT_FALSE(W().Aufnahme());
  // 0x55 has bit 0 set and bit 1 clear, so channel 0 reads 1 and channel 1 reads 0.
  EXPECT_EQ(W().Sample(0, 99), 1);
  EXPECT_EQ(W().Sample(1, 99), 0);
  Cycle();
  EXPECT_TRUE(W().Aufnahme());
  // The cycle that starts a sweep also takes its first sample, hence 1 and not 0.
  EXPECT_EQ(C().Position, 1);
}

// Entries 0, 1 and 2 sample every first, second and fourth cycle, counted from the start of the
// sweep: with entry 2 the first sample comes in cycle 4, not in cycle 1.
TEST_F(Analyser, TheSystemClockSamplesEveryDividedCycle) {
  const struct {
    int index;
    std::vector<int> sampleCycles;  // 1-based cycles of the sweep that take a sample
  } cases[] = {{0, {1, 2, 3, 4}}, {2, {4, 8, 12, 16}}, {1, {2, 4, 6, 8}}, {12, {1, 2, 3, 4}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    C().SimStart();
    // Index 12 stands for a rate outside the list. It is set as -1, no selection, and then samples
    // in every cycle like entry 0.
    W().CB_Systemtakt->setCurrentIndex(c.index >= 0 && c.index < 10 ? c.index : -1);
    W().SetTriggerIndex(0);
    W().ManualTrigger = true;
    std::vector<int> taken;
    for (int k = 1; k <= c.sampleCycles.back(); ++k) {
      const int before = C().Position;
      // The cycle number is the input byte, so channel 0 carries its lowest bit and sample 0 tells
      // an odd cycle from an even one.
      Inputs(static_cast<std::uint8_t>(k));
      Cycle();
      // A sample moves Position on, so comparing it before and after the cycle tells which cycles
      // took one.
      if (C().Position != before) taken.push_back(k);
    }
    EXPECT_EQ(taken, c.sampleCycles);
    // The byte of the cycle that took the sample.
    EXPECT_EQ(W().Sample(0, 0), c.sampleCycles[0] & 1);
  }
}

TEST_F(Analyser, TheTimeClockCountsTimerTicksAcrossSweeps) {
  // A sweep in system mode counts ticks too; a time-mode sweep after it takes them over.
  W().SetTriggerIndex(0);
  // The list still selects the system clock here, so this sweep has no use for ticks of its own,
  // yet the component counts them while it runs.
  W().ManualTrigger = true;
  Inputs(1);
  Cycle();
  ASSERT_TRUE(W().Aufnahme());
  for (int t = 0; t < 3; ++t) C().TimerTick();
  W().CheckClockMode(analyser::kTimeClock);  // ends the sweep
  EXPECT_FALSE(W().Aufnahme());
  C().TimerTick();  // not recording: not counted
  EXPECT_EQ(C().TickCounter, 3);
  W().CB_TimeBase->setCurrentIndex(1);  // "0.1 s": two ticks
  W().ManualTrigger = true;
  Cycle();
  EXPECT_EQ(C().Position, 1);  // three ticks were waiting
  // The entry needs two ticks and three were waiting. The counter goes back to 0 and not to 1, so
  // the surplus tick is lost.
  EXPECT_EQ(C().TickCounter, 0);
  Cycle();
  EXPECT_EQ(C().Position, 1);
  C().TimerTick();
  Cycle();
  EXPECT_EQ(C().Position, 1);
  C().TimerTick();
  // Two cycles after the second tick still give one sample: the first uses up the ticks and the
  // second finds none.
  Cycle();
  Cycle();
  EXPECT_EQ(C().Position, 2);
  // "0.05 s": one sample per tick.
  W().CB_TimeBase->setCurrentIndex(0);
  W().CheckClockMode(analyser::kTimeClock);
  W().ManualTrigger = true;
  Cycle();
  // Counting from here makes the result independent of whether the starting cycle took a sample
  // itself.
  const int start = C().Position;
  for (int t = 0; t < 5; ++t) {
    C().TimerTick();
    Cycle();
    Cycle();
  }
  EXPECT_EQ(C().Position - start, 5);
}

// Runs the same wire pattern through a plain and an inverted pin. The clock follows the pin's
// level after inversion, so the inverted pin samples where the wire rises.
TEST_F(Analyser, TheExternalClockSamplesOnFallingEdgesOfItsWire) {
  for (const bool inverted : {false, true}) {
    SCOPED_TRACE(inverted);
    C().SimStart();
    drive.Inverted(kExt, inverted);
    W().CheckClockMode(analyser::kExternalClock);
    W().SetTriggerIndex(0);
    W().ManualTrigger = true;
    // The plain level falls at positions 1, 5 and 7. Inverted it reads low, high, high, low, low,
    // high, low, high and falls at 3 and 6; its low at position 0 must not count as a fall.
    const bool wire[] = {true, false, false, true, true, false, true, false};
    std::vector<int> taken;
    for (int k = 0; k < 8; ++k) {
      const int before = C().Position;
      Inputs(0, false, wire[k]);
      Cycle();
      if (C().Position != before) taken.push_back(k);
    }
    // The pin's level falls where the wire falls, or where it rises when inverted.
    EXPECT_EQ(taken, inverted ? (std::vector<int>{3, 6}) : (std::vector<int>{1, 5, 7}));
  }
}

TEST_F(Analyser, ARadioClickEndsTheRunningSweep) {
  // The system clock comes last because the checks after the loop expect its list enabled and the
  // time-base list disabled.
  for (QRadioButton* rb : {W().RB_Time, W().RB_Ext, W().RB_System}) {
    W().SetAufnahme(true);
    rb->click();
    EXPECT_FALSE(W().Aufnahme());
  }
  EXPECT_TRUE(W().CB_Systemtakt->isEnabled());
  EXPECT_FALSE(W().CB_TimeBase->isEnabled());
}

// Counts the paint events of one widget.
class TPaintCounter : public QObject {
 public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Paints;
    // False lets the event go on to the widget, which still paints as usual.
    return false;
  }
};

TEST_F(Analyser, TheProgressBarGrowsBySampleAndTheTracesRepaintAtTheEnd) {
  W().SetTriggerIndex(0);
  W().ManualTrigger = true;
  // Paint events still pending from the setup are handled before the counter is installed, so it
  // sees those of the sweep only.
  QApplication::processEvents();
  TPaintCounter counter;
  W().Traces[2]->installEventFilter(&counter);
  // Progress must follow each single sample. The 60 samples leave the sweep unfinished, so the bar
  // can be looked at part way.
  for (int k = 1; k <= 60; ++k) {
    Inputs(0x04);
    Cycle();
    ASSERT_EQ(W().Progress, k);
  }
  QApplication::processEvents();
  const QImage bar = W().PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Last column of the bar at 60 of 100 samples: a box 200 wide would give 120 - 1 = 119. The
  // checks take the columns on either side of it and leave the edge itself out.
  const int right = static_cast<int>(DelphiRound(W().PaintBox1->width() * 60 / 100.0L)) - 1;
  EXPECT_EQ(Pixel(bar, right - 1, 5), 0x0000FF);
  EXPECT_NE(Pixel(bar, right + 1, 5), 0x0000FF);
  // Events have been processed by now, so a repaint asked for during the sweep would have been
  // counted.
  EXPECT_EQ(counter.Paints, 0);
  // The last 40 samples complete the sweep. Only then are the traces painted, and the progress
  // returns to 0.
  for (int k = 61; k <= 100; ++k) Cycle();
  QApplication::processEvents();
  EXPECT_GT(counter.Paints, 0);
  EXPECT_EQ(W().Progress, 0);
  W().Traces[2]->removeEventFilter(&counter);
}

// Without a window the record comes from the component's stored defaults. The comparison is byte
// for byte, so a changed default or field order shows up here.
TEST_F(Analyser, AWindowLessComponentWritesTheDefaultBlockAndValues) {
  auto bare = MakeObject<TBT_Analyser>();
  TElementBytes block;
  for (int n = 0; n < 8; ++n) block.Short("Data " + std::to_string(n), 30);
  block.Raw({1, 0, 0}).I16(0).I16(0).Raw({0}).I16(40).I16(40);
  // Eight names of 31 bytes, a length and 30 characters, make 248; three single bytes, two 16-bit
  // numbers, one more byte and two more 16-bit numbers bring it to 260.
  ASSERT_EQ(block.s.size(), 260u);
  TElementBytes values;
  // After the block come the trigger item, two integers, the fill flag and the eight colours; the
  // print settings close the record.
  values.Int(0).Int(400).Int(310).Bool(false);
  for (int n = 0; n < 8; ++n) values.U32(0x00FF00);
  values.Int(0).Int(0).Int(0).Int(0).Int(120).Raw(FloatBytes(0.5L)).Str("").Bool(false).Bool(true).Bool(false);
  values.Int(-1).Int(0).Int(0);
  EXPECT_EQ(OwnFields(*bare), block.s + values.s);
}

TEST_F(Analyser, OldRecordsOpenAsTheirVersionAllows) {
  TElementBytes block;
  for (int n = 0; n < 8; ++n) block.Short("K" + std::to_string(n), 30);
  // The third byte selects the external clock, and the last two numbers are the window's left and
  // top.
  block.Raw({0, 0, 1}).I16(3).I16(2).Raw({0}).I16(-5).I16(70);
  // Version 2: the block alone.
  ReadBytes(block.s, [&](TStream&, TReader& r) {
    C().Stored = AnalyserComponentRecord::Read(r, 2);
    // No byte may remain: a reader that stops short or reads too far would put whatever follows in
    // the file out of step.
    EXPECT_EQ(r.BytesLeft(), 0);
  });
  // Binding makes a new window from Stored, so the record has to be read before this call.
  C().BindWindow(&an.element);
  // The block holds a position but no size, so the window gets 300 x 165: -5 + 300 = 295 and 70 +
  // 165 = 235.
  EXPECT_EQ(W().FormBounds, TRect(-5, 70, 295, 235));
  for (TKanalDisplay* t : W().Traces) EXPECT_EQ(t->Color, analyser::kLime);
  EXPECT_EQ(W().Labels[6]->text().toStdString(), "K6");
  EXPECT_EQ(W().ClockMode(), analyser::kExternalClock);
  EXPECT_EQ(W().TriggerIndex(), 0);
  // Channel names follow the three fixed trigger items, so channel 6 is item 3 + 6 = 9.
  EXPECT_EQ(W().TriggerCombo->itemText(9).toStdString(), "K6");
  // Version 39: no print settings; a new window's are taken.
  TElementBytes v39 = block;
  // Continues the block with what version 39 adds: the trigger item 4, two integers, the fill flag
  // and then the colours.
  v39.Int(4).Int(500).Int(320).Bool(true);
  for (int n = 0; n < 8; ++n) v39.U32(0x0000FF);
  ReadBytes(v39.s, [&](TStream&, TReader& r) {
    C().Stored = AnalyserComponentRecord::Read(r, 39);
    EXPECT_EQ(r.BytesLeft(), 0);
  });
  C().BindWindow(&an.element);
  EXPECT_EQ(W().TriggerIndex(), 4);
  EXPECT_TRUE(W().cb_Fill->isChecked());
  // Point 0 of a trace's buffer is its fill flag, not a sample; sample n lies at point n + 1.
  EXPECT_EQ(W().Traces[0]->Buffer[0], 1);
  EXPECT_EQ(W().Print.Scale, 0.5);
  EXPECT_EQ(W().Print.ZoomPosition, 120);
  EXPECT_TRUE(W().Print.Centre);
  EXPECT_EQ(W().Print.PrinterIndex, -1);
  // The element of a version-2 file has no size of its own.
  const std::string head = Written([&](TStream& s, TWriter& w) { an.element.TFP_Element::WriteToStream(s, w); });
  ReadBytes(head, [&](TStream& s, TReader& r) { an.element.ReadFromStream(s, r, 2); });
  EXPECT_EQ(an.element.Width, 400);
  EXPECT_EQ(an.element.Height, 300);
}

TEST_F(Analyser, ALongChannelNameIsCutInTheRecordButKeptInTheState) {
  const std::string name(40, 'N');
  W().Labels[3]->setText(QString::fromStdString(name));
  const std::string fields = OwnFields(C());
  // Each name takes 31 bytes, so channel 3 starts at byte 93 with its length. The record caps that
  // at 30, while the state file has no fixed field and keeps all 40 characters.
  EXPECT_EQ(static_cast<unsigned char>(fields[3 * 31]), 30u);
  EXPECT_EQ(fields.substr(3 * 31 + 1, 30), std::string(30, 'N'));
  an.element.Designation = "AN1";
  TIniFile ini(dir.Path() / "state.set");
  an.element.SaveState(ini, "Main");
  EXPECT_EQ(ini.ReadString("Main.AN1", "ChName3", ""), name);
}

TEST_F(Analyser, RunTimeStateKeepsTwentyFourKeys) {
  an.element.Designation = "AN1";
  W().CheckClockMode(analyser::kTimeClock);
  W().CB_TimeBase->setCurrentIndex(5);
  W().Labels[0]->setText("Takt");
  W().Traces[7]->Color = 0x123456;
  W().SetTriggerIndex(3);
  W().SetTriggerPositiv(false);
  TIniFile ini(dir.Path() / "state.set");
  an.element.SaveState(ini, "Main");
  TStringList keys;
  ini.ReadSection("Main.AN1", keys);
  // The eight names and eight colours account for sixteen of them. A key added to the state or
  // dropped from it changes this count.
  EXPECT_EQ(keys.Count(), 24);
  EXPECT_TRUE(an.element.LoadState(ini, "Main", true));

  C().BindWindow(&an.element);  // a new window with the stored settings
  // Set so that the load can be seen to end a sweep; without a running one the check on Aufnahme
  // below would prove nothing.
  W().SetAufnahme(true);
  EXPECT_TRUE(an.element.LoadState(ini, "Main", false));
  EXPECT_EQ(W().ClockMode(), analyser::kTimeClock);
  EXPECT_FALSE(W().Aufnahme());  // the radio button was clicked
  EXPECT_EQ(W().CB_TimeBase->currentIndex(), 5);
  EXPECT_EQ(W().Labels[0]->text().toStdString(), "Takt");
  // The restored name has to reach the trigger list too, where channel 0 is item 3.
  EXPECT_EQ(W().TriggerCombo->itemText(3).toStdString(), "Takt");
  EXPECT_EQ(W().Traces[7]->Color, 0x123456);
  EXPECT_EQ(W().TriggerIndex(), 3);
  EXPECT_FALSE(W().TriggerPositiv());

  // A single missing key is enough for the load to report failure.
  ini.DeleteKey("Main.AN1", "ChColour7");
  EXPECT_FALSE(an.element.LoadState(ini, "Main", true));
}

TEST_F(Analyser, TracesStepByWidthOver101AndFillHighLevels) {
  TKanalDisplay& t = *W().Traces[0];
  // 202 pixels over 101 steps make two pixels a step, so x(10) is 20 and x(30) is 60. With a
  // height of 20 a high level is drawn at y 0 and a low one at y 19.
  t.resize(202, 20);
  t.Buffer.fill(0);
  // Switches the filling on. Points 11 .. 30 are then samples 10 .. 29, high from x 20 to x 60.
  t.Buffer[0] = 1;
  for (int i = 11; i <= 30; ++i) t.Buffer[static_cast<std::size_t>(i)] = 1;
  // High up to the last point, to show that the line and its filled area stop at x(99) = 198 and
  // not at the right border.
  for (int i = 91; i <= 100; ++i) t.Buffer[static_cast<std::size_t>(i)] = 1;
  TRecordingCanvas canvas(202, 20);
  t.PaintTrace(canvas);
  const auto x = [](int i) { return static_cast<int>(DelphiRound(static_cast<long double>(i) * 202 / 101)); };
  const auto lines = canvas.CallsNamed("LineTo");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().Args, (std::vector<int>{x(99), 0}));  // the trace ends at round(99 W / 101)
  EXPECT_TRUE(HasCall(lines, "LineTo", {x(10), 19}));
  EXPECT_TRUE(HasCall(lines, "LineTo", {x(10), 0}));
  EXPECT_TRUE(HasCall(lines, "LineTo", {x(30), 0}));
  EXPECT_TRUE(HasCall(lines, "LineTo", {x(30), 19}));
  const auto fills = canvas.CallsNamed("FillRect");
  ASSERT_EQ(fills.size(), 2u);
  // The area begins one pixel right of the rising edge and one below the top line, so it leaves
  // both visible: 21, 1 to 60, 20.
  EXPECT_EQ(fills[0].Args, (std::vector<int>{x(10) + 1, 1, x(30), 20}));
  EXPECT_EQ(fills[1].Args, (std::vector<int>{x(90) + 1, 1, x(99), 20}));
  EXPECT_EQ(lines.front().Pen.Color, analyser::kLime);
  // Without fill, and when printing, no area is filled.
  t.Buffer[0] = 0;
  canvas.ClearCalls();
  t.PaintTrace(canvas);
  EXPECT_TRUE(canvas.CallsNamed("FillRect").empty());
  canvas.ClearCalls();
  t.Buffer[0] = 1;
  t.PrintTrace(canvas, true);
  EXPECT_TRUE(canvas.CallsNamed("FillRect").empty());
  EXPECT_EQ(canvas.CallsNamed("Rectangle").front().Args, (std::vector<int>{-1, -2, 200, 21}));
}

// Keys 1 and 2 step the rate list of the clock mode that is checked and leave a running sweep
// alone; keys 3, 4 and 5 choose a mode and end it. The external mode has no list, so the rate keys
// do nothing there.
TEST_F(Analyser, HotkeysStepTheRateOfTheModeCheckedWithoutEvents) {
  const struct {
    const char* what;
    int mode, action;
    int sys, time, expectMode;
    bool recordingAfter;
  } cases[] = {
      {"T+ in system mode", analyser::kSystemClock, 1, 3, 2, analyser::kSystemClock, true},
      {"T- in system mode", analyser::kSystemClock, 2, 1, 2, analyser::kSystemClock, true},
      {"T+ in time mode", analyser::kTimeClock, 1, 2, 3, analyser::kTimeClock, true},
      {"T- in external mode does nothing", analyser::kExternalClock, 2, 2, 2, analyser::kExternalClock, true},
      {"SYS", analyser::kTimeClock, 3, 2, 2, analyser::kSystemClock, false},
      {"TME", analyser::kSystemClock, 4, 2, 2, analyser::kTimeClock, false},
      {"EXT", analyser::kSystemClock, 5, 2, 2, analyser::kExternalClock, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    W().CheckClockMode(c.mode);
    W().CB_Systemtakt->setCurrentIndex(2);
    W().CB_TimeBase->setCurrentIndex(2);
    // Has to follow CheckClockMode, which ends a running sweep.
    W().SetAufnahme(true);
    an.element.HotkeyDown(c.action);
    EXPECT_EQ(W().CB_Systemtakt->currentIndex(), c.sys);
    EXPECT_EQ(W().CB_TimeBase->currentIndex(), c.time);
    EXPECT_EQ(W().ClockMode(), c.expectMode);
    EXPECT_EQ(W().Aufnahme(), c.recordingAfter);
  }
  W().CheckClockMode(analyser::kSystemClock);
  // Entry 9 is the last rate, where T+ stays. The trigger key wraps instead, from item 10 back to
  // 0.
  W().CB_Systemtakt->setCurrentIndex(9);
  an.element.HotkeyDown(1);
  EXPECT_EQ(W().CB_Systemtakt->currentIndex(), 9);
  W().SetTriggerIndex(10);
  an.element.HotkeyDown(7);
  EXPECT_EQ(W().TriggerIndex(), 0);
  // Item 0 is Manual, which needs the start button. isVisibleTo asks whether it would show within
  // the window, even if the window itself is not on screen.
  EXPECT_TRUE(W().SB_Start->isVisibleTo(&W()));
  an.element.HotkeyDown(6);
  EXPECT_FALSE(W().TriggerPositiv());
  W().ManualTrigger = false;
  an.element.HotkeyDown(8);
  EXPECT_TRUE(W().ManualTrigger);
  TPdfOutput out(dir.Path() / "an.pdf");
  // Printing is bound to the release of the key, unlike the other keys here, which act when
  // pressed.
  an.element.HotkeyUp(9);
  EXPECT_TRUE(std::filesystem::exists(out.Pdf()));
}

// Row 0 heads the names in rows 1 .. 8 and row 9 heads the colours in rows 10 .. 17, so channel n
// has rows 1 + n and 10 + n. An element with a background of its own has one row more, placed
// before the hot keys.
TEST_F(Analyser, TheDialogNamesAndColoursTheChannels) {
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own);
    an.element.AdaptBackground = !own;
    // The script has to be ready before EditProperties, which does not return until the dialog is
    // closed.
    TModalScript modal;
    modal.Then([&](QDialog&) {
      const auto captions = DialogRowCaptions();
      EXPECT_EQ(captions[0], Translate("Name"));
      EXPECT_EQ(captions[1], Translate("Kanal") + " 0");
      EXPECT_EQ(captions[9], Translate("Farbe"));
      EXPECT_EQ(captions[17], Translate("Kanal") + " 7");
      EXPECT_EQ(captions[18], own ? Translate("Hintergrund") : Translate("Hotkeys"));
      EXPECT_EQ(captions.size(), own ? 32u : 31u);
      // Rows 3 and 12 both belong to channel 2, whose trigger item is 3 + 2 = 5.
      DialogRow<TEditPropEditor>(3)->SetText("Strobe");
      DialogRow<TColorPropEditor>(12)->SetColor(0x0000FF);
      return mrOk;
    });
    EXPECT_EQ(an.element.EditProperties(), mrOk);
    EXPECT_EQ(W().Labels[2]->text().toStdString(), "Strobe");
    EXPECT_EQ(W().Traces[2]->Color, 0x0000FF);
    EXPECT_EQ(W().Labels[2]->FontColor, 0x0000FF);
    EXPECT_EQ(W().TriggerCombo->itemText(5).toStdString(), "Strobe");
  }
  an.element.AdaptBackground = false;
  // Transparency removes the background row as well, even though the element no longer adapts its
  // background.
  an.element.SetBisteTransparent(true);
  TModalScript modal;
  modal.Then([](QDialog&) {
    EXPECT_EQ(DialogRowCaptions()[18], Translate("Hotkeys"));
    return mrCancel;
  });
  an.element.EditProperties();
}

// Between two runs the state remembered at the stop is read back at the next start; a
// name or colour the dialog changed in between is newer and outlasts that one start.
TEST_F(Analyser, NamesAndColoursChangedInTheDialogAfterAStopOutlastTheStateRememberedThen) {
  an.element.Designation = "AN1";
  const struct {
    const char* what;
    std::function<int()> dialog;
    const char* name0;
    TColor color0;
    // Channel 1 is not touched in any of the dialogs. It still keeps the "Data 1" on show once a
    // name or colour has changed, so one change protects the whole set and not just its own field;
    // otherwise the remembered "Alt" comes in.
    const char* name1;
  } cases[] = {
      {"name typed",
       [] {
         DialogRow<TEditPropEditor>(1)->SetText("Takt");
         return mrOk;
       },
       "Takt", analyser::kLime, "Data 1"},
      {"colour picked",
       [] {
         DialogRow<TColorPropEditor>(10)->SetColor(0x0000FF);
         return mrOk;
       },
       "Data 0", 0x0000FF, "Data 1"},
      {"nothing changed", [] { return mrOk; }, "Data 0", analyser::kLime, "Alt"},
      {"cancelled",
       [] {
         DialogRow<TEditPropEditor>(1)->SetText("Takt");
         return mrCancel;
       },
       "Data 0", analyser::kLime, "Alt"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The case before leaves its own names and colours in the window, so each one starts from the
    // defaults.
    for (int n = 0; n < analyser::kChannels; ++n) {
      W().Labels[static_cast<std::size_t>(n)]->setText(QString::fromStdString("Data " + std::to_string(n)));
      W().Traces[static_cast<std::size_t>(n)]->Color = analyser::kLime;
    }
    TIniFile ini(dir.Path() / (std::string(k.what) + ".set"));
    an.element.SaveState(ini, "MainModul");
    // Remembered at the stop, while the element since shows "Data 1": what a start reads back.
    ini.WriteString("MainModul.AN1", "ChName1", "Alt");
    TModalScript modal;
    modal.Then([&](QDialog&) { return k.dialog(); });
    an.element.EditProperties();
    // Read as the starts read it.
    const TFP_Element::TRememberedStateRead remembered;
    // The object above lives to the end of the loop body, so this load and the second one both
    // count as a start's.
    ASSERT_TRUE(an.element.LoadState(ini, "MainModul", false));
    EXPECT_EQ(W().Labels[0]->text().toStdString(), k.name0);
    EXPECT_EQ(W().TriggerCombo->itemText(3).toStdString(), k.name0);
    EXPECT_EQ(W().Traces[0]->Color, k.color0);
    EXPECT_EQ(W().Labels[1]->text().toStdString(), k.name1);
    // Only that one start: the next one takes what is remembered.
    ASSERT_TRUE(an.element.LoadState(ini, "MainModul", false));
    EXPECT_EQ(W().Labels[0]->text().toStdString(), "Data 0");
    EXPECT_EQ(W().Traces[0]->Color, analyser::kLime);
    EXPECT_EQ(W().Labels[1]->text().toStdString(), "Alt");
  }
}

// At the element's first size, in the desktop's font: each clock mode's caption whole
// before its list, and each list wide enough for its longest rate.
TEST_F(Analyser, TheClockModesAndTheirRatesShowWhole) {
  ASSERT_EQ(an.element.Width, 320);
  TMyAnalyser& w = W();
  const struct {
    QRadioButton* mode;
    QComboBox* list;  // nullptr: the mode has none
  } rows[] = {{w.RB_System, w.CB_Systemtakt}, {w.RB_Time, w.CB_TimeBase}, {w.RB_Ext, nullptr}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mode->text().toStdString());
    // The size hint is the room the style asks for the button with its caption; anything narrower
    // would cut the text.
    EXPECT_GE(r.mode->width(), r.mode->sizeHint().width());
    if (!r.list) continue;
    // QRect::right() is the last column inside the rectangle, so a caption ending at 79 and a list
    // starting at 80 just pass.
    EXPECT_LT(r.mode->geometry().right(), r.list->x());
    EXPECT_LE(r.list->geometry().right(), w.TimebaseGroup->width() - 1);
    QStyleOptionComboBox shown;
    shown.initFrom(r.list);
    shown.subControls = QStyle::SC_All;
    // The width of the text field alone, without the arrow and frame, as the current style lays
    // them out. Measuring the whole list box would let a cut text pass.
    const int room =
        r.list->style()->subControlRect(QStyle::CC_ComboBox, &shown, QStyle::SC_ComboBoxEditField, r.list).width();
    for (int i = 0; i < r.list->count(); ++i)
      EXPECT_LE(r.list->fontMetrics().horizontalAdvance(r.list->itemText(i)), room)
          << r.list->itemText(i).toStdString();
  }
}

TEST_F(Analyser, WebPagesActionsAndValues) {
  panel::WebDir = dir.Path();
  std::filesystem::create_directories(dir.Path() / "TempFiles");
  an.element.Designation = "AN1";
  an.element.RuntimeEditable = true;
  W().CheckClockMode(analyser::kTimeClock);
  TStringList detail;
  an.element.WriteDetailHtml(detail);
  std::string text;
  // Joined into one text, since the order and number of the lines do not matter here.
  for (int i = 0; i < detail.Count(); ++i) text += detail[i] + "\n";
  EXPECT_NE(text.find("<option value=\"K1\"selected>Time\n"), std::string::npos) << text;
  EXPECT_NE(text.find("<option value=\"K0\">Sys\n"), std::string::npos);
  EXPECT_NE(text.find("</select> Clock mode</BR>"), std::string::npos);
  EXPECT_NE(text.find("<option VALUE=\"S0\"selected>Max"), std::string::npos);
  EXPECT_NE(text.find("<option VALUE=\"I0\"selected>0.05 s"), std::string::npos);
  EXPECT_NE(text.find("<option VALUE=\"T0\"selected>Manuell"), std::string::npos);

  TStringList map;
  an.element.WriteImageHtml(map);
  text.clear();
  for (int i = 0; i < map.Count(); ++i) text += map[i] + "\n";
  EXPECT_NE(text.find("Action=6"), std::string::npos);
  EXPECT_NE(text.find("Action=16"), std::string::npos);

  // The last three values are bad: no number, a number of 1500 digits and an unknown letter. They
  // have to leave all four settings at 0 and must not throw.
  const struct {
    std::string value;
    int sys, time, mode, trigger;
  } cases[] = {{"S4", 4, 0, 0, 0}, {"I3", 0, 3, 0, 0}, {"K2", 0, 0, 2, 0}, {"T10", 0, 0, 0, 10},
               {"Tzz", 0, 0, 0, 0}, {"S" + std::string(1500, '7'), 0, 0, 0, 0}, {"X1", 0, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.substr(0, 8));
    // All four settings return to 0 first, so a value other than 0 afterwards can only come from
    // this case.
    W().CheckClockMode(0);
    W().CB_Systemtakt->setCurrentIndex(0);
    W().CB_TimeBase->setCurrentIndex(0);
    W().SetTriggerIndex(0);
    EXPECT_NO_THROW(an.element.WebValue(c.value));
    EXPECT_EQ(W().CB_Systemtakt->currentIndex(), c.sys);
    EXPECT_EQ(W().CB_TimeBase->currentIndex(), c.time);
    EXPECT_EQ(W().ClockMode(), c.mode);
    EXPECT_EQ(W().TriggerIndex(), c.trigger);
  }
  W().ManualTrigger = false;
  // Web actions have their own numbers: 6 requests a start here, while hot key 6 switches the
  // trigger edge, which is web action 4.
  an.element.WebAction(6);
  EXPECT_TRUE(W().ManualTrigger);
  an.element.WebAction(4);
  EXPECT_FALSE(W().TriggerPositiv());
  an.element.WebAction(16);
  EXPECT_FALSE(W().ToolsVisible);
}

TEST_F(Analyser, TheMeasuringCursorShowsWhereTheRightButtonIs) {
  // The second argument tells the right button, and any other leaves the cursor hidden.
  W().CursorDown(100, false);
  EXPECT_FALSE(W().CursorShown);
  W().CursorDown(100, true);
  EXPECT_TRUE(W().CursorShown);
  // Left of the traces, so the cursor is held at their left border.
  W().CursorMove(20);
  EXPECT_EQ(W().CursorX, TMyAnalyser::kTraceLeft);
  // Drawing is a toggle: the move has already drawn the cursor at this x, so drawing it there
  // again removes it.
  W().DrawCursor(TMyAnalyser::kTraceLeft);
  EXPECT_FALSE(W().CursorShown);  // twice at one x
  W().DrawCursor(90);
  W().CursorUp(true);
  EXPECT_FALSE(W().CursorShown);
}

// Paints the page onto a canvas that records its calls, so font heights and frames can be checked
// without a printer.
TEST_F(Analyser, ThePrintedPageShrinksWideTextsAndFramesEveryTrace) {
  W().Print.Scale = 1;
  W().Print.Headline = std::string(120, 'H');
  // The wide comment stands between two short ones: "kurz" comes before it and keeps height 10,
  // while "danach" shows what the shrinking leaves behind.
  W().Print.Comments = {"kurz", std::string(200, 'c'), "danach"};
  const int pw = 2000, ph = 1500;
  TRecordingCanvas canvas(pw, ph);
  W().PaintPage(canvas, false, true, {TPageTarget::Printer, pw, ph});
  const TCanvasCall* head = TextCall(canvas.Calls(), W().Print.Headline);
  ASSERT_NE(head, nullptr);
  EXPECT_LT(head->Font.Height, 12);
  const TCanvasCall* after = TextCall(canvas.Calls(), "danach");
  const TCanvasCall* first = TextCall(canvas.Calls(), "kurz");
  ASSERT_NE(after, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Font.Height, 10);
  EXPECT_LT(after->Font.Height, 10);  // the reduction carries on
  EXPECT_EQ(canvas.CallsNamed("Rectangle").size(), 9u);
  EXPECT_EQ(TextCall(canvas.Calls(), "T: "), nullptr);
  ASSERT_NE(TextCall(canvas.Calls(), "Data 5"), nullptr);
}

// Makes the pictures of the window and of its print preview from a full sweep; the only pixel
// checked is one of the background.
TEST_F(Analyser, Screenshots) {
  const char* names[] = {"Takt", "Daten", "Strobe", "Reset", "Bit 4", "Bit 5", "Ready", "Fehler"};
  AnalyserComponentRecord s;
  for (int n = 0; n < 8; ++n) s.Block.Names[static_cast<std::size_t>(n)] = names[n];
  s.Colors[2] = 0x00FFFF;
  s.Fill = false;
  W().ApplySettings(s, &an.element);
  an.element.SetBounds(0, 0, 520, 320);
  // Loop starts the sweep without a request, and the 100 cycles below fill it to the end.
  W().SetTriggerIndex(1);
  for (int k = 0; k < 100; ++k) {
    // Mixes the counter with its own shifted bits so that the channels differ, and flips bit 6 in
    // every seventh cycle: k = 7 gives 7 ^ 1 ^ 0x40 = 0x46.
    Inputs(static_cast<std::uint8_t>(k ^ (k >> 2) ^ (k % 7 == 0 ? 0x40 : 0)));
    Cycle();
  }
  // Channel 2 filled.
  W().Traces[2]->Buffer[0] = 1;
  W().RepaintChannels();
  const QImage shot = an.element.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(Pixel(shot, 3, 3), clr::Black);
  EXPECT_TRUE(shot.save(InstrumentShot("logic-analyser.png")));
  W().Print.Headline = "Bus";
  TModalScript modal;
  // Takes the picture while the preview is open and then cancels it. It is queued before the
  // click, which opens the dialog.
  modal.Then([](QDialog& d) {
    d.resize(900, 650);
    static_cast<TPreviewDlg&>(d).PlacePaper();
    EXPECT_TRUE(d.grab().toImage().convertToFormat(QImage::Format_RGB32).save(InstrumentShot("logic-analyser-preview.png")));
    return mrCancel;
  });
  TPdfOutput out(dir.Path() / "unused.pdf");
  W().PrintBtnClick();
}

}  // namespace
