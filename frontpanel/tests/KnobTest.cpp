// The knob element: steps and values for the three characteristics, the step
// search, reversed ranges, detent, wheel, keys and hot keys, the marker, the
// scale, the web image map, records and the dialog's sequence.
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <cmath>
#include <filesystem>

#include "PanelFixture.h"
#include "frontpanel/FP_Poti.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/platform/TempDir.h"

namespace {

using KnobElement = PanelDialogTest;


TEST_F(KnobElement, SetValueStopsAtTheFirstStepThatReachesTheValue) {
  const struct {
    double min, max;
    int characteristic, steps, fromStep;
    double value;
    int step;
    double reads;
  } cases[] = {
      {0, 100, 0, 200, 0, 10.2, 21, 10.5},
      {0, 100, 0, 200, 100, 10.2, 20, 10.0},
      {100, 0, 0, 200, 0, 10.2, 180, 10.0},  // reversed: the value falls as the step rises
      {0, 100, 0, 200, 0, 500, 200, 100},
      {0, 100, 0, 200, 50, -3, 0, 0},
      {0, 255, 0, 255, 0, 200, 200, 200},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value * 1000 + k.fromStep);
    TPoti p;
    // By way of a third end: an end equal to the other one is refused.
    p.SetMaximum(1e9);
    p.SetMinimum(k.min);
    p.SetMaximum(k.max);
    p.SetSteps(k.steps);
    p.SetStep(k.fromStep);
    p.SetValue(k.value);
    EXPECT_EQ(p.Step(), k.step);
    EXPECT_NEAR(p.GetValue(), k.reads, 1e-9);
  }
  // 100 (sqrt(10) - 1) / 9 = 24.0253 and its complement.
  const double halfway = 100 * (std::sqrt(10.0) - 1) / 9;
  for (const auto& [characteristic, reads] : {std::pair{1, halfway}, {2, 100 - halfway}}) {
    TPoti p;
    p.SetCharakteristik(characteristic);
    p.SetStep(100);
    EXPECT_NEAR(p.GetValue(), reads, 1e-12) << characteristic;
    EXPECT_NEAR(p.GetValue(), characteristic == 1 ? 24.02 : 75.98, 0.01);
  }
  TPoti p;
  for (const auto& [asked, kept] : {std::pair{5, 10}, {2000, 1000}, {300, 300}}) {
    p.SetSteps(asked);
    EXPECT_EQ(p.Steps(), kept);
  }
  p.SetStep(40);
  const double before = p.GetValue();
  p.SetValue(std::nan(""));
  EXPECT_EQ(p.GetValue(), before);
  TDPoti d;
  EXPECT_EQ(d.Steps(), 255);
  d.SetStep(77);
  EXPECT_EQ(d.GetValue(), 77);
}

TEST_F(KnobElement, DragWheelKeysAndHotkeys) {
  TPoti p;
  p.Mittelstellung = true;
  p.SetStep(90);
  p.PotiMouseDown(1, {0, 0}, {500, 500});
  ASSERT_TRUE(p.Dragging());
  p.PotiMouseMove({20, 0});
  EXPECT_EQ(p.Step(), 100);
  for (int i = 0; i < 15; ++i) p.PotiMouseMove({40 + i, 0});
  EXPECT_EQ(p.Step(), 100);
  // One pixel up from the last position ignored is one step.
  p.PotiMouseMove({54, -1});
  EXPECT_EQ(p.Step(), 101);
  p.PotiMouseUp(1);
  EXPECT_FALSE(p.Dragging());

  p.PotiWheel(true);
  EXPECT_EQ(p.Step(), 102);
  p.PotiKeyDown(0x23);
  EXPECT_EQ(p.Step(), 200);
  p.PotiKeyDown(0x21);
  EXPECT_EQ(p.Step(), 200);
  p.PotiKeyDown(0x24);
  p.PotiWheel(false);
  EXPECT_EQ(p.Step(), 0);
  p.Vorgabe = 30;
  const struct {
    int action, from, to;
  } hotkeys[] = {{1, 50, 0}, {2, 50, 200}, {3, 50, 100}, {4, 50, 60}, {5, 200, 200}, {6, 0, 0}, {6, 50, 49}};
  for (const auto& h : hotkeys) {
    p.SetStep(h.from);
    p.Hotkeys[0]->ActionIndex = h.action;
    p.HotkeyDown(p.Hotkeys[0].get());
    EXPECT_EQ(p.Step(), h.to) << h.action;
  }
}

// The knob's hint (Qt's tool tip of the widget) pops up before a drag and after it,
// never while the left button turns the knob.
TEST_F(KnobElement, NoHintPopsUpWhileTheKnobIsDragged) {
  TPoti p;
  p.show();
  // A text of its own each time: a tip only being hidden still has the one before.
  int asked = 0;
  auto hintShown = [&] {
    const QString hint = QString::fromStdString(p.Hint) + QString::number(++asked);
    p.setToolTip(hint);
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), p.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&p, &help);
    return QToolTip::isVisible() && QToolTip::text() == hint;
  };
  EXPECT_TRUE(hintShown());
  p.PotiMouseDown(1, {10, 10}, {10, 10});
  EXPECT_FALSE(hintShown());
  p.PotiMouseMove({30, 10});
  EXPECT_FALSE(hintShown());
  p.PotiMouseUp(1);
  EXPECT_TRUE(hintShown());
  QToolTip::hideText();
}

TEST_F(KnobElement, MarkerPlacesAndScaleTicks) {
  TPoti p;
  EXPECT_EQ(p.MarkerPos(0), (TPoint{18, 31}));
  EXPECT_EQ(p.MarkerPos(100), (TPoint{24, 15}));
  EXPECT_EQ(p.MarkerPos(200), (TPoint{30, 31}));
  EXPECT_EQ(p.MarkerRadius(), 3);
  EXPECT_EQ(p.KnobRect(), (TRect{9, 9, 40, 40}));

  // Tick end points around the centre (24, 24): r0 = 17, long 22, short 19.
  auto ends = [](TPoti& k) {
    TRecordingCanvas canvas(k.Width, k.Height);
    k.DrawScale(canvas);
    std::vector<TPoint> out;
    for (const TCanvasCall& c : canvas.CallsNamed("LineTo")) out.push_back({c.Args[0], c.Args[1]});
    return out;
  };
  auto end = [](double a, int r) {
    return TPoint(24 + static_cast<int>(std::nearbyint(std::sin(a) * r)), 24 + static_cast<int>(std::nearbyint(std::cos(a) * r)));
  };
  p.Teilungen = 4;
  p.Start = 2;
  p.Abstand = 2;
  const double first = 5.5415926535897935;
  for (const int characteristic : {1, 2, 3}) {
    SCOPED_TRACE(characteristic);
    p.SkalenCharakteristik = static_cast<std::uint8_t>(characteristic);
    std::vector<TPoint> expected{end(first, 19)};
    for (int i = 0; i <= 4; ++i) {
      const double l = std::log10(9.0 * i / 4 + 1);
      const double a = characteristic == 1 ? first - 4.8 * i / 4 : characteristic == 2 ? first - 4.8 * l : 4.8 * l + 0.7415926535897932;
      // Ticks 2 and 4 are long.
      expected.push_back(end(a, i == 1 || i == 3 ? 22 : 19));
    }
    EXPECT_EQ(ends(p), expected);
  }
  p.SkalenCharakteristik = 0;
  EXPECT_TRUE(ends(p).empty());
}

TEST_F(KnobElement, WebImageMapAndActions) {
  const TWebFolder web;
  TPoti p;
  p.FullName = "PT1";
  TStringList lines;
  p.WriteControlsHtml(lines);
  ASSERT_EQ(lines.Count(), 14);
  EXPECT_EQ(lines[1], "<map name=\"PT1\">");
  const char* rim[] = {"10,48", "0,34", "0,24", "0,14", "5,0", "19,0", "29,0", "43,0", "48,14", "48,24", "48,34", "38,48"};
  for (int i = 0; i <= 10; ++i) {
    const std::string name = std::to_string(10 * i) + "%";
    EXPECT_EQ(lines[2 + i], "<area shape=\"poly\" coords=\"24,24," + std::string(rim[i]) + "," + rim[i + 1] +
                                "\" HREF=\"/Details?ClientNo=0&FPLNo=0&Control=PT1&Action=" + std::to_string(100 + i) +
                                "\"alt=\"" + name + "\" title=\"" + name + "\">");
  }
  EXPECT_EQ(lines[13], "</map>");
  for (const auto& [code, step] : {std::pair{105, 100}, {99, 0}, {111, 200}, {2147483647, 200}, {101, 20}}) {
    p.WebAction(code);
    EXPECT_EQ(p.Step(), step) << code;
  }
}

TEST_F(KnobElement, RecordsOfVersionsTwoAndThree) {
  TPoti p;
  p.ZeigerFarbe = 0x112233;
  p.SetMinimum(-5);
  p.SetSteps(300);
  p.SetCharakteristik(2);
  p.Vorgabe = 12.5;
  p.SetKnopfIndex(7);
  p.SkalenCharakteristik = 3;
  p.Teilungen = 20;
  p.Start = 2;
  p.Abstand = 4;
  p.Mittelstellung = true;
  TBytes tail;
  tail.U32(0x112233).Raw(RawDouble(-5)).Raw(RawDouble(100)).I16(300).Raw({2}).Raw(RawDouble(12.5));
  const std::string v2 = tail.s;
  tail.Int(7).U32(0x808080).Int(3).Int(20).Int(2).Int(4).Int(48).Int(48).Bool(true);
  EXPECT_EQ(ElementTail(p), tail.s);
  for (const int version : {2, 3}) {
    SCOPED_TRACE(version);
    // Heads from before version 3 hold the id and the transparency only.
    TBytes head;
    head.Int(1).Bool(false);
    if (version == 3) head.Int(0).Str("Poti").Bool(false);
    TPoti read;
    ReadBytes(head.s + (version == 2 ? v2 : tail.s), [&](TStream& s, TReader& r) {
      read.ReadFromStream(s, r, static_cast<std::uint8_t>(version));
      EXPECT_EQ(s.Position(), s.Size());
    });
    EXPECT_EQ(read.Minimum(), -5);
    EXPECT_EQ(read.Steps(), 300);
    EXPECT_EQ(read.Charakteristik, 2);
    // The reader ends at the default value.
    EXPECT_NEAR(read.GetValue(), 12.5, 1.0);
    EXPECT_EQ(read.Width, version == 2 ? 40 : 48);
    EXPECT_EQ(read.KnopfIndex(), version == 2 ? 0 : 7);
    EXPECT_EQ(read.Mittelstellung, version == 3);
  }
  // A reversed range survives its record.
  TPoti reversed;
  reversed.SetMaximum(-1);
  reversed.SetMinimum(100);
  ASSERT_EQ(reversed.Minimum(), 100);
  TPoti copy;
  ReadBytes(ElementRecord(reversed), [&](TStream& s, TReader& r) { copy.ReadFromStream(s, r, 44); });
  EXPECT_EQ(copy.Minimum(), 100);
  EXPECT_EQ(copy.Maximum(), -1);
  EXPECT_EQ(ElementRecord(copy), ElementRecord(reversed));
}

// A project may hold scale settings beyond the dialog's 1..100 (no long tick, 150
// divisions): opened and saved again, it holds them still.
TEST_F(KnobElement, ScaleSettingsBeyondTheDialogsRowsSurviveTheirRecord) {
  const struct {
    std::int16_t Divisions, Start, Distance;
  } rows[] = {{150, 0, 0}, {1000, 101, 250}, {100, 1, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Divisions);
    TPoti p;
    p.Teilungen = row.Divisions;
    p.Start = row.Start;
    p.Abstand = row.Distance;
    TPoti read;
    ReadBytes(ElementRecord(p), [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
    EXPECT_EQ(read.Teilungen, row.Divisions);
    EXPECT_EQ(read.Start, row.Start);
    EXPECT_EQ(read.Abstand, row.Distance);
    EXPECT_EQ(ElementRecord(read), ElementRecord(p));
  }
}

TEST_F(KnobElement, TheDialogResetsOnlyInEditModeAndEatsNoPress) {
  for (const bool editing : {false, true}) {
    TModalScript modal;
    TPoti p;
    p.userEdit = editing;
    p.SetStep(100);
    modal.Then([&](QDialog&) {
      DialogRow<TEditPropEditor>(1)->SetText("30");
      return mrOk;
    });
    p.EditProperties();
    EXPECT_EQ(p.Vorgabe, 30);
    EXPECT_NEAR(p.GetValue(), editing ? 30.0 : 50.0, 1e-9) << editing;
    // The user's next press is a press: a drag starts.
    p.PotiMouseDown(1, {0, 0}, {0, 0});
    EXPECT_TRUE(p.Dragging());
    p.PotiMouseUp(1);
  }
}

}  // namespace
