// The joystick and the thumbwheel with their components: travel and the exact
// pixel-value conversions, dragging with centre snap, web grid and its timed
// return, the held flag, run-time state, notches queued and turned into pulses,
// the horizontal wheel, records, web image maps and the shared symbol.
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <filesystem>

#include "PanelFixture.h"
#include "core/ui/DLG_Panel.h"
#include "frontpanel/FP_Joystick.h"
#include "frontpanel/bound/BT_Eingabe.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/TempDir.h"

namespace {

using JoystickElement = PanelDialogTest;
using WheelElement = PanelDialogTest;

TPoint Pt(int x, int y) { return {x, y}; }

// A wheel turn of one notch on the widget.
void TurnWheel(QWidget& w, bool up) {
  QWheelEvent e(QPointF(2, 2), QPointF(2, 2), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w, &e);
}

// The area line of an image map as the element writes it.
std::string Area(const std::string& coords, int action, const std::string& name, const std::string& control) {
  return "<area shape=\"rect\" coords=\"" + coords + "\" HREF=\"/Details?ClientNo=0&FPLNo=0&Control=" + control +
         "&Action=" + std::to_string(action) + "\"alt=\"" + name + "\" title=\"" + name + "\">";
}

TEST_F(JoystickElement, TravelAndExactConversions) {
  TFPJoystick j;
  ASSERT_EQ(j.FrameWidth(), 8);
  EXPECT_EQ((std::vector<int>{j.Xmin(), j.Xmax(), j.Ymin(), j.Ymax()}), (std::vector<int>{18, 78, 18, 78}));
  // The constructor's last move clamps pixel (0, 0) to the lower left end.
  EXPECT_EQ(j.CurrentValue(), Pt(-100, -100));
  EXPECT_EQ(j.PixelToValue({48, 48}), Pt(0, 0));
  const struct {
    int pixel, value;
  } pixels[] = {{18, -100}, {78, 100}, {53, 17}, {51, 10}, {49, 3}, {47, -3}, {43, -17}};
  for (const auto& k : pixels) EXPECT_EQ(j.PixelToValue({k.pixel, 48}).X, k.value) << k.pixel;
  // Halves go to the even neighbour: value 50 is pixel 63, value 1 is 48.3 -> 48,
  // value 5 is 49.5 -> 50 (even), value -5 is 46.5 -> 46.
  const struct {
    int value, pixel;
  } values[] = {{50, 63}, {1, 48}, {5, 50}, {-5, 46}, {100, 78}, {-100, 18}};
  for (const auto& k : values) EXPECT_EQ(j.ValueToPixel({0, k.value}).Y, k.pixel) << k.value;
  j.ResetToDefault();
  EXPECT_EQ(j.KnobCentre(), Pt(48, 48));
  j.SetValue({1000, -1000});
  EXPECT_EQ(j.KnobCentre(), Pt(78, 18));
  // A resize recomputes the travel and goes back to the default.
  j.Default = {100, 0};
  j.SetSize(56, 96);
  EXPECT_EQ(j.Xmax(), 38);
  EXPECT_EQ(j.CurrentValue(), Pt(100, 0));
}

TEST_F(JoystickElement, DraggingSnapsToTheCentreAndHoldsTheFlag) {
  QWidget panel;
  panel.resize(200, 200);
  auto* j = new TFPJoystick;
  j->setParent(&panel);
  panel.show();
  j->ResetToDefault();
  QWidget* knob = j->Knob();
  ASSERT_EQ(knob->geometry(), QRect(41, 41, 15, 15));
  QTest::mousePress(knob, Qt::LeftButton, {}, QPoint(7, 7));
  EXPECT_TRUE(j->Held);
  QTest::mouseMove(knob, QPoint(10, 7));
  EXPECT_EQ(j->CurrentValue(), Pt(0, 0));
  QTest::mouseMove(knob, QPoint(12, 7));
  EXPECT_EQ(j->CurrentValue(), Pt(17, 0));
  EXPECT_EQ(j->KnobCentre(), Pt(53, 48));
  QTest::mouseRelease(knob, Qt::LeftButton, {}, QPoint(12, 7));
  EXPECT_FALSE(j->Held);
  EXPECT_EQ(j->CurrentValue(), Pt(17, 0));
  // Without snap 3 px count; with auto return the release springs back.
  j->CentreSnap = false;
  j->AutoReturn = true;
  j->ResetToDefault();
  QTest::mousePress(knob, Qt::LeftButton, {}, QPoint(7, 7));
  QTest::mouseMove(knob, QPoint(10, 7));
  EXPECT_EQ(j->CurrentValue(), Pt(10, 0));
  QTest::mouseRelease(knob, Qt::LeftButton, {}, QPoint(10, 7));
  EXPECT_EQ(j->CurrentValue(), Pt(0, 0));
  // Any button holds the flag, only the left one drags.
  QTest::mousePress(knob, Qt::RightButton, {}, QPoint(7, 7));
  EXPECT_TRUE(j->Held);
  EXPECT_FALSE(j->Dragging());
  QTest::mouseRelease(knob, Qt::RightButton, {}, QPoint(7, 7));
  EXPECT_FALSE(j->Held);
}

TEST_F(JoystickElement, KeysWheelAndHotkeysMoveTheKnob) {
  TFPJoystick j;
  j.ResetToDefault();
  j.JoystickKeyDown(0x21, 0);
  EXPECT_EQ(j.KnobCentre(), Pt(48, 49));
  j.JoystickKeyDown(0x23, ss::Shift);
  EXPECT_EQ(j.KnobCentre(), Pt(78, 49));
  j.JoystickKeyDown(0x24, 0);
  j.JoystickWheel(false, true);
  EXPECT_EQ(j.KnobCentre(), Pt(77, 18));
  j.AutoReturn = true;
  const struct {
    int action;
    TPoint value;
  } hotkeys[] = {{1, {0, 0}}, {3, {0, 100}}, {4, {-100, 100}}, {6, {-100, -100}}, {8, {100, -100}}, {10, {100, 100}}};
  THotkey& h = *j.Hotkeys[0];
  for (const auto& k : hotkeys) {
    j.SetValue({30, 30});
    h.ActionIndex = k.action;
    j.HotkeyDown(&h);
    EXPECT_EQ(j.CurrentValue(), k.value) << k.action;
    j.HotkeyUp(&h);
    EXPECT_EQ(j.CurrentValue(), Pt(0, 0)) << k.action;
  }
}

TEST_F(JoystickElement, WebGridAndTheTimedReturn) {
  TVirtualClockScope clock(1'000'000, {.Tick = 5000});
  TFPJoystick j;
  const struct {
    int code;
    TPoint value;
  } grid[] = {{100, {-100, 100}}, {112, {0, 0}}, {124, {100, -100}}, {106, {-50, 50}}, {119, {100, -50}}};
  for (const auto& k : grid) {
    j.WebAction(k.code);
    EXPECT_EQ(j.CurrentValue(), k.value) << k.code;
  }
  EXPECT_EQ(j.WebActionTime, 5000u);
  // Without auto return the value stays and the time is cleared.
  clock->Advance(300'000'000);
  EXPECT_EQ(j.GetValue(), Pt(100, -50));
  EXPECT_EQ(j.WebActionTime, 0u);
  EXPECT_EQ(j.GetValue(), Pt(100, -50));

  // The component: the first cycle 251 ms after the action gives "X" the web value and
  // "Y" the default; from then on both are the default.
  TBound<TBTJoyst, TFPJoystick> b;
  b.element.AutoReturn = true;
  b.element.WebAction(104);
  TDrive drive(*b.component);
  clock->Advance(250'000'000);
  drive.Step();
  EXPECT_EQ(Out(*b.component, 2), 100.0L);
  EXPECT_EQ(Out(*b.component, 1), 100.0L);
  clock->Advance(1'000'000);
  drive.Step();
  EXPECT_EQ(Out(*b.component, 2), 100.0L);
  EXPECT_EQ(Out(*b.component, 1), 0.0L);
  drive.Step();
  EXPECT_EQ(Out(*b.component, 2), 0.0L);
  EXPECT_EQ(Out(*b.component, 1), 0.0L);
  EXPECT_EQ(b.component->Outputs[0]->Name, "MOV");
  EXPECT_EQ(b.component->Outputs[2]->Name, "X");
  // Codes outside the grid leave the knob alone.
  b.element.WebAction(99);
  b.element.WebAction(125);
  EXPECT_EQ(b.element.CurrentValue(), Pt(0, 0));
}

TEST_F(JoystickElement, MovFollowsTheHeldFlagEveryCycle) {
  TBound<TBTJoyst, TFPJoystick> b;
  TDrive drive(*b.component);
  b.element.ResetToDefault();
  for (const bool held : {false, true, true, false}) {
    if (held) b.element.KnobMouseDown(1);
    else b.element.KnobMouseUp(1);
    // Outputs are written also when nothing moved.
    b.component->Outputs[2]->Value = 7;
    drive.Step();
    EXPECT_EQ(Out(*b.component, 0), held ? 5.0L : 0.0L);
    EXPECT_EQ(Out(*b.component, 2), 0.0L);
  }
}

TEST_F(JoystickElement, RunTimeState) {
  TTempDir dir;
  TIniFile ini(dir.Path() / "state.set");
  TFPJoystick j;
  j.Designation = "JST1";
  j.Default = {20, -20};
  j.SetValue({50, -100});
  j.SaveState(ini, "P");
  EXPECT_EQ(ini.ReadInteger("P.JST1", "ValueX", 0), 50);
  EXPECT_TRUE(j.LoadState(ini, "P", true));
  j.ResetToDefault();
  EXPECT_TRUE(j.LoadState(ini, "P", false));
  EXPECT_EQ(j.CurrentValue(), Pt(50, -100));
  ini.EraseSection("P.JST1");
  ini.WriteInteger("P.JST1", "ValueY", 3);
  EXPECT_FALSE(j.LoadState(ini, "P", true));
  ini.EraseSection("P.JST1");
  EXPECT_TRUE(j.LoadState(ini, "P", false));
  EXPECT_EQ(j.CurrentValue(), Pt(20, -20));
}

TEST_F(JoystickElement, RecordBytesAndRoundTrip) {
  TFPJoystick j;
  j.Default = {-40, 100};
  j.CentreSnap = false;
  j.AutoReturn = true;
  j.SetKnobColour(0x00FF8000);
  j.SetSize(120, 100);
  TBytes tail;
  tail.I16(100).I16(120).Int(-40).Int(100).Bool(false).Bool(true).Int(0x00FF8000);
  EXPECT_EQ(ElementTail(j), tail.s);
  TFPJoystick read;
  ReadBytes(ElementRecord(j), [&](TStream& s, TReader& r) {
    read.ReadFromStream(s, r, 44);
    EXPECT_EQ(s.Position(), s.Size());
  });
  EXPECT_EQ(read.Width, 120);
  EXPECT_EQ(read.Height, 100);
  EXPECT_EQ(read.Xmax(), 120 - 18);
  EXPECT_EQ(read.CurrentValue(), Pt(-40, 100));
  EXPECT_EQ(read.KnobColour(), 0x00FF8000u);
  EXPECT_EQ(ElementRecord(read), ElementRecord(j));
  // Defaults beyond the travel are brought into it.
  TBytes wild;
  wild.I16(96).I16(96).Int(5000).Int(-5000).Bool(true).Bool(false).Int(255);
  const std::string head = Written([&](TStream& s, TWriter& w) { j.TFP_Element::WriteToStream(s, w); });
  ReadBytes(head + wild.s, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.Default, Pt(100, -100));
}

TEST_F(JoystickElement, WebImageMapOfTwentyFiveAreas) {
  const TWebFolder web;
  TFPJoystick j;
  j.FullName = "JST1";
  j.SetSize(97, 96);
  TStringList lines;
  j.WriteControlsHtml(lines);
  ASSERT_EQ(lines.Count(), 28);
  EXPECT_EQ(lines[0], "<img src=\"\\TempFiles\\JST1.jpg\" border=\"0\" alt=\"Joystick\" usemap=\"#JST1\">");
  EXPECT_EQ(lines[1], "<map name=\"JST1\">");
  // Columns of a 97 wide map: 19.4, 38.8, 58.2, 77.6 round to 19, 39, 58, 78.
  const int cols[] = {0, 19, 39, 58, 78, 97}, rows[] = {0, 19, 38, 58, 77, 96};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c)
      EXPECT_EQ(lines[2 + 5 * r + c],
                Area(std::to_string(cols[c]) + "," + std::to_string(rows[r]) + "," + std::to_string(cols[c + 1]) +
                         "," + std::to_string(rows[r + 1]),
                     100 + 5 * r + c, "", "JST1"));
  EXPECT_EQ(lines[27], "</map>");
  TStringList detail;
  j.WriteDetailHtml(detail);
  EXPECT_EQ(detail[detail.Count() - 29], "<meta http-equiv=\"refresh\" content=\"3\">");
}

TEST_F(WheelElement, NotchesFromEveryInputQueueSteps) {
  QWidget panel;
  panel.resize(100, 100);
  auto* w = new TFPRaendel;
  w->setParent(&panel);
  panel.show();
  for (int i = 0; i < 10; ++i) TurnWheel(*w, true);
  ASSERT_EQ(w->Steps.size(), 10u);
  auto directions = [&] {
    std::string out;
    for (const TWheelEvent& e : w->Steps) out += e.Direction ? 'U' : 'D';
    w->Steps.clear();
    return out;
  };
  EXPECT_EQ(directions(), "UUUUUUUUUU");
  TurnWheel(*w, false);
  for (const std::uint16_t key : {0x21, 0x24, 0x22, 0x23, 0x41}) w->WheelKeyDown(key);
  THotkey& h = *w->Hotkeys[0];
  for (const int action : {1, 2, 0}) {
    h.ActionIndex = action;
    w->HotkeyDown(&h);
  }
  w->WebAction(4);
  w->WebAction(5);
  EXPECT_EQ(directions(), "DUUDDUDUD");
  // A drag gives one step per move event, however far it goes; up is upward.
  QWidget* ribs = w->Ribs();
  QTest::mousePress(ribs, Qt::LeftButton, {}, QPoint(5, 20));
  QTest::mouseMove(ribs, QPoint(5, 2));
  QTest::mouseMove(ribs, QPoint(5, 2));
  QTest::mouseMove(ribs, QPoint(5, 25));
  QTest::mouseRelease(ribs, Qt::LeftButton, {}, QPoint(5, 25));
  EXPECT_FALSE(w->Dragging());
  EXPECT_EQ(directions(), "UD");
  // The ribs move a pixel a step: up on a vertical wheel turns the phase down
  // (below 1 it becomes 4), down turns it up (4 becomes 0).
  const struct {
    bool horizontal, up;
    int from, to;
  } phases[] = {{false, true, 1, 4}, {false, true, 3, 2}, {false, false, 3, 0}, {true, true, 3, 0}, {true, false, 2, 1}};
  for (const auto& k : phases) {
    w->SetHorizontal(k.horizontal);
    w->Ribs()->Phase = k.from;
    if (k.up) w->StepUp();
    else w->StepDown();
    EXPECT_EQ(w->Ribs()->Phase, k.to) << k.horizontal << k.up << k.from;
  }
}

TEST_F(WheelElement, TheDialogTurnsTheWheelAndEatsNoPress) {
  TModalScript modal;
  TFPRaendel w;
  ASSERT_EQ(w.Width, 16);
  modal.Then([&](QDialog&) {
    DialogRow<TCheckPropEditor>(2)->SetChecked(true);
    return mrOk;
  });
  w.EditProperties();
  EXPECT_TRUE(w.Horizontal());
  EXPECT_EQ(w.Width, 32);
  EXPECT_EQ(w.Height, 16);
  EXPECT_EQ(w.Ribs()->geometry(), QRect(2, 2, 28, 12));
  // The user's next press is a press: a drag starts.
  w.WheelMouseDown(1, {3, 3});
  EXPECT_TRUE(w.Dragging());
  // Horizontal: rightward is up.
  w.WheelMouseMove({9, 3});
  w.WheelMouseMove({4, 3});
  w.WheelMouseUp(1);
  ASSERT_EQ(w.Steps.size(), 2u);
  EXPECT_EQ(w.Steps[0].Direction, 1);
  EXPECT_EQ(w.Steps[1].Direction, 0);
}

TEST_F(WheelElement, RecordBytesWebMapsAndActions) {
  TFPRaendel w;
  w.Ribs()->Colour = 0x112233;
  w.SetHorizontal(true);
  w.SetSize(40, 20);
  TBytes tail;
  tail.I16(20).I16(40).Int(0x112233).Bool(true);
  EXPECT_EQ(ElementTail(w), tail.s);
  TFPRaendel read;
  ReadBytes(ElementRecord(w), [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_TRUE(read.Horizontal());
  EXPECT_EQ(read.Width, 40);
  EXPECT_EQ(read.Ribs()->Colour, 0x112233u);
  EXPECT_EQ(ElementRecord(read), ElementRecord(w));

  const TWebFolder web;
  w.FullName = "RDL1";
  for (const bool horizontal : {true, false}) {
    w.SetHorizontal(horizontal);
    TStringList lines;
    w.WriteControlsHtml(lines);
    ASSERT_EQ(lines.Count(), 5);
    EXPECT_EQ(lines[2], Area(horizontal ? "20,0,40,20" : "0,0,40,10", 4, "UP", "RDL1"));
    EXPECT_EQ(lines[3], Area(horizontal ? "0,0,20,20" : "0,10,40,20", 5, "DOWN", "RDL1"));
    EXPECT_EQ(lines[4], "</map>");
  }
}

// The ribs fill what lies inside the frame, however the frame came to be: from the
// frame dialog, or from a record of the wheel's own size.
TEST_F(WheelElement, TheRibsFillTheInsideOfTheFrame) {
  const struct {
    const char* name;
    int border, bevelInner;
  } frames[] = {{"border 4", 4, panel::bvNone}, {"border 3, both bevels", 3, panel::bvRaised}, {"no border", 0, panel::bvNone}};
  auto inside = [](const TFPRaendel& w) {
    const int f = w.FrameWidth();
    return QRect(f, f, w.Width - 2 * f, w.Height - 2 * f);
  };
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame.name);
    TFPRaendel w;
    TModalScript modal;
    modal.Then([&](QDialog&) {
      PanelDlg().se_Border->setValue(frame.border);
      PanelDlg().cb_Inner->setCurrentIndex(frame.bevelInner);
      return mrOk;
    });
    w.EditFrame();
    ASSERT_EQ(w.BorderWidth, frame.border);
    EXPECT_EQ(w.Ribs()->geometry(), inside(w));
    TFPRaendel read;
    ASSERT_EQ(read.Width, w.Width);
    ASSERT_EQ(read.Height, w.Height);
    ReadBytes(ElementRecord(w), [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
    EXPECT_EQ(read.FrameWidth(), w.FrameWidth());
    EXPECT_EQ(read.Ribs()->geometry(), inside(read));
  }
}

// The clock and direction outputs over the cycles, "c" low clock, "C" high, then
// "u"/"d" for the direction output.
std::string Trace(TBTRaendel& c, int cycles) {
  std::string out;
  TDrive drive(c);
  for (int i = 0; i < cycles; ++i) {
    drive.Step();
    out += Out(c, 0) == 5.0L ? 'C' : 'c';
    out += Out(c, 1) == 5.0L ? 'u' : 'd';
    out += ' ';
  }
  return out;
}

TEST_F(WheelElement, EveryNotchIsOnePulseOfSixCycles) {
  TBound<TBTRaendel, TFPRaendel> b;
  ASSERT_EQ(b.component->Outputs[0]->Name, "|CLK");
  ASSERT_EQ(b.component->Outputs[1]->Name, "U/D");
  // Given while stopped: dropped at the start.
  b.element.StepUp();
  b.component->SimStart();
  EXPECT_TRUE(b.element.Steps.empty());
  EXPECT_EQ(Trace(*b.component, 3), "cd cd cd ");

  for (int i = 0; i < 10; ++i) b.element.StepUp();
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += "Cu Cu Cu Cu Cu Cu cu cu cu cu cu cu ";
  EXPECT_EQ(Trace(*b.component, 120), expected);
  EXPECT_TRUE(b.element.Steps.empty());

  // A down step after up steps turns "U/D" low only at its own rising edge; an
  // empty queue keeps the last direction and the clock low.
  b.element.StepUp();
  b.element.StepDown();
  EXPECT_EQ(Trace(*b.component, 26),
            "Cu Cu Cu Cu Cu Cu cu cu cu cu cu cu Cd Cd Cd Cd Cd Cd cd cd cd cd cd cd cd cd ");
  // A notch arriving mid-pause waits for the pause to end.
  b.element.StepUp();
  EXPECT_EQ(Trace(*b.component, 1), "Cu ");
  b.component->SimStop();
  EXPECT_TRUE(b.element.Steps.empty());
}

TEST_F(WheelElement, TheSymbolIsACircleOnACross) {
  for (const bool selected : {false, true}) {
    auto c = MakeObject<TBTJoyst>();
    c->LayoutPins();
    c->Selected = selected;
    TRecordingCanvas canvas(400, 400);
    c->Paint(canvas);
    const int cx = c->Body.Left + (c->Body.Right - c->Body.Left) / 2;
    const int cy = c->Body.Top + (c->Body.Bottom - c->Body.Top) / 2;
    const auto ellipses = canvas.CallsNamed("Ellipse");
    ASSERT_FALSE(ellipses.empty());
    const TCanvasCall& circle = ellipses.back();
    EXPECT_EQ(circle.Args, (std::vector<int>{cx - 18, cy - 32, cx + 18, cy + 4}));
    EXPECT_EQ(circle.Pen.Width, 3);
    EXPECT_EQ(circle.Pen.Color, selected ? clr::Red : clr::Black);
    EXPECT_EQ(circle.Brush.Color, clr::White);
    const auto lines = canvas.CallsNamed("LineTo");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].Args, (std::vector<int>{cx + 36, cy - 14}));
    EXPECT_EQ(lines.back().Args, (std::vector<int>{cx, cy - 50}));
  }
  auto wheel = MakeObject<TBTRaendel>();
  EXPECT_EQ(wheel->Prefix, "RDL");
  EXPECT_EQ(MakeObject<TBTJoyst>()->GetTypeName(), "Joystick\r(virt.)");
}

}  // namespace
