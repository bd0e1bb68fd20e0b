// Colours for web pages and painting: the HTML text of a colour, scaled colours and
// gradient fills.
#pragma once

#include <string>

#include "platform/Types.h"

class TCanvas;

// "#RRGGBB"; system colours give the dialog face colour "#ECE9D8".
std::string ColorToHtml(TColor color);

// Fills `rect` from `first` to `second` colour, left to right when `horizontal`, else top
// to bottom; with `useGradient` off, solid in `first` (and the brush keeps that colour).
// Always true.
bool GradientFillRect(TCanvas& canvas, const TRect& rect, TColor first, TColor second, bool horizontal,
                      bool useGradient);

// Each channel scaled and rounded, clipped to 255; the result is a plain RGB colour.
TColor ScaleColor(TColor color, double factor);
