// The slider element: its layout, value and position both ways for the three
// characteristics, wheel, keys, hot keys, detent, the scale's ticks, the web
// image map and actions, run-time state, records and the dialog.
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <filesystem>
#include <limits>

#include "PanelFixture.h"
#include "frontpanel/FP_Slider.h"
#include "platform/IniFiles.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"

namespace {

using SliderElement = PanelDialogTest;

// One stroke of the scale, from the MoveTo point to the LineTo point.
struct TTick {
  int x1, y1, x2, y2;
  friend bool operator==(const TTick&, const TTick&) = default;
};

// Draws the scale on a recording canvas and returns its strokes in drawing order. Only a LineTo
// directly after a MoveTo counts as a tick. The loop compares i + 1 with the size because size() -
// 1 would wrap round when nothing was drawn.
std::vector<TTick> Ticks(TSlider& s) {
  TRecordingCanvas canvas(s.Width, s.Height);
  s.DrawScale(canvas);
  std::vector<TTick> out;
  const auto& calls = canvas.Calls();
  for (std::size_t i = 0; i + 1 < calls.size(); ++i)
    if (calls[i].Name == "MoveTo" && calls[i + 1].Name == "LineTo")
      out.push_back({calls[i].Args[0], calls[i].Args[1], calls[i + 1].Args[0], calls[i + 1].Args[1]});
  return out;
}

TEST_F(SliderElement, ANewSliderAndItsHorizontalForm) {
  TSlider s;
  EXPECT_EQ(s.Width, 32);
  EXPECT_EQ(s.Height, 160);
  // The groove allows positions from A() = 11 to B() = 149, a travel of 138. Upright, positions
  // count from the bottom: the knob from 144 to 154 has its middle at 149 = 160 - 11. Lying, they
  // count from the left, so the position is the knob's left edge plus 5.
  EXPECT_EQ(s.Groove(), (TRect{14, 5, 17, 154}));
  EXPECT_EQ(s.A(), 11);
  EXPECT_EQ(s.B(), 149);
  EXPECT_EQ(s.GetStellung(), 11);
  EXPECT_EQ(s.GetWert(), 0);
  EXPECT_EQ(s.KnobRect(), (TRect{3, 144, 29, 154}));
  s.SetWert(100);
  s.SetSenkrecht(false);
  // Turning the slider swaps width and height and moves the knob to the place of the same value.
  EXPECT_EQ(s.Width, 160);
  EXPECT_EQ(s.Height, 32);
  EXPECT_EQ(s.Groove(), (TRect{5, 14, 154, 17}));
  EXPECT_EQ(s.A(), 11);
  EXPECT_EQ(s.B(), 149);
  EXPECT_EQ(s.GetWert(), 100);
  EXPECT_EQ(s.KnobRect().Height(), 26);
  EXPECT_EQ(s.KnobRect().Top, 3);
  EXPECT_EQ(s.GetStellung(), s.KnobRect().Left + 5);
}

TEST_F(SliderElement, ValueAndPositionForTheThreeCharacteristics) {
  const struct {
    int characteristic;
    bool whole;
    int min, max;
    double value;
    int position;
    double readBack;
  } cases[] = {
      {0, true, 0, 255, 128, 80, 128},        // 127.5 rounds to the even 128
      {0, true, 0, 255, 300, 149, 255},       // beyond the range: the max end
      {1, true, 0, 100, 50, 113, 50},         // log10(5.5) = 0.7404 of the travel
      {2, true, 0, 100, 50, 47, 50},          // log down: 1 - 0.7404
      {1, true, 0, 100, -1000, 11, 0},        // clamped before the logarithm
      {2, true, 0, 100, 1e9, 149, 100},
      {0, true, 100, 0, 100, 11, 100},        // reversed: the max end is the bottom value 0
      {0, true, 100, 0, 0, 149, 0},
      {0, true, 5, 5, 5, 11, 5},              // no range: the minimum at the min end
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.characteristic * 1000 + k.value);
    TSlider s;
    s.Charakteristik = static_cast<std::uint8_t>(k.characteristic);
    s.GanzWert = k.whole;
    s.SetMaxWert(k.max);
    s.SetMinWert(k.min);
    // Set last, because the range and the characteristic decide where a value lands and where it
    // is clamped.
    s.SetWert(k.value);
    EXPECT_EQ(s.GetStellung(), k.position);
    EXPECT_DOUBLE_EQ(static_cast<double>(s.GetWert()), k.readBack);
  }
  TSlider log;
  log.Charakteristik = 1;
  log.GanzWert = false;
  log.SetMaxWert(100);
  // Half a pixel is 0.0036 of the travel, so the tolerance allows for the rounding to whole pixels
  // but not for a neighbouring pixel's error on top.
  EXPECT_NEAR((log.ValueToPosition(50) - 11) / 138.0, 0.7404, 0.005);
  TSlider fine;
  fine.GanzWert = false;
  // Without whole values one pixel is worth 255 / 138, about 1.85, and the difference must come
  // back unrounded.
  EXPECT_NEAR(static_cast<double>(fine.PositionToValue(12) - fine.PositionToValue(11)), 255.0 / 138, 1e-12);
  // A value that is no number leaves the knob where it is.
  fine.SetWert(40);
  const int at = fine.GetStellung();
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    fine.SetWert(bad);
    EXPECT_EQ(fine.GetStellung(), at);
  }
}

TEST_F(SliderElement, WheelKeysAndHotkeys) {
  // A range shorter than the travel moves by whole values, a longer one by pixels.
  for (const auto& [max, upFrom11] : {std::pair{255, 12}, {10, 25}}) {
    TSlider s;
    s.SetMaxWert(max);
    s.SliderKeyDown(0x21);
    EXPECT_EQ(s.GetStellung(), upFrom11) << max;
    // One notch of the wheel down.
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&s, &down);
    EXPECT_TRUE(down.isAccepted());
    EXPECT_EQ(s.GetStellung(), 11) << max;
  }
  TSlider s;
  s.Vorgabe = 70;
  s.SliderKeyDown(0x23);
  EXPECT_EQ(s.GetStellung(), 149);
  s.SliderKeyDown(0x24);
  EXPECT_EQ(s.GetStellung(), 11);
  const struct {
    int action, from, to;
  } hotkeys[] = {{1, 100, 11}, {2, 20, 149}, {3, 20, 80}, {4, 20, 49}, {5, 20, 21}, {6, 20, 19}, {0, 20, 20}};
  for (const auto& h : hotkeys) {
    s.SetStellung(h.from);
    s.Hotkeys[0]->ActionIndex = h.action;
    s.HotkeyDown(s.Hotkeys[0].get());
    EXPECT_EQ(s.GetStellung(), h.to) << h.action;
  }
}

TEST_F(SliderElement, ACentreDetentDragStopsAtTheCentreAndPausesTenMoves) {
  TSlider s;
  s.Mittelstellung = true;
  s.show();
  // The knob is 26 by 10, so this grips it at its middle and the position follows the mouse
  // without an offset.
  QTest::mousePress(&s.Knob(), Qt::LeftButton, Qt::NoModifier, QPoint(13, 5));
  EXPECT_TRUE(s.Dragging());
  // From below the centre (position 60) to above it (100): the knob stops at 80.
  auto moveTo = [&](int position) {
    // The event's point is relative to the knob, so the knob's current y is taken off. It has to
    // be read anew for each move, since the move before may have shifted the knob.
    QMouseEvent move(QEvent::MouseMove, QPointF(13, s.Height - position - s.Knob().y()), QPointF(),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&s.Knob(), &move);
  };
  moveTo(60);
  EXPECT_EQ(s.GetStellung(), 60);
  moveTo(100);
  EXPECT_EQ(s.GetStellung(), 80);
  // The stop at the centre swallows these ten moves; the eleventh, below, takes the knob along
  // again.
  for (int i = 0; i < 10; ++i) moveTo(120);
  EXPECT_EQ(s.GetStellung(), 80);
  moveTo(120);
  EXPECT_EQ(s.GetStellung(), 120);
  QTest::mouseRelease(&s.Knob(), Qt::LeftButton);
  EXPECT_FALSE(s.Dragging());
}

TEST_F(SliderElement, ScaleTicks) {
  // The default of 20 divisions gives 21 ticks. Characteristic 1 is even, 138 / 20 = 6.9 apart.
  // The others use the logarithm: the second tick lies 138 * log10(1.45) = 22 pixels from the
  // first. Characteristic 2 starts at the minimum end, the bottom or the left, and 3 at the
  // maximum end, which is why the upright list of one is the lying list of the other.
  const struct {
    bool vertical;
    int characteristic;
    std::vector<int> at;  // tick coordinates along the groove, tick 1 first
  } cases[] = {
      {true, 1, {149, 142, 135, 128, 121, 114, 108, 101, 94, 87, 80, 73, 66, 59, 52, 46, 39, 32, 25, 18, 11}},
      {false, 1, {149, 142, 135, 128, 121, 114, 108, 101, 94, 87, 80, 73, 66, 59, 52, 46, 39, 32, 25, 18, 11}},
      {true, 2, {149, 127, 111, 98, 87, 78, 71, 64, 58, 52, 47, 42, 38, 34, 30, 26, 23, 20, 17, 14, 11}},
      {false, 2, {11, 33, 49, 62, 73, 82, 89, 96, 102, 108, 113, 118, 122, 126, 130, 134, 137, 140, 143, 146, 149}},
      {true, 3, {11, 33, 49, 62, 73, 82, 89, 96, 102, 108, 113, 118, 122, 126, 130, 134, 137, 140, 143, 146, 149}},
      {false, 3, {149, 127, 111, 98, 87, 78, 71, 64, 58, 52, 47, 42, 38, 34, 30, 26, 23, 20, 17, 14, 11}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.vertical * 10 + k.characteristic);
    TSlider s;
    s.SetSenkrecht(k.vertical);
    s.SkalenCharakteristik = static_cast<std::uint8_t>(k.characteristic);
    const auto ticks = Ticks(s);
    ASSERT_EQ(ticks.size(), 21u);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      // Across the element from the frame: long ticks 1, 3, 5, ... from 3 to 29, short ones from 7 to 25.
      const bool isLong = i % 2 == 0;
      const TTick expected = k.vertical ? TTick{isLong ? 3 : 7, k.at[i], isLong ? 29 : 25, k.at[i]}
                                        : TTick{k.at[i], isLong ? 3 : 7, k.at[i], isLong ? 29 : 25};
      EXPECT_EQ(ticks[i], expected) << i;
    }
  }
  TSlider none;
  none.SkalenCharakteristik = 0;
  // Either setting alone is enough to leave the scale out: characteristic 0, or no divisions.
  EXPECT_TRUE(Ticks(none).empty());
  none.SkalenCharakteristik = 1;
  none.Teilungen = 0;
  EXPECT_TRUE(Ticks(none).empty());
}

TEST_F(SliderElement, WebImageMapAndActions) {
  const TWebFolder web;
  for (const bool vertical : {true, false}) {
    TSlider s;
    s.FullName = "SR1";
    s.Hint = "Einsteller";
    s.SetSenkrecht(vertical);
    TStringList lines;
    s.WriteControlsHtml(lines);
    // One image line, the map's opening, 21 areas and the map's end.
    ASSERT_EQ(lines.Count(), 24);
    EXPECT_EQ(lines[0], "<img src=\"\\TempFiles\\SR1.jpg\" border=\"0\" alt=\"Einsteller\" usemap=\"#SR1\">");
    EXPECT_EQ(lines[1], "<map name=\"SR1\">");
    EXPECT_EQ(lines[23], "</map>");
    // Band i runs from round(i * 138 / 21) to round((i + 1) * 138 / 21) of the travel.
    const int edges[] = {0,  7,  13, 20, 26, 33,  39,  46,  53,  59,  66, 72,
                         79, 85, 92, 99, 105, 112, 118, 125, 131, 138};
    for (int i = 0; i <= 20; ++i) {
      const std::string coords =
          vertical ? "0," + std::to_string(149 - edges[i]) + ",32," + std::to_string(149 - edges[i + 1])
                   : std::to_string(11 + edges[i]) + ",0," + std::to_string(11 + edges[i + 1]) + ",32";
      const std::string name = std::to_string(5 * i) + "%";
      // Area i sends action 100 + i and is labelled with the 5 * i percent that this action sets.
      EXPECT_EQ(lines[2 + i], "<area shape=\"rect\" coords=\"" + coords +
                                  "\" HREF=\"/Details?ClientNo=0&FPLNo=0&Control=SR1&Action=" +
                                  std::to_string(100 + i) + "\"alt=\"" + name + "\" title=\"" + name + "\">");
    }
  }
  TSlider s;
  // Action 110 means 50 %, so 11 + 69 = 80, and 105 means 25 %, 34.5 pixels, which ends at 46. A
  // code far beyond the last area stops at the maximum end.
  for (const auto& [code, position] : {std::pair{110, 80}, {1, 11}, {120, 149}, {2147483647, 149}, {105, 46}}) {
    s.WebAction(code);
    EXPECT_EQ(s.GetStellung(), position) << code;
  }
  TStringList detail;
  s.FullName = "SR2";
  s.HtmlHead.Add("<p>head</p>");
  s.HtmlFoot.Add("<p>foot</p>");
  s.WriteDetailHtml(detail);
  // Counted from the end, so the test does not depend on how many lines come before the head text:
  // head, refresh, the 24 lines of the controls, then the foot.
  const int n = detail.Count();
  ASSERT_GT(n, 27);
  EXPECT_EQ(detail[n - 27], "<p>head</p>");
  EXPECT_EQ(detail[n - 26], "<meta http-equiv=\"refresh\" content=\"3\">");
  EXPECT_EQ(detail[n - 25], "<img src=\"\\TempFiles\\SR2.jpg\" border=\"0\" alt=\"Einsteller\" usemap=\"#SR2\">");
  EXPECT_EQ(detail[n - 1], "<p>foot</p>");
  EXPECT_TRUE(std::filesystem::exists(web.Path() / "TempFiles" / "SR2.JPG"));
}

TEST_F(SliderElement, RunTimeStateKeepsTheValueAndSurvivesBadOnes) {
  TTempDir dir;
  TIniFile ini(dir.Path() / "state.ini");
  TSlider s;
  s.Designation = "SR1";
  // Nothing has been saved for this slider yet, so loading reports false.
  EXPECT_FALSE(s.LoadState(ini, "MainModul", true));
  s.SetWert(128);
  s.SaveState(ini, "MainModul");
  EXPECT_TRUE(s.LoadState(ini, "MainModul", true));
  TSlider other;
  // The section name is built from the prefix and the designation, so a second slider with the
  // same designation finds the saved value.
  other.Designation = "SR1";
  EXPECT_TRUE(other.LoadState(ini, "MainModul", false));
  EXPECT_EQ(other.GetWert(), 128);
  // A value from before the range was narrowed, on a logarithmic slider.
  ini.WriteFloat("MainModul.SR1", "Value", -1000);
  TSlider log;
  log.Designation = "SR1";
  log.Charakteristik = 1;
  log.SetMinWert(10);
  // Starts away from the minimum, so the 10 at the end can only come from the load. The stored
  // -1000 has to be clamped before the logarithm, whose argument would otherwise be negative.
  log.SetWert(50);
  EXPECT_TRUE(log.LoadState(ini, "MainModul", false));
  EXPECT_EQ(log.GetWert(), 10);
}

// The tail after the record head: raw colours, flags, range and size, then typed values.
TBytes SliderTail(int version) {
  // The maximum stands before the minimum and the height before the width. Version 3 adds the
  // characteristic, the scale's characteristic, the divisions, Start, Abstand and the centre
  // detent, in this order.
  TBytes t;
  t.U32(0x808080).U32(0x123456).Raw({1}).I16(200).I16(-20).Raw({1}).I16(160).I16(32).Int(90);
  if (version >= 3) t.Int(1).Int(3).Int(10).Int(2).Int(5).Bool(true);
  return t;
}

TEST_F(SliderElement, RecordsOfVersionsTwoAndThree) {
  TSlider s;
  s.SetHintergrundFarbe(0x123456);
  s.SetMaxWert(200);
  s.SetMinWert(-20);
  s.Vorgabe = 90;
  s.Charakteristik = 1;
  s.SkalenCharakteristik = 3;
  s.Teilungen = 10;
  s.Start = 2;
  s.Abstand = 5;
  s.Mittelstellung = true;
  // Writing is checked byte for byte against version 3 only; the older version matters for reading
  // alone.
  EXPECT_EQ(ElementTail(s), SliderTail(3).s);
  for (const int version : {2, 3}) {
    SCOPED_TRACE(version);
    // Heads from before version 3 hold the id and the transparency only.
    TBytes head;
    head.Int(4).Bool(false);
    if (version == 3) head.Int(0).Str("Einsteller").Bool(false);
    TSlider read;
    // Any value other than the default, so that the later check for 90 shows the reader moved the
    // knob.
    read.SetWert(5);
    ReadBytes(head.s + SliderTail(version).s, [&](TStream& st, TReader& r) {
      read.ReadFromStream(st, r, static_cast<std::uint8_t>(version));
      // The reader has to use up the record exactly. Reading the newer fields from a version 2
      // record would run past its end, and leaving some unread would shift whatever follows in a
      // stream.
      EXPECT_EQ(st.Position(), st.Size());
    });
    EXPECT_EQ(read.MaxWert(), 200);
    EXPECT_EQ(read.MinWert(), -20);
    EXPECT_EQ(read.Vorgabe, 90);
    // The reader ends at the default value.
    EXPECT_EQ(read.GetWert(), 90);
    // What version 2 does not hold stays as constructed: a linear slider with an even scale of 20
    // divisions and no detent.
    EXPECT_EQ(read.Charakteristik, version == 3 ? 1 : 0);
    EXPECT_EQ(read.SkalenCharakteristik, version == 3 ? 3 : 1);
    EXPECT_EQ(read.Teilungen, version == 3 ? 10 : 20);
    EXPECT_EQ(read.Mittelstellung, version == 3);
  }
  // Characteristics outside their lists take the constructor's.
  TBytes damaged;
  damaged.Int(4).Bool(false).Int(0).Str("Einsteller").Bool(false);
  // Characteristic 9 and scale characteristic -1 are replaced, but the 0 divisions are kept as
  // read. That is why the scale stays empty although its characteristic is back at 1.
  damaged.U32(0).U32(0).Raw({1}).I16(255).I16(0).Raw({1}).I16(160).I16(32).Int(0).Int(9).Int(-1).Int(0).Int(1).Int(1).Bool(false);
  TSlider read;
  ReadBytes(damaged.s, [&](TStream& st, TReader& r) { read.ReadFromStream(st, r, 3); });
  EXPECT_EQ(read.Charakteristik, 0);
  EXPECT_EQ(read.SkalenCharakteristik, 1);
  EXPECT_TRUE(Ticks(read).empty());
}

// The maximum may lie below the minimum: the default is brought into the range from
// whichever side it lies outside, and one inside it stays, after OK or Cancel.
TEST_F(SliderElement, TheDialogKeepsTheDefaultInsideARangeEitherWayRound) {
  const struct {
    int min, max, preset;
    const char* typed;  // the "Vorgabe" text typed, or nullptr
    int result, expected;
  } cases[] = {
      {100, 0, 50, nullptr, mrOk, 50},      {100, 0, 50, nullptr, mrCancel, 50},  {100, 0, 100, nullptr, mrOk, 100},
      {100, 0, 50, "150", mrOk, 100},       {100, 0, 50, "-5", mrOk, 0},          {100, 0, 50, "30", mrOk, 30},
      {0, 100, 50, "150", mrOk, 100},       {0, 100, 50, "-5", mrOk, 0},          {0, 100, 50, nullptr, mrCancel, 50},
      {-20, -80, -50, nullptr, mrOk, -50},  {-20, -80, -50, "0", mrOk, -20},      {-20, -80, -50, "-99", mrOk, -80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " default " + std::to_string(c.preset) +
                 " typed " + (c.typed ? c.typed : "nothing") + (c.result == mrOk ? " OK" : " Cancel"));
    TRecordingDialogs dialogs;
    TModalScript modal;
    TSlider s;
    s.userEdit = true;
    s.SetMinWert(c.min);
    s.SetMaxWert(c.max);
    s.Vorgabe = static_cast<std::int16_t>(c.preset);
    // Puts the knob on the default before the dialog opens, so the check of the value also holds
    // after Cancel.
    s.ResetToDefault();
    // The script has to be queued first, because EditProperties does not return until the dialog
    // is closed.
    modal.Then([&](QDialog&) {
      if (c.typed) DialogRow<TEditPropEditor>(2)->SetText(c.typed);
      return c.result;
    });
    EXPECT_EQ(s.EditProperties(), c.result);
    // A number outside the range is corrected without a message.
    EXPECT_TRUE(dialogs.Requests.empty());
    EXPECT_EQ(s.Vorgabe, c.expected);
    // The ranges span 100 or 60 values, fewer than the 138 pixels, so each whole value has its own
    // position and reads back exactly.
    EXPECT_EQ(s.GetWert(), c.expected) << "the knob stands at the default";
  }
}

TEST_F(SliderElement, TheDialogKeepsTheOldRangeForTextsThatAreNoSmallint) {
  TRecordingDialogs dialogs;
  TModalScript modal;
  TSlider s;
  s.userEdit = true;
  s.SetWert(40);
  modal.Then([&](QDialog&) {
    EXPECT_EQ(DialogRowCaptions()[0], Translate("Bereich"));
    auto* range = DialogRow<TRangePropEditor>(0);
    // One unreadable end is enough to keep the whole old range: the valid 100 is not taken either,
    // and the maximum stays 255.
    range->LowEdit->setText("1,5");
    range->HighEdit->setText("100");
    DialogRow<TCheckPropEditor>(1)->SetChecked(false);
    // A whole number, but above 32767, the most a 16-bit default can hold.
    DialogRow<TEditPropEditor>(2)->SetText("70000");
    return mrOk;
  });
  s.EditProperties();
  // One message for the range and one for the default, in the order of the rows. Each quotes the
  // refused text, and the first also has to begin with the row's caption, which is what rfind from
  // position 0 tests.
  ASSERT_EQ(dialogs.Requests.size(), 2u);
  EXPECT_NE(dialogs.Requests[0].Text.find("'1,5'"), std::string::npos);
  EXPECT_EQ(dialogs.Requests[0].Text.rfind(Translate("Bereich"), 0), 0u);
  EXPECT_NE(dialogs.Requests[1].Text.find("'70000'"), std::string::npos);
  EXPECT_EQ(s.MinWert(), 0);
  EXPECT_EQ(s.MaxWert(), 255);
  EXPECT_EQ(s.Vorgabe, 0);
  // The refused texts do not hold back the rest of the dialog: the cleared check box still takes
  // effect.
  EXPECT_FALSE(s.GanzWert);

  // The digital slider offers no range.
  TDSlider d;
  // With no range row, the check box for whole values moves up to the first place.
  modal.Then([&](QDialog&) {
    EXPECT_EQ(DialogRowCaptions()[0], Translate("Ganze Werte"));
    return mrCancel;
  });
  d.EditProperties();
}

}  // namespace
