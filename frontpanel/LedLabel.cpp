/*
 * Turns a UTF-8 caption into cells of segment bits and paints them centred in the widget. LedCells
 * decodes the text and asks LedSegments for a mask per character; Paint places the cells with
 * CellOrigin, and PaintCell fills one polygon per segment from TSegmentGeometry. The cells are not
 * kept: the caption is decoded again for a paint and for a call of the public CellOrigin. The
 * sizes are read afresh as well, and values below 1 count as 1.
 */
#include "frontpanel/LedLabel.h"

#include <algorithm>
#include <array>

#include "platform/Cp1252.h"

namespace {

// The bit positions are the numbers that TSegmentGeometry::Segment switches on and PaintCell
// shifts by, so the three must stay in step: G2 is bit 7, and Segment(7) is the right half of the
// middle bar.
enum : std::uint16_t {
  A = 1 << 0,
  B = 1 << 1,
  C = 1 << 2,
  D = 1 << 3,
  E = 1 << 4,
  F = 1 << 5,
  G1 = 1 << 6,
  G2 = 1 << 7,
  H = 1 << 8,
  I = 1 << 9,
  J = 1 << 10,
  K = 1 << 11,
  L = 1 << 12,
  M = 1 << 13,
};

constexpr std::array<std::uint16_t, 10> kDigits = {
    A | B | C | D | E | F | J | K,  // 0
    B | C | J,                      // 1
    A | B | G1 | G2 | E | D,        // 2
    A | B | G2 | C | D,             // 3
    F | G1 | G2 | B | C,            // 4
    A | F | G1 | G2 | C | D,        // 5
    A | F | E | D | C | G1 | G2,    // 6
    A | B | C,                      // 7
    A | B | C | D | E | F | G1 | G2,  // 8
    A | B | C | D | F | G1 | G2,    // 9
};

constexpr std::array<std::uint16_t, 26> kLetters = {
    A | B | C | E | F | G1 | G2,  // A
    A | B | C | D | G2 | I | L,   // B
    A | D | E | F,                // C
    A | B | C | D | I | L,        // D
    A | D | E | F | G1,           // E
    A | E | F | G1,               // F
    A | C | D | E | F | G2,       // G
    B | C | E | F | G1 | G2,      // H
    A | D | I | L,                // I
    B | C | D | E,                // J
    E | F | G1 | J | M,           // K
    D | E | F,                    // L
    B | C | E | F | H | J,        // M
    B | C | E | F | H | M,        // N
    A | B | C | D | E | F,        // O
    A | B | E | F | G1 | G2,      // P
    A | B | C | D | E | F | M,    // Q
    A | B | E | F | G1 | G2 | M,  // R
    A | C | D | F | G1 | G2,      // S
    A | I | L,                    // T
    B | C | D | E | F,            // U
    E | F | K | J,                // V
    B | C | E | F | K | M,        // W
    H | J | K | M,                // X
    H | J | L,                    // Y
    A | D | J | K,                // Z
};

// The grid lines between which one cell's segments lie. With the origin at 0, thickness 2,
// horizontal length 8 and vertical length 5, x1, xc and x2 are 2, 6 and 10, and y1 to y4 are 2, 7,
// 9 and 14. Members are initialised in the order of declaration, so y2 must stay declared before
// y3, and y3 before y4, which are computed from them.
struct TSegmentGeometry {
  int x0, y0, t, xc, x1, x2, y1, y2, y3, y4;
  TSegmentGeometry(TPoint at, int thickness, int horz, int vert)
      : x0(at.X), y0(at.Y), t(thickness), xc(at.X + thickness + horz / 2), x1(at.X + thickness),
        x2(at.X + thickness + horz), y1(at.Y + thickness), y2(at.Y + thickness + vert), y3(y2 + thickness),
        y4(y3 + vert) {}
  std::array<TPoint, 4> Segment(int k) const {
    auto rect = [](int l, int t0, int r, int b) {
      return std::array<TPoint, 4>{TPoint{l, t0}, TPoint{r, t0}, TPoint{r, b}, TPoint{l, b}};
    };
    // Centres the upright middle bars on xc: with xc 6 and thickness 2 they run from 5 to 7.
    const int ci = xc - t / 2;
    switch (k) {
      case 0: return rect(x1, y0, x2, y1);
      case 1: return rect(x2, y1, x2 + t, y2);
      case 2: return rect(x2, y3, x2 + t, y4);
      case 3: return rect(x1, y4, x2, y4 + t);
      case 4: return rect(x0, y3, x1, y4);
      case 5: return rect(x0, y1, x1, y2);
      case 6: return rect(x1, y2, xc, y3);
      case 7: return rect(xc, y2, x2, y3);
      // The diagonals are parallelograms, t wide at both ends. With the numbers above, this one
      // goes from 2..4 at the top to 4..6 at the middle bar.
      case 8: return {TPoint{x1, y1}, TPoint{x1 + t, y1}, TPoint{xc, y2}, TPoint{xc - t, y2}};
      case 9: return rect(ci, y1, ci + t, y2);
      case 10: return {TPoint{x2 - t, y1}, TPoint{x2, y1}, TPoint{xc + t, y2}, TPoint{xc, y2}};
      case 11: return {TPoint{xc - t, y3}, TPoint{xc, y3}, TPoint{x1 + t, y4}, TPoint{x1, y4}};
      case 12: return rect(ci, y3, ci + t, y4);
      default: return {TPoint{xc, y3}, TPoint{xc + t, y3}, TPoint{x2, y4}, TPoint{x2 - t, y4}};
    }
  }
};

}  // namespace

std::uint16_t LedSegments(char32_t c) {
  if (c >= U'0' && c <= U'9') return kDigits[c - U'0'];
  // The micro sign borrows the shape of U. It is tested before the upper-casing, so the result
  // does not depend on what that makes of it.
  if (c == U'\u00B5') return kLetters[U'U' - U'A'];
  c = Cp1252UpperCase(c);
  // Folds the plain letters that are still lower case, so that one table serves both: "e" becomes
  // "E", index 4.
  if (c >= U'a' && c <= U'z') c -= U'a' - U'A';
  if (c >= U'A' && c <= U'Z') return kLetters[c - U'A'];
  switch (c) {
    case U'+': return G1 | G2 | I | L;
    case U'-': return G1 | G2;
    case U'>': return H | K;
    default: return 0;
  }
}

std::vector<TLedCell> LedCells(std::string_view caption) {
  std::vector<TLedCell> cells;
  std::size_t pos = 0;
  while (pos < caption.size()) {
    const char32_t c = NextUtf8CodePoint(caption, pos);
    if (c == U'.' || c == U',') {
      // A cell has a single point, so a second one in a row opens a blank cell: "1.5" gives two
      // cells, "1..5" gives three, the middle one blank with its point lit.
      if (cells.empty() || cells.back().Point) cells.push_back({});
      cells.back().Point = true;
      continue;
    }
    cells.push_back({LedSegments(c), false});
  }
  return cells;
}

TLedLabel::TLedLabel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void TLedLabel::SetCaption(const std::string& text) {
  if (text == caption_) return;
  caption_ = text;
  update();
}

// ActiveColor can also be written directly, but that asks for no repaint, and setting the same
// value here afterwards returns early.
void TLedLabel::SetActiveColor(TColor color) {
  if (color == ActiveColor) return;
  ActiveColor = color;
  update();
}

void TLedLabel::SetColor(TColor color) {
  if (color == Color) return;
  Color = color;
  update();
}

void TLedLabel::SetBorderColor(TColor color) {
  if (color == BorderColor) return;
  BorderColor = color;
  update();
}

void TLedLabel::SetTransparent(bool on) {
  if (on == Transparent) return;
  Transparent = on;
  update();
}

int TLedLabel::CellPitch() const {
  const int t = std::max(1, Thickness);
  // The point ends at Horz + 3t + 1, which leaves one pixel before the next cell: with 8 and 2 the
  // point spans 13 to 15 and the next cell starts at 16.
  return std::max(1, HorzSize) + 3 * t + 2;
}

// Decodes the whole caption only to count its cells. Paint passes the count it already has, so it
// does not decode again for each cell.
TPoint TLedLabel::CellOrigin(int index) const { return CellOrigin(index, static_cast<int>(LedCells(caption_).size())); }

TPoint TLedLabel::CellOrigin(int index, int count) const {
  const int t = std::max(1, Thickness);
  const int cellHeight = 2 * std::max(1, VertSize) + 3 * t;
  // Computed in 64 bits, since a long caption times the pitch can exceed an int. A text wider than
  // the label gives a negative left: width 100 with ten cells of 16 starts at -30.
  const std::int64_t left = (width() - std::int64_t{count} * CellPitch()) / 2;
  return {static_cast<int>(left + std::int64_t{index} * CellPitch()), (height() - cellHeight) / 2};
}

void TLedLabel::Paint(TCanvas& canvas) {
  canvas.Pen.Style = psClear;
  canvas.Brush.Style = bsSolid;
  if (!Transparent) {
    const int b = std::max(0, BorderInnerWidth);
    canvas.Brush.Color = BorderColor;
    // Fills the whole label in the border colour, then the inside over it; what stays uncovered is
    // the border, b pixels wide.
    canvas.FillRect({0, 0, width(), height()});
    canvas.Brush.Color = Color;
    canvas.FillRect({b, b, width() - b, height() - b});
  }
  const std::vector<TLedCell> cells = LedCells(caption_);
  const int count = static_cast<int>(cells.size());
  // A text far wider than the label (a damaged record's, say) paints only the
  // cells that reach into it.
  const int pitch = CellPitch();
  const std::int64_t left = CellOrigin(0, count).X;
  // Skips cells that end left of the label, less two to spare: left -1000 and pitch 16 give 62 - 2
  // = 60. A positive left makes the value negative, which the clamp turns into 0.
  const int first = static_cast<int>(std::clamp<std::int64_t>(-left / pitch - 2, 0, count));
  for (int i = first; i < count; ++i) {
    const TPoint at = CellOrigin(i, count);
    if (at.X > width()) break;
    PaintCell(canvas, at, cells[static_cast<std::size_t>(i)]);
  }
  canvas.Pen.Style = psSolid;
}

void TLedLabel::PaintCell(TCanvas& canvas, TPoint at, const TLedCell& cell) {
  const int t = std::max(1, Thickness);
  const TSegmentGeometry g(at, t, std::max(1, HorzSize), std::max(1, VertSize));
  for (int k = 0; k < 14; ++k) {
    // Unlit segments are painted too, in the inactive colour, so a blank cell still shows its full
    // pattern.
    canvas.Brush.Color = (cell.Segments >> k) & 1 ? ActiveColor : InactiveColor;
    const auto points = g.Segment(k);
    canvas.Polygon(std::span<const TPoint>(points));
  }
  canvas.Brush.Color = cell.Point ? ActiveColor : InactiveColor;
  canvas.Rectangle(g.x2 + t + 1, g.y4, g.x2 + 2 * t + 1, g.y4 + t);
}

void TLedLabel::paintEvent(QPaintEvent*) {
  TCanvas canvas(static_cast<QPaintDevice*>(this));
  Paint(canvas);
}
