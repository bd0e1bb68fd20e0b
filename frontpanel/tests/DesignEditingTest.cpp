// Editing a design: alignment, edge limits of moving, the rubber band and
// which menu commands the selection allows.
#include <QMenu>
#include <QTest>

#include "PanelFixture.h"
#include "testsupport/frontpanel/StateElement.h"

namespace {

// Drives a design surface through selecting, aligning, moving and opening its menu, then checks
// where elements ended up, what is selected and what is enabled. The fixture's design is new for
// each test and measures 400 by 300. Alignment and moving are called directly on a selection,
// while the rubber band is driven by mouse events. Two table tests build their own design per case
// so that indices start at 0 again; the others let elements gather in the shared one.
class DesignEditing : public PanelTest {
 protected:
  // The test classes must be registered before the menu test adds a TStateTestElement by name.
  void SetUp() override {
    PanelTest::SetUp();
    RegisterStateTestClasses();
    d.SetSize(400, 300);
  }
  TFP_Element* Add(const char* cls, int left, int top, int width, int height) {
    TFP_Element* e = d.AddElement(cls);
    e->SetBounds(left, top, width, height);
    return e;
  }
  TDesign d;
};

TEST_F(DesignEditing, OneElementSnapsToTheGridWithHalvesToEven) {
  const struct {
    // Kinds 0 and 1 place the left and right edge, 2 and 3 the top and bottom edge, 4 and 5 the
    // horizontal and vertical centre. The axis not concerned keeps its value.
    int kind, left, top, width, height, wantLeft, wantTop;
  } cases[] = {
      {4, 23, 10, 40, 20, 28, 10},   // Rnd((23+20)/16)*16 - 20
      {0, 24, 10, 40, 20, 32, 10},   // 1.5 -> 2
      {0, 40, 10, 40, 20, 32, 10},   // 2.5 -> 2
      {1, 23, 10, 40, 20, 24, 10},   // Rnd(63/16)*16 - 40
      {2, 5, 23, 40, 20, 5, 16},     // Rnd(23/16)*16
      {3, 5, 23, 40, 20, 5, 28},     // Rnd(43/16)*16 - 20
      {5, 5, 23, 40, 21, 5, 22},     // Rnd(33.5/16)*16 - Rnd(10.5)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind * 1000 + c.left);
    TFP_Element* e = Add("TRahmen", c.left, c.top, c.width, c.height);
    // Elements of earlier cases are still in the design, so the index is looked up and not fixed
    // at 0.
    d.SelectElement(d.IndexOfElement(e));
    d.AlignSelection(c.kind);
    EXPECT_TRUE(d.IsSelected(e));
    // The place is read only once the element is deselected and out of its sizer frame.
    d.Deselect(-1);
    EXPECT_EQ(e->Left, c.wantLeft);
    EXPECT_EQ(e->Top, c.wantTop);
  }
  // Without a grid the element stays.
  panel::GridSize = 1;
  // With the grid of 16, kind 0 would give Rnd(23/16)*16 = 16, so an unchanged 23 shows the
  // difference.
  TFP_Element* e = Add("TRahmen", 23, 10, 40, 20);
  d.SelectElement(d.IndexOfElement(e));
  d.AlignSelection(0);
  d.Deselect(-1);
  EXPECT_EQ(e->Left, 23);
}

TEST_F(DesignEditing, SeveralAlignToTheLastSelected) {
  const struct {
    // Kind 4 puts both centres on 100 + 50/2 = 125, so the left edge becomes 125 - 30/2 = 110.
    // That is no multiple of 16: several elements follow the reference, not the grid.
    int kind, wantLeft, wantTop;
  } cases[] = {{0, 100, 10}, {1, 100 + 50 - 30, 10}, {2, 10, 60}, {3, 10, 60 + 40 - 20}, {4, 125 - 15, 10},
               {5, 10, 80 - 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TDesign design;
    design.SetSize(400, 300);
    TFP_Element* a = design.AddElement("TRahmen");
    a->SetBounds(10, 10, 30, 20);
    TFP_Element* ref = design.AddElement("TRahmen");
    ref->SetBounds(100, 60, 50, 40);
    design.SelectElement(0);
    // The order matters: selecting index 1 last makes it the reference that must not move.
    design.SelectElement(1);
    design.AlignSelection(c.kind);
    // Aligning several drops the selection, whereas a single aligned element stays selected.
    EXPECT_TRUE(design.Selection().empty());
    EXPECT_EQ(a->Left, c.wantLeft);
    EXPECT_EQ(a->Top, c.wantTop);
    EXPECT_EQ(ref->Left, 100);
    EXPECT_EQ(ref->Top, 60);
  }
}

// Left and top stop 6 px beyond the edge; right and bottom refuse the step.
TEST_F(DesignEditing, MovingStopsAtTheEdges) {
  // The 6 px are the sizer's margin: an element at 10 moved by -30 ends at 0, its frame at -6. On
  // the right, 350 + 20 + 40 = 410 exceeds 400, so x stays 350 while y still moves to 116.
  const struct {
    const char* name;
    int left, top, stepX, stepY, wantLeft, wantTop;
  } cases[] = {
      {"left is shortened", 10, 100, -30, 0, 0, 100},
      {"top is shortened", 100, 10, 0, -30, 100, 0},
      {"right is refused", 350, 100, 20, 16, 350, 116},
      {"bottom is refused", 100, 250, 16, 20, 116, 250},
      {"inside", 100, 100, 16, -16, 116, 84},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDesign design;
    design.SetSize(400, 300);
    TFP_Element* e = design.AddElement("TRahmen");
    e->SetBounds(c.left, c.top, 40, 40);
    design.SelectElement(0);
    TSizer* s = design.Selection()[0];
    // The step is set on the sizer by hand, without mouse events; SelectionMoved then applies it.
    s->Moving = true;
    s->StepX = c.stepX;
    s->StepY = c.stepY;
    design.SelectionMoved(s);
    design.Deselect(-1);
    EXPECT_EQ(e->Left, c.wantLeft);
    EXPECT_EQ(e->Top, c.wantTop);
  }
}

TEST_F(DesignEditing, RubberBandSelectsWhatItTouches) {
  TFP_Element* a = Add("TRahmen", 40, 40, 40, 40);
  TFP_Element* b = Add("TRahmen", 120, 40, 40, 40);
  TFP_Element* c = Add("TRahmen", 300, 200, 40, 40);
  // A click on empty ground selects nothing.
  QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  QTest::mouseRelease(&d, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  EXPECT_TRUE(d.Selection().empty());
  // From below-right up to the first element's middle: a and b.
  QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  // The band spans 60 to 200 across and 60 to 150 down. It covers only a quarter of the first
  // element, so touching is enough.
  QTest::mouseMove(&d, QPoint(60, 60));
  EXPECT_TRUE(d.BandDrawn());
  QTest::mouseRelease(&d, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
  EXPECT_FALSE(d.BandDrawn());
  EXPECT_TRUE(d.IsSelected(a));
  EXPECT_TRUE(d.IsSelected(b));
  EXPECT_FALSE(d.IsSelected(c));
  // Shift keeps the selection and adds.
  QTest::mousePress(&d, Qt::LeftButton, Qt::ShiftModifier, QPoint(280, 180));
  QTest::mouseMove(&d, QPoint(310, 210));
  QTest::mouseRelease(&d, Qt::LeftButton, Qt::ShiftModifier, QPoint(310, 210));
  EXPECT_EQ(d.Selection().size(), 3u);
  // Without Shift a click elsewhere drops it.
  QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, QPoint(200, 280));
  QTest::mouseRelease(&d, Qt::LeftButton, Qt::NoModifier, QPoint(200, 280));
  EXPECT_TRUE(d.Selection().empty());
}

TEST_F(DesignEditing, MenuCommandsFollowTheSelection) {
  Add("TRahmen", 10, 10, 40, 40);
  Add("TRahmen", 60, 10, 40, 40);
  Add("TStateTestElement", 110, 10, 40, 40);
  Add("TDesign", 200, 10, 40, 40);
  Add("TSkale", 10, 100, 40, 40);
  // These are positions in the menu's action list, where Qt counts separators too; inserting an
  // entry shifts them.
  enum { kProps = 0, kFrame = 1, kDelete = 13, kDuplicate = 15 };
  const struct {
    const char* name;
    std::vector<int> selected;
    bool props, frame, del;
  } cases[] = {
      {"nothing", {}, true, true, false},
      {"two frames", {0, 1}, true, false, true},
      {"decorations of two classes", {0, 4}, false, false, true},
      {"with a non-decoration", {0, 1, 2}, false, false, false},
      {"a nested design", {3}, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d.Deselect(-1);
    // Indices follow the order of the Add calls above: 2 is the non-decoration, 3 the nested
    // design, 4 the scale.
    for (int i : c.selected) d.SelectElement(i);
    d.PopupMenuPopup();
    const QList<QAction*> items = d.PopupMenu()->actions();
    EXPECT_EQ(items[kProps]->isEnabled(), c.props);
    EXPECT_EQ(items[kFrame]->isEnabled(), c.frame);
    EXPECT_EQ(items[kDelete]->isEnabled(), c.del);
    EXPECT_EQ(items[kDuplicate]->isEnabled(), c.del);
  }
  // With linked tabs the menu offers a new panel and one item per tab.
  d.TabLink = [] { return std::vector<std::string>{"A", "B"}; };
  d.PopupMenuPopup();
  // Opening the menu again must not append the tab entries a second time.
  d.PopupMenuPopup();
  const QList<QAction*> items = d.PopupMenu()->actions();
  // Stops the test here, since a shorter list would make the indices 17 and 18 invalid.
  ASSERT_EQ(items.size(), 19);
  EXPECT_EQ(items[17]->objectName(), "NEUEFP");
  EXPECT_EQ(items[18]->menu()->actions().size(), 4);
}

}  // namespace
