// What the symbols of the panel-bound components are drawn with: the body centre they
// are placed by, their Arial lettering and the box most of them show, red while selected.
#pragma once

#include <string_view>

#include "core/Bauteil.h"
#include "platform/Graphics.h"

// The centre of the body, truncating toward zero.
TPoint BodyCentre(const TIOBauteil& c);
// Arial of `height` in `colour`, bold or regular.
void SetSymbolFont(TCanvas& canvas, int height, bool bold, TColor colour);
// A box filled with `fill` (red when selected), outlined in the caption colour (red when
// selected), the pen 2 wide.
void PaintSymbolBox(TCanvas& canvas, const TIOBauteil& c, const TRect& r, TColor fill);
// Bold Arial of `height` in `color` over a clear brush, starting at x or centred on it;
// the style and brush set back after.
void PaintSymbolText(TCanvas& canvas, int x, int y, int height, TColor color, std::string_view text,
                     bool centred = false);
