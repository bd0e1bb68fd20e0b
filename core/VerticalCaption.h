// The vertical body text of a component with a margin of the caller's choice: the
// usual one keeps room for pin names, a component without them may take more of
// its body. TIOBauteil::DrawVerticalCaption is this with the usual margin.
#pragma once

#include <string>

#include "platform/Types.h"

class TCanvas;
class TIOBauteil;

constexpr int kVerticalCaptionMargin = 75;

// The text reads upwards, its middle 10 above the body centre, at most as long as
// the body height less `margin`; false (nothing drawn) when even the smallest font
// is too long.
bool DrawVerticalCaptionWithin(TIOBauteil& component, TCanvas& canvas, const std::string& text, TColor color,
                               int margin);
