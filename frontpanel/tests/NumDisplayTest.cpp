// Numeric, LED and text displays: scaling into prefixes, the texts and where they are
// drawn, what an update repaints, the LED label's cells and caption, the components
// driving them, and their records.
#include <QDir>
#include <algorithm>

#include "PanelFixture.h"
#include "TestPaths.h"
#include "frontpanel/FP_NumDisplay.h"
#include "frontpanel/LedLabel.h"
#include "frontpanel/bound/BT_NumDisplay.h"
#include "platform/Locale.h"
#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/Screenshots.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Fixes the decimal separator to a comma for the tests below, so expected texts such as " 0,00000"
// do not depend on the locale of the machine. The override is process-wide state: it is set after
// the base fixture is up and taken back before the base is torn down, so it does not leak into
// other tests.
class NumDisplays : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    userlocale::SetOverride(userlocale::Override{",", "", ""});
  }
  void TearDown() override {
    userlocale::SetOverride(std::nullopt);
    PanelTest::TearDown();
  }
};

// Paints the display onto a recording canvas of its own size and keeps only the TextOut calls, in
// drawing order. An empty result therefore means that no text was drawn, not that nothing was
// painted.
std::vector<TCanvasCall> TextsDrawn(TNumDisplay& d) {
  TRecordingCanvas canvas(d.Width, d.Height);
  d.Paint(canvas);
  return canvas.CallsNamed("TextOut");
}

TEST_F(NumDisplays, AutoRangeScalesIntoPrefixes) {
  // The edges of the scaling: 5e-12 still becomes 5 pA while 1e-12 collapses to 0 without a
  // prefix, and above giga there is no further prefix, so 5e12 reads 5000 GA. The sign plays no
  // part in the choice: -0.0015 gets milli just as 0.0015 does.
  const struct {
    double value, scaled;
    const char* unit;
  } cases[] = {{0.0015, 1.5, "mA"},  {5e-12, 5, "pA"},     {1e-12, 0, "A"},     {0, 0, "A"},
               {5e12, 5000, "GA"},   {-0.0015, -1.5, "mA"}, {2.5e-6, 2.5, "\u00B5A"}, {42, 42, "A"},
               {3e4, 30, "kA"},      {-7e6, -7, "MA"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value);
    TNumDisplay d;
    d.AutoRange = true;
    d.SetNDEinheit("A");
    d.SetNDValue(k.value);
    // Compared with a tolerance because scaling is floating-point arithmetic and need not hit 1.5
    // exactly.
    EXPECT_NEAR(d.Ranged().Value, k.scaled, 1e-9);
    EXPECT_EQ(d.ShownUnit(), k.unit);
  }
}

// The blank in front takes the place of the sign. One digit before the comma and five after it
// make six, the default Format.Digits, although the default Format.Decimals is 2. Setting zero
// explicitly must give the same text as not setting a value at all.
TEST_F(NumDisplays, ANewDisplayShowsZeroInVolts) {
  TNumDisplay d;
  EXPECT_EQ(d.DisplayText(), " 0,00000");
  EXPECT_EQ(d.NDEinheit(), "V");
  d.SetNDValue(0);
  EXPECT_EQ(d.DisplayText(), " 0,00000");
  EXPECT_EQ(d.Width, 160);
  EXPECT_EQ(d.Height, 32);
}

TEST_F(NumDisplays, LegacyCountsAreCappedAndLeaveTheFormat) {
  TNumDisplay d;
  // Both legacy counts are limited on setting: 20 comes down to 12 and -4 goes up to 0. They are
  // stored apart from Format, which keeps its defaults of 6 and 2.
  d.SetNDVorKomma(20);
  d.SetNDNachKomma(-4);
  EXPECT_EQ(d.NDVorKomma(), 12);
  EXPECT_EQ(d.NDNachKomma(), 0);
  EXPECT_EQ(d.Format.Digits, 6);
  EXPECT_EQ(d.Format.Decimals, 2);
}

TEST_F(NumDisplays, DigitCellsFitTheWidestDigitAndHexLetters) {
  for (const std::uint8_t kind : {fk::Floating, fk::Hex}) {
    TNumDisplay d;
    d.Font.Name = "Arial";
    d.Font.Height = -40;
    d.Format.Kind = kind;
    // The cell depends on both the font and the format kind, so it is measured only after both are
    // set.
    d.MeasureDigitCell();
    TCanvas c;
    c.Font = d.Font;
    // Rebuilds the expected width independently: 1.1 times the widest digit, cut to a whole pixel
    // before the comparison. A digit 21 wide gives 23.1 and so 23.
    int expected = 0;
    for (const char* digit : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
      expected = std::max(expected, static_cast<int>(1.1 * c.TextWidth(digit)));
    // Hex letters compete with their plain width, without the factor 1.1, so they widen the cell
    // only if a letter is wider than the enlarged digits.
    if (kind == fk::Hex)
      for (const char* letter : {"A", "B", "C", "D", "E", "F"}) expected = std::max(expected, c.TextWidth(letter));
    EXPECT_EQ(d.CellWidth(), expected) << int(kind);
  }
  // Bold "D" at this size is wider than 1.1 digits: the hex kind widens the cells.
  TNumDisplay plain, hex;
  hex.SetNDFormat(fk::Hex);
  hex.MeasureDigitCell();
  EXPECT_GT(hex.CellWidth(), plain.CellWidth());
}

TEST_F(NumDisplays, NumbersAreDrawnOneCellPerCharacter) {
  TNumDisplay d;
  // One digit, one decimal and a forced plus sign give the shortest text that has a sign, a digit,
  // a separator and a decimal, one for each placing rule checked below.
  d.Format.Kind = fk::Fixed;
  d.Format.Digits = 1;
  d.Format.Decimals = 1;
  d.Format.PlusSign = true;
  d.SetNDValue(1.5);
  ASSERT_EQ(d.DisplayText(), "+1,5");
  const int f = d.FrameWidth(), cw = d.CellWidth();
  TCanvas c;
  c.Font = d.Font;
  const int plus = c.TextWidth("+");
  // The left edge of the sign's cell, in integer arithmetic. With a frame of 2 and cells of 10, 3
  // * 10 / 4 is 7 and x0 is 2 - 7 + 10 = 5, the first position used in
  // UpdatesRepaintOnlyWhatChanged.
  const int x0 = f - (3 * cw) / 4 + cw;
  const auto texts = TextsDrawn(d);
  // Four characters and the unit, each its own call. This has to be an assertion, since the loop
  // below indexes the list.
  ASSERT_EQ(texts.size(), 5u);
  // The sign is pushed right against the digit, the comma moves a quarter cell to the right, and
  // the unit leaves one cell free after the number. With x0 = 5, cells of 10 and a plus 6 wide,
  // the positions are 9, 15, 27, 35 and 55.
  const struct {
    const char* text;
    int x;
  } expected[] = {{"+", x0 + cw - plus}, {"1", x0 + cw}, {",", x0 + 2 * cw + cw / 4}, {"5", x0 + 3 * cw},
                  {"V", x0 + 5 * cw}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(texts[i].Text, expected[i].text);
    EXPECT_EQ(texts[i].Args[0], expected[i].x) << i;
    // All texts share one top edge. At the default height of 32 the tenth is 3, so it lies one
    // pixel below the frame width.
    EXPECT_EQ(texts[i].Args[1], f + d.Height / 10 - 2);
  }
}

TEST_F(NumDisplays, TextModeAlignsTheUserText) {
  TNumDisplay d;
  d.DisplayMode = 1;
  d.SetNDUserText("Hello");
  const int f = d.FrameWidth();
  TCanvas c;
  c.Font = d.Font;
  const int tw = c.TextWidth("Hello"), i = c.TextWidth("I");
  // Left and right alignment keep a margin of one "I" inside the frame, while centring ignores the
  // frame. Both halves are rounded down separately: a text 41 wide in 160 starts at 80 - 20 = 60.
  const struct {
    int alignment, x;
  } cases[] = {{TNumDisplay::taLeft, f + i}, {TNumDisplay::taRight, d.Width - f - tw - i},
               {TNumDisplay::taCenter, d.Width / 2 - tw / 2}};
  for (const auto& k : cases) {
    d.Alignment = k.alignment;
    const auto texts = TextsDrawn(d);
    // One call only: the unit is not drawn in text mode.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, "Hello");
    EXPECT_EQ(texts[0].Args[0], k.x) << k.alignment;
  }
  // Switched off, only the background is drawn.
  d.SetNDEingeschaltet(false);
  EXPECT_TRUE(TextsDrawn(d).empty());
}

TEST_F(NumDisplays, UpdatesRepaintOnlyWhatChanged) {
  // Cell width 10, "+" 6 wide, frame 2, 160 x 32: characters at 5, 15, 25 (+2 for ","), 35.
  const struct {
    // A changed character repaints one and a half cells to each side of where it is drawn: the "6"
    // at 35 gives 20 to 50, the sign at 5 + 10 - 6 = 9 gives -6 to 24, the comma at 17 gives 2 to
    // 32. A changed length repaints the whole inside, up to 160 - 2 - 1 = 157 and 32 - 2 - 1 = 29.
    // A changed unit adds a rectangle from the unit to the right edge; overlapping rectangles are
    // not merged.
    const char *oldText, *newText, *oldUnit, *newUnit;
    std::vector<TRect> rects;
  } cases[] = {
      {" 1,5", " 1,6", "V", "V", {{20, 2, 50, 29}}},
      {" 1,5", " 1,5", "V", "V", {}},
      {" 1,5", " 10,5", "V", "V", {{2, 2, 157, 29}}},
      {" 1,5", " 1,5", "mV", "V", {{55, 2, 157, 29}}},
      {" 1,5", " 10,5", "mV", "V", {{2, 2, 157, 29}, {15, 2, 157, 29}}},
      {"-1", "+1", "V", "V", {{-6, 2, 24, 29}}},
      {"1,5", "1.5", "V", "V", {{2, 2, 32, 29}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.oldText) + " -> " + k.newText);
    const auto rects = NumDisplayDirtyRects({k.oldText, k.newText, k.oldUnit, k.newUnit, 10, 6, 2, 160, 32});
    EXPECT_EQ(rects, k.rects);
  }
}

// A value's text is made when it is painted or read: a display that got many values
// since its last paint shows and reports the last, as one that got only that value.
TEST_F(NumDisplays, OnlyTheLastOfManyValuesIsShown) {
  const struct {
    std::vector<double> values;
    bool autoRange;
  } cases[] = {
      {{1, 2, 3, 12.5}, false},
      {{-7, 0.25, 1000.125}, false},
      {{5, 0}, false},
      {{0.0015, 2.5e-6, 42000}, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.values.back());
    TNumDisplay many, one;
    many.AutoRange = one.AutoRange = k.autoRange;
    // Painting once before the values arrive gives the display an already painted state, so a
    // stale text or picture kept from this paint would show up below.
    const QImage before = RenderElement(many);
    for (double v : k.values) many.SetNDValue(v);
    one.SetNDValue(k.values.back());
    const QImage shown = RenderElement(many);
    EXPECT_EQ(shown, RenderElement(one));
    // The picture may equal the first one only if the last value is 0, the value a new display
    // starts with. This also catches a display that ignores its values altogether.
    EXPECT_EQ(shown == before, k.values.back() == 0);
    // Now the other way of asking: a value set after the paint is read through DisplayText and
    // ShownUnit without painting again. In the ranged case 0.0015 must read as 1.5 with the unit
    // mV.
    many.SetNDValue(k.values.front());
    EXPECT_EQ(many.DisplayText(), TNumDisplay().Format.ValueToText(
                                      k.autoRange ? ApplyAutoRange(k.values.front(), "V").Value : k.values.front()));
    EXPECT_EQ(many.ShownUnit(), k.autoRange ? ApplyAutoRange(k.values.front(), "V").Unit : "V");
  }
}

TEST_F(NumDisplays, TheLedCaptionFollowsTheDisplay) {
  TLEDDisplay d;
  // The LED caption uses a point although the fixture sets a comma, because the label lights a
  // point inside a cell.
  EXPECT_EQ(d.Label().Caption(), " 0.000 V");
  d.SetNDValue(2);
  EXPECT_EQ(d.Label().Caption(), " 2.000 V");
  d.AutoRange = true;
  d.SetNDValue(3);
  // With ranging on, a unit without prefix is padded by a blank, so " 3.000 V " and " 1.500 mV"
  // both have nine characters and the digits keep their cells when the prefix changes.
  EXPECT_EQ(d.Label().Caption(), " 3.000 V ");
  d.SetNDValue(0.0015);
  EXPECT_EQ(d.Label().Caption(), " 1.500 mV");
  d.SetNDEingeschaltet(false);
  // Switched off, the caption becomes as many blanks as it had characters, so the number of cells
  // stays the same.
  EXPECT_EQ(d.Label().Caption(), std::string(9, ' '));
  d.SetNDEingeschaltet(true);
  d.AutoRange = false;
  // The unformatted kind takes the user text instead of the value. Its comma is turned into a
  // point and the unit still follows.
  d.SetNDFormat(fk::Unformatted);
  d.SetNDUserText("1,2");
  EXPECT_EQ(d.Label().Caption(), "1.2 V");
}

TEST_F(NumDisplays, LedCellsLightThePointBeforeThem) {
  // Eight characters make seven cells, since the point gets no cell of its own: it is lit in the
  // cell of the character before it, here the "2" at index 2.
  const auto cells = LedCells("-12.5 mA");
  ASSERT_EQ(cells.size(), 7u);
  const std::vector<bool> points = {false, false, true, false, false, false, false};
  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i].Point, points[i]) << i;
  EXPECT_EQ(cells[0].Segments, LedSegments(U'-'));
  // The blank between number and unit is a cell with no segment lit.
  EXPECT_EQ(cells[4].Segments, 0);
  // Letters with no pattern of their own borrow one: small m uses the capital and the micro sign
  // uses U. A character without any pattern, such as "#", stays dark.
  EXPECT_EQ(LedSegments(U'm'), LedSegments(U'M'));
  EXPECT_EQ(LedSegments(U'\u00B5'), LedSegments(U'U'));
  EXPECT_EQ(LedSegments(U'#'), 0);
  // A leading point has no character before it to join, so it opens a cell of its own and ".5"
  // takes two.
  EXPECT_EQ(LedCells(".5").size(), 2u);

  TLedLabel label;
  label.resize(200, 40);
  label.ActiveColor = 0x00FF00;
  label.InactiveColor = 0x202020;
  label.SetCaption("-12.5 mA");
  TRecordingCanvas canvas(200, 40);
  label.Paint(canvas);
  const auto dots = canvas.CallsNamed("Rectangle");
  // One dot is drawn per cell, lit or not, so the unlit points appear in the inactive colour.
  ASSERT_EQ(dots.size(), 7u);
  for (std::size_t i = 0; i < dots.size(); ++i) {
    EXPECT_EQ(dots[i].Brush.Color, points[i] ? 0x00FF00 : 0x202020) << i;
    // Each point lies in its own cell.
    EXPECT_GE(dots[i].Args[0], label.CellOrigin(static_cast<int>(i)).X);
    // For the last dot this asks for the origin of cell 7, one past the end, so CellOrigin must
    // also answer for that index.
    EXPECT_LT(dots[i].Args[2], label.CellOrigin(static_cast<int>(i) + 1).X);
  }
  const auto segments = canvas.CallsNamed("Polygon");
  // Unlit segments are drawn as well, 14 for each of the 7 cells, 98 in all. They come cell by
  // cell, which lets the loop below take the first 14 as the minus sign.
  ASSERT_EQ(segments.size(), 7u * 14u);
  int litInMinus = 0;
  for (std::size_t k = 0; k < 14; ++k) litInMinus += segments[k].Brush.Color == 0x00FF00;
  EXPECT_EQ(litInMinus, 2);
}

TEST_F(NumDisplays, TheLedDisplayComponentColoursAndSwitches) {
  // A colour input maps 0 to 5 onto 0 to 255, rounded and limited: 2.5 gives 127.5 and so 128, 7
  // stays at 255, and -1 as well as NaN give 0.
  const struct {
    Extended volts;
    int red;
  } cases[] = {{2.5L, 128}, {7, 255}, {-1, 0}, {std::numeric_limits<Extended>::quiet_NaN(), 0}};
  TBound<TBTLEDDisplay, TLEDDisplay> b;
  ASSERT_EQ(b.component->InputCount, 5);
  b.component->NameInputs();
  EXPECT_EQ(b.component->Inputs[4]->Name, "EN");
  for (const auto& k : cases) {
    TDrive(*b.component).Value(0, 1).Value(1, k.volts).Value(2, 5).Value(3, 0).Bit(4, true).Step();
    EXPECT_EQ(b.element.Red, k.red) << static_cast<double>(k.volts);
    // Red is the lowest byte of a colour and green the next. Green is driven with 5 and blue with
    // 0, so a red of 128 gives 128 + 65280 = 65408.
    EXPECT_EQ(b.element.Label().ActiveColor, k.red + 255 * 256);
  }
  EXPECT_EQ(b.element.Label().Caption(), " 1.000 V");
  // With EN low the label shows eight blanks, the length of " 1.000 V".
  TDrive(*b.component).Value(0, 1).Bit(4, false).Step();
  EXPECT_EQ(b.element.Label().Caption(), std::string(8, ' '));
}

TEST_F(NumDisplays, TheTextDisplayPicksATextByFourBits) {
  TBound<TBTTextDisplay, TTDisplay> b;
  for (int i = 0; i < 16; ++i) b.component->SetText(i, "T" + std::to_string(i));
  // Input 0 is the lowest bit: the levels 1, 0, 0, 1 make 1 + 8 = 9.
  TDrive(*b.component).Bit(0, true).Bit(1, false).Bit(2, false).Bit(3, true).Step();
  EXPECT_EQ(b.element.NDUserText(), "T9");
  // Open inputs count as high, so a component with nothing connected picks the last text, 15.
  TDrive(*b.component).Open(0).Open(1).Open(2).Open(3).Step();
  EXPECT_EQ(b.element.NDUserText(), "T15");
  // A start replaces the text picked before with the translated default and puts the element into
  // text mode.
  b.component->SimStart();
  EXPECT_EQ(b.element.NDUserText(), Translate("Text"));
  EXPECT_EQ(b.element.DisplayMode, 1);
}

TEST_F(NumDisplays, TheNumericComponentPassesValuesOrTexts) {
  TBound<TBTNumDisplay, TNumDisplay> b;
  TDrive(*b.component).Value(0, 2.5L).Step();
  EXPECT_EQ(b.element.NDValue(), 2.5);
  b.component->SimStart();
  EXPECT_EQ(b.element.NDValue(), 0);
  // The element's format kind decides what the component hands over: the unformatted kind receives
  // the input as text, and a number arriving there is converted by ValueToStr first.
  b.element.SetNDFormat(fk::Unformatted);
  TDrive(*b.component).Text(0, "abc").Step();
  EXPECT_EQ(b.element.NDUserText(), "abc");
  TDrive(*b.component).Value(0, 1.5L).Step();
  EXPECT_EQ(b.element.NDUserText(), ValueToStr(1.5L));
}

TEST_F(NumDisplays, TextDisplayRecordsRoundTripAndTheDialogKeepsFiftyCharacters) {
  if (!TranslationTableExists()) BuildTranslationTable();
  auto c = MakeObject<TBTTextDisplay>();
  c->SetText(3, "drei");
  c->SetText(15, std::string(60, 'x'));
  EXPECT_EQ(c->Text(15).size(), 50u);
  const std::string record = ComponentRecordOf(*c);
  // The qualified call writes only the base part of the record, which makes the size of the part
  // added by the text display measurable.
  const std::string plain = Written([&](TStream& s, TWriter& w) { c->TBTIndicator::WriteToStream(s, w); });
  // Each text takes 51 bytes whatever its length, since empty, short and full ones are all in this
  // record: 16 * 51 = 816 bytes.
  EXPECT_EQ(record.size(), plain.size() + 16 * 51);
  auto read = MakeObject<TBTTextDisplay>();
  ReadBytes(record, [&](TStream& s, TReader& r) { read->ReadFromStream(s, r, 44); });
  EXPECT_EQ(read->Text(3), "drei");
  EXPECT_EQ(ComponentRecordOf(*read), record);

  TModalScript script;
  script.Then([&](QDialog&) {
    const auto captions = DialogRowCaptions();
    EXPECT_EQ(captions[1], "E = 0");
    EXPECT_EQ(captions[16], "E = 15");
    // Row 0 is not a text, so text n is edited in row n + 1. Here row 1 sets text 0, which OK cuts
    // from 70 to 50 characters.
    DialogRow<TEditPropEditor>(1)->SetText(std::string(70, 'y'));
    return mrOk;
  });
  // The script above is only queued until this call opens the dialog and runs it.
  read->EditProperties();
  EXPECT_EQ(read->Text(0), std::string(50, 'y'));
  EXPECT_EQ(read->Text(3), "drei");
}

// A text display that counts its repaint requests.
struct TCountingDisplay : TTDisplay {
  int Repaints = 0;
  // Passes the request on after counting it, so the display behaves as it would without the
  // counter.
  void Invalidate() override {
    ++Repaints;
    TTDisplay::Invalidate();
  }
};

TEST_F(NumDisplays, TheStringDisplayShowsItsTextAndRepaintsOnlyOnAChange) {
  TBound<TBTStrDisplay, TCountingDisplay> b;
  ASSERT_EQ(b.component->InputCount, 1);
  EXPECT_EQ(b.component->OutputCount, 0);
  b.component->NameInputs();
  EXPECT_EQ(b.component->Inputs[0]->Name, "$");
  EXPECT_EQ(b.component->PanelElementClass, "TTDisplay");
  b.component->SimStart();
  EXPECT_EQ(b.element.NDUserText(), "$String");
  TDrive drive(*b.component);
  // Taken after SimStart, so that the repaints caused by setting "$String" are not counted.
  const int before = b.element.Repaints;
  drive.Text(0, "Hallo").Step();
  EXPECT_EQ(b.element.NDUserText(), "Hallo");
  EXPECT_EQ(b.element.Repaints, before + 1);
  // Two more cycles with an unchanged input must not ask for a repaint.
  drive.Step().Step();
  EXPECT_EQ(b.element.Repaints, before + 1);
  drive.Value(0, 2.5L).Step();
  EXPECT_EQ(b.element.NDUserText(), ValueToStr(2.5L));
  b.component->SimStop();
  EXPECT_EQ(b.element.NDUserText(), "$String");
}

TEST_F(NumDisplays, TheStringDisplaySymbol) {
  for (const bool selected : {false, true}) {
    auto c = MakeObject<TBTStrDisplay>();
    // Places the body, whose centre the expected positions below are computed from.
    c->LayoutPins();
    c->SetSelected(selected);
    TRecordingCanvas canvas(1000, 800);
    c->Paint(canvas);
    const int cx = c->Body.Left + c->Body.Width() / 2, cy = c->Body.Top + c->Body.Height() / 2;
    const auto frames = canvas.CallsNamed("Rectangle");
    ASSERT_FALSE(frames.empty());
    // The last rectangle is the symbol's frame, as other parts of the component may draw
    // rectangles before it. It is 70 wide and 38 high, and sits mostly above the centre.
    EXPECT_EQ(frames.back().Args, (std::vector<int>{cx - 35, cy - 32, cx + 35, cy + 6}));
    EXPECT_EQ(frames.back().Brush.Color, selected ? 0x0000FF : 0x808080);
    EXPECT_EQ(frames.back().Pen.Color, selected ? 0x0000FF : c->CaptionColor);
    EXPECT_EQ(frames.back().Pen.Width, 2);
    const auto texts = canvas.CallsNamed("TextOut");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().Text, "$STR");
    EXPECT_EQ(texts.back().Args, (std::vector<int>{cx - 23, cy - 26}));
    EXPECT_EQ(texts.back().Font.Height, 25);
    EXPECT_EQ(texts.back().Font.Color, 0xC0C0C0);
    // Tested as a bit, so further style bits would not fail it.
    EXPECT_TRUE(texts.back().Font.Style & fsBold);
  }
}

// The common element block of files before version 40.
std::string OldHead() {
  TBytes head;
  // The 160 and 32 are the size in this block. The size at the end of NumTail is read later and
  // prevails, which is why the next test expects 120 by 40.
  head.Int(0).Bool(false).Int(-10000).I16(160).I16(32).Str("Anzeige").Bool(false);
  return head.s;
}

// The part a numeric display adds to the common block: the font, the unit, the format kind, the
// two legacy counts and a second size. The order of the calls is the order of the bytes, and
// records from version 40 on continue after it.
TBytes NumTail(std::uint8_t kind, std::int16_t vor, std::int16_t nach) {
  TBytes t;
  t.Short("Arial", 31).I16(-20).Raw({1}).U32(0).U32(0xC0C0C0).Raw({0}).Short("V", 255).Raw({kind}).I16(vor).I16(nach);
  t.I16(120).I16(40);
  return t;
}

TEST_F(NumDisplays, RecordsTakeTheirDigitsByVersion) {
  // Before version 40 the legacy counts are the format's digits.
  TNumDisplay old;
  ReadBytes(OldHead() + NumTail(fk::Fixed, 3, 1).s, [&](TStream& s, TReader& r) { old.ReadFromStream(s, r, 39); });
  EXPECT_EQ(old.Format.Digits, 3);
  EXPECT_EQ(old.Format.Decimals, 1);
  EXPECT_EQ(old.Width, 120);
  EXPECT_EQ(old.Height, 40);
  EXPECT_EQ(old.Alignment, TNumDisplay::taCenter);

  // From version 40 the format record decides; the alignment follows it.
  TNumDisplay fresh;
  // Given the size that NumTail writes, so that the head cut from this record matches what the
  // display read below writes back.
  fresh.SetSize(120, 40);
  const std::string record = ElementRecord(fresh);
  // The common block is what remains when the display's own tail is cut from the end of a full
  // record.
  const std::string head = record.substr(0, record.size() - ElementTail(fresh).size());
  TBytes tail = NumTail(fk::Fixed, 3, 1);
  // Digits 5 and decimals 2 differ on purpose from the legacy 3 and 1 in NumTail, which shows
  // which pair reaches Format.
  tail.Int(1).Int(5).Int(2).Bool(true);
  for (int i = 0; i < 6; ++i) tail.Bool(false);
  tail.Bool(false).Str("").Str("").Int(0);
  TNumDisplay read;
  ReadBytes(head + tail.s, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.Format.Digits, 5);
  EXPECT_EQ(read.Format.Decimals, 2);
  // The legacy count is still kept beside the format; without it the byte comparison below would
  // fail.
  EXPECT_EQ(read.NDVorKomma(), 3);
  EXPECT_EQ(read.Alignment, TNumDisplay::taLeft);
  EXPECT_EQ(ElementTail(read), tail.s);
  EXPECT_EQ(ElementRecord(read), head + tail.s);
}

TEST_F(NumDisplays, DamagedCountsAndAlignmentsAreBroughtIntoRange) {
  TNumDisplay old;
  ReadBytes(OldHead() + NumTail(fk::Fixed, 3, -5).s, [&](TStream& s, TReader& r) { old.ReadFromStream(s, r, 39); });
  EXPECT_EQ(old.NDNachKomma(), 0);
  old.SetNDValue(12.5);
  // The count of -5 is raised to 0, so 12.5 is shown without decimals and without a comma.
  EXPECT_EQ(old.DisplayText().find(','), std::string::npos) << old.DisplayText();
  EXPECT_FALSE(RenderElement(old).isNull());

  TNumDisplay fresh;
  const std::string record = ElementRecord(fresh);
  const std::string head = record.substr(0, record.size() - ElementTail(fresh).size());
  TBytes tail = NumTail(fk::Fixed, 3, 1);
  // Digits of -3 must come up to 0 and decimals of 400 down to 12. The alignment of 7 at the end
  // of the tail names no alignment and falls back to centred.
  tail.Int(1).Int(-3).Int(400).Bool(true);
  for (int i = 0; i < 7; ++i) tail.Bool(false);
  tail.Str("").Str("").Int(7);
  TNumDisplay read;
  ReadBytes(head + tail.s, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.Format.Digits, 0);
  EXPECT_EQ(read.Format.Decimals, 12);
  EXPECT_EQ(read.Alignment, TNumDisplay::taCenter);
  read.SetNDValue(-1.25);
  EXPECT_FALSE(read.DisplayText().empty());
}

TEST_F(NumDisplays, FontBlocksKeepTheColourWhenItIsNegative) {
  TBytes bytes;
  // The top bit of 0x80000005 makes the colour negative as a signed 32-bit number. Such a colour
  // is not taken over, so the font keeps the one set below.
  bytes.Short("Courier New", 31).I16(-14).Raw({fsItalic | fsUnderline}).U32(0x80000005);
  TFont font;
  font.Color = 0x123456;
  ReadBytes(bytes.s, [&](TStream&, TReader& r) { ReadFontRecord(r, font); });
  EXPECT_EQ(font.Name, "Courier New");
  EXPECT_EQ(font.Height, -14);
  EXPECT_EQ(font.Style, fsItalic | fsUnderline);
  EXPECT_EQ(font.Color, 0x123456);
  // The name field has a fixed width: 32 bytes for the name with its length, 2 for the height, 1
  // for the style and 4 for the colour make 39.
  EXPECT_EQ(Written([&](TStream&, TWriter& w) { WriteFontRecord(w, font); }).size(), 39u);
}

TEST_F(NumDisplays, LedRecordsEndWithTheLedLook) {
  TLEDDisplay led;
  led.Label().Thickness = 3;
  led.Label().VertSize = 6;
  led.Label().HorzSize = 9;
  led.Label().InactiveColor = 0x404040;
  TBytes look;
  // Thickness, vertical size, horizontal size and inactive colour, in this order, close the
  // record. Compared from the end, the check does not depend on the length of what comes before.
  look.Int(3).Int(6).Int(9).Int(0x404040);
  const std::string record = ElementRecord(led);
  EXPECT_EQ(record.substr(record.size() - look.s.size()), look.s);
  TLEDDisplay read;
  ReadBytes(record, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.Label().Thickness, 3);
  EXPECT_EQ(read.Label().VertSize, 6);
  EXPECT_EQ(read.Label().HorzSize, 9);
  EXPECT_EQ(read.Label().InactiveColor, 0x404040);
  EXPECT_EQ(ElementRecord(read), record);
}

TEST_F(NumDisplays, ScreenshotOfAPanelOfDisplays) {
  if (!TranslationTableExists()) BuildTranslationTable();
  QWidget panel;
  panel.resize(540, 170);
  panel.setAutoFillBackground(true);
  auto place = [&](TNumDisplay* d, int x, int y) {
    // The panel becomes the parent and so deletes the displays created with new below.
    d->setParent(&panel);
    d->SetBounds(x, y, 160, 32);
  };
  auto* numeric = new TNumDisplay;
  place(numeric, 10, 10);
  numeric->SetNDValue(12.345);
  auto* ranged = new TNumDisplay;
  place(ranged, 180, 10);
  ranged->AutoRange = true;
  ranged->SetNDEinheit("A");
  ranged->SetNDValue(0.0042);
  auto* text = new TTDisplay;
  place(text, 350, 10);
  text->Alignment = TNumDisplay::taLeft;
  // The lowest byte is red, so these are red, green and yellow.
  const TColor colours[] = {0x0000FF, 0x00FF00, 0x00FFFF};
  for (int i = 0; i < 3; ++i) {
    auto* led = new TLEDDisplay;
    place(led, 10 + 170 * i, 60);
    led->SetHintergrundFarbe(0x000000);
    led->Label().SetActiveColor(colours[i]);
    led->Label().InactiveColor = 0x303030;
    led->SetNDValue(-12.5 * (i + 1));
  }
  auto* off = new TLEDDisplay;
  place(off, 10, 110);
  off->SetNDEingeschaltet(false);
  auto* textMode = new TNumDisplay;
  place(textMode, 180, 110);
  textMode->DisplayMode = 1;
  textMode->SetNDUserText("Bereit");
  panel.show();
  // Saving does not create missing directories. The test only checks that the picture could be
  // written, not what it shows.
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(panel.grab().save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/numeric-displays.png")));
}

TEST_F(NumDisplays, PropertyDialogs) {
  if (!TranslationTableExists()) BuildTranslationTable();
  TNumDisplay numeric;
  TLEDDisplay led;
  TTDisplay text;
  const struct {
    TNumDisplay* element;
    int help;
  } cases[] = {{&numeric, 18030}, {&led, 18044}, {&text, 18042}};
  for (const auto& k : cases) {
    TModalScript script;
    script.Then([&](QDialog&) {
      // The dialog is shared by the three elements, so its help number shows which element filled
      // it.
      EXPECT_EQ(Default_Dlg().HelpContext, k.help);
      return mrOk;
    });
    k.element->EditProperties();
  }
  // The unit row of the numeric display is cut to ten characters.
  TModalScript script;
  script.Then([&](QDialog&) {
    const auto captions = DialogRowCaptions();
    // The row is found by its translated caption, so rows may be added or moved before it without
    // touching this test.
    const auto unit = std::find(captions.begin(), captions.end(), Translate("Einheit")) - captions.begin();
    DialogRow<TEditPropEditor>(static_cast<int>(unit))->SetText("mV");
    return mrOk;
  });
  numeric.EditProperties();
  EXPECT_EQ(numeric.NDEinheit(), "mV");
}

TEST_F(NumDisplays, ScreenshotsOfTheThreeDialogs) {
  if (!TranslationTableExists()) BuildTranslationTable();
  TNumDisplay numeric;
  TLEDDisplay led;
  TTDisplay text;
  const struct {
    TNumDisplay* element;
    const char* file;
  } cases[] = {{&numeric, "numeric-display-dialog.png"}, {&led, "led-display-dialog.png"}, {&text, "text-display-dialog.png"}};
  for (const auto& k : cases) {
    TModalScript script;
    script.Then([&](QDialog& dialog) {
      EXPECT_TRUE(SaveScreenshot(dialog, k.file)) << k.file;
      // Cancelled, as only the picture is wanted and the element should stay as it is.
      return mrCancel;
    });
    k.element->EditProperties();
  }
}

}  // namespace
