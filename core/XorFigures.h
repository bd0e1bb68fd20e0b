// Transient figures on a sheet (or the recorder grid): the rubber-band
// rectangle, the temporary wire line and the cross-hair. They are drawn in
// XOR, so drawing a figure a second time erases it again. On a canvas that
// keeps its pixels (a bitmap) they draw at once; on a window they go into an
// overlay that the window paints over its content at every paint event, with
// the same effect for the caller.
#pragma once

#include <functional>
#include <vector>

#include "platform/Graphics.h"

// The logical palette of the sheets: the palette area, the sheet, the grid
// and the front panel. Counted from 0.
inline constexpr TColor kSheetPalette[4] = {0xF8F0E6, 0xF6FFFF, 0xE6E6E6, 0xFADCDC};

// One XOR figure as a window repaints it.
struct TXorShape {
  enum TKind { Frame, Line, Cross } Kind = Line;
  TPoint A;
  TPoint B;
  TPen Pen;
  friend bool operator==(const TXorShape&, const TXorShape&) = default;
};

void DrawXorShape(TCanvas& canvas, const TXorShape& shape);

// The figures a window shows over its content. Adding a figure that is
// already there takes it away, as a second XOR draw would.
class TXorOverlay {
 public:
  void Toggle(const TXorShape& shape);
  void Clear();
  void Paint(TCanvas& canvas) const;
  const std::vector<TXorShape>& Shapes() const { return shapes_; }
  // The window repaints.
  std::function<void()> OnChanged;

 private:
  std::vector<TXorShape> shapes_;
};

// What the three helpers share: where they draw and with which colours.
class TXorFigure {
 public:
  // A canvas that keeps its pixels; or else an overlay.
  TCanvas* Canvas = nullptr;
  TXorOverlay* Overlay = nullptr;
  // With the sheet palette the figures take its colours, without it white.
  bool UsePalette = false;

 protected:
  TColor Entry(int index) const { return UsePalette ? kSheetPalette[index] : clr::White; }
  void Draw(const TXorShape& shape);
};

class TSelector : public TXorFigure {
 public:
  bool Active = false;
  TRect Drawn{-1, -1, -1, -1};
  int StartX = 0;
  int StartY = 0;
  TRect Current;
  bool Square = false;
  bool Centred = false;

  void StartAt(TPoint p);
  void MoveTo(TPoint p);
  void Finish();
  void DrawFrame(const TRect& r);
};

class TTempline : public TXorFigure {
 public:
  TPoint StartPoint;
  TPoint EndPoint;
  bool Shown = false;
  int PenWidth = 2;

  void DrawLine(TPoint p1, TPoint p2);
  void Show();
  void Hide();
};

class TFadenKreuz : public TXorFigure {
 public:
  TPoint Point;
  TPoint DrawnPoint;
  bool Shown = false;

  void DrawAt(TPoint p);
  void Show();
  void Hide();
  void Refresh() {
    Hide();
    Show();
  }
};

// The wire editing's point comparison.
inline bool PointsEqual(TPoint a, TPoint b) { return a.X == b.X && a.Y == b.Y; }
