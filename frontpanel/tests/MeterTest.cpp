// The pointer instrument: the needle's angle for the characteristics, the inertia
// steps, the eight layouts' geometry, ticks, pixels, records and the dialog.
#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include "PanelFixture.h"
#include "frontpanel/FP_Zeiger.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/DisplayHarness.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using MeterElement = PanelDialogTest;


TEST_F(MeterElement, TheNeedleAngleOfAValue) {
  const struct {
    double left, right;
    int characteristic;
    double value, angle, reads;
  } cases[] = {
      {0, 100, 0, 50, kPi, 50},
      {0, 100, 0, 150, 3 * kPi / 4, 100},
      {0, 100, 0, -5, 5 * kPi / 4, 0},
      {0, 100, 1, 50, 5 * kPi / 4 - kPi / 2 * std::log10(5.5), 50},
      {0, 100, 2, 50, 3 * kPi / 4 + kPi / 2 * std::log10(5.5), 50},
      {100, 0, 1, 25, 3 * kPi / 4 + kPi / 8, 25},  // reversed: always linear
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value);
    TMeter m;
    m.SetMTraegheit(0);
    m.SetMLinks(-1);
    m.SetMRechts(k.right);
    m.SetMLinks(k.left);
    m.Charakteristik = static_cast<std::uint8_t>(k.characteristic);
    m.SetMWert(k.value);
    EXPECT_NEAR(m.Messwerk().TargetAngle, k.angle, 1e-12);
    EXPECT_NEAR(m.Messwerk().CurrentAngle, k.angle, 1e-12);
    EXPECT_EQ(m.MWert(), k.reads);
  }
  // An empty range keeps the value but not the needle; so does a value that is no number.
  TMeter m;
  m.SetMRechts(1e-7);
  m.SetMWert(5);
  EXPECT_EQ(m.MWert(), 5);
  EXPECT_EQ(m.Messwerk().TargetAngle, 5 * kPi / 4);
  m.SetMRechts(10);
  const double angle = m.Messwerk().TargetAngle;
  m.SetMWert(std::nan(""));
  EXPECT_EQ(m.Messwerk().TargetAngle, angle);
}

TEST_F(MeterElement, InertiaMovesAFarNeedleByFiveSixthsOfItsShare) {
  TMeter m;
  ASSERT_EQ(m.Messwerk().MTraegheit, 20);
  m.SetMWert(100);
  m.Messwerk().TimerTick();
  EXPECT_NEAR(5 * kPi / 4 - m.Messwerk().CurrentAngle, 5.0 / 6 * (kPi / 2) / 20, 1e-12);
  EXPECT_NEAR(5 * kPi / 4 - m.Messwerk().CurrentAngle, 0.0654, 0.0001);
  // Inertia 1: the needle overshoots the middle and swings in.
  TMeter swing;
  swing.SetMTraegheit(1);
  swing.SetMWert(50);
  swing.Messwerk().TimerTick();
  EXPECT_GT(swing.Messwerk().CurrentAngle, kPi);
  swing.Messwerk().TimerTick();
  EXPECT_LT(swing.Messwerk().CurrentAngle, kPi);
  for (int i = 0; i < 100; ++i) swing.Messwerk().TimerTick();
  EXPECT_NEAR(swing.Messwerk().CurrentAngle, kPi, 1e-9);
  // At rest the needle takes no more steps until a new value.
  EXPECT_FALSE(swing.Messwerk().Moving());
  swing.SetMWert(60);
  EXPECT_TRUE(swing.Messwerk().Moving());
}

TEST_F(MeterElement, PivotAndTipOfTheEightLayouts) {
  const struct {
    int layout;
    TPoint pivot, tip;
  } cases[] = {
      {0, {78, 138}, {78, 30}}, {1, {78, 138}, {78, 31}}, {2, {-78, 46}, {104, 46}}, {3, {234, 46}, {52, 46}},
      {4, {16, 80}, {68, 28}},  {5, {140, 80}, {88, 28}}, {6, {16, 12}, {68, 64}},   {7, {140, 12}, {88, 64}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.layout);
    tmesswerk w(nullptr);
    w.resize(156, 92);
    w.Layout = static_cast<std::uint8_t>(k.layout);
    EXPECT_EQ(w.Pivot(), k.pivot);
    EXPECT_EQ(w.Tip(kPi), k.tip);
  }
}

TEST_F(MeterElement, TextBoxesThatDoNotDependOnTheTextWidth) {
  // Left value "0" and right value "100", placed by the layout's table; -1: from the text's size.
  const struct {
    int layout;
    TPoint left, right;
  } cases[] = {
      {0, {12, 78}, {-1, 78}}, {1, {12, 5}, {-1, 5}}, {4, {-1, -1}, {2, 2}}, {5, {2, -1}, {-1, 2}},
      {6, {2, -1}, {-1, 2}},   {7, {-1, -1}, {2, 2}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.layout);
    tmesswerk w(nullptr);
    w.resize(156, 92);
    w.Layout = static_cast<std::uint8_t>(k.layout);
    w.LeftText.Text = "0";
    w.RightText.Text = "100";
    TRecordingCanvas canvas(156, 92);
    w.LayoutTexts(canvas);
    if (k.left.X >= 0) { EXPECT_EQ(w.LeftText.Pos.X, k.left.X); }
    if (k.left.Y >= 0) { EXPECT_EQ(w.LeftText.Pos.Y, k.left.Y); }
    if (k.right.X >= 0) { EXPECT_EQ(w.RightText.Pos.X, k.right.X); }
    if (k.right.Y >= 0) { EXPECT_EQ(w.RightText.Pos.Y, k.right.Y); }
    // The value boxes stand at the bottom edge wherever the table says H - h.
    canvas.Font.Height = -w.LeftText.FontHeight;
    if (k.left.Y < 0) { EXPECT_EQ(w.LeftText.Pos.Y, 92 - canvas.TextHeight("0")); }
  }
}

TEST_F(MeterElement, UnitAndCaptionBoxesMeasuredOnTheirText) {
  // Text sizes in the boxes' fonts (Arial bold, H div 6 = 15 and H div 9 = 10 pixels).
  TRecordingCanvas measure(156, 92);
  measure.Font.Name = "Arial";
  measure.Font.Style = fsBold;
  measure.Font.Height = -15;
  const int unitW = measure.TextWidth("mA"), unitH = measure.TextHeight("mA");
  measure.Font.Height = -10;
  const int captionW = measure.TextWidth("Volt");
  const struct {
    int layout;
    TPoint unit, caption;
  } cases[] = {
      {0, {78 - unitW / 2, 55}, {78 - captionW / 2, 10}},
      {4, {static_cast<int>(std::nearbyint(52 - unitW / 2.0)), static_cast<int>(std::nearbyint(92 * 2.0 / 3 - unitH / 2.0))},
       {156 - captionW - 2, 2}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.layout);
    tmesswerk w(nullptr);
    w.resize(156, 92);
    w.Layout = static_cast<std::uint8_t>(k.layout);
    w.UnitText.Text = "mA";
    w.CaptionText.Text = "Volt";
    TRecordingCanvas canvas(156, 92);
    w.LayoutTexts(canvas);
    EXPECT_EQ(w.UnitText.FontHeight, 15);
    EXPECT_EQ(w.CaptionText.FontHeight, 10);
    EXPECT_EQ(w.UnitText.Pos, k.unit);
    EXPECT_EQ(w.CaptionText.Pos, k.caption);
  }
}

TEST_F(MeterElement, LongTicksAndTheScaleWithout) {
  tmesswerk w(nullptr);
  w.resize(156, 92);
  w.MSkalenteile = 20;
  w.MGrossStart = 1;
  w.MGrossSchritt = 5;
  TRecordingCanvas canvas(156, 92);
  w.DrawScale(canvas);
  std::vector<int> lengths;
  const auto& calls = canvas.Calls();
  for (std::size_t i = 0; i + 1 < calls.size(); ++i)
    if (calls[i].Name == "MoveTo" && calls[i + 1].Name == "LineTo") {
      const double dx = calls[i + 1].Args[0] - calls[i].Args[0], dy = calls[i + 1].Args[1] - calls[i].Args[1];
      lengths.push_back(static_cast<int>(std::lround(std::hypot(dx, dy))));
    }
  // Two arcs, the first tick, then ticks 1 .. 21: long ones (92 div 7 = 13) at 1, 6, 11, 16, 21,
  // short ones 92 div 12 = 7.
  ASSERT_EQ(lengths.size(), 24u);
  lengths.erase(lengths.begin(), lengths.begin() + 2);
  for (std::size_t k = 1; k <= 21; ++k) EXPECT_NEAR(lengths[k], (k - 1) % 5 == 0 ? 13 : 7, 1) << k;
  EXPECT_NEAR(lengths[0], 13, 1);

  w.ScaleCharacteristic = 3;
  TRecordingCanvas bare(156, 92);
  w.PaintMovement(bare);
  EXPECT_EQ(bare.CallsNamed("LineTo").size(), 2u);
  EXPECT_EQ(bare.CallsNamed("TextOut").size(), 4u);
}

TEST_F(MeterElement, TheNeedleOverAWhiteFace) {
  TMeter m;
  ASSERT_EQ(m.Width, 160);
  ASSERT_EQ(m.Height, 96);
  m.SetMTraegheit(0);
  m.SetMWert(50);
  ASSERT_EQ(m.Messwerk().width(), 156);
  ASSERT_EQ(m.Messwerk().height(), 92);
  m.AdaptBackground = false;
  m.SetMWert(50);
  const QImage image = m.Messwerk().grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(Pixel(image, 78, 50), 0x0000FF);
  EXPECT_EQ(Pixel(image, 79, 50), 0x0000FF);
  EXPECT_EQ(Pixel(image, 148, 8), 0xFFFFFF);
}

// Empty when the images are alike, else how many pixels differ and the first of them.
std::string Differences(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "sizes differ";
  int n = 0;
  std::string first;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (Pixel(a, x, y) != Pixel(b, x, y) && n++ == 0)
        first = " first at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(Pixel(a, x, y)) +
                " against " + std::to_string(Pixel(b, x, y));
  return n ? std::to_string(n) + " pixels differ," + first : std::string();
}

// The kept face must not change a pixel: every layout, size and background is painted
// with the face kept and made anew, after a first paint made the face and the needle
// moved, and again after a text, a size and the colours changed.
TEST_F(MeterElement, AKeptFacePaintsWhatAFreshFaceDoes) {
  struct TKeepFace {
    bool was = tmesswerk::KeepFace;
    ~TKeepFace() { tmesswerk::KeepFace = was; }
  } restore;
  const struct {
    int width, height;
    TFarbStil style;
    bool adapted;  // the face shows the panel colour through
    int scale;
  } looks[] = {
      {160, 96, TFarbStil::weiss, false, 0},
      {80, 48, TFarbStil::schwarz, false, 1},
      {311, 187, TFarbStil::gelb, true, 2},
      {40, 24, TFarbStil::weiss, true, 3},
  };
  globals::FrontPanelColor = 0x3090C0;
  for (const auto& look : looks)
    for (int layout = 0; layout < 8; ++layout) {
      SCOPED_TRACE(testing::Message() << look.width << "x" << look.height << " layout " << layout);
      TMeter m;
      m.SetMTraegheit(0);
      m.SetLayout(layout);
      m.Messwerk().ScaleCharacteristic = static_cast<std::uint8_t>(look.scale);
      m.SetFarbStil(look.style);
      m.AdaptBackground = look.adapted;
      m.SetBounds(0, 0, look.width, look.height);
      m.SetCaption("Volt");
      // The same state painted with the face kept, then drawn anew.
      auto same = [&](double value) {
        tmesswerk::KeepFace = true;
        m.SetMWert(value);
        const QImage kept = RenderElement(m);
        tmesswerk::KeepFace = false;
        return Differences(kept, RenderElement(m));
      };
      same(10);
      for (double value : {0.0, 37.5, 100.0}) EXPECT_EQ(same(value), "") << value;
      // Each change the face shows, one at a time, with a value that moves the needle.
      tmesswerk& w = m.Messwerk();
      const std::function<void()> edits[] = {
          [&] { m.SetMEinheit("kV"); },
          [&] { m.SetMRechts(250); },
          [&] { m.SetMLinks(-50); },
          [&] { m.SetCaption("Strom"); },
          [&] { w.ScaleColour = 0x00A000; },
          [&] { w.MirrorColour = 0xA000A0; },
          [&] { m.SetHintergrundFarbe(0x102030); },
          [&] { m.SetMSkalenteile(7); },
          [&] { m.SetMGrossStart(2); },
          [&] { m.SetMGrossSchritt(3); },
          [&] { w.ScaleCharacteristic = static_cast<std::uint8_t>((look.scale + 1) % 4); },
          [&] { m.AdaptBackground = !look.adapted; },
          [&] { m.SetBounds(0, 0, look.width + 9, look.height + 5); },
      };
      double value = 20;
      for (std::size_t e = 0; e < std::size(edits); ++e) {
        edits[e]();
        value = value == 20 ? 70 : 20;
        EXPECT_EQ(same(value), "") << "change " << e;
      }
    }
}

TEST_F(MeterElement, SettersCapAndTheCaptionIsStoredCut) {
  TMeter m;
  m.SetMSkalenteile(150);
  m.SetMGrossStart(-3);
  m.SetMTraegheit(101);
  EXPECT_EQ(m.Messwerk().MSkalenteile, 100);
  EXPECT_EQ(m.Messwerk().MGrossStart, 0);
  EXPECT_EQ(m.Messwerk().MTraegheit, 100);
  m.SetCaption("ABCDEFGHIJKLMNOPQRSTUVWXY");
  TMeter read;
  ReadBytes(ElementRecord(m), [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.Caption(), "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(MeterElement, RecordsOfVersionsTwoAndThree) {
  TMeter m;
  m.SetCaption("Volt");
  m.SetMEinheit("V");
  m.SetMRechts(10);
  TBytes tail;
  tail.Raw(RawDouble(0)).Raw(RawDouble(10)).Short("V", 255).Short("Volt", 20).I16(20).I16(20).I16(1).I16(5).Raw({1});
  tail.I16(160);
  const std::string v2 = tail.s;
  tail.U32(0).U32(0xFF).U32(static_cast<std::uint32_t>(clr::BtnFace)).U32(0xFFFFFF).Int(96).Int(0).Int(0).Int(0);
  EXPECT_EQ(ElementTail(m), tail.s);

  // Version 2: width 200 gives the height of layout 0's ratio.
  std::string old = v2;
  old[old.size() - 2] = static_cast<char>(200);
  // Heads from before version 3 hold the id and the transparency only.
  TBytes head;
  head.Int(1).Bool(false);
  TMeter read;
  ReadBytes(head.s + old, [&](TStream& s, TReader& r) {
    read.ReadFromStream(s, r, 2);
    EXPECT_EQ(s.Position(), s.Size());
  });
  EXPECT_EQ(read.Width, 200);
  EXPECT_EQ(read.Height, 120);
  EXPECT_EQ(read.MRechts(), 10);
  EXPECT_EQ(read.MEinheit(), "V");
  EXPECT_EQ(read.Caption(), "Volt");

  // Version 3, layout 4 (square) at width 100; a layout outside the list becomes 0.
  for (const auto& [layout, height, kept] : {std::tuple{4, 100, 4}, {9, 60, 0}}) {
    TBytes v3;
    v3.Raw(v2.substr(0, v2.size() - 2)).I16(100);
    v3.U32(0).U32(0xFF).U32(0).U32(0xFFFFFF).Int(77).Int(layout).Int(0).Int(0);
    TBytes head3;
    head3.Int(1).Bool(false).Int(0).Str("Meter").Bool(false);
    TMeter r3;
    ReadBytes(head3.s + v3.s, [&](TStream& s, TReader& r) { r3.ReadFromStream(s, r, 3); });
    EXPECT_EQ(r3.Messwerk().Layout, kept);
    EXPECT_EQ(r3.Width, 100);
    EXPECT_EQ(r3.Height, height);
  }
}

// "Trägheit" offers 0..10 below the 20 a new meter holds: confirmed as shown, the
// dialog keeps the inertia; set by the user, it takes the row's value.
TEST_F(MeterElement, OkKeepsAnInertiaAboveTheDialogsRange) {
  const struct {
    int Row, After;
  } cases[] = {{-1, 20}, {5, 5}, {10, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Row);
    TModalScript modal;
    TMeter m;
    ASSERT_EQ(m.Messwerk().MTraegheit, 20);
    modal.Then([&](QDialog&) {
      const auto captions = DialogRowCaptions();
      const auto row = std::find(captions.begin(), captions.end(), Translate("Trägheit"));
      EXPECT_NE(row, captions.end());
      if (row == captions.end()) return mrCancel;
      auto* spin = DialogRow<TSpinPropEditor>(static_cast<int>(row - captions.begin()));
      EXPECT_EQ(spin->Value(), 10);
      if (c.Row >= 0) spin->SetValue(c.Row);
      return mrOk;
    });
    m.EditProperties();
    EXPECT_EQ(m.Messwerk().MTraegheit, c.After);
  }
}

TEST_F(MeterElement, TheDialogEnforcesTheLayoutsAspect) {
  TModalScript modal;
  TMeter m;
  modal.Then([&](QDialog&) {
    const auto captions = DialogRowCaptions();
    const auto typ = std::find(captions.begin(), captions.end(), Translate("Typ"));
    EXPECT_NE(typ, captions.end());
    if (typ == captions.end()) return mrCancel;
    auto* combo = DialogRow<TComboPropEditor>(static_cast<int>(typ - captions.begin()));
    EXPECT_EQ(combo->Combo->count(), 8);
    combo->SetItemIndex(4);
    return mrOk;
  });
  m.EditProperties();
  EXPECT_EQ(m.Messwerk().Layout, 4);
  EXPECT_EQ(m.Width, 96);
  EXPECT_EQ(m.Height, 96);
}

}  // namespace
