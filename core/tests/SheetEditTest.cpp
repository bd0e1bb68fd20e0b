/*
 * Drives a sheet through the steps of an editing session and checks the objects left behind, then
 * tests the figures drawn over it while the mouse moves. Selection comes first in the sheet tests,
 * because dragging, copying, editing and reordering act on the selected objects. A drag with
 * rubber bands collects the bands after selecting, moves the selection and finishes with EndDrag,
 * which turns bands into wires or settles a paste. The figure tests draw either on a recording
 * canvas, where XOR drawing must cancel out, or into an overlay that holds the visible shapes.
 */
#include <gtest/gtest.h>

#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Text.h"
#include "core/Translate.h"
#include "core/XorFigures.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"
#include "testsupport/platform/CanvasCalls.h"
#include "testsupport/platform/TestDialogs.h"

namespace {

// A gate whose dialog answers OK and whose record carries a caption.
class TEditableGate : public TTestAnd {
 public:
  // The flag is set after the base Init, so nothing done there can override it.
  void Init() override {
    TTestAnd::Init();
    HasProperties = true;
  }
  int EditProperties() override {
    ++Edits;
    return 1;
  }
  // Shows which of several selected gates had its dialog opened.
  int Edits = 0;
};

// A gate whose dialog adds an input, as a user changing the input count does.
class TGrowingGate : public TEditableGate {
 public:
  // The base call keeps the edit count right; the extra input then changes the pins while the
  // sheet is still busy with the edit.
  int EditProperties() override {
    TEditableGate::EditProperties();
    SetInputCount(InputCount + 1);
    return 1;
  }
};

// A DDE server that counts how often the sheet numbers it and makes its items.
class TCountingServer : public TTestAnd, public IDdeServerComponent {
 public:
  // The number is still passed on to the base, because the paste test reads it back from each
  // object.
  void SetNumber(int n) override {
    TTestAnd::SetNumber(n);
    ++Numberings;
  }
  void CreateItems() override { ++ItemMakings; }
  void ClearItems() override {}
  // The counters are shared by all instances, since a paste creates objects the test holds no
  // pointer to. They must be reset before a measurement.
  static inline long Numberings = 0;
  static inline long ItemMakings = 0;
};

}  // namespace

TEST(SheetEdit, WireEndsFollowTheLargerDistanceOnTheGrid) {
  TPlatine sheet;
  struct Case {
    TPoint start, click, end;
  } cases[] = {
      {{100, 100}, {250, 130}, {240, 100}},  // 12.5 grid steps round to 12
      {{100, 100}, {270, 130}, {280, 100}},  // 13.5 round to 14
      {{100, 100}, {130, 250}, {100, 240}},
      {{100, 100}, {130, 130}, {100, 120}},  // a tie goes vertical; 6.5 steps round to 6
      {{100, 100}, {-50, 90}, {-40, 100}},
  };
  // The end keeps the start's coordinate on the shorter axis and is then snapped to steps of 20.
  // Halves go to the even step below zero too: -50 is -2.5 steps and becomes -2, which is -40.
  for (const Case& c : cases) {
    EXPECT_EQ(sheet.SnapToGrid(TPlatine::OrthogonalEnd(c.start, c.click)), c.end)
        << c.click.X << "," << c.click.Y;
  }
}

TEST(SheetEdit, DragPastTheSheetEdgeLeavesTheSelectionWhereItWas) {
  TPlatine sheet;
  auto* gate = Place<TTestAnd>(sheet, 19000, 1000);
  sheet.SetObjectSelected(gate, true);
  const TRect before = gate->GetBounds();
  // This distance would put the right edge at 20020, past the limit of 20000. The whole move is
  // refused rather than shortened.
  EXPECT_FALSE(sheet.DragSelectionBy({20000 - before.Right + 20, 0}));
  EXPECT_EQ(gate->GetBounds(), before);
  EXPECT_FALSE(sheet.DragSelectionBy({0, -before.Top - 20}));
  EXPECT_FALSE(sheet.DragMoved);
  // Up to the edge is allowed, rounded to the grid.
  const auto d = sheet.DragSelectionBy({20000 - before.Right - 9, 0});
  // The result is the distance really moved after rounding, so the gate's position is compared
  // with it and not with the requested distance. The pin segments have to travel along as well.
  ASSERT_TRUE(d);
  EXPECT_EQ(d->X % 20, 0);
  EXPECT_LE(gate->GetBounds().Right, 20000);
  EXPECT_EQ(gate->X, 19000 + d->X);
  EXPECT_EQ(gate->Inputs[0]->Segment->Start(), TPoint(gate->Inputs[0]->X, gate->Inputs[0]->Y));
  EXPECT_TRUE(sheet.DragMoved);
}

TEST(SheetEdit, StraightRubberBandsBecomeWiresAtTheEndOfTheDrag) {
  // Moved straight down the band stretches the vertical piece; moved aslant it stays loose.
  struct Case {
    TPoint move;
    int verticalEnd;
  } cases[] = {{{0, 200}, 200}, {{200, 200}, 0}};
  for (const Case& c : cases) {
    TPlatine sheet;
    auto* a = Place<TTestAnd>(sheet, 400, 400);
    auto* b = Place<TTestAnd>(sheet, 1200, 800);
    // A wire from a's output that bends down into b's first input: its vertical piece is b's.
    const TPoint out = End(*a->Outputs[0]), in = End(*b->Inputs[0]);
    sheet.AddWire(out, {800, out.Y});
    sheet.AddWire({800, out.Y}, {800, in.Y});
    sheet.AddWire({800, in.Y}, in);
    sheet.SetAllSelected(false);
    // Only the last horizontal piece goes with b; its left end is a rubber band.
    sheet.SetObjectSelected(b, true);
    // The vertical piece touches this point too, but with its other end, so comparing Start picks
    // the horizontal piece alone.
    for (TSegment* s : FreeSegments(sheet))
      if (s->Start() == TPoint(800, in.Y)) s->SetSelected(true);
    // Bands are collected once the selection is complete and before the first move, while the
    // moving and staying pieces still meet.
    sheet.CollectRubberBands();
    sheet.RubberBandsActive = !sheet.RubberBands.empty();
    ASSERT_TRUE(sheet.RubberBandsActive);
    ASSERT_TRUE(sheet.DragSelectionBy(c.move));
    sheet.EndDrag(true);
    // Takes the lower end of the vertical wire at x 800. After a move of (0, 200) the band
    // continues it by 200; after (200, 200) the band is slanted and the wire still ends at in.Y.
    int lowest = -1;
    for (TSegment* s : FreeSegments(sheet))
      if (s->IsVertical() && s->X1 == 800) lowest = std::max(lowest, s->Y2);
    EXPECT_EQ(lowest, in.Y + c.verticalEnd) << c.move.X;
    EXPECT_FALSE(sheet.Dragging);
    EXPECT_TRUE(sheet.UndoPending);
  }
}

TEST(SheetEdit, PasteEndsInThePreviousModeAndARightClickDeletesThePaste) {
  ClassRegistry().RegisterClass<TTestAnd>("TTestAnd");
  for (bool left : {true, false}) {
    TPlatine sheet;
    TMemoryStream buffer;
    sheet.CopyBuffer = &buffer;
    Place<TTestAnd>(sheet, 400, 400);
    sheet.SetAllSelected(true);
    sheet.CopySelection();
    sheet.SetAllSelected(false);
    // A mode other than Paste is set beforehand, so that the return to it can be told apart from a
    // fixed default.
    sheet.EditMode = TEditMode::Wire;
    sheet.PasteFromStream(buffer, 44);
    EXPECT_EQ(sheet.EditMode, TEditMode::Paste);
    sheet.EndDrag(left);
    EXPECT_EQ(sheet.EditMode, TEditMode::Wire);
    int gates = 0;
    for (TBauteil* o : sheet.Objects) gates += dynamic_cast<TTestAnd*>(o) != nullptr;
    // The original gate is always kept: a left click leaves it and the pasted one, a right click
    // only the original.
    EXPECT_EQ(gates, left ? 2 : 1);
  }
}

TEST(SheetEdit, ZOrderMovesTheSelectionToEitherEnd) {
  TPlatine sheet;
  auto* a = Place<TTestProbe>(sheet, 100, 100);
  auto* b = Place<TTestProbe>(sheet, 600, 100);
  auto* c = Place<TTestProbe>(sheet, 1100, 100);
  // Objects also holds the pin segments, so the order is compared for the components alone.
  auto components = [&] {
    std::vector<TBauteil*> out;
    for (TBauteil* o : sheet.Objects)
      if (dynamic_cast<TIOBauteil*>(o)) out.push_back(o);
    return out;
  };
  sheet.SetObjectSelected(a, true);
  sheet.SetObjectSelected(b, true);
  sheet.SendSelectedToBack();
  // The back is the start of Objects. The two selected objects arrive there in reversed order, so
  // a, b, c becomes b, a, c.
  EXPECT_EQ(components(), (std::vector<TBauteil*>{b, a, c}));
  sheet.SetAllSelected(false);
  sheet.SetObjectSelected(b, true);
  sheet.BringSelectedToFront();
  EXPECT_EQ(components(), (std::vector<TBauteil*>{a, c, b}));
}

TEST(SheetEdit, SwappingSidesMovesThePinSegmentsWithThePins) {
  TPlatine sheet;
  auto* gate = Place<TTestAnd>(sheet, 400, 400);
  const int inputX = gate->Inputs[0]->X;
  sheet.SetObjectSelected(gate, true);
  sheet.SwapSelectedSides();
  EXPECT_TRUE(gate->Mirrored);
  EXPECT_GT(gate->Inputs[0]->X, inputX);
  // Each pin must keep its segment, and the segment must start at the pin's new place, or the
  // drawing and the connections would drift apart.
  for (auto* list : {&gate->Inputs, &gate->Outputs})
    for (auto& pin : *list) {
      ASSERT_NE(pin->Segment, nullptr);
      EXPECT_EQ(pin->Segment->Start(), TPoint(pin->X, pin->Y));
    }
}

TEST(SheetEdit, ClickOnAPinStubInvertsThatPin) {
  TPlatine sheet;
  auto* gate = Place<TTestAnd>(sheet, 400, 400);
  // The stub is hit at the left body edge, at the height of the second input, so the first input
  // must stay as it was.
  const TPoint stub(gate->Body.Left, gate->Inputs[1]->Y);
  EXPECT_TRUE(sheet.InvertPinAt(stub));
  EXPECT_TRUE(gate->Inputs[1]->Inverted);
  EXPECT_FALSE(gate->Inputs[0]->Inverted);
  EXPECT_FALSE(sheet.InvertPinAt({5000, 5000}));
}

TEST(SheetEdit, WhichSelectionsCanBeEdited) {
  TPlatine sheet;
  auto* e1 = Place<TEditableGate>(sheet, 400, 400);
  auto* e2 = Place<TEditableGate>(sheet, 1000, 400);
  auto* plain = Place<TTestAnd>(sheet, 1600, 400);
  sheet.AddWire({100, 100}, {300, 100});
  TSegment* wire = FreeSegments(sheet).front();
  struct Case {
    std::vector<TBauteil*> selected;
    bool editable;
  } cases[] = {
      {{e1}, true},          {{plain}, false},   {{e1, e2}, true},
      {{e1, e2, wire}, true}, {{e1, plain}, false}, {{wire}, false},
  };
  // Wires are ignored beside editable gates but are not enough alone, and one gate without
  // properties blocks the whole selection.
  for (const Case& c : cases) {
    sheet.SetAllSelected(false);
    for (TBauteil* o : c.selected) sheet.SetObjectSelected(o, true);
    EXPECT_EQ(sheet.CanEditSelected(), c.editable) << c.selected.size();
  }
}

TEST(SheetEdit, EditingSeveralCopiesTheRecordOnRequestKeepingPositions) {
  if (!TranslationTableExists()) BuildTranslationTable();
  for (int answer : {IDYES, IDNO}) {
    TRecordingDialogs dialogs;
    dialogs.Answer(answer);
    TPlatine sheet;
    auto* e1 = Place<TEditableGate>(sheet, 400, 400);
    auto* e2 = Place<TEditableGate>(sheet, 1000, 600);
    e1->Caption = "Master";
    e1->Inputs[0]->Inverted = true;
    sheet.SetObjectSelected(e1, true);
    sheet.SetObjectSelected(e2, true);
    // Only the first gate opens its dialog. The single recorded request is therefore the question
    // whether the others should take over its properties.
    sheet.EditSelected();
    EXPECT_EQ(e1->Edits, 1);
    EXPECT_EQ(e2->Edits, 0);
    ASSERT_EQ(dialogs.Requests.size(), 1u);
    EXPECT_EQ(dialogs.Last().Text, "Sämtliche Eigenschaften für gewählte Objekte übernehmen?");
    EXPECT_EQ(e2->Caption, answer == IDYES ? "Master" : "AND");
    EXPECT_EQ(e2->Inputs[0]->Inverted, answer == IDYES);
    // The copied record includes caption and pin inversion but must not bring the position along,
    // or both gates would lie on top of each other.
    EXPECT_EQ(TPoint(e2->X, e2->Y), TPoint(1000, 600));
    EXPECT_EQ(e2->Inputs[0]->Segment->Start(), TPoint(e2->Inputs[0]->X, e2->Inputs[0]->Y));
  }
}

TEST(SheetEdit, EditingSeveralCopiesTheRecordWhenTheDialogChangedThePins) {
  if (!TranslationTableExists()) BuildTranslationTable();
  TRecordingDialogs dialogs;
  dialogs.Answer(IDYES);
  TPlatine sheet;
  auto* e1 = Place<TGrowingGate>(sheet, 400, 400);
  auto* e2 = Place<TGrowingGate>(sheet, 1000, 600);
  sheet.SetObjectSelected(e1, true);
  sheet.SetObjectSelected(e2, true);
  // No spare room: the new pin segments move the list elsewhere.
  sheet.Objects.shrink_to_fit();
  // The first gate gains an input during this call, so Objects can be reallocated; an iterator
  // into it kept across the dialog would be invalid afterwards.
  sheet.EditSelected();
  EXPECT_EQ(e1->Edits, 1);
  EXPECT_EQ(e2->Edits, 0);
  EXPECT_EQ(e2->InputCount, e1->InputCount);
  EXPECT_EQ(TPoint(e2->X, e2->Y), TPoint(1000, 600));
  for (auto& pin : e2->Inputs) {
    ASSERT_TRUE(pin->Segment);
    EXPECT_EQ(pin->Segment->Start(), TPoint(pin->X, pin->Y));
  }
}

TEST(SheetEdit, ObjectTreeListsComponentsSortedWithMacrosAsBranches) {
  TPlatine sheet;
  auto* b = Place<TEditableGate>(sheet, 400, 400);
  auto* a = Place<TEditableGate>(sheet, 1000, 400);
  b->Caption = "Beta";
  a->Caption = "Alpha";
  Place<TTestAnd>(sheet, 1600, 400);
  TMacroSetup m(sheet, 2000, 400, 1, 1);
  m.macro->Name = "Mak";
  Place<TEditableGate>(*m.inner, 800, 800)->Caption = "Inner";
  TObjectTreeNode root;
  sheet.FillObjectTree(root, [](const TBauteil* o) { return dynamic_cast<const TEditableGate*>(o) != nullptr; });
  // The filter drops the plain gate. The macro fails the filter as well, yet appears as a branch
  // for the accepted gate inside it.
  ASSERT_EQ(root.Children.size(), 3u);
  // Nodes are sorted by text, while numbers follow the order of placing: Beta came first and is
  // AND1. The macro's inner sheet counts from 1 again.
  EXPECT_EQ(root.Children[0].Text, "Alpha (AND2)");
  EXPECT_EQ(root.Children[1].Text, "Beta (AND1)");
  EXPECT_EQ(root.Children[2].Text, "Mak (" + m.macro->Prefix + "1)");
  ASSERT_EQ(root.Children[2].Children.size(), 1u);
  EXPECT_EQ(root.Children[2].Children[0].Text, "Inner (AND1)");
}

// ---- XOR figures ----

TEST(XorFigures, SelectorSquareAndCentred) {
  // The mouse moves 30 across and 10 down. Square takes the larger distance for both sides, giving
  // 130, 130; Centred makes the start the middle, so the rectangle also reaches back to 70, 70.
  struct Case {
    bool square, centred;
    TRect expected;
  } cases[] = {
      {false, false, {100, 100, 130, 110}},
      {true, false, {100, 100, 130, 130}},
      {true, true, {70, 70, 130, 130}},
  };
  for (const Case& c : cases) {
    TSelector s;
    s.StartAt({100, 100});
    s.Square = c.square;
    s.Centred = c.centred;
    s.MoveTo({130, 110});
    EXPECT_EQ(s.Current, c.expected);
    EXPECT_EQ(s.Drawn, c.expected);
  }
}

TEST(XorFigures, FrameSurroundsTheRectangleAndASecondDrawErasesIt) {
  constexpr int W = 80;
  TRecordingCanvas canvas(W, W);
  canvas.Brush.Color = 0x3080C0;
  canvas.FillRect({0, 0, 80, 80});
  // A second colour under the frame makes sure that erasing brings back differing pixels and not
  // just one background colour.
  canvas.SetPixels(20, 30, clr::Red);
  const auto before = Pixels(canvas, W, W);
  TSelector s;
  s.Canvas = &canvas;
  s.DrawFrame({10, 20, 30, 40});
  auto frames = canvas.CallsNamed("Rectangle");
  ASSERT_EQ(frames.size(), 1u);
  // The frame lies one pixel outside the rectangle. Rectangle leaves out its right and bottom
  // edge, so 32 draws the last column at 31, one past 30.
  EXPECT_EQ(frames[0].Args, (std::vector<int>{9, 19, 32, 42}));
  EXPECT_EQ(frames[0].Pen.Mode, pmXor);
  EXPECT_NE(Pixels(canvas, W, W), before);
  s.DrawFrame({10, 20, 30, 40});
  EXPECT_EQ(Pixels(canvas, W, W), before);
  EXPECT_EQ(canvas.Pen.Mode, pmCopy);
}

TEST(XorFigures, LineAndCrossHairShowAndHideOnceEach) {
  constexpr int W = 60;
  TRecordingCanvas canvas(W, W);
  canvas.FillRect({0, 0, 60, 60});
  const auto before = Pixels(canvas, W, W);
  TTempline line;
  line.Canvas = &canvas;
  line.UsePalette = true;
  line.StartPoint = {5, 5};
  line.EndPoint = {50, 5};
  TFadenKreuz cross;
  cross.Canvas = &canvas;
  cross.Point = {30, 30};
  line.Show();
  line.Show();
  cross.Show();
  // The point changes while the cross is visible, so Refresh has to erase it at 30, 30 before
  // drawing at 40, 40.
  cross.Point = {40, 40};
  cross.Refresh();
  // The line is drawn once despite two calls of Show. The cross takes two strokes each time:
  // shown, erased and redrawn makes six.
  EXPECT_EQ(canvas.CallsNamed("LineTo").size(), 1u + 3u * 2u);
  line.Hide();
  // A further XOR stroke here would make the line visible again, so hiding a hidden figure must
  // draw nothing.
  line.Hide();
  cross.Hide();
  EXPECT_EQ(Pixels(canvas, W, W), before);
}

TEST(XorFigures, OverlayKeepsWhatWouldBeVisible) {
  TXorOverlay overlay;
  int changes = 0;
  overlay.OnChanged = [&] { ++changes; };
  TTempline line;
  line.Overlay = &overlay;
  line.StartPoint = {0, 0};
  line.EndPoint = {100, 0};
  line.Show();
  EXPECT_EQ(overlay.Shapes().size(), 1u);
  line.Hide();
  EXPECT_TRUE(overlay.Shapes().empty());
  TSelector s;
  s.Overlay = &overlay;
  s.StartAt({0, 0});
  s.MoveTo({10, 10});
  s.MoveTo({20, 20});
  ASSERT_EQ(overlay.Shapes().size(), 1u);
  EXPECT_EQ(overlay.Shapes()[0].B, TPoint(22, 22));
  s.Finish();
  EXPECT_TRUE(overlay.Shapes().empty());
  // Two changes come from showing and hiding the line, three from the selector's start and two
  // moves, and one from Finish.
  EXPECT_EQ(changes, 2 + 3 + 1);
}

TEST(SheetEdit, DraggingAlongItsWiresKeepsEveryPinOnItsNet) {
  // Moved along its wires, the gate's bands lie on the wires; each pin must
  // still be an end of a wire piece, or its net would fall apart.
  for (int dx : {40, -40}) {
    TPlatine sheet;
    auto* g = Place<TTestAnd>(sheet, 600, 600);
    const TPoint in = End(*g->Inputs[0]), out = End(*g->Outputs[0]);
    sheet.AddWire({in.X - 200, in.Y}, in);
    sheet.AddWire(out, {out.X + 200, out.Y});
    sheet.SetAllSelected(false);
    sheet.SetObjectSelected(g, true);
    sheet.CollectRubberBands();
    sheet.RubberBandsActive = !sheet.RubberBands.empty();
    ASSERT_TRUE(sheet.DragSelectionBy({dx, 0}));
    sheet.EndDrag(true);
    // With dx 40 the input's band lengthens its wire, but the output pin lands 40 inside the wire
    // on its right. That wire must no longer run past the pin; with -40 the roles are swapped.
    for (TBauteilPin* pin : {g->Inputs[0].get(), g->Outputs[0].get()}) {
      EXPECT_TRUE(pin->Wired) << dx;
      for (TSegment* s : FreeSegments(sheet)) EXPECT_FALSE(s->ContainsInnerPoint(End(*pin))) << dx;
    }
  }
}

TEST(SheetEdit, AWireDraggedSidewaysStaysJoinedToItsNeighbours) {
  // The middle piece of a Z moves sideways: its bands run along the staying pieces.
  for (int dx : {40, -40}) {
    TPlatine sheet;
    sheet.AddWire({900, 1000}, {1000, 1000});
    sheet.AddWire({1000, 1000}, {1000, 1100});
    sheet.AddWire({1000, 1100}, {1100, 1100});
    sheet.SetAllSelected(false);
    TSegment* middle = nullptr;
    for (TSegment* s : FreeSegments(sheet))
      if (s->IsVertical()) middle = s;
    ASSERT_NE(middle, nullptr);
    sheet.SetObjectSelected(middle, true);
    sheet.CollectRubberBands();
    sheet.RubberBandsActive = !sheet.RubberBands.empty();
    ASSERT_TRUE(sheet.DragSelectionBy({dx, 0}));
    sheet.EndDrag(true);
    // With dx 40 the lower corner lands at 1040, inside the piece from 1000 to 1100; with -40 the
    // upper corner falls inside its piece. Both corners must end up as ends of wires.
    for (TPoint p : {TPoint(1000 + dx, 1000), TPoint(1000 + dx, 1100)}) {
      for (TSegment* s : FreeSegments(sheet)) EXPECT_FALSE(s->ContainsInnerPoint(p)) << dx;
    }
  }
}

// A large paste numbers the sheet and makes its DDE items a few times, not once
// for every object it brings: a select-all, copy and paste of a large circuit
// stayed frozen for seconds, growing with the square of its size.
TEST(SheetEdit, APasteNumbersTheSheetOnceForAllItBrings) {
  ClassRegistry().RegisterClass<TCountingServer>("TCountingServer");
  constexpr int kCopied = 200;
  TPlatine sheet;
  sheet.Name = "MAIN";
  TMemoryStream buffer;
  sheet.CopyBuffer = &buffer;
  for (int i = 0; i < kCopied; ++i) Place<TCountingServer>(sheet, 300 + 300 * (i % 20), 300 + 300 * (i / 20));
  sheet.SetAllSelected(true);
  sheet.CopySelection();
  // Reset after placing and copying, so that only the paste, the drag and its end are counted.
  TCountingServer::Numberings = TCountingServer::ItemMakings = 0;
  sheet.PasteFromStream(buffer, 44);
  // Moves the pasted block down by 3000, the height of the ten rows of twenty.
  ASSERT_TRUE(sheet.DragSelectionBy({0, 300 * (kCopied / 20)}));
  sheet.EndDrag(true);

  std::vector<int> numbers;
  for (TBauteil* o : sheet.Objects)
    if (auto* c = dynamic_cast<TCountingServer*>(o)) numbers.push_back(c->Number);
  ASSERT_EQ(numbers.size(), 2u * kCopied);
  // Numbers must run from 1 to 400 in the order of Objects, without gaps or duplicates.
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int>(i) + 1);
  const long onSheet = 2 * kCopied;
  // Allows three passes over the 400 objects, which is 1200 calls. Numbering the sheet again for
  // each of the 200 pasted objects would need at least 200 * 200 = 40000.
  EXPECT_LE(TCountingServer::Numberings, 3 * onSheet);
  EXPECT_LE(TCountingServer::ItemMakings, 3 * onSheet);
}
