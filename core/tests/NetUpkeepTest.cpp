/*
 * Checks the wire upkeep of a sheet on small hand-made layouts with the expected pieces, dots and
 * pin marks written out. The tests draw wires or add bare segments, run an operation such as
 * detaching, deleting or normalising, and look the resulting pieces up by their end points. Gates
 * are placed through one helper, and wire positions are taken from their pins where a connection
 * matters. Segment pointers fetched before a further operation are used again only where that
 * piece is expected to survive it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"

namespace {

// The match is directional: a must be the start, so give the left or upper point first. Returns
// null if no such piece exists, which the tests use to detect a missing split or merge.
TSegment* SegmentAt(const TPlatine& sheet, TPoint a, TPoint b) {
  for (TSegment* s : FreeSegments(sheet))
    if (s->Start() == a && s->End() == b) return s;
  return nullptr;
}

// A gate on the sheet, deselected like after placing it.
TTestAnd* PlaceGate(TPlatine& sheet, int x, int y) {
  auto gate = MakeObject<TTestAnd>();
  gate->X = x;
  gate->Y = y;
  gate->LayoutPins();
  TTestAnd* g = sheet.Add(std::move(gate));
  sheet.SetAllSelected(false);
  return g;
}

}  // namespace

// Two ends meet at (100,0) and nothing else does, so the pieces become one and no trace of the
// joint remains.
TEST(NetUpkeep, ContinuingWireMergesIntoOne) {
  TPlatine sheet;
  sheet.AddWire({0, 0}, {100, 0});
  sheet.AddWire({100, 0}, {200, 0});
  auto wires = FreeSegments(sheet);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(wires[0]->Start(), TPoint(0, 0));
  EXPECT_EQ(wires[0]->End(), TPoint(200, 0));
  EXPECT_TRUE(sheet.WorkList.empty());
}

// The branch ends in the middle of the vertical wire, which is cut there. Three ends then meet at
// (100,0) and each gets a dot, while the outer ends stay plain.
TEST(NetUpkeep, TJunctionSplitsAndSetsDots) {
  TPlatine sheet;
  sheet.AddWire({100, -100}, {100, 100});
  sheet.AddWire({0, 0}, {100, 0});
  ASSERT_EQ(FreeSegments(sheet).size(), 3u);
  TSegment* upper = SegmentAt(sheet, {100, -100}, {100, 0});
  TSegment* lower = SegmentAt(sheet, {100, 0}, {100, 100});
  TSegment* branch = SegmentAt(sheet, {0, 0}, {100, 0});
  ASSERT_TRUE(upper && lower && branch);
  EXPECT_TRUE(upper->DotAtEnd);
  EXPECT_TRUE(lower->DotAtStart);
  EXPECT_TRUE(branch->DotAtEnd);
  EXPECT_FALSE(upper->DotAtStart);
  EXPECT_FALSE(branch->DotAtStart);
}

// The pin segment counts as an end too. One wire makes two ends at the pin: wired, but no dot. The
// second wire makes three, and the dot appears on both wires.
TEST(NetUpkeep, WireAtPinEndMarksWiredAndTwoWiresGiveADot) {
  TPlatine sheet;
  TTestAnd* gate = PlaceGate(sheet, 300, 300);
  TBauteilPin& pin = *gate->Inputs[0];
  const TPoint end{pin.X, pin.Y};
  sheet.AddWire({end.X - 100, end.Y}, end);
  EXPECT_TRUE(pin.Wired);
  TSegment* first = SegmentAt(sheet, {end.X - 100, end.Y}, end);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->DotAtEnd);

  sheet.AddWire({end.X, end.Y - 100}, end);
  TSegment* second = SegmentAt(sheet, {end.X, end.Y - 100}, end);
  ASSERT_NE(second, nullptr);
  // This reads the pointer fetched before the second wire was drawn, so the first piece must still
  // be the same object.
  EXPECT_TRUE(first->DotAtEnd);
  EXPECT_TRUE(second->DotAtEnd);
  EXPECT_EQ(FreeSegments(sheet).size(), 2u) << "never merged through a pin";
}

TEST(NetUpkeep, CollinearWiresAtAPinStayApart) {
  TPlatine sheet;
  TTestAnd* gate = PlaceGate(sheet, 300, 300);
  const TPoint end{gate->Inputs[0]->X, gate->Inputs[0]->Y};
  sheet.AddWire({end.X - 100, end.Y}, end);
  // The joint lies 100 left of the pin, where just these two wires meet. The merged wire therefore
  // runs from end.X - 200 to the pin and stops there.
  sheet.AddWire({end.X - 200, end.Y}, {end.X - 100, end.Y});
  // The second wire continues the first: they merge, the pin segment stays.
  EXPECT_NE(SegmentAt(sheet, {end.X - 200, end.Y}, end), nullptr);
  EXPECT_EQ(gate->Inputs[0]->Segment->Start(), end);
}

TEST(NetUpkeep, DraggingAComponentAwayDetachesItsPins) {
  TPlatine sheet;
  TTestAnd* gate = PlaceGate(sheet, 300, 300);
  TBauteilPin& pin = *gate->Inputs[0];
  const TPoint end{pin.X, pin.Y};
  sheet.AddWire({end.X - 100, end.Y}, end);
  sheet.AddWire({end.X, end.Y - 100}, end);
  TSegment* first = SegmentAt(sheet, {end.X - 100, end.Y}, end);
  ASSERT_TRUE(first->DotAtEnd);

  sheet.SetObjectSelected(gate, true);
  // Before this the pin segment and two wires meet at the point. With the gate selected its pin
  // segment no longer counts, which leaves two ends: no dot, and a pin without a connection.
  sheet.DetachSelectedWires();
  EXPECT_FALSE(pin.Wired);
  EXPECT_FALSE(first->DotAtEnd) << "two wire ends remain at the point";
}

TEST(NetUpkeep, SelectOpenWire) {
  TPlatine sheet;
  TTestAnd* a = PlaceGate(sheet, 300, 300);
  TTestAnd* b = PlaceGate(sheet, 800, 300);
  const TPoint out{a->Outputs[0]->X, a->Outputs[0]->Y};
  const TPoint in{b->Inputs[0]->X, b->Inputs[0]->Y};
  // The pins differ by 20 in Y, so the route needs the short vertical piece at X 600 and has three
  // wires.
  ASSERT_EQ(out.Y, 360);
  ASSERT_EQ(in.Y, 340);
  sheet.AddWire(out, {600, out.Y});
  sheet.AddWire({600, out.Y}, {600, in.Y});
  sheet.AddWire({600, in.Y}, in);
  EXPECT_FALSE(sheet.SelectOpenWire());

  // Both ends of this wire are free, unlike those of the route, whose ends meet a pin or the next
  // piece.
  sheet.AddWire({600, 600}, {700, 600});
  sheet.AddSegment({900, 900}, {900, 900});  // zero length: dropped
  EXPECT_TRUE(sheet.SelectOpenWire());
  EXPECT_TRUE(SegmentAt(sheet, {600, 600}, {700, 600})->Selected);
  // Three pieces of the route and the loose wire; the zero-length piece is not among them.
  EXPECT_EQ(FreeSegments(sheet).size(), 4u);
}

TEST(NetUpkeep, PinCountChangeRebuildsPinSegments) {
  TPlatine sheet;
  TTestAnd* gate = PlaceGate(sheet, 300, 300);
  gate->SetInputCount(4);
  int pinSegments = 0;
  for (TBauteil* o : sheet.Objects)
    if (auto* s = dynamic_cast<TSegment*>(o); s && s->Owner == gate) ++pinSegments;
  // Four inputs and one output, so no segment of the former pins may remain on the sheet.
  EXPECT_EQ(pinSegments, 5);
  for (auto& pin : gate->Inputs) {
    ASSERT_NE(pin->Segment, nullptr);
    EXPECT_EQ(pin->Segment->Start(), TPoint(pin->X, pin->Y));
  }
}

TEST(NetUpkeep, RubberBandsWhereSelectedMeetsUnselected) {
  TPlatine sheet;
  TTestAnd* gate = PlaceGate(sheet, 300, 300);
  const TPoint end{gate->Inputs[0]->X, gate->Inputs[0]->Y};
  sheet.AddWire({end.X - 100, end.Y}, end);
  sheet.SetObjectSelected(gate, true);
  sheet.CollectRubberBands();
  // One wire meets the selected gate, hence a single band, anchored at the pin where the two
  // touch.
  ASSERT_EQ(sheet.RubberBands.size(), 1u);
  EXPECT_EQ(sheet.RubberBands[0]->Anchor, end);
  sheet.RubberBands[0]->MoveBy({0, 40});
  EXPECT_TRUE(sheet.RubberBands[0]->IsStraight());
  // The moves add up: after (0,40) the band is still vertical, after a further (20,0) it is offset
  // by (20,40) and slanted.
  sheet.RubberBands[0]->MoveBy({20, 0});
  EXPECT_FALSE(sheet.RubberBands[0]->IsStraight());
}

TEST(NetUpkeep, DeletingTheStemOfATLeavesNoDotOnTheRejoinedWire) {
  TPlatine sheet;
  sheet.AddWire({100, -100}, {100, 100});
  sheet.AddWire({0, 0}, {100, 0});
  TSegment* branch = SegmentAt(sheet, {0, 0}, {100, 0});
  ASSERT_NE(branch, nullptr);
  sheet.SetObjectSelected(branch, true);
  // Without the branch two ends remain at (100,0) and the halves rejoin. The upper half had its
  // dot at its end, which now lies at (100,100), so the dot has to be cleared during the merge.
  sheet.DeleteSelected();
  auto wires = FreeSegments(sheet);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(wires[0]->Start(), TPoint(100, -100));
  EXPECT_EQ(wires[0]->End(), TPoint(100, 100));
  EXPECT_FALSE(wires[0]->DotAtStart);
  EXPECT_FALSE(wires[0]->DotAtEnd) << "the dot of the junction must not move to the far end";
}

// A sheet being read counts its dots before the split: the dots stay as they were read,
// and a junction that only the split makes gets its dot at the next reading.
TEST(NetUpkeep, ReadingCountsTheDotsBeforeItSplits) {
  TPlatine sheet;
  // Bare pieces: a branch ending on the middle of a wire.
  sheet.AddSegment({100, -100}, {100, 100});
  sheet.AddSegment({0, 0}, {100, 0});
  // Returns how many of the three ends at the junction have a dot, or -1 if the split is missing,
  // so that a failed split cannot pass for zero dots.
  auto junctionDots = [&sheet] {
    TSegment* upper = SegmentAt(sheet, {100, -100}, {100, 0});
    TSegment* lower = SegmentAt(sheet, {100, 0}, {100, 100});
    TSegment* branch = SegmentAt(sheet, {0, 0}, {100, 0});
    EXPECT_TRUE(upper && lower && branch) << "split at the junction";
    if (!upper || !lower || !branch) return -1;
    return int{upper->DotAtEnd} + int{lower->DotAtStart} + int{branch->DotAtEnd};
  };
  sheet.NormalizeWires();
  // During the first run's count only the branch ends at (100,0), and one end sets no dot. The
  // second run starts with three pieces ending there, which blocks a merge and gives three dots.
  EXPECT_EQ(junctionDots(), 0);
  sheet.NormalizeWires();
  EXPECT_EQ(junctionDots(), 3);
  EXPECT_EQ(FreeSegments(sheet).size(), 3u);
}
