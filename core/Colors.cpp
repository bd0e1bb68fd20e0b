/*
 * Works on colours channel by channel: a colour is split into red, green and blue, each part is
 * computed alone, and the parts are joined again. The gradient fill leaves the canvas brush as it
 * found it, while the solid fill does not.
 */
#include "core/Colors.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/Graphics.h"
#include "platform/Numeric.h"

std::string ColorToHtml(TColor color) {
  // 14215660 is 0xD8E9EC; red sits in the low byte, so the text reads "#ECE9D8".
  if (color < 0) color = 14215660;
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
  return buf;
}

bool GradientFillRect(TCanvas& canvas, const TRect& rect, TColor first, TColor second, bool horizontal,
                      bool useGradient) {
  if (!useGradient) {
    canvas.Brush.Color = first;
    canvas.Brush.Style = bsSolid;
    canvas.FillRect(rect);
    return true;
  }
  const int length = horizontal ? rect.Width() : rect.Height();
  if (length <= 0 || (horizontal ? rect.Height() : rect.Width()) <= 0) return true;
  const TColor a = ColorToRGB(first), b = ColorToRGB(second);
  const TBrush saved = canvas.Brush;
  canvas.Brush.Style = bsSolid;
  auto colourAt = [&](int i) {
    // The product is taken in 64 bits before the division. From 0 to 255 over a length of 4 the
    // steps are 0, 63, 127 and 191: the second colour itself lies one step past the end.
    auto mix = [&](int ca, int cb) { return ca + static_cast<int>((static_cast<long long>(cb - ca) * i) / length); };
    return RGBColor(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
  };
  // One fill per run of equal colour: at most 256 fills however large the rectangle.
  int start = 0;
  TColor colour = colourAt(0);
  // The loop runs one step past the last position, so that i == length closes the final run.
  for (int i = 1; i <= length; ++i) {
    const TColor next = i < length ? colourAt(i) : colour + 1;
    if (next == colour && i < length) continue;
    canvas.Brush.Color = colour;
    canvas.FillRect(horizontal ? TRect(rect.Left + start, rect.Top, rect.Left + i, rect.Bottom)
                               : TRect(rect.Left, rect.Top + start, rect.Right, rect.Top + i));
    start = i;
    colour = next;
  }
  canvas.Brush = saved;
  return true;
}

TColor ScaleColor(TColor color, double factor) {
  auto channel = [factor](int c) -> int {
    const long double product = static_cast<long double>(c) * factor;
    // A negative product gives 255 as well. Exactly 255.5 passes this test and may round to 256,
    // which the min below cuts to 255.
    if (!(product >= 0) || product > 255.5L) return 255;  // also NaN
    return static_cast<int>(std::min<std::int64_t>(DelphiRound(product), 255));
  };
  return RGBColor(channel(GetRValue(color)), channel(GetGValue(color)), channel(GetBValue(color)));
}
