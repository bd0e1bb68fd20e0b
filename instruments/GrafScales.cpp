#include "instruments/GrafScales.h"

#include <cmath>

#include "platform/Numeric.h"

namespace grafmap {

int RoundPixel(Extended v, int offscreen) {
  if (!(std::fabs(v) <= kPixelLimit)) return offscreen;
  return static_cast<int>(DelphiRound(v));
}

int RasterX(Extended x, Extended xmin, Extended xmax, int width) {
  const int p = RoundPixel((width - 1) / (xmax - xmin) * (x - xmin) + 1, kOffscreenX);
  return p == kOffscreenX ? p : p - 1;
}

int CurveX(double x, double xmin, double xmax, int width) {
  const int p = RoundPixel(static_cast<Extended>((x - xmin) * (width - 1) / (xmax - xmin)), kOffscreenX);
  return p == kOffscreenX ? p : p - 1;
}

int PlotY(Extended y, Extended ymin, Extended ymax, int height) {
  return RoundPixel(height - 1 - (y - ymin) * (height - 1) / (ymax - ymin), kOffscreenY);
}

int ScaleY(double y, double ymin, double ymax, int height) {
  return RoundPixel(static_cast<Extended>(height - 25 - (y - ymin) * (height - 25) / (ymax - ymin) + 5), kOffscreenY);
}

Extended RasterPixelToX(int px, Extended xmin, Extended xmax, int width) {
  return (xmax - xmin) * (px + 1) / (width - 1) + xmin;
}

Extended RasterPixelToY(int py, Extended ymin, Extended ymax, int height) {
  return ymin - (ymax - ymin) * (py - height) / height;
}

}  // namespace grafmap

namespace grafsteps {

namespace {

// Far more passes than any finite double range needs (about 650 decades), so a
// range that is no number or infinite still ends.
constexpr int kMaxDecades = 700;

// The step as a power of ten just beyond the range, or just within it.
double DecadeOf(double range) {
  double s = 1.0;
  if (range > s) {
    for (int i = 0; i < kMaxDecades && !(s > range); ++i) s *= 10;
  } else {
    for (int i = 0; i < kMaxDecades && !(range > s); ++i) s /= 10;
  }
  return s;
}

// At most 21 passes towards a spacing between `low` and `high`.
double Settle(double s, const TSpacing& spacing, double loopLow, double loopHigh, double growBelow,
              double shrinkAbove) {
  for (int i = 0; i < 21; ++i) {
    const double sp = spacing(s);
    if (!(sp < loopLow || sp > loopHigh)) break;
    if (sp < growBelow)
      s *= 10;
    else if (sp > shrinkAbove)
      s /= 10;
  }
  return s;
}

}  // namespace

double XStep(TTimeMode mode, double range, const TSpacing& spacing, bool grid) {
  if (mode == tmNone) {
    double s = Settle(DecadeOf(range), spacing, 50, 500, 50, 500);
    if (spacing(s) > 200) s /= 5;
    if (spacing(s) > 80) s /= 2;
    return s;
  }
  if (range > 1.0) {
    double s = 1.0;
    if (spacing(s) > 500) s /= 10;
    if (spacing(s) > 250) s /= 5;
    if (spacing(s) > 100) s /= 2;
    for (double v : kTimeSteps) {
      if (!(spacing(s) < 50)) break;
      s = v;
    }
    if (spacing(s) < 50) s = kLongestTimeStep;
    if (grid && spacing(s) > 40) s /= 2;
    return s;
  }
  double s = 1.0;
  for (int i = 0; i < kMaxDecades && !(range > s); ++i) s /= 10;
  s = Settle(s, spacing, 50, 500, 50, 500);
  if (spacing(s) > 250) s /= 5;
  if (spacing(s) > 100) s /= 2;
  return s;
}

double YStep(double range, const TSpacing& spacing) {
  // The loop runs while the spacing is outside 21..199 but acts only below 20 and
  // above 200: a spacing of 20 or 200 passes through unchanged.
  double s = Settle(DecadeOf(range), spacing, 21, 199, 20, 200);
  if (spacing(s) > 100) s /= 5;
  if (spacing(s) > 40) s /= 2;
  return s;
}

double FirstTick(double lo, double step) {
  // nearbyint rounds half to even in the default rounding mode and, unlike an
  // integer conversion, cannot overflow for a far-off range.
  double t = std::nearbyint(lo / step) * step;
  if (t < lo) t += step;
  return t;
}

std::vector<double> Ticks(double lo, double hi, double step, bool inclusive, double zeroBelow) {
  std::vector<double> out;
  if (!(step > 0) || !std::isfinite(lo) || !std::isfinite(hi)) return out;
  constexpr std::size_t kMaxTicks = 5000;
  double t = FirstTick(lo, step);
  while ((inclusive ? t <= hi : t < hi) && out.size() < kMaxTicks) {
    if (std::fabs(t) < zeroBelow) t = 0;
    out.push_back(t);
    const double next = t + step;
    if (next == t) break;  // a step below the resolution of the values
    t = next;
  }
  return out;
}

}  // namespace grafsteps

namespace graftext {

std::string Number(double v) { return GeneralValueText(v, 4); }

bool ShortRange(double xmin, double xmax) { return xmin > -60 && xmin < 60 && xmax > -60 && xmax < 60; }

std::string XLabel(TTimeMode mode, double tick, double xmin, double xmax, TDateTime start) {
  switch (mode) {
    case tmZeit: return ShortRange(xmin, xmax) ? Number(tick) : FormatElapsed(tick);
    case tmUhrzeit: return FormatTimeOfDay(true, tick, start);
    default: return Number(tick);
  }
}

std::string XDateLabel(TTimeMode mode, double tick, TDateTime start) {
  return mode == tmUhrzeit && tick > 0 ? FormatDateOfDay(tick, start) : std::string();
}

std::string XReadout(TTimeMode mode, double x, double xmin, double xmax, TDateTime start) {
  switch (mode) {
    case tmZeit: return "t = " + (ShortRange(xmin, xmax) ? Number(x) : FormatElapsed(x));
    case tmUhrzeit: return "t = " + FormatTimeOfDay(false, x, start);
    default: return "x = " + Number(x);
  }
}

std::string YReadout(double y) { return "y = " + Number(y); }

std::string CommentText(TTimeMode mode, double x, double y, double xmin, double xmax, TDateTime start) {
  std::string first;
  if (mode == tmUhrzeit)
    first = FormatTimeOfDay(false, x, start);
  else if (mode == tmZeit && !ShortRange(xmin, xmax))
    first = FormatElapsed(x);
  else
    first = "x=" + Number(x);
  return first + " ; y=" + Number(y);
}

}  // namespace graftext
