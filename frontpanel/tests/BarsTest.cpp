// The LED bar graph and the light bar: levels and peak, the speeds of rise and fall
// counted in timer ticks, the start that darkens them, LED rectangles, light-bar
// positions and snapping, pixels, records, the dialog's turn and the symbols.
#include <QApplication>
#include <QDir>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

#include "PanelFixture.h"
#include "TestPaths.h"
#include "frontpanel/FP_Bars.h"
#include "frontpanel/bound/BT_Bars.h"
#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/TestModal.h"

namespace {

using Bars = PanelTest;

// Returns LED numbers counted from 1, while the array counts from 0. Number 1 is the LED at the
// 100 % end and the highest number the one next to 0 %, so a half-lit bar of ten gives 6 to 10.
std::vector<int> LitLeds(const TLEDBAR& bar) {
  std::vector<int> lit;
  for (int i = 1; i <= bar.LEDAnzahl; ++i)
    if (bar.LEDs[static_cast<std::size_t>(i - 1)].Lit) lit.push_back(i);
  return lit;
}

// Ticks of `tick` until the bar stands at its target (at most 1000).
template <class Bar, class Tick>
int TicksToSettle(Bar& bar, Tick tick, const std::int16_t& current, const std::int16_t& target) {
  // Both positions come in as references, so the loop sees what each tick did to them. The limit
  // of 1000 keeps a bar that never settles from hanging the test; the caller's comparison of the
  // count then fails.
  int n = 0;
  while (current != target && n < 1000) {
    (bar.*tick)();
    ++n;
  }
  return n;
}

// The first lit LED is (100 - percent) * count / 100 + 1: 50 % of ten LEDs gives 6, and 0 % gives
// 11, which is past the last LED, so nothing lights. Values outside the range count as its nearest
// end, as 250 and -7 show.
TEST_F(Bars, LedsLightFromTheLevelInBarAndDotMode) {
  const struct {
    TModus mode;
    Extended value;
    std::vector<int> lit;
  } cases[] = {
      {Balken, 50, {6, 7, 8, 9, 10}},
      {Balken, 100, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {Balken, 0, {}},
      {Punkt, 50, {6}},
      {Balken, 250, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {Balken, -7, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(static_cast<double>(k.value));
    TLEDBAR bar;
    // With both times at 0 the bar jumps to its level inside SetWert, so the LEDs can be read
    // straight away. Peak hold is off because it could light one more LED.
    bar.SetLEDAttack(0);
    bar.SetLEDDecay(0);
    bar.LEDPeakHold = false;
    bar.SetLEDModus(k.mode);
    bar.SetWert(k.value);
    EXPECT_EQ(LitLeds(bar), k.lit);
  }
}

// The regions of the paints a widget receives.
class TPaintRegions : public QObject {
 public:
  QRegion Painted;
  int Paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      // The regions add up over several paints, because Qt is free to split or merge them. They
      // are in the bar's own coordinates, as are the rectangles of LEDRect.
      Painted += static_cast<QPaintEvent*>(e)->region();
      ++Paints;
    }
    // False lets the event go on to the bar, which still has to paint itself.
    return false;
  }
};

// Fed from a running circuit, a shown bar changes many times between two paints:
// the next paint covers every LED whose light differs from the last paint, and
// a value that lights the same LEDs asks for no paint.
TEST_F(Bars, TheNextPaintCoversEveryLedThatChangedSinceTheLast) {
  QWidget panel;
  panel.resize(60, 200);
  auto* bar = new TLEDBAR;
  bar->setParent(&panel);
  bar->SetBounds(10, 10, 16, 160);
  bar->SetLEDAttack(0);
  bar->SetLEDDecay(0);
  bar->LEDPeakHold = false;
  bar->SetWert(0);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  // The first paint covers the whole bar. It has to be over before the filter is installed, or it
  // would satisfy the check below for every LED.
  QApplication::processEvents();
  TPaintRegions paints;
  bar->installEventFilter(&paints);
  const std::vector<int> before = LitLeds(*bar);
  // No events are processed between these values, so the paint requests pile up until the loop
  // below runs. The bar goes from dark to 70 %, which lights LEDs 4 to 10.
  for (const Extended v : {100.0L, 30.0L, 90.0L, 70.0L}) bar->SetWert(v);
  const std::vector<int> after = LitLeds(*bar);
  ASSERT_NE(after, before);
  QApplication::processEvents();
  EXPECT_GE(paints.Paints, 1);
  for (int i = 1; i <= bar->LEDAnzahl; ++i) {
    const bool was = std::count(before.begin(), before.end(), i) > 0,
               is = std::count(after.begin(), after.end(), i) > 0;
    // An LED that ends as it began may be painted or not; only a real change demands a paint.
    if (was == is) continue;
    const TRect r = bar->LEDRect(i - 1);
    EXPECT_TRUE(paints.Painted.contains(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top))) << "LED " << i;
  }
  paints.Painted = QRegion();
  paints.Paints = 0;
  // 65 % gives 35 * 10 / 100 = 3 in whole numbers, so the first lit LED is 4, the same as for 70
  // %.
  bar->SetWert(65);
  ASSERT_EQ(LitLeds(*bar), after);
  QApplication::processEvents();
  EXPECT_EQ(paints.Paints, 0);
  bar->removeEventFilter(&paints);
}

TEST_F(Bars, TheTargetIsExactIntegerArithmetic) {
  TLEDBAR bar;
  bar.SetLEDAnzahl(50);
  // 58 * 50 / 100 is exactly 29, and the index is one more.
  bar.SetLEDProzent(42);
  // In double precision (100 - 42) / 100 * 50 truncates to 28.
  EXPECT_EQ(bar.TargetIndex, 30);
  // The number of LEDs is held within 3 to 50; a request outside takes the nearer end.
  for (const auto& [asked, kept] : {std::pair{60, 50}, {1, 3}, {-5, 3}, {50, 50}, {3, 3}}) {
    bar.SetLEDAnzahl(asked);
    EXPECT_EQ(bar.LEDAnzahl, kept) << asked;
  }
}

TEST_F(Bars, ThePeakStaysWhileTheLevelFallsAndMovesWhenItRises) {
  TBound<TBTLedBar, TLEDBAR> b;
  TLEDBAR& bar = b.element;
  // Falls happen at once, so the level can be read after each SetWert without ticking the timer.
  bar.SetLEDDecay(0);
  b.component->SimStart();
  bar.SetWert(80);
  EXPECT_EQ(bar.PeakIndex, 3);
  bar.SetWert(20);
  EXPECT_EQ(bar.PeakIndex, 3);
  // 20 % lights 9 and 10; LED 3 is the peak left by the 80 % before.
  EXPECT_EQ(LitLeds(bar), (std::vector<int>{3, 9, 10}));
  bar.SetWert(30);
  // Any rise moves the peak to the new level, even one that stays below the old peak: from 9 up to
  // 8, while the peak stood at 3.
  EXPECT_EQ(bar.PeakIndex, 8);
  EXPECT_EQ(LitLeds(bar), (std::vector<int>{8, 9, 10}));
  // In dot mode the peak is not shown.
  bar.SetLEDModus(Punkt);
  EXPECT_EQ(LitLeds(bar), std::vector<int>{8});
}

TEST_F(Bars, TheLedBarFallsATenthOfTheRestPerDecayTick) {
  // The counts fit steps of a tenth of the rest, rounded down but at least 1. Ten LEDs fall in ten
  // steps of 1. With 50 the rest goes 50, 45, 41, 37, 34, 31, 28, 26, 24, 22, 20, 18 in eleven
  // ticks, and 18 single steps follow: 29.
  for (const auto& [count, ticks] : {std::pair{10, 10}, {50, 29}}) {
    TLEDBAR bar;
    bar.SetLEDAnzahl(count);
    bar.SetWert(100);
    EXPECT_EQ(bar.CurrentIndex, 1) << "attack 0 jumps at once";
    EXPECT_EQ(bar.DecayTimer().Interval(), 50);
    bar.SetWert(0);
    EXPECT_EQ(bar.CurrentIndex, 1) << "the fall waits for the timer";
    // Attack ticks move nothing while the bar falls.
    bar.AttackTick();
    EXPECT_EQ(bar.CurrentIndex, 1);
    EXPECT_EQ(TicksToSettle(bar, &TLEDBAR::DecayTick, bar.CurrentIndex, bar.TargetIndex), ticks) << count;
    // One past the last LED is the resting place of a dark bar.
    EXPECT_EQ(bar.CurrentIndex, count + 1);
    // A new element has had no rise yet, so no peak either.
    EXPECT_TRUE(LitLeds(bar).empty());
  }
}

TEST_F(Bars, ARiseWithAnAttackTimeWaitsForItsTicks) {
  TLEDBAR bar;
  // Makes the bar stand at 0 % at once, so the rise below starts from index 11.
  bar.SetLEDDecay(0);
  bar.SetWert(0);
  bar.SetLEDAttack(5);
  EXPECT_EQ(bar.AttackTimer().Interval(), 5);
  bar.SetWert(100);
  EXPECT_EQ(bar.CurrentIndex, 11);
  bar.AttackTick();
  // The rest of 10 gives a step of one LED per tick.
  EXPECT_EQ(bar.CurrentIndex, 10);
  // A negative time is taken as 0, and the timer's interval follows it.
  bar.SetLEDAttack(-3);
  EXPECT_EQ(bar.LEDAttack, 0);
  EXPECT_EQ(bar.AttackTimer().Interval(), 0);
}

TEST_F(Bars, AfterTheStartTheBarIsDarkWithThePeakOffIt) {
  TBound<TBTLedBar, TLEDBAR> b;
  // The decay is 0 only while the level and a separate peak are set up (LEDs 8 and 3). It goes
  // back to 50 ms before the start, so the checks show that SimStart darkens the bar without
  // waiting for the decay timer and leaves the speeds as they were.
  b.element.SetLEDDecay(0);
  b.element.SetWert(80);
  b.element.SetWert(30);
  b.element.SetLEDDecay(50);
  ASSERT_FALSE(LitLeds(b.element).empty());
  b.component->SimStart();
  EXPECT_TRUE(LitLeds(b.element).empty());
  // Index 11 lies past the ten LEDs, so the held peak lights nothing either.
  EXPECT_EQ(b.element.PeakIndex, 11);
  EXPECT_EQ(b.element.LEDDecay, 50);
  EXPECT_EQ(b.element.LEDAttack, 0);
  EXPECT_TRUE(b.element.LEDPeakHold);
  // The first value after the start reaches the element, whatever it is.
  TDrive(*b.component).Value(0, 50).Step();
  EXPECT_EQ(LitLeds(b.element), (std::vector<int>{6, 7, 8, 9, 10}));
}

TEST_F(Bars, ADegenerateRangeOrANaNValueGivesZeroPercent) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    double von, bis;
    Extended value;
  } cases[] = {{5, 5, 7}, {0, inf, 7}, {nan, 100, 7}, {0, 100, std::numeric_limits<Extended>::quiet_NaN()}};
  for (const auto& k : cases) {
    TLEDBAR written;
    written.Von = k.von;
    written.Bis = k.bis;
    // The LED bar gets its range by way of a record, so the values also pass through
    // ReadFromStream. The light bar further down has them set directly.
    const std::string record = ElementRecord(written);
    TLEDBAR bar;
    ReadBytes(record, [&](TStream& s, TReader& r) { bar.ReadFromStream(s, r, 44); });
    // Matters for the last case, whose range is valid: the bar first stands at 50 %, so the NaN
    // has to bring it back to 0 and not just leave a new bar's 0 untouched.
    bar.SetWert(50);
    bar.SetWert(k.value);
    EXPECT_EQ(bar.LEDProzent, 0) << k.von << " " << k.bis;
    TLeuchtbalken light;
    light.Von = k.von;
    light.Bis = k.bis;
    light.SetWert(k.value);
    EXPECT_EQ(light.LEDProzent, 0);
  }
  // The arguments are the value and the two ends of the range. -1 of 0 to 200 would be -0.5 %.
  EXPECT_EQ(BarPercent(-1, 0, 200), 0);
  EXPECT_EQ(BarPercent(1, 0, 200), 0) << "0.5 rounds to even";
  EXPECT_EQ(BarPercent(3, 0, 200), 2) << "1.5 rounds to even";
}

// The length inside the frame is divided by the count, the pixels left over are halved to centre
// the row, and the gap is taken half from each side of an LED. Framed case with ten LEDs: 156 / 10
// = 15 with 6 left, so LED 0 starts at 2 + 3 + 1 = 6 and ends at 6 + 13 = 19.
TEST_F(Bars, LedRectanglesForEveryDirectionCountGapAndShape) {
  const struct {
    TOrientation orientation;
    int width, height, frame, count, gap;
    std::uint8_t form;
    int index;
    TRect rect;
  } cases[] = {
      {LBoben, 16, 160, 0, 10, 2, 0, 0, {1, 1, 15, 15}},
      {LBoben, 16, 160, 0, 10, 2, 0, 9, {1, 145, 15, 159}},
      {LBunten, 16, 160, 0, 10, 2, 0, 0, {1, 145, 15, 159}},
      {LBoben, 16, 160, 0, 3, 0, 1, 1, {0, 53, 16, 106}},
      {LBunten, 16, 160, 0, 3, 0, 1, 0, {0, 106, 16, 159}},
      {LBrechts, 160, 16, 0, 50, 2, 1, 0, {153, 0, 154, 16}},
      {LBlinks, 160, 16, 0, 50, 0, 0, 49, {152, 6, 155, 9}},
      {LBrechts, 160, 16, 0, 10, 2, 0, 0, {145, 1, 159, 15}},
      {LBoben, 16, 160, 2, 10, 2, 1, 0, {2, 6, 14, 19}},
      {LBlinks, 160, 16, 2, 3, 2, 2, 2, {107, 2, 157, 14}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << int(k.orientation) << " N " << k.count << " gap " << k.gap
                                    << " form " << int(k.form) << " index " << k.index);
    TLEDBAR bar;
    bar.BorderWidth = k.frame;
    bar.SetSize(k.width, k.height);
    bar.SetLEDOrientation(k.orientation);
    bar.SetLEDAnzahl(k.count);
    bar.Abstand = static_cast<std::int16_t>(k.gap);
    bar.Form = k.form;
    // Index 0 is the LED at the 100 % end in every direction: at the top for LBoben, at the bottom
    // for LBunten, at the right for LBrechts. Shape 0 is a square centred across the bar, so 50
    // LEDs without a gap are 3 by 3 pixels.
    const TRect r = bar.LEDRect(k.index);
    EXPECT_EQ((std::vector<int>{r.Left, r.Top, r.Right, r.Bottom}),
              (std::vector<int>{k.rect.Left, k.rect.Top, k.rect.Right, k.rect.Bottom}));
  }
}

TEST_F(Bars, TheDialogTurnsAnUpwardBarToTheRight) {
  // The captions are compared in translated form, so the table has to be there before the dialog
  // opens.
  if (!TranslationTableExists()) BuildTranslationTable();
  TLEDBAR bar;
  ASSERT_EQ(bar.Width, 16);
  TModalScript script;
  script.Then([](QDialog&) {
    const std::vector<std::string> captions = DialogRowCaptions();
    EXPECT_EQ(captions[1], Translate("Orientierung"));
    EXPECT_EQ(captions[5], "Peak hold");
    // The enum value serves as the position in the list, so the order of the entries has to match
    // the order of TOrientation.
    DialogRow<TComboPropEditor>(1)->SetItemIndex(LBrechts);
    return mrOk;
  });
  bar.EditProperties();
  EXPECT_EQ(bar.LEDOrientation, LBrechts);
  EXPECT_EQ(bar.Width, 160);
  EXPECT_EQ(bar.Height, 16);
  // The spin rows offer 0..10 ms: the default decay shows as 10, and OK keeps the 50 ms it holds.
  EXPECT_EQ(bar.LEDDecay, 50);
}

// The rise and fall rows offer 0..10 ms, below the 50 ms a new bar falls with. Confirmed
// as shown, the dialog leaves the bar's speeds as they were; a row set by the user is taken.
template <class Bar>
void ConfirmTheSpeedRows(int attackRow, int decayRow, int decayAfter) {
  Bar bar;
  // Puts the rise above the rows' range too, so both rows start out showing less than the bar
  // holds.
  bar.SetLEDAttack(30);
  ASSERT_EQ(bar.LEDDecay, 50);
  TModalScript script;
  script.Then([&](QDialog&) {
    const std::vector<std::string> captions = DialogRowCaptions();
    // Finds a row by its caption and not by a fixed number, since this helper serves the dialogs
    // of two different elements.
    const auto spin = [&](const char* caption) {
      const auto at = std::find(captions.begin(), captions.end(), Translate(caption));
      EXPECT_NE(at, captions.end()) << caption;
      return at == captions.end() ? nullptr : DialogRow<TSpinPropEditor>(static_cast<int>(at - captions.begin()));
    };
    TSpinPropEditor *attack = spin("Anstiegszeit"), *decay = spin("Abfallzeit");
    // A missing row has already been reported by the lookup; cancelling here closes the dialog and
    // avoids using a null pointer.
    if (!attack || !decay) return mrCancel;
    EXPECT_EQ(attack->Value(), 10);
    EXPECT_EQ(decay->Value(), 10);
    // -1 means that the user leaves the row alone. 0 cannot stand for that, since it is a valid
    // time: the bar then jumps.
    if (attackRow >= 0) attack->SetValue(attackRow);
    if (decayRow >= 0) decay->SetValue(decayRow);
    return mrOk;
  });
  bar.EditProperties();
  EXPECT_EQ(bar.LEDAttack, attackRow >= 0 ? attackRow : 30);
  EXPECT_EQ(bar.LEDDecay, decayAfter);
}

TEST_F(Bars, OkKeepsSpeedsAboveTheDialogsRange) {
  if (!TranslationTableExists()) BuildTranslationTable();
  const struct {
    const char* Rows;
    int Attack, Decay, DecayAfter;
  } cases[] = {
      {"both as shown", -1, -1, 50},
      {"fall set to 3, rise to 4", 4, 3, 3},
      {"fall set to 0 (jumps)", -1, 0, 0},
  };
  // The expected rise is worked out in the helper: the row's value, or the 30 ms set there if the
  // row was left alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rows);
    {
      SCOPED_TRACE("LED bar");
      ConfirmTheSpeedRows<TLEDBAR>(c.Attack, c.Decay, c.DecayAfter);
    }
    {
      SCOPED_TRACE("light bar");
      ConfirmTheSpeedRows<TLeuchtbalken>(c.Attack, c.Decay, c.DecayAfter);
    }
  }
}

TEST_F(Bars, ANewLedBarAtHalfThroughItsComponentShowsTheZones) {
  TBound<TBTLedBar, TLEDBAR> b;
  b.component->SimStart();
  TDrive(*b.component).Value(0, 50).Step();
  const QImage image = RenderElement(b.element);
  // Each LED takes 16 pixels. Row 88 is the middle of LED 6, in the second zone, and row 104 that
  // of LED 7, in the lowest zone. Row 72 belongs to LED 5, which is dark at 50 %.
  EXPECT_EQ(Pixel(image, 8, 88), 0x00FFFF);
  EXPECT_EQ(Pixel(image, 8, 104), 0x00FF80);
  EXPECT_EQ(Pixel(image, 8, 72), 0x808080);
}

TEST_F(Bars, TheLedBarRecordTail) {
  TLEDBAR bar;
  TBytes tail;
  // The lowest zone's colour comes last of the four, after those of zones 2 to 4.
  tail.U32(0x00FFFF).U32(0x0080FF).U32(0x0000FF).U32(0x00FF80);
  // After the 16 bytes of colours come the three limits at 16, the shape at 22, the count at 23,
  // the mode at 25, peak hold at 26, rise and fall at 27 and 29, the orientation at 31 and two
  // reserved bytes at 32. The range follows at 34 and the gap at 50.
  tail.I16(40).I16(60).I16(80).Raw({0}).I16(10).Raw({0, 1}).I16(0).I16(50).Raw({0}).I16(0);
  const double range[] = {0.0, 100.0};
  tail.Raw(std::string(reinterpret_cast<const char*>(range), sizeof range));
  tail.I16(2);
  ASSERT_EQ(tail.s.size(), 52u);
  EXPECT_EQ(ElementTail(bar), tail.s);

  // Out-of-range bytes come back in range; the reserved bytes are read past.
  std::string damaged = ElementRecord(bar);
  // The tail has a fixed length, so offsets counted from the end do not depend on the record's
  // head.
  const std::size_t at = damaged.size() - 52;
  damaged[at + 16] = 0;                      // limit 1
  damaged[at + 18] = static_cast<char>(120);  // limit 2
  damaged[at + 22] = 9;                      // shape: kept, draws nothing
  damaged[at + 25] = 4;                      // mode
  damaged[at + 31] = 7;                      // orientation
  damaged[at + 32] = damaged[at + 33] = static_cast<char>(0xAA);
  damaged[at + 50] = 99;  // gap
  TLEDBAR read;
  ReadBytes(damaged, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.Limits[0], 1);
  EXPECT_EQ(read.Limits[1], 100);
  EXPECT_EQ(read.Form, 9);
  // An unknown mode or orientation falls back to the first choice, whereas limits and gap go to
  // the nearest end of their range and the shape is kept.
  EXPECT_EQ(read.LEDModus, Balken);
  EXPECT_EQ(read.LEDOrientation, LBoben);
  EXPECT_EQ(read.Abstand, 50);
  // The upper end of the range lies behind the reserved bytes, so it comes out right only if
  // exactly two bytes were passed over.
  EXPECT_EQ(read.Bis, 100);
  std::string rewritten = ElementRecord(read);
  // 20 bytes before the end are the reserved bytes again: they are written as 0, whatever was
  // read.
  EXPECT_EQ(rewritten.substr(rewritten.size() - 20, 2), std::string(2, '\0'));
}

TEST_F(Bars, OldLedBarRecordsTakeTheirGapFromTheShape) {
  const struct {
    std::uint8_t shape, shapeAfter;
    int gap;
  } cases[] = {{0, 0, 2}, {1, 1, 0}, {2, 1, 0}, {5, 5, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.shape);
    // The record head as files before version 40 wrote it.
    TBytes head;
    head.Int(0).Bool(false).Int(-10000).I16(16).I16(160).Str("LED-Bar").Bool(false);
    TLEDBAR written;
    written.Form = k.shape;
    written.SetLEDAnzahl(20);
    std::string tail = ElementTail(written);
    // Cuts off the gap, the last two bytes, which records of that age do not have. The reader then
    // derives it: 2 for shape 0, otherwise 0, and shape 2 turns into shape 1.
    tail.resize(tail.size() - 2);
    TLEDBAR read;
    ReadBytes(head.s + tail, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 39); });
    EXPECT_EQ(read.Form, k.shapeAfter);
    EXPECT_EQ(read.Abstand, k.gap);
    EXPECT_EQ(read.LEDAnzahl, 20);
  }
}

TEST_F(Bars, LightBarPositionsForTheFourDirections) {
  const struct {
    TOrientation orientation;
    int width, height, frame, percent, pos;
  } cases[] = {
      {LBoben, 16, 160, 0, 42, 92},  {LBunten, 16, 160, 0, 42, 67}, {LBrechts, 161, 16, 0, 42, 67},
      {LBlinks, 161, 16, 0, 42, 93}, {LBoben, 16, 160, 0, 100, 1}, {LBoben, 16, 160, 0, 0, 159},
      {LBunten, 16, 160, 2, 100, 157}, {LBlinks, 161, 16, 1, 0, 159},
  };
  for (const auto& k : cases) {
    TLeuchtbalken bar;
    bar.BorderWidth = k.frame;
    bar.SetLEDOrientation(k.orientation);
    bar.SetSize(k.width, k.height);
    // The level runs between the pixels next to the frame: 1 to 159 for a length of 160 without a
    // frame. Upward at 42 % the distance from the top is 58 * 158 / 100 = 91, giving 92; downward
    // it is 42 * 158 / 100 = 66, giving 67.
    EXPECT_EQ(bar.LevelPos(k.percent), k.pos) << int(k.orientation) << " " << k.percent;
  }
  // A new element's target at half, for frame widths 0, 1 and 2.
  for (const int frame : {0, 1, 2}) {
    TLeuchtbalken bar;
    bar.BorderWidth = frame;
    ASSERT_EQ(bar.Height, 160);
    bar.SetWert(50);
    // The middle stays put because the frame takes the same from both ends: 1 + 79, 2 + 78 and 3 +
    // 77 are all 80.
    EXPECT_EQ(bar.TargetPos, 80) << frame;
  }
}

TEST_F(Bars, TheLightBarSnapsItsLengthSoTheScaleFits) {
  TLeuchtbalken bar;
  EXPECT_EQ(bar.Height, 160) << "the first size stays unsnapped";
  bar.SetSize(16, 203);
  EXPECT_EQ(bar.Height, 201);
  bar.SetSize(30, 201);
  EXPECT_EQ(bar.Width, 30) << "across the bar nothing snaps";
  bar.SetLEDOrientation(LBrechts);
  bar.SetSize(203, 16);
  // The snapping follows the direction of the bar: now the width is shortened and the height left
  // as asked.
  EXPECT_EQ(bar.Width, 201);
  EXPECT_EQ(bar.Height, 16);
  // The new size re-targets the level.
  bar.SetLEDDecay(0);
  bar.SetWert(100);
  // 100 % is the last pixel before the right edge of a bar 201 wide.
  EXPECT_EQ(bar.TargetPos, 200);
}

TEST_F(Bars, TheLightBarFallsATenthOfTheRestPerDecayTick) {
  TLeuchtbalken bar;
  bar.SetLEDDecay(0);
  bar.SetWert(100);
  ASSERT_EQ(bar.CurrentPos, 1);
  // Set after the bar has reached the top, so that the fall below waits for ticks.
  bar.SetLEDDecay(50);
  bar.SetWert(0);
  bar.AttackTick();
  EXPECT_EQ(bar.CurrentPos, 1) << "attack ticks leave a fall alone";
  // The rest is 158 pixels and each tick takes a tenth of it, rounded down but at least 1: 158,
  // 143, 129, 117 and so on. After 23 ticks 18 pixels are left, which go one by one.
  EXPECT_EQ(TicksToSettle(bar, &TLeuchtbalken::DecayTick, bar.CurrentPos, bar.TargetPos), 41);
  EXPECT_EQ(bar.DrawnPos, 159);
}

TEST_F(Bars, TheLightBarsPixels) {
  // A dot at 70 % takes the colour of zone 3.
  TLeuchtbalken dot;
  dot.SetLEDDecay(0);
  dot.SetLEDModus(Punkt);
  dot.SetWert(70);
  // 30 * 158 / 100 = 47 in whole numbers, plus the first pixel at 1.
  ASSERT_EQ(dot.DrawnPos, 48);
  QImage image = RenderElement(dot);
  EXPECT_EQ(Pixel(image, 8, 47), 0x0080FF);
  EXPECT_EQ(Pixel(image, 8, 30), 0x808080);
  EXPECT_EQ(Pixel(image, 8, 100), 0x808080);

  TBound<TBTLeuchtbalken, TLeuchtbalken> b;
  b.component->SimStart();
  EXPECT_EQ(b.element.DrawnPos, 159) << "dark at once";
  EXPECT_EQ(b.element.LEDDecay, 50);
  TDrive(*b.component).Value(0, 100).Step();
  image = RenderElement(b.element);
  EXPECT_EQ(Pixel(image, 8, 3), 0x0000FF);
  EXPECT_EQ(Pixel(image, 8, 150), 0x00FF80);
  // Row 5 is on a scale line. These lie on every fourth pixel from row 1 and show through the lit
  // bar too.
  EXPECT_EQ(Pixel(image, 8, 5), 0xC0C0C0);
  EXPECT_EQ(Pixel(image, 0, 3), b.element.HintergrundFarbe);
}

// One attack tick into a rise from 0 to 90 %: the level stands near 9 %, and nothing beyond
// it is lit, in whatever direction the bar runs.
TEST_F(Bars, ARisingLightBarLightsNothingBeyondItsLevel) {
  const struct {
    TOrientation orientation;
    int width, height;
  } cases[] = {{LBoben, 16, 160}, {LBunten, 16, 160}, {LBrechts, 161, 16}, {LBlinks, 161, 16}};
  for (const auto& k : cases) {
    SCOPED_TRACE(int(k.orientation));
    TLeuchtbalken bar;
    bar.SetLEDOrientation(k.orientation);
    bar.SetSize(k.width, k.height);
    // The fall time of 0 puts the bar at 0 % at once. The rise time is set only after that, so the
    // step to 90 % is the one that waits for its tick.
    bar.SetLEDDecay(0);
    bar.SetWert(0);
    bar.SetLEDAttack(10);
    bar.SetWert(90);
    bar.AttackTick();
    const int y = bar.DrawnPos, zero = bar.LevelPos(0);
    // From 159 to the target at 16 the rest is 143, and a tenth of it is 14. The other directions
    // differ by a pixel at most.
    ASSERT_NEAR(std::abs(y - zero), 14, 1) << "about 9 % of the way";
    const QImage image = RenderElement(bar);
    const bool vertical = bar.Vertical();
    const int f = bar.FrameWidth(), length = vertical ? bar.Height : bar.Width;
    // Along the middle of the bar, scale lines left out: lit exactly from 0 % to the level.
    int first = -1, last = -1, wrong = 0;
    for (int p = f + 1; p < length - f - 1; ++p) {
      if ((p - f - 1) % 4 == 0) continue;
      const TColor c = vertical ? Pixel(image, bar.Width / 2, p) : Pixel(image, p, bar.Height / 2);
      const bool lit = c != 0x808080;
      if (lit && first < 0) first = p;
      if (lit) last = p;
      // The lit stretch includes its lower coordinate and excludes the upper one. Taking the
      // smaller and larger of the two positions makes one test do for all four directions.
      if (lit != (p >= std::min(y, zero) && p < std::max(y, zero))) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "lit from " << first << " to " << last << ", level at " << y << ", 0 % at " << zero;
  }
}

TEST_F(Bars, LightBarRecordsRoundTrip) {
  TLeuchtbalken bar;
  // The values differ from those of a new bar, so a field lost in reading would change the second
  // record. The direction comes before the size because it decides which side is snapped.
  bar.SetLEDOrientation(LBlinks);
  bar.SetSize(121, 20);
  bar.Colours[2] = 0x123456;
  bar.Limits = {10, 20, 30};
  bar.SetLEDModus(Punkt);
  bar.SetLEDAttack(7);
  bar.Von = -5;
  bar.Bis = 5;
  const std::string record = ElementRecord(bar);
  TLeuchtbalken read;
  ReadBytes(record, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(ElementRecord(read), record);
  EXPECT_EQ(read.Width, 121);
  // The record holds the time but not the timer, so this checks separately that reading also sets
  // the interval.
  EXPECT_EQ(read.AttackTimer().Interval(), 7);
}

TEST_F(Bars, ComponentSymbols) {
  auto led = MakeObject<TBTLedBar>();
  auto light = MakeObject<TBTLeuchtbalken>();
  EXPECT_EQ(led->InputCount, 1);
  EXPECT_EQ(led->PanelElementClass, "TLEDBAR");
  EXPECT_EQ(light->PanelElementClass, "TLeuchtbalken");
  {
    TRecordingCanvas canvas(400, 400);
    led->Paint(canvas);
    const auto circles = canvas.CallsNamed("Ellipse");
    // The LEDs are the last four circles drawn and are counted from the end, so circles drawn
    // before them do no harm. Fewer than four would make the index below wrap around.
    ASSERT_GE(circles.size(), 4u);
    const int cx = led->Body.Left + led->Body.Width() / 2, y = led->Body.Top + led->Body.Height() / 2 - 14;
    const TColor fills[] = {0x008000, 0x008000, 0x00FFFF, 0x0000FF};
    for (std::size_t i = 0; i < 4; ++i) {
      const auto& c = circles[circles.size() - 4 + i];
      const int x = cx - 30 + 20 * static_cast<int>(i);
      // The right and bottom edges are exclusive, so + 9 against - 8 keeps the circle centred on
      // its point.
      EXPECT_EQ(c.Args, (std::vector<int>{x - 8, y - 8, x + 9, y + 9}));
      EXPECT_EQ(c.Brush.Color, fills[i]);
      EXPECT_EQ(c.Pen.Color, 0x808080);
    }
  }
  {
    TRecordingCanvas canvas(400, 400);
    light->Paint(canvas);
    const auto rects = canvas.CallsNamed("Rectangle");
    ASSERT_GE(rects.size(), 2u);
    const int cx = light->Body.Left + light->Body.Width() / 2, cy = light->Body.Top + light->Body.Height() / 2;
    EXPECT_EQ(rects[rects.size() - 2].Args, (std::vector<int>{cx - 30, cy - 22, cx + 15, cy - 6}));
    EXPECT_EQ(rects[rects.size() - 2].Brush.Color, 0x00FF00);
    // The second colour joins the first without a gap: 45 units of the one, then 15 of the other.
    EXPECT_EQ(rects.back().Args, (std::vector<int>{cx + 15, cy - 22, cx + 30, cy - 6}));
    EXPECT_EQ(rects.back().Brush.Color, 0x0000FF);
  }
}

}  // namespace
