/*
 * Implements a line on a sheet that is either a free wire or, with Owner set, belongs to a
 * component's pin. Paint draws only free ones, while the pin hit tests answer only for owned ones.
 * A non-zero Side means the owner's Inputs, zero its Outputs, with PinIndex counting within that
 * list.
 */
#include "core/Segment.h"

#include <utility>

#include "core/Platine.h"
#include "platform/Graphics.h"
#include "platform/ObjectStream.h"

namespace {

// Square of side 20 around c; right and bottom edges outside.
bool InSquare(TPoint p, TPoint c) {
  return p.X >= c.X - 10 && p.X < c.X + 10 && p.Y >= c.Y - 10 && p.Y < c.Y + 10;
}

}  // namespace

TBauteilPin* TSegment::Pin() const {
  if (!Owner) return nullptr;
  auto& list = Side ? Owner->Inputs : Owner->Outputs;
  if (PinIndex < 0 || PinIndex >= static_cast<int>(list.size())) return nullptr;
  return list[static_cast<std::size_t>(PinIndex)].get();
}

std::optional<TPoint> TSegment::HitPinEnd(TPoint p) const {
  if (!Owner) return std::nullopt;
  const TPoint end = Side ? Start() : End();
  if (InSquare(p, end)) return end;
  return std::nullopt;
}

bool TSegment::HitPinStub(TPoint p) const {
  if (!Owner || IsMacroInstance(Owner)) return false;
  // Mirroring swaps the sides: an input lies on the left of an unmirrored body, an output on the
  // left of a mirrored one.
  const bool leftSide = (Side != 0) != Owner->Mirrored;
  const TPoint centre = leftSide ? TPoint(Owner->Body.Left, Y1) : TPoint(Owner->Body.Right, Y2);
  return InSquare(p, centre);
}

void TSegment::MoveBy(TPoint offset) {
  X1 += offset.X;
  X2 += offset.X;
  Y1 += offset.Y;
  Y2 += offset.Y;
}

void TSegment::OrderEnds() {
  // Turns (50,10)-(20,10) into (20,10)-(50,10); a slanted line is left as it is.
  if ((Y1 == Y2 && X2 < X1) || (X1 == X2 && Y2 < Y1)) {
    std::swap(X1, X2);
    std::swap(Y1, Y2);
  }
}

bool TSegment::ContainsInnerPoint(TPoint p) const {
  // Strict comparisons exclude both ends. The ends must be in the order OrderEnds gives, or no
  // point matches.
  if (IsVertical()) return p.X == X1 && Y1 < p.Y && p.Y < Y2;
  return p.Y == Y1 && X1 < p.X && p.X < X2;
}

void TSegment::WriteToStream(TStream& stream, TWriter& writer) {
  TBauteil::WriteToStream(stream, writer);
  writer.WriteInteger(X1);
  writer.WriteInteger(Y1);
  writer.WriteInteger(X2);
  writer.WriteInteger(Y2);
  writer.WriteBoolean(DotAtStart);
  writer.WriteBoolean(DotAtEnd);
}

void TSegment::ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) {
  // The fields carry no tags, so the reads must follow WriteToStream's order exactly, base part
  // first.
  TBauteil::ReadFromStream(stream, reader, version);
  X1 = reader.ReadInteger();
  Y1 = reader.ReadInteger();
  X2 = reader.ReadInteger();
  Y2 = reader.ReadInteger();
  DotAtStart = reader.ReadBoolean();
  DotAtEnd = reader.ReadBoolean();
}

void TSegment::Paint(TCanvas& canvas) {
  if (Owner) return;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 3;
  canvas.Pen.Color = (Selected || (ShowLineStates && High)) ? clr::Red : clr::Black;
  canvas.MoveTo(X1, Y1);
  canvas.LineTo(X2, Y2);
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = canvas.Pen.Color;
  // Ellipse leaves out the right and bottom edge, so the extra 1 keeps the dot centred on the
  // line's end.
  if (DotAtStart) canvas.Ellipse(X1 - DotRadius, Y1 - DotRadius, X1 + DotRadius + 1, Y1 + DotRadius + 1);
  if (DotAtEnd) canvas.Ellipse(X2 - DotRadius, Y2 - DotRadius, X2 + DotRadius + 1, Y2 + DotRadius + 1);
}

bool TSegment::HitTest(TPoint pixel, const TCanvas& canvas) const {
  const TRect b = GetBounds();
  // The bounds are converted to device units because the point is given in pixels.
  return TRect(canvas.LPtoDP(b.TopLeft()), canvas.LPtoDP(b.BottomRight())).Contains(pixel);
}
