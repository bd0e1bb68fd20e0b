// The front-panel window comes in front of the main window whenever the user
// asks for it or a run starts, and a run moves it off the main window's Stop button;
// the elements of newly placed components do not land on one another.
#include <QAction>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <functional>

#include "PanelAppFixture.h"

namespace {

class PanelWindowFront : public PanelAppTest {
 protected:
  // The main window shown and active, the panel window behind it or hidden.
  QWidget& Setup(bool hidePanel) {
    SetSlow();
    TForm1& form = Make();
    form.resize(780, 560);
    form.show();
    auto* panelWindow = dynamic_cast<QWidget*>(form.FrontPanel.get());
    if (hidePanel) form.FrontPanel->HideWindow();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    return *panelWindow;
  }
  QRect StopButton() const {
    for (QToolBar* bar : Form->findChildren<QToolBar*>())
      if (QWidget* b = bar->widgetForAction(Form->Action("SB_Stop")); b && b->isVisible())
        return {b->mapToGlobal(QPoint(0, 0)), b->size()};
    return {};
  }
};

TEST_F(PanelWindowFront, PanelWindowIsActiveInFrontOfTheMainWindowWhenAskedFor) {
  struct TRow {
    const char* Name;
    bool Hidden;  // the panel window was closed before
    std::function<void(TForm1&)> Ask;
  };
  const TRow rows[] = {
      {"F12", true, [](TForm1& f) { QTest::keyClick(&f, Qt::Key_F12); }},
      {"F12 behind", false, [](TForm1& f) { QTest::keyClick(&f, Qt::Key_F12); }},
      {"FP button", true, [](TForm1& f) { f.Action("SB_Front")->trigger(); }},
      {"menu", false, [](TForm1& f) { f.Action("FPAnzeigen")->trigger(); }},
      {"Start", true, [](TForm1& f) { f.StartSimulation(); }},
      {"Start behind", false, [](TForm1& f) { f.StartSimulation(); }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    QWidget& panelWindow = Setup(row.Hidden);
    row.Ask(*Form);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panelWindow));
    EXPECT_TRUE(panelWindow.isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &panelWindow);
    // The window manager keeps a window in front of the window it belongs to.
    ASSERT_NE(panelWindow.windowHandle(), nullptr);
    EXPECT_EQ(panelWindow.windowHandle()->transientParent(), Form->windowHandle());
    if (globals::SimulationRunning) Form->SB_StopClick();
    Form.reset();
  }
}

TEST_F(PanelWindowFront, PanelWindowOverTheStopButtonMovesBelowItWhenARunStarts) {
  QWidget& panelWindow = Setup(true);
  // The test screen is narrow: the run buttons alone, so none waits in the tool bar's overflow.
  for (QToolBar* bar : Form->findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (a != Form->Action("SB_Start") && a != Form->Action("SB_Stop")) a->setVisible(false);
  QApplication::processEvents();
  const QRect stop = StopButton();
  ASSERT_FALSE(stop.isEmpty());

  // Not remembering the last setting, a stop takes the window back to where it was.
  dynamic_cast<panel::TFrontPanel&>(panelWindow).Remember = false;
  const QPoint over = stop.topLeft() - QPoint(20, 10);
  panelWindow.move(over);
  // While editing the window stays where its user put it.
  Form->Action("FPAnzeigen")->trigger();
  EXPECT_EQ(panelWindow.pos(), over);
  Form->StartSimulation();
  EXPECT_FALSE(panelWindow.frameGeometry().intersects(stop));
  EXPECT_EQ(panelWindow.x(), stop.left() - 20);
  Form->SB_StopClick();
  EXPECT_EQ(panelWindow.pos(), over);
  // A window clear of the button stays where its user put it.
  const QPoint elsewhere = stop.bottomLeft() + QPoint(0, 200);
  Form->FrontPanel->HideWindow();
  panelWindow.move(elsewhere);
  Form->StartSimulation();
  EXPECT_EQ(panelWindow.pos(), elsewhere);
  Form->SB_StopClick();
}

}  // namespace

namespace {

class NewPanelElements : public PanelAppTest {};

// Elements of components placed from the palette step along the panel's cascade;
// once a drag has sent the cascade back to its start, a place where an element
// already lies is passed over.
TEST_F(NewPanelElements, ElementsOfPlacedComponentsNeverLandOnAnother) {
  TForm1& form = Make();
  form.NewProject();
  panel::ElementCascade = {0, 0};
  auto& fp = dynamic_cast<panel::TFrontPanel&>(*form.FrontPanel);
  auto place = [&] { return dynamic_cast<TIOBauteil*>(PlaceByName("TBTStopUhr"))->PanelElement; };
  // A placed element comes selected, inside its frame: its place on the panel shows once it is let go.
  auto at = [&](const TFP_Element* e) {
    fp.Root().Deselect(-1);
    return std::make_pair(e->Left, e->Top);
  };
  TFP_Element* a = place();
  TFP_Element* b = place();
  EXPECT_EQ(at(a), std::make_pair(32, 32));
  EXPECT_EQ(at(b), std::make_pair(64, 32));
  // The user drags B away: the next element starts the cascade again.
  fp.Root().Deselect(-1);
  fp.Root().SetBounds(0, 0, 600, 400);
  fp.Root().SelectElement(fp.Root().IndexOfElement(b));
  TSizer* frame = fp.Root().Selection().front();
  fp.Root().SelectionStartsMoving(frame);
  frame->StepX = 128;
  frame->StepY = 96;
  fp.Root().SelectionMoved(frame);
  fp.Root().SelectionStopsMoving(frame);
  EXPECT_EQ(at(b), std::make_pair(192, 128));
  TFP_Element* c = place();
  TFP_Element* d = place();
  EXPECT_EQ(at(c), std::make_pair(64, 32));
  EXPECT_EQ(at(d), std::make_pair(96, 32));
  // A copy brought its place along and keeps it.
  form.RootSheet->SetAllSelected(false);
  form.RootSheet->SetObjectSelected(a->Component, true);
  form.RootSheet->CopySelection();
  form.CopyBuffer.SetPosition(0);
  form.RootSheet->PasteFromStream(form.CopyBuffer, kProjectFileVersion);
  EXPECT_EQ(at(LastComponent()->PanelElement), std::make_pair(32, 32));
}

}  // namespace
