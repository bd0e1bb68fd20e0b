// Mappings, step selection and tick positions of the recorder plot over tables of
// widget sizes and ranges, each expectation worked out by hand from the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "instruments/GrafScales.h"

namespace {

// Spacing as the x scale and the curves measure it, for a width and a range.
TSpacing CurveSpacing(double lo, double hi, int width) {
  return [=](double s) { return std::abs(grafmap::CurveX(lo + s, lo, hi, width) - grafmap::CurveX(lo, lo, hi, width)) * 1.0; };
}
TSpacing RasterSpacing(double lo, double hi, int width) {
  return [=](double s) {
    return std::abs(grafmap::RasterX(lo + s, lo, hi, width) - grafmap::RasterX(lo, lo, hi, width)) * 1.0;
  };
}
TSpacing ScaleSpacing(double lo, double hi, int height) {
  return [=](double s) { return std::abs(grafmap::ScaleY(lo + s, lo, hi, height) - grafmap::ScaleY(lo, lo, hi, height)) * 1.0; };
}

TEST(GrafMapping, FormulasRoundHalfToEvenAndFixOffscreenValues) {
  // (W - 1) / range * (x - xmin) + 1 = 2.5 rounds to 2, minus 1.
  EXPECT_EQ(grafmap::RasterX(1.5, 0, 10, 11), 1);
  // (x - xmin) * (W - 1) / range = 2.5 rounds to 2, minus 1; the grid's 3.5 rounds to 4, minus 1.
  EXPECT_EQ(grafmap::CurveX(2.5, 0, 10, 11), 1);
  EXPECT_EQ(grafmap::RasterX(2.5, 0, 10, 11), 3);
  EXPECT_EQ(grafmap::PlotY(0, 0, 10, 101), 100);
  EXPECT_EQ(grafmap::PlotY(10, 0, 10, 101), 0);
  // The y scale counts the x strip in its height and sits 5 pixels lower.
  EXPECT_EQ(grafmap::ScaleY(10, 0, 10, 125), 5);
  EXPECT_EQ(grafmap::ScaleY(0, 0, 10, 125), 105);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double v : {nan, 1e12, -1e12, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(grafmap::RasterX(v, 0, 10, 101), grafmap::kOffscreenX) << v;
    EXPECT_EQ(grafmap::CurveX(v, 0, 10, 101), grafmap::kOffscreenX) << v;
    EXPECT_EQ(grafmap::PlotY(v, 0, 10, 101), grafmap::kOffscreenY) << v;
    EXPECT_EQ(grafmap::ScaleY(v, 0, 10, 125), grafmap::kOffscreenY) << v;
  }
  EXPECT_NEAR(static_cast<double>(grafmap::RasterPixelToX(49, 0, 10, 101)), 5.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(grafmap::RasterPixelToY(50, 0, 10, 100)), 5.0, 1e-12);
}

struct XStepCase {
  TTimeMode mode;
  double lo, hi;
  int width;
  double scale;  // the x scale's step
  double grid;   // the grid's step
};

TEST(GrafSteps, XStepOverSizesAndRanges) {
  const XStepCase cases[] = {
      // Plain numbers: decade, 50..500, then /5 above 200 and /2 above 80.
      {tmNone, 0, 10, 401, 2, 2},
      {tmNone, 0, 10, 201, 5, 5},
      {tmNone, 0, 10, 1001, 0.5, 0.5},
      {tmNone, -30, 30, 401, 10, 10},
      {tmNone, 0, 0.5, 1101, 0.02, 0.02},
      // Time, range above 1: the list of durations; the grid halves above 40.
      {tmZeit, 0, 3600, 401, 600, 300},
      {tmUhrzeit, 0, 3600, 401, 600, 300},
      {tmZeit, 0, 1.5, 1001, 0.1, 0.05},
      // Beyond the 24 values: 172800000 (86400000 is 35 pixels), the grid halves it.
      {tmZeit, 0, 1e9, 401, 172800000, 86400000},
      // Time, range up to 1: /5 only above 250, /2 above 100.
      {tmZeit, 0, 0.5, 1101, 0.05, 0.05},
      {tmZeit, 0, 0.5, 401, 0.1, 0.1},
  };
  for (const XStepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " " << c.lo << ".." << c.hi << " W " << c.width);
    EXPECT_DOUBLE_EQ(grafsteps::XStep(c.mode, c.hi - c.lo, CurveSpacing(c.lo, c.hi, c.width), false), c.scale);
    EXPECT_DOUBLE_EQ(grafsteps::XStep(c.mode, c.hi - c.lo, RasterSpacing(c.lo, c.hi, c.width), true), c.grid);
  }
}

TEST(GrafSteps, YStepThresholds) {
  struct Case {
    int height;
    double lo, hi, step;
  } cases[] = {
      // Step 100 is 199 pixels: inside 21..199, /5 above 100 -> 20 (40 pixels, not above 40).
      {224, 0, 100, 20},
      // 200 pixels: the loop runs (outside 21..199) but acts only above 200 -> /5 -> 20.
      {225, 0, 100, 20},
      // 201 pixels: /10 -> 10 at 20 pixels, which the loop keeps (acts only below 20).
      {226, 0, 100, 10},
      {125, -1.5, 11.2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "H " << c.height << " " << c.lo << ".." << c.hi);
    EXPECT_DOUBLE_EQ(grafsteps::YStep(c.hi - c.lo, ScaleSpacing(c.lo, c.hi, c.height)), c.step);
  }
}

TEST(GrafSteps, EveryLoopEndsWhateverTheRange) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const TSpacing zero = [](double) { return 0.0; };
  const TSpacing huge = [](double) { return 1e300; };
  for (double range : {nan, inf, -inf, 0.0, 1e300, 1e-300}) {
    for (const TSpacing& sp : {zero, huge}) {
      (void)grafsteps::XStep(tmNone, range, sp, true);
      (void)grafsteps::XStep(tmZeit, range, sp, true);
      (void)grafsteps::YStep(range, sp);
    }
  }
  EXPECT_TRUE(grafsteps::Ticks(0, inf, 1, true).empty());
  EXPECT_LE(grafsteps::Ticks(0, 1e300, 1, true).size(), 5000u);
  // A step below the resolution of the values stops at once.
  EXPECT_EQ(grafsteps::Ticks(1e20, 1e20 + 1e6, 1, true).size(), 1u);
}

TEST(GrafSteps, FirstTickAndTicksCountedFromZero) {
  EXPECT_DOUBLE_EQ(grafsteps::FirstTick(-1.2, 2), 0);  // round(-0.6) = -1 -> -2, below -1.2 -> 0
  EXPECT_DOUBLE_EQ(grafsteps::FirstTick(-1.5, 5), 0);       // round(-0.3) = 0
  EXPECT_DOUBLE_EQ(grafsteps::FirstTick(2.5, 1), 3);        // round(2.5) = 2 (half to even), below -> 3
  EXPECT_DOUBLE_EQ(grafsteps::FirstTick(3.5, 1), 4);
  EXPECT_DOUBLE_EQ(grafsteps::FirstTick(7, 5), 10);         // round(1.4) = 1 -> 5, below -> 10
  // Counting on from -0.2 in steps of 0.1 gives about 2.8e-17, not 0: it becomes 0
  // and the next tick is 0.1 exactly.
  const std::vector<double> raw = grafsteps::Ticks(-0.3, 0.2, 0.1, true);
  const std::vector<double> t = grafsteps::Ticks(-0.3, 0.2, 0.1, true, 0.5 / 100000);
  ASSERT_EQ(raw.size(), t.size());
  ASSERT_GE(t.size(), 4u);
  EXPECT_NE(raw[2], 0.0);
  EXPECT_LT(std::fabs(raw[2]), 1e-15);
  EXPECT_NE(raw[3], 0.1);
  EXPECT_EQ(t[2], 0.0);
  EXPECT_EQ(t[3], 0.1);
  EXPECT_EQ(graftext::Number(t[2]), "0");
  // Inclusive up to hi for the scales, below hi for the grid lines.
  EXPECT_EQ(grafsteps::Ticks(0, 10, 5, true).size(), 3u);
  EXPECT_EQ(grafsteps::Ticks(0, 10, 5, false).size(), 2u);
}

}  // namespace
