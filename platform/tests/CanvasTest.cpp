/*
 * Paints on small bitmaps and compares single pixels, text measures and recorded calls with the
 * drawing rules of a Windows canvas: right and bottom edges left out, lines without their last
 * pixel, mapped coordinates, text hung from its top left. Shapes run as a table of cases through
 * one parameterised test, while text, clipping, transparency, scaling and files have tests of
 * their own. Where exact pixels depend on the font, the tests check the bounds of the painted area
 * or compare with Qt's own output.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"
#include "testsupport/platform/CanvasCalls.h"
#include "testsupport/platform/FileBytes.h"
#include "testsupport/platform/TempDir.h"

namespace {

// A new bitmap is white, so what differs from this colour in a test without a filled background
// has been painted.
constexpr TColor kCanvasBack = clr::White;

// Device pixels, counted from the top left, even when the case has set a mapping.
struct PixelCheck {
  int x, y;
  TColor expected;
};

// A drawing and the pixels that prove it. The points mostly come in pairs on both sides of an
// edge, so a shape that is off by one pixel fails.
struct DrawCase {
  const char* name;
  std::function<void(TCanvas&)> draw;
  std::vector<PixelCheck> pixels;
};

// GoogleTest finds this by its parameter type and prints the name for a failing case in place of
// the raw bytes of the struct.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

// The box's right and bottom are the last painted column and row, not the ones behind them: a text
// clipped at 30 gives a right of 29 further down.
TPaintedBox PaintedBox(TCanvas& c, int w, int h) { return PaintedBox(c, w, h, kCanvasBack); }

// Built on the first call and kept for the whole run, so the table is ready whenever GoogleTest
// asks for its parameters.
const std::vector<DrawCase>& DrawCases() {
  static const std::vector<DrawCase> cases = {
      {"RectangleExcludesRightAndBottom",
       [](TCanvas& c) { c.Rectangle(10, 10, 20, 20); },
       {{10, 10, clr::Black}, {19, 10, clr::Black}, {10, 19, clr::Black}, {19, 19, clr::Black}, {15, 15, clr::White},
        {20, 15, clr::White}, {15, 20, clr::White}, {20, 20, clr::White}, {9, 10, clr::White}}},
      {"RectangleFillsInsideItsOutline",
       [](TCanvas& c) {
         c.Brush.Color = clr::Red;
         c.Rectangle(10, 10, 20, 20);
       },
       {{11, 11, clr::Red}, {18, 18, clr::Red}, {19, 18, clr::Black}, {20, 18, clr::White}}},
      {"RectangleWithoutPenIsOnePixelSmaller",
       [](TCanvas& c) {
         // With a pen, column and row 19 would carry the outline. Without one the fill does not
         // move into them: it covers 10 to 18 and leaves 19 white.
         c.Pen.Style = psClear;
         c.Brush.Color = clr::Blue;
         c.Rectangle(10, 10, 20, 20);
       },
       {{10, 10, clr::Blue}, {18, 18, clr::Blue}, {19, 18, clr::White}, {18, 19, clr::White}}},
      {"EllipseStaysInsideRightAndBottom",
       [](TCanvas& c) {
         c.Brush.Color = clr::Red;
         // The curve touches the box at 10 and 29 in the middle of each side, and the corner pixel
         // (11, 11) lies outside it and stays white.
         c.Ellipse(10, 10, 30, 30);
       },
       {{10, 19, clr::Black}, {29, 19, clr::Black}, {30, 19, clr::White}, {19, 10, clr::Black}, {19, 29, clr::Black},
        {19, 30, clr::White}, {19, 19, clr::Red}, {11, 11, clr::White}}},
      {"FillRectExcludesRightAndBottom",
       [](TCanvas& c) {
         c.Brush.Color = clr::Green;
         c.FillRect(Rect(10, 10, 20, 20));
       },
       {{10, 10, clr::Green}, {19, 19, clr::Green}, {20, 19, clr::White}, {19, 20, clr::White}}},
      {"FillRectWithClearBrushPaintsNothing",
       [](TCanvas& c) {
         c.Brush.Style = bsClear;
         c.FillRect(Rect(10, 10, 20, 20));
       },
       {{10, 10, clr::White}, {15, 15, clr::White}}},
      {"FrameRectIsOnePixelInBrushColour",
       [](TCanvas& c) {
         c.Brush.Color = clr::Red;
         c.FrameRect(Rect(10, 10, 20, 20));
       },
       {{10, 10, clr::Red}, {19, 19, clr::Red}, {19, 12, clr::Red}, {15, 15, clr::White}, {20, 20, clr::White}}},
      {"LineToOmitsItsLastPixelInEveryDirection",
       [](TCanvas& c) {
         // The lines run right, left, up and diagonally, because the omitted pixel is the one at
         // the end of the movement, not the one with the larger coordinate: from 20 to 10 the
         // pixels 20 to 11 are painted.
         c.MoveTo(10, 10);
         c.LineTo(20, 10);
         c.MoveTo(20, 12);
         c.LineTo(10, 12);
         c.MoveTo(5, 30);
         c.LineTo(5, 20);
         c.MoveTo(30, 30);
         c.LineTo(40, 40);
       },
       {{10, 10, clr::Black}, {19, 10, clr::Black}, {20, 10, clr::White}, {20, 12, clr::Black}, {11, 12, clr::Black},
        {10, 12, clr::White}, {5, 30, clr::Black}, {5, 21, clr::Black}, {5, 20, clr::White}, {30, 30, clr::Black},
        {39, 39, clr::Black}, {40, 40, clr::White}}},
      {"DottedPenLeavesGaps",
       [](TCanvas& c) {
         // The dots are three pixels on and three off: 0 to 2 are black, 3 to 5 stay white, and 6
         // starts the next dot.
         c.Pen.Style = psDot;
         c.MoveTo(0, 5);
         c.LineTo(12, 5);
       },
       {{0, 5, clr::Black}, {2, 5, clr::Black}, {3, 5, clr::White}, {5, 5, clr::White}, {6, 5, clr::Black}}},
      {"PenModeXorInvertsTwiceBack",
       [](TCanvas& c) {
         c.Brush.Color = clr::Red;
         c.FillRect(Rect(0, 0, 30, 30));
         c.Pen.Color = clr::White;
         // White over red gives FF0000 xor FFFFFF = 00FFFF, which is aqua. Row 8 is drawn twice
         // and so returns to red, which is how a rubber band is wiped out again.
         c.Pen.Mode = pmXor;
         c.MoveTo(0, 5);
         c.LineTo(30, 5);
         c.MoveTo(0, 8);
         c.LineTo(30, 8);
         c.MoveTo(0, 8);
         c.LineTo(30, 8);
       },
       {{10, 5, clr::Aqua}, {10, 8, clr::Red}, {10, 6, clr::Red}}},
      {"PenModeNotInvertsTheBackground",
       [](TCanvas& c) {
         // This mode inverts what is already there and ignores the pen's colour: the white ground
         // turns black although the pen is red.
         c.Pen.Mode = pmNot;
         c.Pen.Color = clr::Red;
         c.MoveTo(0, 5);
         c.LineTo(30, 5);
       },
       {{10, 5, clr::Black}, {10, 6, clr::White}}},
      {"ClearBrushLeavesTheInterior",
       [](TCanvas& c) {
         c.Brush.Color = clr::Blue;
         c.FillRect(Rect(0, 0, 40, 40));
         c.Brush.Style = bsClear;
         c.Pen.Color = clr::Red;
         c.Rectangle(10, 10, 30, 30);
       },
       {{10, 10, clr::Red}, {29, 29, clr::Red}, {20, 20, clr::Blue}, {11, 11, clr::Blue}}},
      {"WideRectangleIsCentredOnTheOutline",
       [](TCanvas& c) {
         // The outline runs through column 10 on the left and 29 on the right, and a width of 3
         // adds one pixel on either side: columns 9 to 11 and 28 to 30.
         c.Pen.Width = 3;
         c.Brush.Style = bsClear;
         c.Rectangle(10, 10, 30, 30);
       },
       {{9, 20, clr::Black}, {11, 20, clr::Black}, {12, 20, clr::White}, {8, 20, clr::White}, {30, 20, clr::Black},
        {31, 20, clr::White}}},
      {"WindowViewportMappingScalesARectangle",
       [](TCanvas& c) {
         // The scale is 508 / 254 = 2. The left edge goes to 5 * 2 + 4 = 14 and the top to 5 * 2 +
         // 2 = 12; the right edge goes to 34 and the bottom to 32, and as both are left out, the
         // last pixel is (33, 31).
         c.SetMapMode(mmAnisotropic);
         c.SetWindowExt(254, 254);
         c.SetViewportExt(508, 508);
         c.SetViewportOrg(4, 2);
         c.Pen.Width = 0;  // width 1 would scale to two pixels
         c.Brush.Color = clr::Red;
         c.Rectangle(5, 5, 15, 15);
       },
       {{14, 12, clr::Black}, {33, 31, clr::Black}, {34, 31, clr::White}, {33, 32, clr::White}, {13, 12, clr::White},
        {20, 20, clr::Red}}},
      {"PolygonFillsInsideItsOutline",
       [](TCanvas& c) {
         c.Brush.Color = clr::Lime;
         // Unlike a rectangle, a polygon paints its corner points themselves. The long side runs
         // along x + y = 40, so (25, 25) lies outside.
         c.Polygon({Point(10, 10), Point(30, 10), Point(10, 30)});
       },
       {{10, 10, clr::Black}, {30, 10, clr::Black}, {10, 30, clr::Black}, {14, 14, clr::Lime}, {25, 25, clr::White}}},
      {"PieRunsCounterClockwiseFromStartToEnd",
       [](TCanvas& c) {
         c.Brush.Color = clr::Red;
         // The first four numbers are the box, with its centre at (30, 30); the next two pairs are
         // points that give the directions of the start and the end. Going counter-clockwise
         // leaves the upper right quarter filled; the other way round would fill the remaining
         // three.
         c.Pie(10, 10, 50, 50, 50, 30, 30, 10);  // from three o'clock to twelve
       },
       {{40, 20, clr::Red}, {20, 20, clr::White}, {20, 40, clr::White}, {40, 40, clr::White}}},
      {"SystemColoursResolveToFixedValues",
       [](TCanvas& c) {
         c.Brush.Color = clr::BtnFace;
         c.FillRect(Rect(0, 0, 5, 5));
       },
       {{2, 2, RGBColor(0xEC, 0xE9, 0xD8)}}},
  };
  return cases;
}

class CanvasDraw : public ::testing::TestWithParam<DrawCase> {};

TEST_P(CanvasDraw, PaintsExactPixels) {
  TBitmap bitmap(64, 64);
  TCanvas& c = bitmap.Canvas();
  GetParam().draw(c);
  const QImage& image = BitmapImage(bitmap);  // device pixels, whatever mapping the case left
  for (const PixelCheck& p : GetParam().pixels)
    EXPECT_EQ(FromQColor(image.pixel(p.x, p.y)), p.expected) << "pixel " << p.x << "," << p.y;
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Canvas, CanvasDraw, ::testing::ValuesIn(DrawCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Canvas, LineToMovesThePenPosition) {
  TBitmap bitmap(10, 10);
  TCanvas& c = bitmap.Canvas();
  c.MoveTo(1, 2);
  // Pixel (7, 2) itself is not painted, yet the pen moves there, so a following line starts on it
  // and closes the gap.
  c.LineTo(7, 2);
  EXPECT_EQ(c.PenPos(), Point(7, 2));
}

// Liberation Sans has the advance widths of Arial: A 1366, N 1479, D 1479 per 2048 units.
struct WidthCase {
  // A negative height is the height of the characters, a positive one that of the whole cell,
  // which also holds the space above them.
  int height;
  int width;
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << "height " << c.height << " -> " << c.width; }

class TextWidthOfAnd : public ::testing::TestWithParam<WidthCase> {};

TEST_P(TextWidthOfAnd, FollowsTheDesignWidths) {
  TBitmap bitmap(10, 10);
  TCanvas& c = bitmap.Canvas();
  c.Font.Name = "Arial";
  c.Font.Height = GetParam().height;
  // The three letters add up to 4324 units, so a height of 20 gives 4324 / 2048 * 20 = 42.2, hence
  // 42. Rounding each letter by itself would give 13 + 14 + 14 = 41, so the sum must be rounded,
  // not its parts.
  EXPECT_EQ(c.TextWidth("AND"), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Canvas, TextWidthOfAnd,
                         ::testing::Values(WidthCase{-20, 42}, WidthCase{-100, 211},
                                           WidthCase{26, 49}));  // cell 26 = character height 23

TEST(Canvas, PositiveHeightIsTheCellHeight) {
  TBitmap bitmap(10, 10);
  TCanvas& c = bitmap.Canvas();
  // The capitals check as well that a font is found whatever the case of its name.
  c.Font.Name = "ARIAL";
  c.Font.Height = 26;
  EXPECT_EQ(c.TextHeight("Tg"), 26);
}

TEST(Canvas, FontSizeAndHeightConvertAt96Dpi) {
  TFont f;
  // A point is 1/72 inch: 8 * 96 / 72 = 10.67 rounds to 11, negative because it is a character
  // height. Back again, 16 * 72 / 96 = 12.
  f.SetSize(8);
  EXPECT_EQ(f.Height, -11);
  f.Height = -16;
  EXPECT_EQ(f.Size(), 12);
}

TEST(Canvas, TextOutHangsFromItsTopLeftAnchor) {
  // This canvas notes each call and paints it too, so one drawing can be checked both ways.
  TRecordingCanvas c(200, 100);
  c.Font.Name = "Arial";
  c.Font.Height = -20;
  c.Font.Color = clr::Black;
  c.Brush.Style = bsClear;
  c.TextOut(50, 30, "AND");

  ASSERT_EQ(c.Calls().size(), 1u);
  const TCanvasCall& call = c.Calls()[0];
  EXPECT_EQ(call.Name, "TextOut");
  EXPECT_EQ(call.Args, (std::vector<int>{50, 30}));
  EXPECT_EQ(call.Text, "AND");
  EXPECT_EQ(call.Font.Height, -20);

  // Both measures are taken with the font still set as it was for drawing; they bound the painted
  // area, whose exact pixels depend on the font.
  const int width = c.TextWidth("AND"), height = c.TextHeight("AND");
  const TPaintedBox b = PaintedBox(c, 200, 100);
  ASSERT_FALSE(b.empty());
  EXPECT_GE(b.left, 50);
  EXPECT_LE(b.left, 52);
  EXPECT_GE(b.top, 30);
  EXPECT_LE(b.top, 30 + height / 3);  // capitals start in the upper part of the cell
  EXPECT_LT(b.right, 50 + width);
  EXPECT_LT(b.bottom, 30 + height);
  // Drawing text moves the pen to the right end of the text at the same height.
  EXPECT_EQ(c.PenPos(), Point(50 + width, 30));
}

TEST(Canvas, SolidBrushPaintsTheTextCell) {
  TBitmap bitmap(100, 50);
  TCanvas& c = bitmap.Canvas();
  c.Font.Name = "Arial";
  c.Font.Height = -20;
  c.Brush.Color = clr::Yellow;
  // With a solid brush the text's whole cell is filled, not just the ground behind the letters:
  // its first and last pixels are yellow, and the first column to its right is still white.
  c.TextOut(10, 10, "AND");
  EXPECT_EQ(c.Pixels(10, 10), clr::Yellow);
  EXPECT_EQ(c.Pixels(10 + c.TextWidth("AND") - 1, 10 + c.TextHeight("AND") - 1), clr::Yellow);
  EXPECT_EQ(c.Pixels(10 + c.TextWidth("AND"), 10), clr::White);
}

// Texts are laid out once and kept; what lands on the canvas must stay what Qt's
// own text call draws, for a text met for the first time and for one met again.
TEST(Canvas, TextOutDrawsWhatQtsOwnTextCallDraws) {
  struct TextCase {
    const char* family;
    int height;
    TFontStyles style;
    const char* text;
  };
  const TextCase cases[] = {
      {"Arial", -11, 0, "12,5"},
      {"Arial", -20, fsBold, "-0.25 V"},
      {"Courier New", -13, 0, "+"},
      {"Courier New", 16, fsItalic, "I"},
      {"Times New Roman", -24, 0, "\u00b0C"},
      {"Arial", -37, 0, "W\u00e4g"},
      {"MS Sans Serif", -8, 0, "1234567890"},
      {"Arial", 14, fsUnderline, "Hz"},
      {"Arial", -15, fsStrikeOut | fsBold, "OFF"},
  };
  for (const TextCase& tc : cases) {
    SCOPED_TRACE(std::string(tc.family) + " " + std::to_string(tc.height) + " " + tc.text);
    TFont font;
    font.Name = tc.family;
    font.Height = tc.height;
    font.Style = tc.style;
    font.Color = clr::Black;
    QImage expected(160, 60, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
      const QFont q = ToQFont(font);
      QPainter p(&expected);
      // The comparison is pixel by pixel, so the expected picture has to be drawn without
      // smoothing, as the canvas draws its text.
      p.setRenderHint(QPainter::TextAntialiasing, false);
      p.setFont(q);
      p.setPen(Qt::black);
      // Qt places text by its baseline, the canvas by the top of the cell, so the ascent is added,
      // rounded up to a whole pixel. The small amount taken off keeps an ascent of 15.0000001 at
      // 15 instead of lifting it to 16.
      p.drawText(QPoint(7, 9 + static_cast<int>(std::ceil(QFontMetricsF(q).ascent() - 1e-6))),
                 QString::fromUtf8(tc.text));
    }
    // Both rounds start on a new bitmap, so anything the second one reuses must have been kept
    // outside the canvas.
    for (int round = 0; round < 2; ++round) {
      TBitmap bitmap(160, 60);
      TCanvas& c = bitmap.Canvas();
      c.Font = font;
      c.Brush.Style = bsClear;
      c.TextOut(7, 9, tc.text);
      EXPECT_TRUE(BitmapImage(bitmap).convertToFormat(QImage::Format_RGB32) == expected) << "round " << round;
    }
  }
}

TEST(Canvas, Escapement900TurnsTextUpwardsFromTheAnchor) {
  TRecordingCanvas c(200, 200);
  c.Font.Name = "Arial";
  c.Font.Height = -20;
  // The angle is in tenths of a degree, counter-clockwise, so 900 is a quarter turn.
  c.Font.Orientation = 900;
  c.Brush.Style = bsClear;
  // The measures follow the text, not the screen: once turned, the width limits how far it reaches
  // up from 150 and the height how far it reaches to the right of 50.
  const int width = c.TextWidth("AND"), height = c.TextHeight("AND");
  c.TextOut(50, 150, "AND");

  const TPaintedBox b = PaintedBox(c, 200, 200);
  ASSERT_FALSE(b.empty());
  EXPECT_LE(b.bottom, 150);  // reading upwards: nothing below the anchor
  EXPECT_GE(b.top, 150 - width - 1);
  EXPECT_LE(b.top, 150 - width + 4);
  EXPECT_GE(b.left, 50);
  EXPECT_LT(b.right, 50 + height);
  EXPECT_GT(b.bottom - b.top, b.right - b.left);  // taller than wide
}

TEST(Canvas, TextRectClipsAndFillsItsRectangle) {
  TBitmap bitmap(100, 50);
  TCanvas& c = bitmap.Canvas();
  c.Font.Name = "Arial";
  c.Font.Height = -20;
  c.Brush.Color = clr::Aqua;
  // Six letters W at this size are far wider than the 20 pixels given, so a painted area that ends
  // at column 29 shows that the text was cut off there.
  c.TextRect(Rect(10, 10, 30, 40), 12, 12, "WWWWWW");
  EXPECT_EQ(c.Pixels(10, 10), clr::Aqua);
  EXPECT_EQ(c.Pixels(29, 39), clr::Aqua);
  c.Release();
  const TPaintedBox b = PaintedBox(c, 100, 50);
  EXPECT_EQ(b.left, 10);
  EXPECT_EQ(b.right, 29);
  EXPECT_EQ(b.bottom, 39);
}

TEST(Canvas, MappingScalesTextAndConvertsPointsBothWays) {
  TBitmap bitmap(10, 10);
  TCanvas& c = bitmap.Canvas();
  c.Font.Name = "Arial";
  c.Font.Height = -100;
  const int plain = c.TextWidth("AND");
  c.SetMapMode(mmAnisotropic);
  c.SetWindowExt(254, 254);
  c.SetViewportExt(127, 127);
  c.SetViewportOrg(-10, -20);
  // The scale is 127 / 254 = 1/2, and the origin is added after scaling: 100 / 2 - 10 = 40 and 200
  // / 2 - 20 = 80.
  EXPECT_EQ(c.LPtoDP(Point(100, 200)), Point(40, 80));
  EXPECT_EQ(c.DPtoLP(Point(40, 80)), Point(100, 200));
  EXPECT_NEAR(c.TextWidth("AND"), plain, 2);  // half-size font measured in double-size units
}

TEST(Canvas, RecordingKeepsTheStateAtEachCall) {
  TRecordingCanvas c(50, 50);
  c.Pen.Color = clr::Red;
  c.Pen.Width = 3;
  c.MoveTo(1, 1);
  c.LineTo(10, 1);
  // The pen changes after the line was recorded. The first call must still report red, so a record
  // has to hold a copy of the pen and not refer to the canvas's own.
  c.Pen.Color = clr::Blue;
  c.Polygon({Point(1, 1), Point(5, 1), Point(5, 5)});
  const auto lines = c.CallsNamed("LineTo");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Pen.Color, clr::Red);
  EXPECT_EQ(lines[0].Pen.Width, 3);
  const auto polys = c.CallsNamed("Polygon");
  ASSERT_EQ(polys.size(), 1u);
  // Points are noted as one flat row of numbers, x before y.
  EXPECT_EQ(polys[0].Args, (std::vector<int>{1, 1, 5, 1, 5, 5}));
  EXPECT_EQ(polys[0].Pen.Color, clr::Blue);
  // The polygon ends near column 5 even with its wide pen, so the red of the line is still there
  // at column 8.
  EXPECT_EQ(c.Bitmap().Canvas().Pixels(8, 1), clr::Red);  // and it still paints
}

TEST(Canvas, ClipRectLimitsDrawingAndReportsLogicalUnits) {
  TBitmap bitmap(40, 40);
  TCanvas& c = bitmap.Canvas();
  EXPECT_EQ(c.ClipRect(), Rect(0, 0, 40, 40));
  c.SetClipRect(Rect(5, 5, 15, 15));
  c.Brush.Color = clr::Red;
  c.FillRect(Rect(0, 0, 40, 40));
  EXPECT_EQ(c.Pixels(5, 5), clr::Red);
  EXPECT_EQ(c.Pixels(14, 14), clr::Red);
  EXPECT_EQ(c.Pixels(15, 15), clr::White);
  c.SetMapMode(mmAnisotropic);
  c.SetWindowExt(2, 2);
  c.SetViewportExt(1, 1);
  // The clip area stays where it was on the device, 5 to 15. With two logical units to a pixel the
  // same area now reads as 10 to 30.
  EXPECT_EQ(c.ClipRect(), Rect(10, 10, 30, 30));
}

TEST(Canvas, PixelsOutsideTheDeviceAreInvalid) {
  TBitmap bitmap(4, 4);
  // Columns run from 0 to 3, so 4 is the first one outside; reading there gives a special value
  // instead of an error.
  EXPECT_EQ(bitmap.Canvas().Pixels(4, 0), ClrInvalid);
  EXPECT_EQ(bitmap.Canvas().Pixels(-1, 0), ClrInvalid);
  bitmap.Canvas().SetPixels(1, 2, clr::Olive);
  EXPECT_EQ(bitmap.Canvas().Pixels(1, 2), clr::Olive);
}

TEST(Canvas, DrawLeavesOutTheTransparentColour) {
  TBitmap sprite(4, 4);
  sprite.Canvas().Brush.Color = clr::Fuchsia;
  sprite.Canvas().FillRect(Rect(0, 0, 4, 4));
  sprite.Canvas().SetPixels(1, 1, clr::Blue);
  sprite.SetTransparent(true);  // the bottom-left pixel names the transparent colour

  TBitmap target(10, 10);
  target.Canvas().Brush.Color = clr::Lime;
  target.Canvas().FillRect(Rect(0, 0, 10, 10));
  // The sprite's pixel (1, 1) lands on (4, 4), and its see-through corner on (3, 3) lets the lime
  // through.
  target.Canvas().Draw(3, 3, sprite);
  EXPECT_EQ(target.Canvas().Pixels(4, 4), clr::Blue);
  EXPECT_EQ(target.Canvas().Pixels(3, 3), clr::Lime);

  sprite.SetTransparent(false);
  target.Canvas().Draw(3, 3, sprite);
  EXPECT_EQ(target.Canvas().Pixels(3, 3), clr::Fuchsia);
  // The sprite covers 3 to 6, so (7, 7) is the first pixel behind it.
  EXPECT_EQ(target.Canvas().Pixels(7, 7), clr::Lime);
}

// Drawn again and again, a transparent picture shows its pixels as they are now,
// whichever way they changed since it was last drawn.
TEST(Canvas, ATransparentPictureDrawnAgainShowsWhatChanged) {
  TBitmap sprite(4, 4);
  sprite.Canvas().Brush.Color = clr::Fuchsia;
  sprite.Canvas().FillRect(Rect(0, 0, 4, 4));
  sprite.SetTransparent(true);
  // Here the transparent colour is named outright, whereas the test above lets a pixel of the
  // picture decide it.
  sprite.SetTransparentColor(clr::Fuchsia);
  TBitmap target(10, 10);
  // The ground is painted lime again on each call, so lime at the asked pixel means that the
  // sprite was see-through there and nothing is left over from the last round. The stretched copy
  // stays within columns and rows 0 and 1, clear of the pixels that are read, and checks that
  // drawing in another size does not disturb the next plain drawing.
  auto drawn = [&](int x, int y) {
    target.Canvas().Brush.Color = clr::Lime;
    target.Canvas().FillRect(Rect(0, 0, 10, 10));
    target.Canvas().Draw(3, 3, sprite);
    target.Canvas().StretchDraw(Rect(0, 0, 2, 2), sprite);
    return target.Canvas().Pixels(3 + x, 3 + y);
  };
  // The steps build on one another and must run in this order: the pixel set to blue vanishes once
  // blue is the transparent colour, which in turn makes the fuchsia ground visible, and it shows
  // again when transparency is switched off.
  const struct {
    const char* change;
    std::function<void()> make;
    int x, y;
    TColor shows;
  } changes[] = {
      {"nothing yet", [] {}, 1, 1, clr::Lime},
      {"a pixel set while its canvas paints", [&] { sprite.Canvas().SetPixels(1, 1, clr::Blue); }, 1, 1, clr::Blue},
      {"a fill",
       [&] {
         sprite.Canvas().Brush.Color = clr::Red;
         sprite.Canvas().FillRect(Rect(2, 2, 3, 3));
       },
       2, 2, clr::Red},
      {"a pixel set after the canvas let go",
       [&] {
         sprite.Canvas().Release();
         sprite.Canvas().SetPixels(0, 0, clr::Navy);
       },
       0, 0, clr::Navy},
      {"another transparent colour", [&] { sprite.SetTransparentColor(clr::Blue); }, 1, 1, clr::Lime},
      {"the old transparent colour shows", [] {}, 3, 3, clr::Fuchsia},
      {"drawn whole", [&] { sprite.SetTransparent(false); }, 1, 1, clr::Blue},
  };
  for (const auto& c : changes) {
    c.make();
    EXPECT_EQ(drawn(c.x, c.y), c.shows) << c.change;
  }
}

TEST(Canvas, StretchDrawAndCopyRectScaleIntoTheTarget) {
  TBitmap source(2, 2);
  source.Canvas().SetPixels(0, 0, clr::Red);
  source.Canvas().SetPixels(1, 1, clr::Blue);
  TBitmap target(20, 20);
  // Each source pixel becomes a block of four by four without blending: (0, 0) fills 0 to 3 and
  // (1, 1) fills 4 to 7, so the blocks meet between the first two pixels checked.
  target.Canvas().StretchDraw(Rect(0, 0, 8, 8), source);
  EXPECT_EQ(target.Canvas().Pixels(3, 3), clr::Red);
  EXPECT_EQ(target.Canvas().Pixels(7, 7), clr::Blue);
  EXPECT_EQ(target.Canvas().Pixels(8, 8), clr::White);

  // Both rectangles are two by two, so this copies pixel for pixel, including the white ones.
  target.Canvas().CopyRect(Rect(10, 10, 12, 12), source.Canvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(target.Canvas().Pixels(10, 10), clr::Red);
  EXPECT_EQ(target.Canvas().Pixels(11, 11), clr::Blue);
  EXPECT_EQ(target.Canvas().Pixels(11, 10), clr::White);
}

TEST(Bitmap, ResizingKeepsContentAndWhitensNewArea) {
  TBitmap b(4, 4);
  b.Canvas().SetPixels(3, 3, clr::Red);
  b.SetSize(8, 6);
  EXPECT_EQ(b.Width(), 8);
  EXPECT_EQ(b.Height(), 6);
  EXPECT_EQ(b.Canvas().Pixels(3, 3), clr::Red);
  EXPECT_EQ(b.Canvas().Pixels(7, 5), clr::White);
  // One side of zero is enough to make a bitmap empty, whatever the other side is.
  b.SetSize(0, 6);
  EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, SavesAndLoadsBmpFiles) {
  const TTempDir dir;
  const auto file = dir / "probe.bmp";
  TBitmap b(5, 3);
  b.Canvas().SetPixels(4, 2, clr::Teal);
  b.SaveToFile(file);

  std::ifstream raw(file, std::ios::binary);
  // Thirty bytes reach just past the bit count, which takes two bytes from offset 28.
  char header[30] = {};
  raw.read(header, sizeof header);
  EXPECT_EQ(std::string(header, 2), "BM");
  EXPECT_EQ(header[28], 24);  // bits per pixel

  TBitmap loaded;
  loaded.LoadFromFile(dir / "PROBE.BMP");  // file names are found whatever their case
  EXPECT_EQ(loaded.Width(), 5);
  EXPECT_EQ(loaded.Height(), 3);
  EXPECT_EQ(loaded.Canvas().Pixels(4, 2), clr::Teal);

  EXPECT_THROW(loaded.LoadFromFile(dir / "missing.bmp"), EInvalidGraphic);
  WriteBytes(dir / "junk.bmp", "not an image");
  EXPECT_THROW(loaded.LoadFromFile(dir / "junk.bmp"), EInvalidGraphic);
  EXPECT_EQ(loaded.Canvas().Pixels(4, 2), clr::Teal);  // a failed load keeps the picture
  EXPECT_THROW(b.SaveToFile(dir / "no-such-folder" / "x.bmp"), EInvalidGraphic);
}

TEST(Canvas, PaintsThroughAPainterSomeoneElseOwns) {
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::green);
  {
    // The canvas brings its own black pen and does not take over the painter's green one. It has
    // to be gone before the pen is checked, as the painter's state is given back when it ends.
    TCanvas c(&painter);
    c.Rectangle(2, 2, 6, 6);
  }
  EXPECT_EQ(painter.pen().color(), QColor(Qt::green));  // the owner's state comes back
  painter.end();
  EXPECT_EQ(FromQColor(image.pixel(2, 2)), clr::Black);
  EXPECT_EQ(FromQColor(image.pixel(6, 6)), clr::White);
}

TEST(Canvas, ColoursConvertInOnePlace) {
  EXPECT_EQ(ColorToRGB(clr::BtnFace), RGBColor(0xEC, 0xE9, 0xD8));
  EXPECT_EQ(ColorToRGB(clr::Window), clr::White);
  // A plain colour passes through unchanged; the named system colours above are looked up.
  EXPECT_EQ(ColorToRGB(RGBColor(1, 2, 3)), RGBColor(1, 2, 3));
  // The two sides keep red and blue in opposite places, so three different values are used: a swap
  // in one direction would show.
  EXPECT_EQ(FromQColor(ToQColor(RGBColor(10, 20, 30))), RGBColor(10, 20, 30));
  EXPECT_EQ(ToQColor(clr::InfoBk), QColor(0xFF, 0xFF, 0xE1));
}

}  // namespace
