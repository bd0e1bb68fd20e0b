// What the symbols of the X/Y instruments share: their grey "X/Y" title and
// axes drawn as line segments around the body centre.
#pragma once

#include "platform/Graphics.h"

namespace instrument_symbol {

// "X/Y" in a 40-unit bold italic grey font, its cell left clear.
inline void Title(TCanvas& canvas, int x, int y) {
  TFont font = canvas.Font;
  font.Name = "Arial";
  font.Height = 40;
  font.Style = fsBold | fsItalic;
  font.Color = 8421504;
  canvas.Font = font;
  canvas.Brush.Style = bsClear;
  canvas.TextOut(x, y, "X/Y");
}

// Segments in one pen, given relative to the centre.
class TSegments {
 public:
  TSegments(TCanvas& canvas, int cx, int cy, const TPen& pen) : canvas_(canvas), cx_(cx), cy_(cy) {
    canvas_.Pen = pen;
  }
  TSegments& Line(int x1, int y1, int x2, int y2) {
    canvas_.MoveTo(cx_ + x1, cy_ + y1);
    canvas_.LineTo(cx_ + x2, cy_ + y2);
    return *this;
  }

 private:
  TCanvas& canvas_;
  int cx_, cy_;
};

}  // namespace instrument_symbol
