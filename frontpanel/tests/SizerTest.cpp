// Selection frames: handle geometry, the band arithmetic, dragging with the
// mouse, and the hint box's lines.
#include <QTest>

#include "PanelFixture.h"
#include "frontpanel/FP_Decorations.h"

namespace {

// A scale whose width follows its height: ratio 2, frame width 2 (F = 4).
class TRatioElement : public TPanelElement {
 public:
  // The frame is 12 larger than its element and starts 6 before it, so these bounds belong to the
  // 100 by 60 frame at the origin used below.
  TRatioElement() {
    BorderWidth = 2;
    SetBounds(6, 6, 88, 48);
  }
  Extended GetAspectRatio() const override { return 2; }
};

using SelectionFrames = PanelTest;

// The undragged band is {5, 5, 95, 55}, and a dragged one keeps height = (width - F) / 2 + F.
// Handle 1 at (+10, +4) leaves a width of 80, so the height is 76 / 2 + 4 = 42 and the top moves
// to 13. Handle 3 at (+3, +8) makes the height 58, so the width is 54 * 2 + 4 = 112 and the left
// edge goes to -17. The corner handles 1, 3, 7 and 8 come twice, once led by each direction.
TEST_F(SelectionFrames, ComputeBandFollowsTheRatioPerHandle) {
  TRatioElement e;
  ElementCell cell{&e};
  TSizer s;
  s.setGeometry(0, 0, 100, 60);  // w 100, h 60
  s.Cell = &cell;
  s.SizeStart = {0, 0};
  // Mouse at (+10, +4): horizontal; at (+3, +8): vertical. r = 2, F = 4.
  const struct {
    int handle;
    TPoint p;
    TRect band;
  } cases[] = {
      {1, {10, 4}, {15, 13, 95, 55}},  {1, {3, 8}, {15, 13, 95, 55}},  {2, {10, 4}, {15, 5, 95, 47}},
      {3, {10, 4}, {15, 5, 95, 47}},   {3, {3, 8}, {-17, 5, 95, 63}},  {4, {3, 8}, {5, 13, 85, 55}},
      {5, {3, 8}, {5, 5, 117, 63}},    {6, {10, 4}, {5, 5, 105, 57}},  {7, {10, 4}, {5, 3, 105, 55}},
      {7, {3, 8}, {5, 13, 85, 55}},    {8, {10, 4}, {5, 5, 105, 57}},  {8, {3, 8}, {5, 5, 117, 63}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    s.SizingHandle = c.handle;
    EXPECT_EQ(s.ComputeBand(c.p, false), c.band);
  }
}

TEST_F(SelectionFrames, HandlesAreGreyWhereTheElementCannotBeSized) {
  class TFixedWidth : public TPanelElement {
   public:
    bool GetBisteHSkalierbar() const override { return false; }
  } e;
  ElementCell cell{&e};
  TSizer s;
  s.setGeometry(0, 0, 100, 60);
  s.Cell = &cell;
  s.LayoutHandles();
  // The array counts from 0 and the handle numbers from 1, so this is handle 8, bottom right. It
  // still gets its place although it cannot be used; HandleAt answers 0 for such a handle as it
  // does for none.
  EXPECT_EQ(s.Handles[7], (TRect{94, 54, 99, 59}));
  EXPECT_EQ(s.HandleAt({2, 2}), 0);    // corner: needs both
  EXPECT_EQ(s.HandleAt({50, 2}), 4);   // top middle
  EXPECT_EQ(s.HandleAt({96, 30}), 0);  // right middle
}

// dx is how far the mouse goes, moved how far the frames and elements have to follow.
struct TDragCase {
  const char* name;
  Qt::KeyboardModifiers mods;
  int dx;
  int moved;
};

TEST_F(SelectionFrames, DraggingMovesTheSelectionInGridSteps) {
  // The fixture's grid is 16. The distance is snapped, not the position: 20 becomes 16 and the
  // element lands on 56, which is no multiple of 16. With Ctrl the full 20 count.
  const TDragCase cases[] = {{"grid", Qt::NoModifier, 20, 16}, {"ctrl", Qt::ControlModifier, 20, 20}};
  for (const TDragCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDesign d;
    d.SetSize(400, 300);
    TFP_Element* a = d.AddElement("TRahmen");
    a->SetBounds(40, 40, 100, 40);
    TFP_Element* b = d.AddElement("TRahmen");
    b->SetBounds(40, 120, 100, 40);
    d.SelectElement(0);
    d.SelectElement(1);
    TSizer* frame = d.Selection()[0];
    const QPoint start(30, 20);
    // The point lies inside the frame and away from its handles, so the press starts a move and
    // not a sizing.
    QTest::mousePress(frame, Qt::LeftButton, c.mods, start);
    // Sent through mouseEvent because the move has to carry the modifiers, which QTest::mouseMove
    // does not take.
    QTest::mouseEvent(QTest::MouseMove, frame, Qt::NoButton, c.mods, start + QPoint(c.dx, 0));
    // The press moved nothing; the move moved both frames.
    EXPECT_EQ(frame->x(), 34 + c.moved);
    EXPECT_EQ(d.Selection()[1]->x(), 34 + c.moved);
    QTest::mouseRelease(frame, Qt::LeftButton, c.mods, start + QPoint(c.dx, 0));
    // During the drag the test looks at the frames only; the elements' own positions are read
    // after the release and this call.
    d.Deselect(-1);
    EXPECT_EQ(a->Left, 40 + c.moved);
    EXPECT_EQ(b->Left, 40 + c.moved);
  }
}

TEST_F(SelectionFrames, ResizingLeavesTheFrameTwelveLargerThanTheElement) {
  TDesign d;
  d.SetSize(400, 300);
  TFP_Element* e = d.AddElement("TRahmen");
  e->SetBounds(40, 40, 100, 40);
  d.SelectElement(0);
  TSizer* frame = d.Selection()[0];
  ASSERT_TRUE(frame->Sizeable());
  // Bottom-right handle, dragged 20 right and 10 down with Ctrl (no grid).
  const QPoint handle(frame->width() - 3, frame->height() - 3);
  QTest::mousePress(frame, Qt::LeftButton, Qt::ControlModifier, handle);
  QTest::mouseEvent(QTest::MouseMove, frame, Qt::NoButton, Qt::ControlModifier, handle + QPoint(20, 10));
  QTest::mouseRelease(frame, Qt::LeftButton, Qt::ControlModifier, handle + QPoint(20, 10));
  EXPECT_EQ(e->Width, 120);
  EXPECT_EQ(e->Height, 50);
  EXPECT_EQ(frame->width(), e->Width + 12);
  EXPECT_EQ(frame->height(), e->Height + 12);
  EXPECT_TRUE(globals::ProjectModified);
}

TEST_F(SelectionFrames, HintBoxLines) {
  const struct {
    const char* text;
    // A carriage return at the end opens no empty line, and of two in a row the second stays at
    // the head of the next line.
    std::vector<std::string> lines;
  } cases[] = {{"A\rB", {"A", "B"}}, {"A\r", {"A"}}, {"A\r\rB", {"A", "\rB"}}, {"Ein Hinweis", {"Ein Hinweis"}}};
  for (const auto& c : cases) {
    THintBox box;
    box.SetText(c.text);
    EXPECT_EQ(box.Lines(), c.lines) << c.text;
  }
  THintBox box;
  box.SetText("A\rB");
  // The same box is filled again with less text, so it has to shrink and not just grow.
  const int two = box.height();
  box.SetText("A");
  EXPECT_GT(two, box.height());
}

}  // namespace
