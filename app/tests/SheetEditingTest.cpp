// Editing a circuit with the mouse and the keys on the main window, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QPushButton>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

#include <functional>

#include "TestPaths.h"
#include "app/Cursors.h"
#include "app/SheetView.h"
#include "components/digital/BT_Gates.h"
#include "core/Registration.h"
#include "core/ui/DLG_Preview.h"
#include "platform/ObjectStream.h"
#include "registry/Families.h"
#include "testsupport/app/AppFixture.h"
#include "testsupport/platform/Screenshots.h"
#include "testsupport/platform/TestModal.h"

namespace {

// One pixel per sheet unit: round(15.875 x 16) = 254.
constexpr double kUnitZoom = 15.875;

// Base for the mouse and key tests. Shown makes the window and brings it to a known size, zoom and
// scroll position; the other helpers reach the sheet through Form, so Shown or Make has to come
// first. Events go to the viewport, whose pixels At computes from sheet units. At kUnitZoom with
// no scrolling the two systems have the same numbers, which is why many tests use one pair for
// both.
class SheetEditingTest : public AppTest {
 protected:
  TForm1& Shown(double zoom = kUnitZoom) {
    TForm1& form = Make();
    // The window must be shown and active before any input: the delete command, for one, does
    // nothing while another window is active. Size, zoom and scroll position are then fixed so
    // that pixel positions mean the same in each test.
    form.showNormal();
    form.resize(1280, 800);
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    View().SetZoom(form.ShownSheet, zoom);
    View().State(form.ShownSheet).ScrollX = View().State(form.ShownSheet).ScrollY = 0;
    // Setting the scroll fields alone changes only the stored state; ApplyScroll brings the view
    // in line with it before anything is clicked.
    View().ApplyScroll(form.ShownSheet);
    ProcessEvents();
    return form;
  }
  TSheetView& View() { return *Form->SheetView; }
  QWidget* Port() { return Form->SheetView->viewport(); }
  QPoint At(TPoint sheetPoint) { return View().SheetToScreen(sheetPoint); }
  void Click(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
    // The sheet picks cursor, pin and line end from mouse moves, so the pointer is brought to the
    // spot before the button goes down, as a real mouse would.
    QTest::mouseMove(Port(), p);
    QTest::mouseClick(Port(), b, m, p);
  }
  // A mouse move without buttons, straight to the sheet area.
  void Move(QPoint p) {
    // Built by hand because QTest::mouseMove sends nothing when the cursor is already at the spot.
    // This way the sheet gets the event in any case.
    QMouseEvent move(QEvent::MouseMove, p, Port()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Port(), &move);
  }
  // Sends the press alone, so the key counts as held until Release is called. With autoRepeat it
  // adds a release that is itself marked as repeated, the pair a held key produces. Without `to`
  // the sheet area receives it.
  void Key(int key, Qt::KeyboardModifiers m = {}, bool autoRepeat = false, QWidget* to = nullptr) {
    QWidget* target = to ? to : Port();
    QKeyEvent press(QEvent::KeyPress, key, m, QString(), autoRepeat);
    QApplication::sendEvent(target, &press);
    if (autoRepeat) {
      QKeyEvent release(QEvent::KeyRelease, key, m, QString(), true);
      QApplication::sendEvent(target, &release);
    }
  }
  void Release(int key, Qt::KeyboardModifiers m = {}) {
    QKeyEvent release(QEvent::KeyRelease, key, m);
    QApplication::sendEvent(Port(), &release);
  }
  std::vector<int> Numbers() {
    std::vector<int> n;
    for (TTestAnd* g : All<TTestAnd>()) n.push_back(g->Number);
    return n;
  }
  void DrawAndIntoOr(TForm1& form, std::vector<std::pair<TPoint, TPoint>>& drawn);
  // The palette's way of placing a component: its prototype as a one-object stream,
  // pasted, and the left click at `at` that sets it down.
  void PlaceFromPalette(std::unique_ptr<TBauteil> prototype, QPoint at) {
    // The stream is declared before the scratch sheet, which keeps a pointer to it as its copy
    // buffer. The inner block ends the scratch sheet first, so only the bytes go on to the real
    // sheet.
    TMemoryStream stream;
    {
      TPlatine scratch;
      scratch.CopyBuffer = &stream;
      scratch.AddObject(std::move(prototype))->SetSelected(true);
      scratch.CopySelection();
    }
    Form->RootSheet->FromPalette = true;
    Form->RootSheet->PasteFromStream(stream, kProjectFileVersion);
    // The first stop, three pixels off, makes sure that the second move changes the position and
    // is delivered. The pasted component follows the mouse, so without a real move it would not be
    // at `at` when the click sets it down.
    QTest::mouseMove(Port(), at - QPoint(3, 3));
    QTest::mouseMove(Port(), at);
    Click(at);
  }
};

// An AND and an OR gate placed as the palette places them, the AND's output wired
// over to the OR's first input with the mouse; `drawn` gets the free wire's segments.
void SheetEditingTest::DrawAndIntoOr(TForm1& form, std::vector<std::pair<TPoint, TPoint>>& drawn) {
  form.RootSheet->ShowGrid = true;
  PlaceFromPalette(MakeObject<TBTAnd>(), {150, 180});
  PlaceFromPalette(MakeObject<TBTOr>(), {420, 300});
  auto* andGate = All<TBTAnd>().empty() ? nullptr : All<TBTAnd>().front();
  auto* orGate = All<TBTOr>().empty() ? nullptr : All<TBTOr>().front();
  // A failed ASSERT returns only from this helper, not from the test calling it. Callers that rely
  // on `drawn` have to ask HasFatalFailure afterwards.
  ASSERT_TRUE(andGate && orGate);
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Standard);
  form.RootSheet->SetAllSelected(false);

  // From the AND gate's output over to the OR gate's first input.
  const TPoint out = End(*andGate->Outputs[0]), in = End(*orGate->Inputs[0]);
  // The corner has to lie on the grid of 20, or the clicks would snap elsewhere. Integer division
  // rounds down: pins at 300 and 615 give 457 for the middle, then 22, then 440.
  const int midX = (out.X + in.X) / 2 / 20 * 20;
  // The first click on the pin's end starts the wire; the next two set corners at the same midX,
  // first at the output's height and then at the input's. That gives three straight pieces:
  // across, up or down, and across again.
  Click(At(out));
  Click(At({midX, out.Y}));
  Click(At({midX, in.Y}));
  Click(At(in));
  // Two right clicks are needed: the first ends the wire, the second leaves wire mode. Otherwise
  // the next click on the sheet would draw again.
  Click(At(in), Qt::RightButton);
  Click(At(in), Qt::RightButton);
  EXPECT_TRUE(andGate->Outputs[0]->Wired);
  EXPECT_TRUE(orGate->Inputs[0]->Wired);
  for (TSegment* s : FreeSegments(*form.RootSheet)) drawn.push_back({s->Start(), s->End()});
}

TEST_F(SheetEditingTest, WireModeTurnsAClickIntoOneStraightSegment) {
  TForm1& form = Shown();
  form.SpeedBtnClick(TForm1::TSpeedButton::Line);
  Click({100, 100});
  QTest::mouseMove(Port(), {250, 130});
  ASSERT_TRUE(View().Templine);
  EXPECT_TRUE(View().Templine->Shown);
  // The mouse went 150 across and 30 down, so the line keeps to the longer direction and stays at
  // height 100. Its end snaps to the grid of 20; 250 lies halfway between 240 and 260 and lands on
  // 240.
  EXPECT_EQ(View().Templine->EndPoint, TPoint(240, 100));
  Click({250, 130});
  auto wires = FreeSegments(*form.RootSheet);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(wires[0]->Start(), TPoint(100, 100));
  EXPECT_EQ(wires[0]->End(), TPoint(240, 100));
  // The right button ends the wire, the next one leaves wire mode.
  Click({300, 300}, Qt::RightButton);
  EXPECT_FALSE(form.RootSheet->Dragging);
  // Ending the wire does not change the mode, so another wire could be started at once. Only the
  // second right click restores the standard mode and its checked button.
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Wire);
  Click({300, 300}, Qt::RightButton);
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Standard);
  EXPECT_TRUE(form.Action("StandardBtn")->isChecked());
  EXPECT_EQ(FreeSegments(*form.RootSheet).size(), 1u);
}

TEST_F(SheetEditingTest, PressOnAPinEndStartsAWireThere) {
  TForm1& form = Shown();
  auto* gate = Place<TTestAnd>(*form.RootSheet, 300, 300);
  const TPoint out = End(*gate->Outputs[0]);
  // No tool button is pressed here. Clicking the outer end of a pin switches to wire mode by
  // itself and checks the line button, and the wire begins exactly at the pin, whatever the grid
  // says.
  Click(At(out));
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Wire);
  EXPECT_TRUE(form.Action("LineBtn")->isChecked());
  Click(At({out.X + 200, out.Y + 10}));
  auto wires = FreeSegments(*form.RootSheet);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(wires[0]->Start(), out);
  EXPECT_TRUE(gate->Outputs[0]->Wired);
}

TEST_F(SheetEditingTest, DelRenumbersTheGatesThatStay) {
  TForm1& form = Shown();
  for (int x : {300, 700, 1100}) Place<TTestAnd>(*form.RootSheet, x, 300);
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3}));
  TTestAnd* first = All<TTestAnd>()[0];
  Click(At({first->Body.Left + 20, first->Body.Top + 20}));
  ASSERT_TRUE(first->Selected);
  // Placing the gates may already have marked the project as changed. Clearing the flag here
  // leaves the deletion as the only thing that can set it.
  globals::ProjectModified = false;
  Key(Qt::Key_Delete);
  // The gate numbered 1 is gone and the others move up from 2 and 3 to 1 and 2, leaving no gap.
  // `first` points to a deleted object from here on and must not be used.
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2}));
  // Otherwise closing would not offer to save the deletion.
  EXPECT_TRUE(globals::ProjectModified);
}

TEST_F(SheetEditingTest, DelWithAnotherWindowActiveDeletesNothing) {
  TForm1& form = Shown();
  Place<TTestAnd>(*form.RootSheet, 300, 300);
  form.RootSheet->SetAllSelected(true);
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  // The key press goes to the other window, and the menu handler is then called directly. The gate
  // survives both, so the check for the active window also lies in the command and not just in the
  // path of the key.
  Key(Qt::Key_Delete, {}, false, &other);
  form.Lschen1Click();
  EXPECT_EQ(All<TTestAnd>().size(), 1u);
  // Cut has no such test.
  form.Ausschneiden1Click();
  EXPECT_EQ(All<TTestAnd>().size(), 0u);
}

TEST_F(SheetEditingTest, AutoRepeatedCtrlCCopiesOnce) {
  TForm1& form = Shown();
  auto* a = Place<TTestAnd>(*form.RootSheet, 300, 300);
  auto* b = Place<TTestAnd>(*form.RootSheet, 900, 300);
  form.RootSheet->SetObjectSelected(a, true);
  // The key stays down, since Key sends no release. The bytes of the buffer are kept as a string
  // because the buffer itself is reused by later copies.
  Key(Qt::Key_C, Qt::ControlModifier);
  const std::string firstCopy(reinterpret_cast<const char*>(form.CopyBuffer.Memory()), form.CopyBuffer.Size());
  ASSERT_FALSE(firstCopy.empty());
  form.RootSheet->SetAllSelected(false);
  form.RootSheet->SetObjectSelected(b, true);
  // Another gate is selected now, so any repeated copy would change the bytes. Each turn also
  // sends a repeated release, which must not count as letting go of the key; only the true release
  // further down lifts the guard.
  for (int i = 0; i < 4; ++i) Key(Qt::Key_C, Qt::ControlModifier, true);
  // The guard blocks the plain keys too.
  Key(Qt::Key_Delete);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(form.CopyBuffer.Memory()), form.CopyBuffer.Size()), firstCopy);
  EXPECT_EQ(All<TTestAnd>().size(), 2u);
  Release(Qt::Key_C, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(form.CopyBuffer.Memory()), form.CopyBuffer.Size()), firstCopy);
}

TEST_F(SheetEditingTest, CtrlTabReachesTheWindowThroughTheWidgets) {
  TForm1& form = Shown();
  const auto macroFile = MakeMacroFile(form, Dialogs, Dir / "M.mak");
  form.ImportMacroFile(macroFile.string(), false, form.RootSheet.get());
  form.ShowMacroSheet(All<TMakro>().front());
  ASSERT_EQ(form.TabSet->currentIndex(), 1);
  form.MacroFolderEdit->setFocus();
  // The edit field has the focus and gets the key first. The tab changes only if the key passes on
  // from there to the window. With two tabs, leaving index 1 leads to index 0.
  Key(Qt::Key_Tab, Qt::ControlModifier, false, form.MacroFolderEdit);
  EXPECT_EQ(form.TabSet->currentIndex(), 0);
}

TEST_F(SheetEditingTest, ShiftClickTogglesAndSendToBackReversesTheSelection) {
  TForm1& form = Shown();
  auto* a = Place<TTestAnd>(*form.RootSheet, 300, 300);
  auto* b = Place<TTestAnd>(*form.RootSheet, 900, 300);
  auto* c = Place<TTestAnd>(*form.RootSheet, 1500, 300);
  auto inside = [this](TTestAnd* g) { return At({g->Body.Left + 20, g->Body.Top + 20}); };
  Click(inside(a));
  // Shift adds b and c to the selection, and the second Shift click on c takes it out again,
  // leaving a and b selected.
  Click(inside(b), Qt::LeftButton, Qt::ShiftModifier);
  Click(inside(c), Qt::LeftButton, Qt::ShiftModifier);
  Click(inside(c), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_TRUE(a->Selected && b->Selected);
  EXPECT_FALSE(c->Selected);
  form.NachHintenClick();
  // The selected gates go to the front of the list one after the other: a first, then b before it.
  // From a, b, c this makes b, a, c, so the order within the selection turns round while c keeps
  // its place behind.
  EXPECT_EQ(All<TTestAnd>(), (std::vector<TTestAnd*>{b, a, c}));
}

TEST_F(SheetEditingTest, SelectionBandSelectsWhatItTouchesAndShiftMakesItSquare) {
  TForm1& form = Shown();
  auto* a = Place<TTestAnd>(*form.RootSheet, 300, 300);
  auto* b = Place<TTestAnd>(*form.RootSheet, 1100, 300);
  QTest::mousePress(Port(), Qt::LeftButton, {}, {100, 100});
  QTest::mouseMove(Port(), {130, 110});
  ASSERT_TRUE(View().Selector);
  View().MouseMove(Qt::ShiftModifier, {130, 110});
  // The band runs from 100,100 to 130,110, that is 30 wide and 10 high. Shift takes the longer
  // side for both, so it ends at 130,130. With Ctrl as well, the starting point becomes the centre
  // and the square reaches from 70 to 130 each way.
  EXPECT_EQ(View().Selector->Current, TRect(100, 100, 130, 130));
  View().MouseMove(Qt::ShiftModifier | Qt::ControlModifier, {130, 110});
  EXPECT_EQ(View().Selector->Current, TRect(70, 70, 130, 130));
  // The band now ends just 10 units inside the first gate. Touching is enough to select it, while
  // the second gate further right is not reached.
  View().MouseMove({}, At({a->Body.Left + 10, a->Body.Top + 10}));
  QTest::mouseRelease(Port(), Qt::LeftButton, {}, At({a->Body.Left + 10, a->Body.Top + 10}));
  EXPECT_FALSE(View().Selector);
  EXPECT_TRUE(View().Overlay.Shapes().empty());
  EXPECT_TRUE(a->Selected);
  EXPECT_FALSE(b->Selected);
}

TEST_F(SheetEditingTest, DragMovesOnTheGridButNeverPastTheSheetEdge) {
  TForm1& form = Shown();
  auto* gate = Place<TTestAnd>(*form.RootSheet, 19500, 300);
  View().State(form.ShownSheet).ScrollX = 20000;
  View().ApplyScroll(form.ShownSheet);
  // Computed after scrolling, because At depends on the scroll position. A grip taken earlier
  // would point to another part of the sheet.
  const QPoint grip = At({gate->Body.Left + 20, gate->Body.Top + 20});
  QTest::mousePress(Port(), Qt::LeftButton, {}, grip);
  QTest::mouseMove(Port(), grip + QPoint(-47, 31));
  // The pointer moved by -47 and 31, the gate by -40 and 40: the nearest steps of 20. From
  // 19500,300 it arrives at 19460,340.
  EXPECT_EQ(TPoint(gate->X, gate->Y), TPoint(19460, 340));
  // The room left to the edge is in sheet units and can be added to pixels, as one pixel is one
  // unit at this zoom. Forty more would push the gate over 20000, and it then stays where it was
  // instead of stopping at the edge.
  const int room = 20000 - gate->GetBounds().Right;
  QTest::mouseMove(Port(), grip + QPoint(-47 + room + 40, 31));
  EXPECT_EQ(TPoint(gate->X, gate->Y), TPoint(19460, 340));
  QTest::mouseRelease(Port(), Qt::LeftButton, {}, grip + QPoint(-47 + room + 40, 31));
  EXPECT_FALSE(form.RootSheet->Dragging);
  EXPECT_LE(gate->GetBounds().Right, 20000);
}

TEST_F(SheetEditingTest, ZoomStaysWithinItsLimits) {
  TForm1& form = Shown();
  // One zoom step is a factor of 1.4. Stepping up from 20 would give 28 and is held at 20;
  // stepping down from 0.5 would give about 0.36 and is held at 0.5.
  View().SetZoom(form.ShownSheet, 20 * 1.4);
  EXPECT_DOUBLE_EQ(View().State(form.ShownSheet).Zoom, 20.0);
  form.ZoomInCentre();
  EXPECT_DOUBLE_EQ(View().State(form.ShownSheet).Zoom, 20.0);
  View().SetZoom(form.ShownSheet, 0.5 / 1.4);
  EXPECT_DOUBLE_EQ(View().State(form.ShownSheet).Zoom, 0.5);
  // The wheel zooms only in the standard and zoom modes.
  View().SetZoom(form.ShownSheet, 5);
  View().WheelOverSheet(120, {200, 200});
  // One wheel notch of 120 enlarges by a tenth, 5 to 5.5, a finer step than the 1.4 of the zoom
  // commands. In wire mode the same notch leaves the zoom alone.
  EXPECT_DOUBLE_EQ(View().State(form.ShownSheet).Zoom, 5.5);
  form.SpeedBtnClick(TForm1::TSpeedButton::Line);
  View().WheelOverSheet(120, {200, 200});
  EXPECT_DOUBLE_EQ(View().State(form.ShownSheet).Zoom, 5.5);
}

TEST_F(SheetEditingTest, ZoomInKeepsThePointUnderTheMouseInTheMiddle) {
  TForm1& form = Shown(2.0);
  View().State(form.ShownSheet).ScrollX = View().State(form.ShownSheet).ScrollY = 1000;
  View().ApplyScroll(form.ShownSheet);
  const QPoint p(300, 200);
  // Read before zooming, since the same pixel shows another place afterwards. The tolerance of 10
  // units allows for whole pixels: at zoom 2.8 a pixel covers between 5 and 6 units.
  const TPoint under = View().ScreenToSheet(p);
  View().ZoomInAt(p);
  const QPoint centre = Port()->rect().center();
  const TPoint now = View().ScreenToSheet(centre);
  EXPECT_NEAR(now.X, under.X, 10);
  EXPECT_NEAR(now.Y, under.Y, 10);
  EXPECT_DOUBLE_EQ(View().State(form.ShownSheet).Zoom, 2.8);
}

TEST_F(SheetEditingTest, GridStepIsTheSmallestOfTwentyTimesAPowerOfTwoAtTenPixels) {
  struct Case {
    double zoom;
    int step;
  } cases[] = {{kUnitZoom, 20}, {5.0, 40}, {1.0, 160}, {0.5, 320}, {20.0, 20}};
  // A unit is zoom x 16 / 254 pixels. At zoom 1 a step of 80 is about 5 pixels and 160 about 10.1,
  // so 160 is chosen; at zoom 5 a step of 20 is 6.3 pixels and 40 is 12.6. At zoom 20 the smallest
  // step, 20, is already wide enough.
  for (const Case& c : cases) EXPECT_EQ(TSheetView::GridStep(c.zoom), c.step) << c.zoom;
}

TEST_F(SheetEditingTest, PasteFollowsTheMouseAndARightClickTakesItBack) {
  TForm1& form = Shown();
  auto* gate = Place<TTestAnd>(*form.RootSheet, 300, 300);
  form.RootSheet->SetObjectSelected(gate, true);
  form.Kopieren1Click();
  form.Einfgen1Click();
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Paste);
  EXPECT_EQ(View().CursorIndex, 4);
  QTest::mouseMove(Port(), {700, 500});
  // The pasted copy is already an object on the sheet while it follows the mouse. Taking it back
  // therefore has to remove it, which the count of one gate shows.
  Click({700, 500}, Qt::RightButton);
  EXPECT_EQ(All<TTestAnd>().size(), 1u);
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Standard);
  // Duplicating works on the selection, so the original is selected again after the cancelled
  // paste. This time the left click keeps the copy, which gets the next number.
  form.RootSheet->SetObjectSelected(gate, true);
  form.Duplizieren1Click();
  QTest::mouseMove(Port(), {700, 500});
  Click({700, 500});
  ASSERT_EQ(All<TTestAnd>().size(), 2u);
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Standard);
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2}));
}

TEST_F(SheetEditingTest, TextModePlacesALabelOnTheGrid) {
  TForm1& form = Shown();
  form.SB_TextClick();
  EXPECT_EQ(View().CursorIndex, 15);
  // The answer is queued before the click because the click that places the label asks for its
  // text. Cancelling that question does not take the label away: it stays, selected, at the
  // nearest grid point, 333 going to 340 and 247 to 240.
  Dialogs.AnswerCancel();
  Click({333, 247});
  auto labels = All<TText>();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(TPoint(labels[0]->X, labels[0]->Y), TPoint(340, 240));
  EXPECT_TRUE(labels[0]->Selected);
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Standard);
}

TEST_F(SheetEditingTest, ComponentHintFollowsTheMouseWhileTheButtonIsDown) {
  TForm1& form = Shown();
  auto* gate = Place<TTestAnd>(*form.RootSheet, 300, 300);
  form.ComponentHints = true;
  // From elsewhere: a move to where the cursor already is sends nothing.
  QTest::mouseMove(Port(), {5, 5});
  QTest::mouseMove(Port(), At({gate->Body.Left + 20, gate->Body.Top + 20}));
  EXPECT_TRUE(form.HintBox->isVisible());
  EXPECT_EQ(form.HintBox->text(), QString::fromStdString(gate->GetHint()).replace('\r', '\n'));
  // Nothing lies under this spot, so the hint goes away. Move sends the event directly and does
  // not rely on the cursor having changed its place.
  Move({900, 600});
  EXPECT_FALSE(form.HintBox->isVisible()) << form.HintBox->text().toStdString();
  form.ComponentHints = false;
  QTest::mouseMove(Port(), At({gate->Body.Left + 20, gate->Body.Top + 20}));
  EXPECT_FALSE(form.HintBox->isVisible());
}

TEST_F(SheetEditingTest, PinStubClickInvertsThePinAndShowsItsCursorFirst) {
  TForm1& form = Shown();
  auto* gate = Place<TTestAnd>(*form.RootSheet, 300, 300);
  // The stub is where the input meets the body: the body's left edge at the pin's height. The
  // outer end of a pin is another target with its own cursor, and a click there starts a wire
  // instead of inverting.
  const QPoint stub = At({gate->Body.Left, gate->Inputs[1]->Y});
  QTest::mouseMove(Port(), stub);
  EXPECT_EQ(View().CursorIndex, 16);
  QTest::mouseMove(Port(), At(End(*gate->Outputs[0])));
  EXPECT_EQ(View().CursorIndex, 14);
  Click(stub);
  EXPECT_TRUE(gate->Inputs[1]->Inverted);
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Standard);
}

TEST_F(SheetEditingTest, DoubleClickOpensTheDialogOfTheSelection) {
  TForm1& form = Shown();
  auto label = MakeObject<TText>();
  label->X = 200;
  label->Y = 200;
  label->SetText("Label");
  form.RootSheet->Add(std::move(label));
  // Painting the window gives the label its size. Without that the clicks at 220,210 might miss it
  // and no dialog would open.
  form.grab();
  int shown = 0;
  TModalScript modal;
  modal.Then([&](QDialog&) {
    ++shown;
    return 2;
  });
  // As the system delivers it: press, release, double click, release.
  QTest::mouseClick(Port(), Qt::LeftButton, {}, {220, 210});
  QTest::mouseDClick(Port(), Qt::LeftButton, {}, {220, 210});
  QTest::mouseRelease(Port(), Qt::LeftButton, {}, {220, 210});
  // The dialog opens once for the whole sequence. The last release comes after the dialog has
  // closed and must leave neither a drag going nor a press waiting to be skipped, or the next
  // click on the sheet would be lost.
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(View().SkipNextMouseDown);
  EXPECT_FALSE(form.RootSheet->Dragging);
}

TEST_F(SheetEditingTest, AutoScrollNearTheEdgesWhileTheMouseIsHeld) {
  TForm1& form = Shown(5.0);
  // Starting at 500 leaves room on both sides, so the steps to the left and up are not stopped at
  // the sheet's edge.
  View().State(form.ShownSheet).ScrollX = View().State(form.ShownSheet).ScrollY = 500;
  View().ApplyScroll(form.ShownSheet);
  View().ClipCursorToView();
  const QRect r = Port()->rect();
  using Direction = TSheetView::TScrollDirection;
  struct Case {
    QPoint at;
    Direction direction;
    int dx, dy;
  } cases[] = {{{r.width() - 5, 100}, Direction::Right, 10, 0},
               {{5, 100}, Direction::Left, -10, 0},
               {{100, r.height() - 5}, Direction::Down, 0, 10},
               {{100, 5}, Direction::Up, 0, -10},
               {{100, 100}, Direction::None, 0, 0}};
  for (const Case& c : cases) {
    // A copy, not a reference: the tick changes the live state, and the difference is taken
    // against this one. The scroll position carries over from case to case, so only the difference
    // has a fixed value.
    const TSheetViewState before = View().State(form.ShownSheet);
    View().UpdateAutoScroll(c.at);
    EXPECT_EQ(View().ScrollDirection, c.direction);
    View().AutoScrollTick();
    EXPECT_EQ(View().State(form.ShownSheet).ScrollX - before.ScrollX, c.dx) << static_cast<int>(c.direction);
    EXPECT_EQ(View().State(form.ShownSheet).ScrollY - before.ScrollY, c.dy) << static_cast<int>(c.direction);
  }
  // Scrolling goes on only while the cursor is held to the view. After its release the same spot
  // near the edge moves nothing.
  View().ReleaseCursor();
  View().UpdateAutoScroll({r.width() - 5, 100});
  const int x = View().State(form.ShownSheet).ScrollX;
  View().AutoScrollTick();
  EXPECT_EQ(View().State(form.ShownSheet).ScrollX, x);
}

TEST_F(SheetEditingTest, WhileRunningTheMouseProbesWiresAndEscStops) {
  SetSlow();
  TForm1& form = Shown();
  BuildCircuit(*form.RootSheet);
  form.StartSimulation();
  ASSERT_TRUE(globals::SimulationRunning);
  EXPECT_FALSE(View().SheetEnabled);
  TSegment* wire = FreeSegments(*form.RootSheet).front();
  ASSERT_NE(wire->Signal, nullptr);
  // The middle of the wire's length at its first height is a point on the wire itself, away from
  // the pins. The probe must then hold the very signal that the segment carries.
  Move(At({(wire->X1 + wire->X2) / 2, wire->Y1}));
  EXPECT_EQ(form.ProbedSignal, wire->Signal);
  // The hint with the probed value is shown by the timer, not by the mouse move. Calling the
  // handler directly avoids waiting for it.
  form.LMDHiTimer1Timer();
  EXPECT_TRUE(form.HintBox->isVisible());
  Move({5, 5});
  EXPECT_EQ(form.ProbedSignal, nullptr);
  // The right button zooms out around the mouse.
  const double zoom = View().State(form.ShownSheet).Zoom;
  View().ScrollBoxMouseDown(Qt::RightButton, {200, 200});
  EXPECT_DOUBLE_EQ(View().State(form.ShownSheet).Zoom, zoom / 1.4);
  // The position is computed again because the zoom just changed and the wire now lies at other
  // pixels.
  Move(At({(wire->X1 + wire->X2) / 2, wire->Y1}));
  ASSERT_EQ(form.ProbedSignal, wire->Signal);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(globals::SimulationRunning);
  // The stop forgets the probed pin, which a deletion could free before the next run.
  EXPECT_EQ(form.ProbedSignal, nullptr);
  EXPECT_TRUE(View().SheetEnabled);
}

TEST_F(SheetEditingTest, F1OpensTheTopicOfOneComponentElseTheContents) {
  TForm1& form = Shown();
  TRecordingShell shell;
  WriteBytes(Dir / "Korvix40.CHM", "help");
  std::filesystem::create_directories(Dir / "help");
  auto* a = Place<TTestAnd>(*form.RootSheet, 300, 300);
  // The topic file is named after the component's help number. It has to exist on disk here, so
  // that the test can tell a topic ending in .html from the contents in the other file.
  WriteBytes(Dir / "help" / (std::to_string(a->HelpContext) + ".html"), "topic");
  auto* b = Place<TTestAnd>(*form.RootSheet, 900, 300);
  form.RootSheet->AddWire({100, 900}, {400, 900});
  TSegment* wire = FreeSegments(*form.RootSheet).front();
  struct Case {
    std::vector<TBauteil*> selected;
    bool topic;
  } cases[] = {{{a}, true}, {{a, b}, false}, {{wire}, false}, {{a, wire}, true}};
  for (const Case& c : cases) {
    form.RootSheet->SetAllSelected(false);
    for (TBauteil* o : c.selected) form.RootSheet->SetObjectSelected(o, true);
    shell.Calls.clear();
    Key(Qt::Key_F1);
    // The key has to be let go before the next case, as a held key blocks further ones.
    Release(Qt::Key_F1);
    ASSERT_EQ(shell.Calls.size(), 1u) << c.selected.size();
    EXPECT_EQ(shell.Calls[0].Target.ends_with(".html"), c.topic) << shell.Calls[0].Target;
  }
}

TEST_F(SheetEditingTest, TheSheetsOwnPointersAreDrawn) {
  for (int index : {1, 4, 14, 15, 16}) {
    const QImage picture = SheetCursorPicture(index).toImage();
    ASSERT_EQ(picture.size(), QSize(32, 32)) << index;
    int ink = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) ink += qAlpha(picture.pixel(x, y)) > 0;
    // Counts the pixels that are not fully transparent; more than 20 of the 1024 means that
    // something was drawn. Index 0 has no picture and falls back to the ordinary arrow.
    EXPECT_GT(ink, 20) << index;
  }
  EXPECT_TRUE(SheetCursorPicture(0).isNull());
  EXPECT_EQ(SheetCursor(0).shape(), Qt::ArrowCursor);
}

TEST_F(SheetEditingTest, EditMacroOpensTheFirstSelectedMacroInItsTab) {
  TForm1& form = Shown();
  const auto macroFile = MakeMacroFile(form, Dialogs, Dir / "M.mak");
  // There is no macro on the sheet yet, so the command has nothing to open and the number of tabs
  // stays at one.
  form.Bearbeiten2Click();
  EXPECT_EQ(form.TabSet->count(), 1);
  form.ImportMacroFile(macroFile.string(), false, form.RootSheet.get());
  form.RootSheet->SetAllSelected(true);
  form.Bearbeiten2Click();
  ASSERT_EQ(form.TabSet->count(), 2);
  EXPECT_EQ(form.ShownSheet, All<TMakro>().front()->InnerSheet.get());
}

// ---- printing ----

// The width of what was drawn (not white) on a page.
int DrawnWidth(const QImage& page) {
  // The starting values are the wrong way round on purpose, so the first drawn pixel replaces
  // both. A blank page gives a negative width, -1200 for 1200 pixels, which the check for more
  // than 10 in the print test catches.
  int left = page.width(), right = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (page.pixelColor(x, y) != Qt::white) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return right - left + 1;
}

TEST_F(SheetEditingTest, PrintSizeZeroDrawsTenTimesLargerThanSizeHundred) {
  TForm1& form = Shown(5.0);
  Place<TTestAnd>(*form.RootSheet, 300, 300);
  std::map<int, int> widths;
  for (int size : {0, 100}) {
    form.SetPrintScale(size);
    QImage page(1200, 1200, QImage::Format_RGB32);
    page.fill(Qt::white);
    form.PrintSheetOn(*form.RootSheet, page, true);
    widths[size] = DrawnWidth(page);
  }
  ASSERT_GT(widths[100], 10);
  // The scale is ten to the power of 1 - size / 100: size 0 gives 10, size 100 gives 1, and 120
  // gives about 0.631. The tolerance of 0.6 leaves room for lines drawn in whole pixels.
  EXPECT_NEAR(static_cast<double>(widths[0]) / widths[100], 10.0, 0.6);
  form.SetPrintScale(120);
  EXPECT_NEAR(static_cast<double>(form.RootSheet->PrintSettings.Scale), 0.6310, 1e-4);
}

TEST_F(SheetEditingTest, PrintCommandWritesAPdf) {
  TForm1& form = Shown();
  auto* gate = Place<TTestAnd>(*form.RootSheet, 300, 300);
  form.RootSheet->SetObjectSelected(gate, true);
  // With a file name set, printing goes to a PDF and needs no printer. The first four bytes of the
  // result tell that it is one.
  form.PrintFileName = (Dir / "sheet.pdf").string();
  // The sheet prints through the preview, without its background option and texts.
  TModalScript preview;
  preview.Then([](QDialog& d) {
    auto& dlg = static_cast<TPreviewDlg&>(d);
    EXPECT_TRUE(dlg.cb_Hintergrund->isHidden());
    EXPECT_TRUE(dlg.TextBtn->isHidden());
    dlg.pvPaintBox->grab();
    return mrYes;
  });
  form.Drucken1Click();
  EXPECT_FALSE(gate->Selected);
  EXPECT_EQ(FileBytes(Dir / "sheet.pdf").substr(0, 4), "%PDF");
  // Cancelled: nothing printed, the settings stay.
  std::filesystem::remove(Dir / "sheet.pdf");
  // Set to a known value first, so that the box ticked in the cancelled preview would show if it
  // were taken over.
  form.RootSheet->PrintSettings.BlackAndWhite = false;
  TModalScript cancel;
  cancel.Then([](QDialog& d) {
    static_cast<TPreviewDlg&>(d).CB_SW->setChecked(true);
    return mrCancel;
  });
  form.Drucken1Click();
  EXPECT_FALSE(std::filesystem::exists(Dir / "sheet.pdf"));
  EXPECT_FALSE(form.RootSheet->PrintSettings.BlackAndWhite);
}

// ---- a circuit drawn with the mouse ----

TEST_F(SheetEditingTest, CircuitDrawnWithTheMouseReadsBack) {
  // The families have to be registered before the project is read back, because the reader creates
  // the gates by their class names.
  InstallComponentFamilies();
  TForm1& form = Shown(5.0);
  std::vector<std::pair<TPoint, TPoint>> drawn;
  DrawAndIntoOr(form, drawn);
  if (HasFatalFailure()) return;
  ASSERT_EQ(drawn.size(), 3u);

  form.ZoomAllObjects();
  ProcessEvents();

  ASSERT_TRUE(form.SaveProjectFile((Dir / "drawn.prj").string()));
  form.NewProject();
  ASSERT_TRUE(form.OpenProjectFile((Dir / "drawn.prj").string()));
  std::vector<std::pair<TPoint, TPoint>> read;
  for (TSegment* s : FreeSegments(*form.RootSheet)) read.push_back({s->Start(), s->End()});
  // Compares ends, direction and order of the segments, so the file has to keep all three and not
  // just the picture.
  EXPECT_EQ(read, drawn);
  EXPECT_EQ(All<TBTAnd>().size(), 1u);
  EXPECT_EQ(All<TBTOr>().size(), 1u);
}

// Set down from the palette, a hardware component opens its dialog at once (its pin
// segments come after it on the sheet); any other component opens none.
TEST_F(SheetEditingTest, AHardwareComponentSetDownFromThePaletteOpensItsDialog) {
  InstallComponentFamilies();
  TForm1& form = Shown(5.0);
  const struct {
    const char* Name;
    std::size_t Dialogs;
  } rows[] = {{"TBTAnd", 0}, {"TPureTCP", 1}, {"TBTAnd", 0}};
  // The gate comes both before and after the hardware component. The second time shows that
  // opening a dialog was tied to that one component and did not carry over to the next.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    std::unique_ptr<TBauteil> prototype = CreateObjectByName(row.Name);
    ASSERT_NE(prototype, nullptr);
    TModalScript modal;
    PlaceFromPalette(std::move(prototype), {300, 240});
    // The script holds no answers of its own here; it only records the dialogs that were opened
    // while the component was set down. It is made anew for each row, so the counts do not add up.
    EXPECT_EQ(modal.Shown.size(), row.Dialogs);
    EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Standard);
  }
}

TEST_F(SheetEditingTest, ScreenshotOfACircuitDrawnWithTheMouse) {
  InstallComponentFamilies();
  TForm1& form = Shown(5.0);
  std::vector<std::pair<TPoint, TPoint>> drawn;
  DrawAndIntoOr(form, drawn);
  form.ZoomAllObjects();
  ProcessEvents();
  EXPECT_TRUE(SaveScreenshot(form, "sheet-editing.png"));
}

}  // namespace

namespace {

// How the mouse gets off the sheet: the sheet is told, or the idle check finds it elsewhere.
struct TLeaveCase {
  const char* Name;
  std::function<void(TForm1&)> Leave;
};

class MouseOffTheSheet : public SheetEditingTest, public ::testing::WithParamInterface<TLeaveCase> {};

// Puts three things on the sheet at once: the cross hair, the line of an unfinished wire, and a
// hint. Leaving hides them but must not end the wire, so Dragging is still true when the mouse
// comes back.
TEST_P(MouseOffTheSheet, TakesTheCrossHairTheWireLineAndTheHintAway) {
  TForm1& form = Shown();
  form.SpeedBtnClick(TForm1::TSpeedButton::Line);
  Click({100, 100});
  QTest::mouseMove(Port(), {250, 130});
  ASSERT_TRUE(View().CrossHair && View().Templine);
  ASSERT_TRUE(View().CrossHair->Shown);
  ASSERT_TRUE(View().Templine->Shown);
  form.ShowComponentHint("AND 1");
  ASSERT_TRUE(form.HintBox->isVisible());
  GetParam().Leave(form);
  EXPECT_FALSE(View().CrossHair->Shown);
  EXPECT_FALSE(View().Templine->Shown);
  EXPECT_FALSE(form.HintBox->isVisible());
  // Back on the sheet the wire goes on from where it was.
  QTest::mouseMove(Port(), {260, 140});
  EXPECT_TRUE(View().CrossHair->Shown);
  EXPECT_TRUE(View().Templine->Shown);
  EXPECT_TRUE(form.RootSheet->Dragging);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MouseOffTheSheet,
    ::testing::Values(TLeaveCase{"LeaveEvent",
                                 [](TForm1& form) {
                                   QEvent leave(QEvent::Leave);
                                   QApplication::sendEvent(form.SheetView->viewport(), &leave);
                                 }},
                      TLeaveCase{"IdleWithTheCursorOnTheToolBar",
                                 [](TForm1& form) {
                                   QWidget* bar = form.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
                                   // The idle check looks at where the cursor really is, so it is
                                   // moved onto the tool bar without any leave event being sent to
                                   // the sheet by the test.
                                   QCursor::setPos(bar->mapToGlobal(QPoint(2, 2)));
                                   form.ApplicationIdle();
                                 }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SheetEditingTest, IdleWithTheCursorOnTheSheetKeepsTheCrossHair) {
  TForm1& form = Shown();
  form.SpeedBtnClick(TForm1::TSpeedButton::Line);
  QTest::mouseMove(Port(), {250, 130});
  ASSERT_TRUE(View().CrossHair && View().CrossHair->Shown);
  // The counterpart to the idle case above: with the cursor truly over the sheet, the same check
  // must leave the cross hair alone. Without this line the result would depend on where the cursor
  // happens to be.
  QCursor::setPos(Port()->mapToGlobal(QPoint(250, 130)));
  form.ApplicationIdle();
  EXPECT_TRUE(View().CrossHair->Shown);
}

TEST_F(SheetEditingTest, HintBreaksItsLinesAtCarriageReturns) {
  TForm1& form = Shown();
  form.ShowComponentHint("AND 1");
  const int oneLine = form.HintBox->sizeHint().height();
  form.ShowComponentHint("AND 1\rAND");
  EXPECT_EQ(form.HintBox->text(), QStringLiteral("AND 1\nAND"));
  // A second line makes the box taller by exactly one line spacing, so the break is really drawn
  // and the box has grown with it. The pair "\r\n" below counts as one break, not two.
  EXPECT_EQ(form.HintBox->height() - oneLine, form.HintBox->fontMetrics().lineSpacing());
  // Rich-text look-alikes are shown as typed.
  form.ShowComponentHint("<b>x</b>\r\ny");
  EXPECT_EQ(form.HintBox->text(), QStringLiteral("<b>x</b>\ny"));
  EXPECT_EQ(form.HintBox->textFormat(), Qt::PlainText);
}

// Editing keys in the palette's edit fields edit the field, not the circuit.
TEST_F(SheetEditingTest, EditKeysInTheQuickFindBoxStayThere) {
  TForm1& form = Shown();
  Place<TTestAnd>(*form.RootSheet, 300, 300);
  form.RootSheet->SetAllSelected(false);
  form.Action("SearchBtn")->trigger();
  ASSERT_TRUE(form.SearchEdit->isVisible());
  form.SearchEdit->setFocus();
  QTest::keyClicks(form.SearchEdit, QStringLiteral("and"));
  // Select all and delete are also commands of the circuit. The field must use them up itself: its
  // own text gets selected and cleared, while the gate is neither selected nor removed.
  QTest::keyClick(form.SearchEdit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(form.SearchEdit->selectedText(), QStringLiteral("and"));
  EXPECT_FALSE(All<TTestAnd>().front()->GetSelected());
  QTest::keyClick(form.SearchEdit, Qt::Key_Delete);
  EXPECT_EQ(form.SearchEdit->text(), QString());
  EXPECT_EQ(All<TTestAnd>().size(), 1u);
}

}  // namespace
