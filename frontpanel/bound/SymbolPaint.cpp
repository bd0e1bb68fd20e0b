/*
 * Gives component symbols a common look: a centre to place them by, an outlined box and Arial
 * lettering, with the pen, brush and font set on the caller's canvas.
 */
#include "frontpanel/bound/SymbolPaint.h"

TPoint BodyCentre(const TIOBauteil& c) { return {c.Body.Left + c.Body.Width() / 2, c.Body.Top + c.Body.Height() / 2}; }

void SetSymbolFont(TCanvas& canvas, int height, bool bold, TColor colour) {
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = height;
  canvas.Font.Style = bold ? TFontStyles{fsBold} : TFontStyles{0};
  canvas.Font.Color = colour;
}

void PaintSymbolBox(TCanvas& canvas, const TIOBauteil& c, const TRect& r, TColor fill) {
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 2;
  canvas.Pen.Color = c.Selected ? clr::Red : c.CaptionColor;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = c.Selected ? clr::Red : fill;
  canvas.Rectangle(r);
}

void PaintSymbolText(TCanvas& canvas, int x, int y, int height, TColor color, std::string_view text, bool centred) {
  SetSymbolFont(canvas, height, true, color);
  canvas.Brush.Style = bsClear;
  // The width depends on the font, so it is measured after the font is set. A text 40 wide,
  // centred on x = 100, starts at 80.
  canvas.TextOut(centred ? x - canvas.TextWidth(text) / 2 : x, y, text);
  canvas.Font.Style = 0;
  canvas.Brush.Style = bsSolid;
}
