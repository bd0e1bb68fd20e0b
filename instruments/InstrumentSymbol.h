// What the instruments' symbols share: their grey title and axes drawn as line
// segments around the body centre.
#pragma once

#include <string_view>

#include "platform/Graphics.h"

namespace instrument_symbol {

// The title in a bold italic grey font `height` units high, its cell left clear.
inline void Title(TCanvas& canvas, int x, int y, std::string_view text = "X/Y", int height = 40) {
  TFont font = canvas.Font;
  font.Name = "Arial";
  font.Height = height;
  font.Style = fsBold | fsItalic;
  font.Color = 8421504;
  canvas.Font = font;
  canvas.Brush.Style = bsClear;
  canvas.TextOut(x, y, text);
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
