// A text shown on fourteen-segment LED cells, as the LED display's label: each
// character a cell of lit and dark segments with a decimal point, sized by the
// segment lengths and thickness, inside a border of its own colour or over
// whatever lies behind it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Graphics.h"

// One cell: bit k set lights segment k (0 a top, 1 b upper right, 2 c lower right,
// 3 d bottom, 4 e lower left, 5 f upper left, 6 g1 middle left, 7 g2 middle right,
// 8 h upper-left diagonal, 9 i upper centre, 10 j upper-right diagonal, 11 k lower-left
// diagonal, 12 l lower centre, 13 m lower-right diagonal), and its point.
struct TLedCell {
  std::uint16_t Segments = 0;
  bool Point = false;
  friend bool operator==(const TLedCell&, const TLedCell&) = default;
};

// The segments of one character; 0 for a blank and for characters without a shape.
std::uint16_t LedSegments(char32_t c);
// The cells of a UTF-8 caption: "." and "," light the point of the cell before them
// (a cell of their own when nothing comes before).
std::vector<TLedCell> LedCells(std::string_view caption);

class TLedLabel : public QWidget {
 public:
  explicit TLedLabel(QWidget* parent = nullptr);

  TColor ActiveColor = 0xFFFFFF;
  TColor InactiveColor = 0x808080;
  // Lengths of the horizontal and vertical segments and their thickness, in pixels.
  int HorzSize = 8;
  int VertSize = 5;
  int Thickness = 2;
  // Width and colour of the border inside the label's edge.
  int BorderInnerWidth = 3;
  TColor BorderColor = 0x000000;
  TColor Color = 0xC0C0C0;
  bool Transparent = true;

  const std::string& Caption() const { return caption_; }
  // Repaints only when the text changes.
  void SetCaption(const std::string& text);
  // Setters of the look that repaint.
  void SetActiveColor(TColor color);
  void SetColor(TColor color);
  void SetBorderColor(TColor color);
  void SetTransparent(bool on);

  // Width of one cell including its point and the gap to the next.
  int CellPitch() const;
  // The left edge of cell `index` for a label of `width` x `height`, and the cells' top.
  TPoint CellOrigin(int index) const;
  void Paint(TCanvas& canvas);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // CellOrigin for a caption of `count` cells.
  TPoint CellOrigin(int index, int count) const;
  void PaintCell(TCanvas& canvas, TPoint at, const TLedCell& cell);
  std::string caption_;
};
