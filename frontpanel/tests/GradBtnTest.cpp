// The gradient button: its six fills at chosen points, the frame released and
// pressed, the frame-width rule, captions with accelerators, the latched state and
// the mouse with and without its own press look.
#include <gtest/gtest.h>

#include <QTest>

#include "frontpanel/GradBtn.h"
#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"
#include "testsupport/frontpanel/DisplayHarness.h"

namespace {

TColor Grey(int g) { return RGBColor(g, g, g); }

// The face of a button of the size, black to white, without caption or frame colours of its own.
QImage Face(TGradBtn& b, int w, int h) {
  b.resize(w, h);
  TBitmap bitmap(w, h);
  b.PaintFace(bitmap.Canvas(), w, h);
  return BitmapImage(bitmap).copy();
}

TEST(GradBtn, EachStyleFillsByItsSteps) {
  const struct {
    TGradientStyle style;
    int w, h, x, y;
    TColor colour;
  } cases[] = {
      {gsHorizontal, 75, 25, 0, 12, Grey(3)},      {gsHorizontal, 75, 25, 37, 12, Grey(129)},
      {gsHorizontal, 75, 25, 74, 12, Grey(255)},   {gsVertical, 75, 25, 37, 6, Grey(71)},
      {gsElliptic, 75, 25, 37, 12, Grey(255)},     {gsElliptic, 75, 25, 36, 12, Grey(249)},
      {gsRectangle, 75, 25, 37, 12, Grey(255)},    {gsRectangle, 75, 25, 38, 12, Grey(255)},
      {gsRectangle, 75, 25, 39, 12, Grey(250)},    {gsRectangle, 75, 25, 36, 12, Grey(250)},
      {gsVertCenter, 75, 25, 37, 6, Grey(127)},    {gsVertCenter, 75, 25, 37, 12, Grey(255)},
      {gsVertCenter, 75, 25, 37, 18, Grey(127)},   {gsHorizCenter, 75, 25, 37, 12, Grey(255)},
      {gsVertCenter, 30, 1, 15, 0, Grey(0)},       {gsHorizCenter, 1, 30, 0, 15, Grey(0)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.style) << " at " << k.x << "," << k.y);
    TGradBtn b;
    b.SetBeginColor(Grey(0));
    b.SetEndColor(Grey(255));
    b.SetGradientStyle(k.style);
    b.SetBtnFrameSize(0);
    EXPECT_EQ(Pixel(Face(b, k.w, k.h), k.x, k.y), k.colour);
  }
}

TEST(GradBtn, TheFrameShowsReleasedAndPressed) {
  TGradBtn b;
  b.SetBtnShadowClr(0x0000FF);
  b.SetBtnHiliteClr(0x00FF00);
  b.SetBtnFrameSize(2);
  auto edges = [&] {
    const QImage f = Face(b, 75, 25);
    return std::vector<TColor>{Pixel(f, 1, 12), Pixel(f, 37, 1), Pixel(f, 73, 12), Pixel(f, 37, 23)};
  };
  EXPECT_EQ(edges(), (std::vector<TColor>{0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00}));
  b.SetSwitchState(false);  // the released flag follows the latched state
  EXPECT_FALSE(b.Released());
  EXPECT_EQ(edges(), (std::vector<TColor>{0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF}));
  // System colours resolve through the fixed table.
  TGradBtn plain;
  EXPECT_EQ(Pixel(Face(plain, 75, 25), 0, 12), ColorToRGB(static_cast<TColor>(0xFF000010)));
}

TEST(GradBtn, TheFrameWidthStaysWithinTheSize) {
  TGradBtn b;
  ASSERT_EQ(b.width(), 75);
  ASSERT_EQ(b.height(), 25);
  b.SetBtnFrameSize(8);
  EXPECT_EQ(b.BtnFrameSize(), 1);
  b.SetBtnFrameSize(7);
  EXPECT_EQ(b.BtnFrameSize(), 7);
}

TEST(GradBtn, CaptionsLoseTheirAcceleratorMarks) {
  const struct {
    const char* caption;
    const char* shown;
    int accelerator;
  } cases[] = {{"&Start", "Start", 0}, {"A&&B", "A&B", -1}, {"Ende&", "Ende&", -1}, {"Sto&p", "Stop", 3}};
  for (const auto& k : cases) {
    int accelerator = -2;
    EXPECT_EQ(TGradBtn::StripAccelerators(k.caption, &accelerator), k.shown);
    EXPECT_EQ(accelerator, k.accelerator) << k.caption;
  }
  TGradBtn b;
  b.SetCaption("&Start");
  int clicks = 0;
  b.OnClick = [&] { ++clicks; };
  EXPECT_FALSE(b.DialogChar('t'));
  EXPECT_TRUE(b.DialogChar('s'));
  EXPECT_EQ(clicks, 1);
  b.setEnabled(false);
  EXPECT_FALSE(b.DialogChar('S'));
  EXPECT_EQ(clicks, 1);
  // The accelerator is drawn underlined: the face differs from one without it.
  b.setEnabled(true);
  b.SetTextStyle(tsNormal);
  const QImage withMark = Face(b, 75, 25);
  b.SetCaption("Start");
  EXPECT_NE(Face(b, 75, 25), withMark);
}

TEST(GradBtn, TheLatchedStateExchangesTheColoursOncePerChange) {
  const struct {
    std::vector<bool> states;
    bool swapped;
  } cases[] = {{{true}, true}, {{true, true}, true}, {{true, false}, false}, {{false}, false}, {{true, false, true}, true}};
  // As the switch uses it: SwapColors off.
  for (const auto& k : cases) {
    TGradBtn b;
    b.SwapColors = false;
    b.SetBeginColor(0x000001);
    b.SetEndColor(0x000002);
    for (const bool s : k.states) b.SetSwitchState(s);
    EXPECT_EQ(b.BeginColor(), k.swapped ? 0x000002 : 0x000001) << k.states.size();
    EXPECT_EQ(b.Released(), k.states.back());
  }
}

TEST(GradBtn, TheLeftButtonPressesAndClicks) {
  TGradBtn b;
  b.SwapColors = true;
  b.SetBeginColor(0x000001);
  b.SetEndColor(0x000002);
  int clicks = 0, downs = 0, ups = 0;
  b.OnClick = [&] { ++clicks; };
  b.OnMouseDown = [&](int, std::uint8_t, int, int) { ++downs; };
  b.OnMouseUp = [&](int, std::uint8_t, int, int) { ++ups; };
  b.show();
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(b.BeginColor(), 0x000002);
  EXPECT_FALSE(b.Released());
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(b.BeginColor(), 0x000001);
  EXPECT_EQ(clicks, 1);
  // Released outside: no click, the colours as set.
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(200, 10));
  EXPECT_EQ(b.BeginColor(), 0x000001);
  EXPECT_TRUE(b.Released());
  EXPECT_EQ(clicks, 1);
  // Another button changes nothing.
  QTest::mousePress(&b, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(b.BeginColor(), 0x000001);
  EXPECT_TRUE(b.Released());
  QTest::mouseRelease(&b, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(b.BeginColor(), 0x000001);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(downs, 3);
  EXPECT_EQ(ups, 3);

  // A passive face fires its mouse events and nothing else.
  b.BisteKnopf = true;
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(b.BeginColor(), 0x000001);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(downs, 4);
  EXPECT_EQ(ups, 4);
  b.Click();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
