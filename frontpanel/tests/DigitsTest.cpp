// Seven-segment and hexadecimal digits: the digit images and their pixels, the
// painter's row of digits, the components switching segments and forming digits
// from bits, their symbols and records.
#include <QDir>
#include <functional>

#include "PanelFixture.h"
#include "TestPaths.h"
#include "frontpanel/FP_Digits.h"
#include "frontpanel/bound/BT_Digits.h"
#include "frontpanel/bound/BT_NumDisplay.h"
#include "platform/GraphicsQt.h"
#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/TestModal.h"

namespace {

using Digits = PanelTest;

// The canvas shows the image with its top-left corner at `at`.
bool Shows(TRecordingCanvas& canvas, TPoint at, const TBitmap& image) {
  // Both images are brought to one pixel format first, so equal colours compare equal whatever
  // format each bitmap keeps. The loop covers the size of the image only. What the canvas holds
  // around it is ignored, and the image must fit on the canvas at that point.
  const QImage drawn = BitmapImage(canvas.Bitmap()).convertToFormat(QImage::Format_RGB32);
  const QImage source = BitmapImage(image).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x)
      if (drawn.pixel(at.X + x, at.Y + y) != source.pixel(x, y)) return false;
  return true;
}

// The digit takes the element's size less 4 each way: 80 - 4 = 76 high and 36 wide. No image is
// asked for by the test before SetSize, so the resizing alone must have built them.
TEST_F(Digits, ResizingSizesTheDigit) {
  T7Segment e;
  // The sizes below hold only without a frame, so a default that changes stops the test here and
  // not with puzzling numbers.
  ASSERT_EQ(e.FrameWidth(), 0);
  e.SetSize(40, 80);
  EXPECT_EQ(e.Painter().DigitHeight(), 76);
  EXPECT_EQ(e.Painter().DigitWidth(), 36);
  EXPECT_EQ(e.Painter().DigitLineWidth(), 10);
  EXPECT_EQ(e.Painter().DigitImage(0).Width(), 36);
  EXPECT_EQ(e.Painter().DigitImage(0).Height(), 76);

  // A small element inside a wide frame still gets images to draw.
  T7Segment small;
  // The border is set before the size, so that the resizing reckons with it. At 4 on both sides,
  // 10 - 8 - 4 would give a width of -2, which is why the painter has to hold its images to at
  // least one pixel.
  small.BorderWidth = 4;
  small.SetSize(10, 16);
  EXPECT_GE(small.Painter().DigitImage(0).Width(), 1);
  EXPECT_GE(small.Painter().DigitImage(0).Height(), 1);
  EXPECT_EQ(RenderElement(small).size(), QSize(10, 16));
}

TEST_F(Digits, InputsSwitchTheSegments) {
  TBound<TBT7Segment, T7Segment> b;
  b.element.SetSize(40, 80);
  TDrive drive(*b.component);
  // Inputs 0 to 6 stand for segments a to g, so this lights a, b and c and leaves the rest dark.
  drive.Bit(0, true).Bit(1, true).Bit(2, true);
  for (int i = 3; i < 7; ++i) drive.Bit(i, false);
  drive.Step();
  QImage image = RenderElement(b.element);
  // The digit starts at (2, 2) in the element, so (20, 6) is (18, 4) in the digit, inside segment
  // a, and (20, 40) is (18, 38), inside segment g. The lit one shows the bright green and the
  // other the dark one, while (1, 1) lies outside the digit on the background.
  EXPECT_EQ(Pixel(image, 20, 6), 0x00FF00);
  EXPECT_EQ(Pixel(image, 20, 40), 0x008000);
  EXPECT_EQ(Pixel(image, 1, 1), 0x000000);

  // Seven inputs on give seven set bits, 0x7F.
  for (int i = 0; i < 7; ++i) drive.Bit(i, true);
  drive.Step();
  EXPECT_EQ(b.element.Painter().SegmentMask(), 0x7F);
  // The digit equals the painter's own image of an 8.
  TLcdDisplay eight;
  // The colours, the mode and the geometry must match what the 40 x 80 element has given its own
  // painter, or the two images differ for reasons other than the segments.
  eight.SetBackgroundColor(0x000000);
  eight.BisteSeg7 = false;
  eight.SetDigitGeometry(76, 36, 10);
  TRecordingCanvas canvas(36, 76);
  canvas.Draw(0, 0, eight.DigitImage(8));
  // The element keeps its one digit in image 0, whatever segments are on. It is therefore compared
  // with image 8 of a painter that counts its images by digit.
  EXPECT_TRUE(Shows(canvas, {0, 0}, b.element.Painter().DigitImage(0)));

  // A restart switches all segments off at once. No cycle runs before the checks, although the
  // inputs were last driven high, so segment a is dark again as well.
  b.component->SimStop();
  b.component->SimStart();
  EXPECT_EQ(b.element.Painter().SegmentMask(), 0);
  image = RenderElement(b.element);
  EXPECT_EQ(Pixel(image, 20, 6), 0x008000);
  EXPECT_EQ(Pixel(image, 20, 40), 0x008000);
}

TEST_F(Digits, ThePainterDrawsARowOfDigits) {
  // The text has six places and keeps the first six characters. 1234567 loses its 7, and -42 shows
  // as if -000042 were cut after six characters, so its 2 is lost.
  const struct {
    int value;
    const char* text;
  } cases[] = {{42, "000042"}, {1234567, "123456"}, {-42, "-00004"}, {0, "000000"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value);
    TLcdDisplay painter;
    painter.BisteSeg7 = false;
    painter.BuildDigitImages();
    painter.SetValue(k.value);
    ASSERT_EQ(painter.DigitText(), k.text);
    TRecordingCanvas canvas(painter.width(), painter.height());
    painter.PaintDigits(canvas);
    const auto draws = canvas.CallsNamed("Draw");
    // The loop below indexes six draws, so any other number must end the test here.
    ASSERT_EQ(draws.size(), 6u);
    // Each digit is centred in a sixth of the painter's width, with whole-number division in the
    // same order as the painter's, since another rounding would move the expected corner by a
    // pixel.
    const int cell = painter.width() / 6;
    for (int i = 0; i < 6; ++i) {
      const TPoint at{(cell - painter.DigitWidth()) / 2 + cell * i, (painter.height() - painter.DigitHeight()) / 2};
      EXPECT_EQ(draws[static_cast<std::size_t>(i)].Args[0], at.X);
      EXPECT_EQ(draws[static_cast<std::size_t>(i)].Args[1], at.Y);
      const char c = k.text[i];
      // Digit images are numbered by their value, so '4' - '0' picks image 4. The minus sign has
      // an image index of its own.
      EXPECT_TRUE(Shows(canvas, at, painter.DigitImage(c == '-' ? TLcdDisplay::kMinusImage : c - '0'))) << i;
    }
  }
}

// Each digit's image lights exactly the segments a seven-segment digit has, read from
// a point inside each segment of a 36 x 76 image with segments 10 thick.
TEST_F(Digits, EachDigitLightsItsSegments) {
  // The points follow from the geometry: 18 is half the width, 4 and 31 lie within the 10 pixels
  // at the left and right edges, and 19 and 57 are a quarter and three quarters of the height of
  // 76.
  const struct {
    const char* segment;
    TPoint inside;
    const char* litIn;
  } segments[] = {
      {"a", {18, 4}, "0 2 3 5 6 7 8 9"}, {"f", {4, 19}, "0 4 5 6 8 9"},       {"b", {31, 19}, "0 1 2 3 4 7 8 9"},
      {"g", {18, 38}, "2 3 4 5 6 8 9"},  {"e", {4, 57}, "0 2 6 8"},           {"c", {31, 57}, "0 1 3 4 5 6 7 8 9"},
      {"d", {18, 71}, "0 2 3 5 6 8 9"},
  };
  TLcdDisplay painter;
  painter.BisteSeg7 = false;
  painter.SetDigitGeometry(76, 36, 10);
  for (int digit = 0; digit <= 9; ++digit) {
    const QImage image = BitmapImage(painter.DigitImage(digit));
    for (const auto& s : segments) {
      // Each digit is a single character, so finding it anywhere in the list is enough, and the
      // blanks never match.
      const bool lit = std::string(s.litIn).find(static_cast<char>('0' + digit)) != std::string::npos;
      EXPECT_EQ(Pixel(image, s.inside.X, s.inside.Y), lit ? painter.LightOnColor : painter.LightOffColor)
          << "digit " << digit << ", segment " << s.segment;
    }
  }
}

// Only inputs 0 and 6 are on, so a and g must be green and the five between them grey. Lighting
// the two ends of the row would show up an order that is shifted or reversed.
TEST_F(Digits, TheSymbolShowsTheInputsOnItsSegments) {
  auto c = MakeObject<TBT7Segment>();
  c->LayoutPins();
  c->ShowComponentStates = true;
  TDrive drive(*c);
  drive.Bit(0, true).Bit(6, true);
  for (int i = 1; i < 6; ++i) drive.Bit(i, false);
  drive.Step();
  TRecordingCanvas canvas(2000, 1000);
  c->Paint(canvas);
  const auto lines = canvas.CallsNamed("LineTo");
  const auto letters = canvas.CallsNamed("TextOut");
  // The table's offsets count from the middle of the body, so the test does not depend on where
  // the layout puts the component.
  const TPoint centre{c->Body.Left + c->Body.Width() / 2, c->Body.Top + c->Body.Height() / 2};
  const struct {
    int x, y;
    const char* letter;
    bool lit;
  } segments[] = {{25, -78, "a", true}, {31, -12, "b", false}, {31, 60, "c", false}, {25, 66, "d", false},
                  {-31, 60, "e", false}, {-31, -12, "f", false}, {25, -6, "g", true}};
  // The counts are unsigned, so with fewer than seven calls the subtraction below would wrap round
  // to a huge index.
  ASSERT_GE(lines.size(), 7u);
  ASSERT_GE(letters.size(), 7u);
  // The segments and their letters are taken as the last seven calls of their kind. Lines or texts
  // drawn before them do not matter, but anything drawn after them would shift the comparison.
  const std::size_t first = lines.size() - 7, firstLetter = letters.size() - 7;
  for (std::size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(segments[i].letter);
    EXPECT_EQ(lines[first + i].Args, (std::vector<int>{centre.X + segments[i].x, centre.Y + segments[i].y}));
    EXPECT_EQ(lines[first + i].Pen.Color, segments[i].lit ? 0x00FF00 : 0x808080);
    EXPECT_EQ(lines[first + i].Pen.Width, 6);
    EXPECT_EQ(letters[firstLetter + i].Text, segments[i].letter);
  }
}

// The class's tail holds width, height, lit colour and unlit colour, in that order.
TEST_F(Digits, SegmentRecordsRoundTrip) {
  T7Segment e;
  e.SetSize(50, 90);
  e.Painter().SetLightColors(0x0000FF, 0x000040);
  const std::string record = ElementRecord(e);
  TBytes tail;
  tail.Int(50).Int(90).U32(0x0000FF).U32(0x000040);
  EXPECT_EQ(ElementTail(e), tail.s);
  T7Segment read;
  ReadBytes(record, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.Width, 50);
  EXPECT_EQ(read.Painter().LightOnColor, 0x0000FF);
  // The line width is not among the stored values, so 11 shows that reading the size also sized
  // the digit again.
  EXPECT_EQ(read.Painter().DigitLineWidth(), 11);
  EXPECT_EQ(ElementRecord(read), record);
}

// Input 0 is the lowest bit: inputs 0 and 3 give 1 + 8 = 9, and inputs 1 and 3 give 2 + 8 = 10,
// shown as A.
TEST_F(Digits, HexDigitsFormFromFourBits) {
  const struct {
    bool e0, e1, e2, e3;
    char shown;
  } cases[] = {{true, false, false, true, '9'}, {true, true, true, true, 'F'}, {false, false, false, false, '0'},
               {false, true, false, true, 'A'}};
  TBound<TBTHexDisplay, THexDisplay> b;
  b.component->SimStart();
  for (const auto& k : cases) {
    TDrive(*b.component).Bit(0, k.e0).Bit(1, k.e1).Bit(2, k.e2).Bit(3, k.e3).Step();
    EXPECT_EQ(b.element.ShownChar(), k.shown);
  }
  // The last case left 10 standing, so a 0 here comes from the start itself.
  b.component->SimStart();
  EXPECT_EQ(b.element.Stand(), 0);

  // Values outside 0..15 are ignored, neither wrapped nor clamped: after 12, both 16 and -1 leave
  // the C standing.
  THexDisplay e;
  e.SetStand(12);
  e.SetStand(16);
  EXPECT_EQ(e.ShownChar(), 'C');
  e.SetStand(-1);
  EXPECT_EQ(e.ShownChar(), 'C');
}

TEST_F(Digits, ANewHexDigitIsGreenOnBlack) {
  THexDisplay e;
  e.SetSize(42, 52);
  const QImage image = RenderElement(e);
  const int f = e.FrameWidth();
  // The shape of the character depends on the font, so the test asks only for some green pixels in
  // the middle. The background is checked at the four corners just inside the frame, with 41 and
  // 51 as the last column and row.
  int green = 0;
  for (int y = 12; y < 40; ++y)
    for (int x = 10; x < 32; ++x) green += Pixel(image, x, y) == 0x00FF00;
  EXPECT_GT(green, 0);
  for (const TPoint p : {TPoint{f, f}, TPoint{41 - f, f}, TPoint{f, 51 - f}, TPoint{41 - f, 51 - f}})
    EXPECT_EQ(Pixel(image, p.X, p.Y), 0x000000);

  // The record keeps both colours.
  e.SetZeichenFarbe(0x0000FF);
  TBytes tail;
  tail.U32(0x0000FF).U32(0x000000);
  EXPECT_EQ(ElementTail(e), tail.s);
  THexDisplay read;
  ReadBytes(ElementRecord(e), [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.ZeichenFarbe(), 0x0000FF);
}

// The record is written with 2 inputs and 3 outputs, which suit none of the components, so counts
// taken over from the record would be noticed in every case.
TEST_F(Digits, FixedPinCountsAreForcedAfterReading) {
  const struct {
    const char* name;
    // A function and not an object, because each case needs two fresh components, one to write and
    // one to read.
    std::function<std::unique_ptr<TIOBauteil>()> make;
    int inputs, outputs;
  } cases[] = {
      {"numeric", [] { return MakeObject<TBTNumDisplay>(); }, 1, 0},
      {"LED", [] { return MakeObject<TBTLEDDisplay>(); }, 5, 0},
      {"text", [] { return MakeObject<TBTTextDisplay>(); }, 4, 0},
      {"string", [] { return MakeObject<TBTStrDisplay>(); }, 1, 0},
      {"hex", [] { return MakeObject<TBTHexDisplay>(); }, 4, 0},
      {"segments", [] { return MakeObject<TBT7Segment>(); }, 7, 0},
      {"counter", [] { return MakeObject<TBTCounter>(); }, 3, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto written = k.make();
    EXPECT_EQ(written->InputCount, k.inputs);
    EXPECT_EQ(written->OutputCount, k.outputs);
    written->SetInputCount(2);
    written->SetOutputCount(3);
    auto read = k.make();
    ReadBytes(ComponentRecordOf(*written), [&](TStream& s, TReader& r) { read->ReadFromStream(s, r, 44); });
    EXPECT_EQ(read->InputCount, k.inputs);
    EXPECT_EQ(read->OutputCount, k.outputs);
  }
}

TEST_F(Digits, ScreenshotsOfThePanelAndTheDialogs) {
  // The dialogs shown further down take their texts from the translation table, so it has to exist
  // before they open.
  if (!TranslationTableExists()) BuildTranslationTable();
  QWidget panel;
  panel.resize(420, 150);
  panel.setAutoFillBackground(true);
  // Segments a..g of the digits 0..9.
  const int masks[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  for (int d = 0; d < 10; ++d) {
    // The panel owns the element through setParent and deletes it when the test ends. The same
    // goes for the hexadecimal digits below.
    auto* e = new T7Segment;
    e->setParent(&panel);
    e->SetBounds(10 + 40 * d, 10, 32, 64);
    // Bit k of the mask switches segment k: 0x06 has bits 1 and 2 set, which lights b and c and
    // forms a 1.
    for (int k = 0; k < 7; ++k) e->Painter().SetSeg(k, (masks[d] >> k) & 1);
  }
  for (int v = 0; v < 16; ++v) {
    auto* h = new THexDisplay;
    h->setParent(&panel);
    h->SetBounds(10 + 25 * v, 90, 21, 26);
    h->SetStand(v);
  }
  panel.show();
  // Saving an image does not create its folder, so the folder is made first.
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(panel.grab().save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/segment-and-hex-digits.png")));

  T7Segment segment;
  THexDisplay hex;
  const struct {
    TFP_Element* element;
    const char* file;
  } dialogs[] = {{&segment, "seven-segment-dialog.png"}, {&hex, "hex-display-dialog.png"}};
  for (const auto& k : dialogs) {
    TModalScript script;
    // The step must be in place before EditProperties opens the dialog, since that call returns
    // only once the dialog is closed. The picture is taken while it is open, and mrOk then closes
    // it.
    script.Then([&](QDialog& dialog) {
      EXPECT_TRUE(dialog.grab().save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/") + QLatin1String(k.file)));
      return mrOk;
    });
    k.element->EditProperties();
  }
}

}  // namespace
