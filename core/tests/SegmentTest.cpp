/*
 * Checks the geometry of a wire segment, first on loose segments and then on those that pins own.
 * The loose ones are set through SetEnds and need no sheet. The pin tests place a component on a
 * sheet first, since pins, their segments and the body edges used for hit testing come from it.
 */
#include <gtest/gtest.h>

#include "core/Makro.h"
#include "testsupport/core/TestComponents.h"

TEST(Segment, OrderEndsAndHelpers) {
  TSegment s;
  s.SetEnds({0, 100}, {0, 40});
  s.OrderEnds();
  EXPECT_EQ(s.Start(), TPoint(0, 40));
  EXPECT_EQ(s.End(), TPoint(0, 100));
  EXPECT_TRUE(s.IsVertical());

  TSegment h;
  h.SetEnds({200, 40}, {20, 40});
  h.OrderEnds();
  EXPECT_EQ(h.Start(), TPoint(20, 40));
  EXPECT_FALSE(h.IsVertical());

  TSegment zero;
  zero.SetEnds({5, 5}, {5, 5});
  zero.OrderEnds();
  EXPECT_EQ(zero.Start(), TPoint(5, 5));
}

TEST(Segment, ContainsInnerPointExcludesEndsAndExtension) {
  TSegment s;
  s.SetEnds({0, 40}, {0, 100});
  EXPECT_TRUE(s.ContainsInnerPoint({0, 41}));
  EXPECT_FALSE(s.ContainsInnerPoint({0, 40}));
  EXPECT_FALSE(s.ContainsInnerPoint({0, 100}));
  EXPECT_FALSE(s.ContainsInnerPoint({0, 120}));
  EXPECT_FALSE(s.ContainsInnerPoint({1, 50}));
}

TEST(Segment, BoundsAndMove) {
  TSegment s;
  s.SetEnds({20, 40}, {200, 40});
  // The bounds reach 8 beyond the line on each side: 20 - 8 = 12 and 40 + 8 = 48.
  EXPECT_EQ(s.GetBounds(), TRect(12, 32, 208, 48));
  s.MoveBy({10, -20});
  EXPECT_EQ(s.Start(), TPoint(30, 20));
  EXPECT_EQ(s.End(), TPoint(210, 20));
}

TEST(Segment, PinHitAreasAreHalfOpen) {
  TPlatine sheet;
  auto* gate = sheet.Add(MakeObject<TTestAnd>());
  TSegment* in0 = gate->Inputs[0]->Segment;
  TSegment* out0 = gate->Outputs[0]->Segment;
  ASSERT_TRUE(in0 && out0);
  const TPoint pe = gate->Inputs[0]->X == in0->X1 ? in0->Start() : TPoint{};
  // The area runs from -10 up to but not including +10, so +9 still hits.
  EXPECT_EQ(in0->HitPinEnd({pe.X - 10, pe.Y - 10}), pe);
  EXPECT_FALSE(in0->HitPinEnd({pe.X + 10, pe.Y}));
  EXPECT_TRUE(sheet.PinEndAt({pe.X + 9, pe.Y + 9}));

  // Stubs meet the body at its left edge for inputs and its right edge for outputs.
  EXPECT_TRUE(in0->HitPinStub({gate->Body.Left - 10, in0->Y1}));
  EXPECT_FALSE(in0->HitPinStub({gate->Body.Left + 10, in0->Y1}));
  EXPECT_TRUE(out0->HitPinStub({gate->Body.Right, out0->Y1 + 9}));
  EXPECT_EQ(sheet.PinStubAt({gate->Body.Right, out0->Y1}), out0);

  // Mirroring swaps the body edges, while the same segment pointers stay in use.
  gate->SetMirrored(true);
  EXPECT_TRUE(in0->HitPinStub({gate->Body.Right, in0->Y1}));
  EXPECT_TRUE(out0->HitPinStub({gate->Body.Left, out0->Y1}));

  // A segment that belongs to no pin has neither hit area, even at its own start.
  TSegment wire;
  EXPECT_FALSE(wire.HitPinEnd(wire.Start()));
  EXPECT_FALSE(wire.HitPinStub(wire.Start()));
}

TEST(Segment, MacroPinsCannotBeInvertedByAClick) {
  TPlatine sheet;
  auto* macro = sheet.Add(MakeObject<TMakro>());
  macro->SetInputCount(1);
  TSegment* s = macro->Inputs[0]->Segment;
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->HitPinStub({macro->Body.Left, s->Y1}));
}
