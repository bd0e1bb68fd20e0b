/*
 * Each helper turns its state into a TXorShape and hands it to Draw, which paints it on the canvas
 * at once or toggles it in the overlay, whose list Paint replays later. Erasing is the same call
 * again, so it works only if points, pen width and colour are those of the earlier draw. The
 * helpers therefore remember whether, and partly where, they last drew.
 */
#include "core/XorFigures.h"

#include <algorithm>

void DrawXorShape(TCanvas& canvas, const TXorShape& shape) {
  const TPen savedPen = canvas.Pen;
  const TBrush savedBrush = canvas.Brush;
  canvas.Pen = shape.Pen;
  canvas.Pen.Mode = pmXor;
  canvas.Brush.Style = bsClear;
  switch (shape.Kind) {
    case TXorShape::Frame:
      canvas.Rectangle(shape.A.X, shape.A.Y, shape.B.X, shape.B.Y);
      break;
    case TXorShape::Line:
      canvas.MoveTo(shape.A.X, shape.A.Y);
      canvas.LineTo(shape.B.X, shape.B.Y);
      break;
    case TXorShape::Cross: {
      const TRect clip = canvas.ClipRect();
      canvas.MoveTo(0, shape.A.Y);
      canvas.LineTo(clip.Right, shape.A.Y);
      canvas.MoveTo(shape.A.X, 0);
      canvas.LineTo(shape.A.X, clip.Bottom);
      break;
    }
  }
  canvas.Pen = savedPen;
  // Restoring the pen brings back its old mode too; this sets pmCopy whatever mode the caller had.
  canvas.Pen.Mode = pmCopy;
  canvas.Brush = savedBrush;
}

void TXorOverlay::Toggle(const TXorShape& shape) {
  // The match includes the pen: a frame drawn again in another colour is added as a second shape
  // and takes nothing away.
  if (auto it = std::find(shapes_.begin(), shapes_.end(), shape); it != shapes_.end())
    shapes_.erase(it);
  else
    shapes_.push_back(shape);
  if (OnChanged) OnChanged();
}

void TXorOverlay::Clear() {
  if (shapes_.empty()) return;
  shapes_.clear();
  if (OnChanged) OnChanged();
}

void TXorOverlay::Paint(TCanvas& canvas) const {
  for (const TXorShape& s : shapes_) DrawXorShape(canvas, s);
}

void TXorFigure::Draw(const TXorShape& shape) {
  if (Canvas)
    DrawXorShape(*Canvas, shape);
  else if (Overlay)
    Overlay->Toggle(shape);
}

// ---- rubber-band rectangle ----

void TSelector::StartAt(TPoint p) {
  StartX = p.X;
  StartY = p.Y;
  Current = TRect(p.X, p.Y, p.X, p.Y);
  Active = true;
  // Both modes are reset here, so a caller sets them after StartAt.
  Square = false;
  Centred = false;
}

void TSelector::MoveTo(TPoint p) {
  if (!Active) return;
  if (Square) {
    const int dx = p.X - StartX, dy = p.Y - StartY;
    // The larger signed offset wins: from (10, 10) to (50, 30) dx is 40 and dy 20, so p.Y becomes
    // 50.
    if (dy < dx)
      p.Y = StartY + dx;
    else
      p.X = StartX + dy;
  }
  Current.Right = p.X;
  Current.Bottom = p.Y;
  if (Centred) {
    // The start stays the centre: with StartX 100 and p.X 130, Left becomes 70.
    Current.Left = 2 * StartX - p.X;
    Current.Top = 2 * StartY - p.Y;
  } else {
    Current.Left = StartX;
    Current.Top = StartY;
  }
  // Erases the previous frame first; on the first move Drawn.Left is still -1 and DrawFrame skips
  // it.
  DrawFrame(Drawn);
  DrawFrame(Current);
  Drawn = Current;
}

void TSelector::Finish() {
  DrawFrame(Drawn);
  Drawn = TRect(-1, -1, -1, -1);
  Active = false;
}

void TSelector::DrawFrame(const TRect& r) {
  if (r.Left == -1) return;
  TXorShape s;
  s.Kind = TXorShape::Frame;
  s.A = {r.Left - 1, r.Top - 1};
  s.B = {r.Right + 2, r.Bottom + 2};
  s.Pen.Style = psDot;
  s.Pen.Width = 1;
  s.Pen.Color = Entry(1);
  Draw(s);
}

// ---- temporary wire line ----

void TTempline::DrawLine(TPoint p1, TPoint p2) {
  TXorShape s;
  s.Kind = TXorShape::Line;
  s.A = p1;
  s.B = p2;
  s.Pen.Width = PenWidth;
  s.Pen.Color = Entry(2);
  Draw(s);
}

void TTempline::Show() {
  if (Shown) return;
  DrawLine(StartPoint, EndPoint);
  Shown = true;
}

void TTempline::Hide() {
  if (!Shown) return;
  // Erases with the current end points and PenWidth, so these may change only while the line is
  // hidden.
  DrawLine(StartPoint, EndPoint);
  Shown = false;
}

// ---- cross-hair ----

void TFadenKreuz::DrawAt(TPoint p) {
  TXorShape s;
  s.Kind = TXorShape::Cross;
  s.A = p;
  s.Pen.Width = 0;
  s.Pen.Color = Entry(1);
  Draw(s);
}

void TFadenKreuz::Show() {
  if (Shown) return;
  DrawAt(Point);
  DrawnPoint = Point;
  Shown = true;
}

void TFadenKreuz::Hide() {
  if (!Shown) return;
  // Uses DrawnPoint, not Point: Point may move while the cross is shown, and Refresh still erases
  // the old place.
  DrawAt(DrawnPoint);
  Shown = false;
}
