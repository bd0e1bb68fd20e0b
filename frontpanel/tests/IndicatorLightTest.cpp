// The indicator light: its outlines and rotation, its fitting to a new size, the
// pixels of both state images without noise, its window shape and its halo.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "frontpanel/IAgaloLED.h"
#include "testsupport/frontpanel/DisplayHarness.h"

namespace {

TColor ImagePixel(const QImage& image, int x, int y) { return Pixel(image, x, y); }

// A light without grain: every noise draw is 0.
void NoNoise(TIAgaloLED& light) {
  light.SetNoise([](int) { return 0; });
}

TEST(IndicatorLight, OutlinesHaveThePointsOfTheirShape) {
  TIAgaloLED light;
  light.SetLedWidth(0);
  light.SetLedHeight(0);
  light.SetLedClass(ialcRound);
  EXPECT_EQ(light.LedOutline().size(), 2u);
  EXPECT_EQ(light.OuterOutline().size(), 2u);
  light.SetLedClass(ialcHalfCircle);
  EXPECT_EQ(light.LedOutline().size(), 4u);
  light.SetLedClass(ialcTriangle);
  EXPECT_EQ(light.GapOutline().size(), 3u);
}

TEST(IndicatorLight, AnglesAreKeptWithinOneTurn) {
  const struct {
    int set, stored;
  } cases[] = {{3700, 100}, {-1800, 1800}, {1800, 1800}, {-1799, -1799}, {-3700, -100}};
  for (const auto& k : cases) {
    TIAgaloLED light;
    light.SetAngle(k.set);
    EXPECT_EQ(light.Angle(), k.stored) << k.set;
  }
}

TEST(IndicatorLight, ResizesFitTheLensOrSnapBack) {
  TIAgaloLED light;  // ring width 2: outer border of depth 2
  ASSERT_EQ(light.RingWidth(), 2);
  light.SetAngle(900);
  light.SetBounds(0, 0, 40, 20);
  EXPECT_EQ(light.LedWidth(), 16);
  EXPECT_EQ(light.LedHeight(), 36);
  EXPECT_EQ(light.size(), QSize(40, 20));

  // Smaller than the rings: the lens is empty, never negative.
  light.SetAngle(0);
  light.SetBounds(0, 0, 3, 30);
  EXPECT_EQ(light.LedWidth(), 0);
  EXPECT_EQ(light.LedHeight(), 26);

  light.SetAngle(450);
  const QSize fitted = light.size();
  light.SetBounds(5, 6, fitted.width() + 10, fitted.height() + 3);
  EXPECT_EQ(light.size(), fitted);
  EXPECT_EQ(light.pos(), QPoint(5, 6));
}

TEST(IndicatorLight, ImagesShadeTheLensAndBevelTheRing) {
  for (const TIABorderLedStyle style : {iablsUp, iablsDown}) {
    TIAgaloLED light;
    NoNoise(light);
    light.SetOuterBorderStyle(style);
    light.SetBounds(0, 0, 40, 20);
    ASSERT_EQ(light.LedWidth(), 36);
    const QImage& on = light.OnImage();
    const QImage& off = light.OffImage();
    EXPECT_EQ(ImagePixel(on, 20, 10), 0x0000FF);
    EXPECT_EQ(ImagePixel(off, 20, 10), RGBColor(127, 0, 0));
    const TColor lit = 0xA0A0A0, shaded = 0x606060;
    const TColor top = style == iablsUp ? lit : shaded, bottom = style == iablsUp ? shaded : lit;
    for (const QImage* image : {&on, &off}) {
      EXPECT_EQ(ImagePixel(*image, 20, 0), top);
      EXPECT_EQ(ImagePixel(*image, 20, 1), top);
      EXPECT_EQ(ImagePixel(*image, 1, 10), top);  // the left edge goes with the top
      EXPECT_EQ(ImagePixel(*image, 20, 19), bottom);
      EXPECT_EQ(ImagePixel(*image, 38, 10), bottom);
    }
  }
}

TEST(IndicatorLight, TheGapRingIsDrawnOnlyWhenItHasAWidth) {
  auto count = [](const QImage& image, TColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += Pixel(image, x, y) == colour;
    return n;
  };
  TIAgaloLED light;
  NoNoise(light);
  light.SetGapColor(0x00FF00);
  light.SetBounds(0, 0, 40, 20);
  EXPECT_EQ(count(light.OnImage(), 0x00FF00), 0);
  light.SetGap(3);
  EXPECT_EQ(ImagePixel(light.OnImage(), light.width() / 2, 3), 0x00FF00);
  EXPECT_GT(count(light.OnImage(), 0x00FF00), 0);
}

// A light larger than a screen keeps no pictures of itself: a paint renders only
// the part it asks for, pixel for pixel what the whole picture holds there.
TEST(IndicatorLight, AGiantLightPaintsItsPartsAsTheWholePicture) {
  TIAgaloLED light;
  NoNoise(light);
  light.SetGap(3);
  light.SetGapColor(0x00FF00);
  light.SetInnerBorderStyle(iablsUp);
  light.SetInnerBorderDepth(2);
  light.SetBounds(0, 0, 2100, 2060);
  light.SetLedOn(true);
  const struct {
    const char* where;
    QRect part;
  } cases[] = {{"top left corner", {0, 0, 64, 48}},
               {"inside the lens", {1000, 1010, 50, 40}},
               {"bottom right corner", {2030, 2000, 70, 60}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.where);
    QImage shot(k.part.size(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    light.render(&shot, QPoint(), QRegion(k.part));
    EXPECT_EQ(shot, light.OnImage().copy(k.part));
  }
}

TEST(IndicatorLight, TheWindowTakesTheShapeOfTheRotatedOutline) {
  TIAgaloLED light;
  light.SetLedClass(ialcRomb);
  light.SetLedWidth(40);
  light.SetLedHeight(20);
  light.SetAngle(300);
  const QRegion mask = light.mask();
  const QPoint centre(light.width() / 2, light.height() / 2);
  EXPECT_TRUE(mask.contains(centre));
  // The corners of the fitted box lie outside the diamond.
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  EXPECT_FALSE(mask.contains(QPoint(light.width() - 1, light.height() - 1)));
  // Each outline point is inside the box the light was fitted to.
  for (const QPoint& p : light.OuterOutline()) {
    EXPECT_GE(p.x(), -1);
    EXPECT_LE(p.x(), light.width() + 1);
  }
}

TEST(IndicatorLight, TheHaloBrightensTheParentOnlyWhileTheLightIsOnWhereItIs) {
  QWidget parent;
  parent.resize(120, 80);
  parent.show();
  parent.setAutoFillBackground(true);
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, QColor(40, 40, 40));
  parent.setPalette(palette);
  auto* light = new TIAgaloLED(&parent);
  light->show();
  NoNoise(*light);
  light->SetBounds(40, 30, 30, 20);
  light->SetGaloSize(10);
  light->SetGaloON(true);
  const QPoint beside(light->x() - 2, light->y() + light->height() / 2);
  const TColor background = RGBColor(40, 40, 40);
  auto at = [&] { return Pixel(parent.grab().toImage().convertToFormat(QImage::Format_RGB32), beside.x(), beside.y()); };

  EXPECT_EQ(at(), background);  // off: no glow
  light->SetLedOn(true);
  const TColor lit = at();
  EXPECT_GT(GetRValue(lit), 40);
  EXPECT_EQ(GetGValue(lit), 40);
  light->SetLedOn(false);
  EXPECT_EQ(at(), background);
  light->SetLedOn(true);
  light->SetBounds(80, 50, 30, 20);
  EXPECT_EQ(at(), background);
  light->SetGaloON(false);
  EXPECT_EQ(Pixel(parent.grab().toImage().convertToFormat(QImage::Format_RGB32), 78, 60), background);
}

}  // namespace
