// Wire segments: free wires (horizontal or vertical) and the hidden
// zero-length segment at every component pin.
#pragma once

#include "core/Bauteil.h"

class TSegment : public TBauteil {
 public:
  TSegment() : TBauteil(TSegmentTag{}) {}

  int X1 = 0;
  int Y1 = 0;
  int X2 = 10;
  int Y2 = 10;
  // 0 = not numbered; set at every start.
  int NetNumber = 0;
  bool DotAtEnd = false;
  bool DotAtStart = false;
  int DotRadius = 6;
  // Pin segments: the component, the side (1 = input, 0 = output) and the pin index.
  TIOBauteil* Owner = nullptr;
  std::uint8_t Side = 0;
  int PinIndex = 0;
  // While running: the output that drives this wire's net, none when undriven.
  TBauteilPin* Signal = nullptr;
  // The level last shown by the line-state display.
  bool High = false;

  bool IsPinSegment() const { return Owner != nullptr; }
  TPoint Start() const { return {X1, Y1}; }
  TPoint End() const { return {X2, Y2}; }
  void SetEnds(TPoint a, TPoint b) { X1 = a.X; Y1 = a.Y; X2 = b.X; Y2 = b.Y; }
  // The pin this pin segment stands for; none for a free segment.
  TBauteilPin* Pin() const;

  void Paint(TCanvas& canvas) override;
  bool HitTest(TPoint pixel, const TCanvas& canvas) const override;
  std::optional<TPoint> HitPinEnd(TPoint p) const override;
  bool HitPinStub(TPoint p) const override;
  void MoveBy(TPoint offset) override;
  TRect GetBounds() const override { return {X1 - 8, Y1 - 8, X2 + 8, Y2 + 8}; }
  // SegmentRecord: Tag, the ends, the two dots; the same in every format version.
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;

  void OrderEnds();
  bool IsVertical() const { return X1 == X2; }
  // Strictly between the ends; assumes ordered ends.
  bool ContainsInnerPoint(TPoint p) const;
};

// The object as a wire segment, none if it is something else.
inline TSegment* AsSegment(TBauteil* o) { return o && o->IsSegment() ? static_cast<TSegment*>(o) : nullptr; }
inline const TSegment* AsSegment(const TBauteil* o) {
  return o && o->IsSegment() ? static_cast<const TSegment*>(o) : nullptr;
}
