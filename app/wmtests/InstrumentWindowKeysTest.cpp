// An instrument's window dragged out of its panel element, at run time, under the
// real keyboard (xdotool on the test's X server): the person watching it stops the
// run with Escape and starts it with F9 there, as on the panel it belongs to.
#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>

#include <string>

#include "frontpanel/FrontPanel.h"
#include "instruments/InstrumentForm.h"
#include "testsupport/platform/WaitCap.h"
#include "UserInput.h"
#include "WindowManager.h"

namespace {

class InstrumentWindowKeys : public MainWindowOnTheServerTest {
 protected:
  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }

  // The window that gets the keys, as after a click on its title bar.
  static void Activate(QWidget& window) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(TXUser::Activate(window))
        << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
  }

  // Out of its element by a double click on its tool area, with the mouse resting there
  // first: the window manager may still be placing the panel. A double click the program
  // took for two clicks is made again, as its user would.
  void DragOut(TInstrumentForm& window) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fp()));
    QWidget& area = *window.DragArea();
    const QPoint grip = area.mapTo(&Fp(), FreePoint(area));
    QElapsedTimer deadline;
    deadline.start();
    while (!window.Floating() && deadline.elapsed() < kWaitCapMs) {
      Xdotool({"mousemove", "--window", QString::number(Fp().winId()), QString::number(grip.x()),
               QString::number(grip.y())});
      if (!QTest::qWaitFor([&] { return QApplication::widgetAt(QCursor::pos()) == &area; }, 1000)) {
        Activate(Fp());
        continue;
      }
      Xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
      if (QTest::qWaitFor([&] { return window.Floating(); }, 2000)) break;
    }
  }

  // The instrument placed with its element where the panel shows it whole, nothing
  // selected, and the run started: its window, null where that failed.
  TInstrumentForm* PlaceAndRun(const char* component, TFP_Element*& element) {
    TIOBauteil* c = PlaceByName(component);
    element = c ? c->PanelElement : nullptr;
    if (!element) {
      ADD_FAILURE() << "no panel element";
      return nullptr;
    }
    Fp().Root().Deselect(-1);
    element->SetBounds(8, 8, 360, 220);
    Form->RootSheet->SetAllSelected(false);
    auto* window = panel::WidgetOf(element)->findChild<TInstrumentForm*>();
    if (!window) {
      ADD_FAILURE() << "no instrument window";
      return nullptr;
    }
    Form->StartSimulation();
    if (!globals::SimulationRunning) {
      ADD_FAILURE() << "the run did not start";
      return nullptr;
    }
    return window;
  }

  // A point of the tool area that none of its controls covers: where the window is grabbed.
  static QPoint FreePoint(QWidget& area) {
    for (int y = area.height() - 1; y >= 0; --y)
      for (int x = 0; x < area.width(); ++x)
        if (!area.childAt(x, y)) return {x, y};
    ADD_FAILURE() << "the tool area has no free point";
    return {};
  }
};

TEST_F(InstrumentWindowKeys, EscapeAndF9StopAndStartTheRunFromAWindowDraggedOutOfThePanel) {
  const struct {
    const char* Name;
    const char* Component;
  } instruments[] = {{"logic analyser", "TBT_Analyser"}, {"oscilloscope", "TBT_Scope"}};
  for (const auto& instrument : instruments) {
    SCOPED_TRACE(instrument.Name);
    TFP_Element* element = nullptr;
    TInstrumentForm* window = PlaceAndRun(instrument.Component, element);
    ASSERT_NE(window, nullptr);
    Activate(Fp());
    DragOut(*window);
    ASSERT_TRUE(window->Floating()) << "not dragged out";

    const struct {
      const char* Key;
      bool Running;
    } keys[] = {{"Escape", false}, {"F9", true}, {"Escape", false}};
    for (const auto& k : keys) {
      SCOPED_TRACE(k.Key);
      Activate(*window);
      Xdotool({"key", k.Key});
      EXPECT_TRUE(QTest::qWaitFor([&] { return globals::SimulationRunning == k.Running; }, kWaitCapMs))
          << "the run is " << (globals::SimulationRunning ? "going" : "stopped");
      if (globals::SimulationRunning != k.Running) break;
    }
    if (globals::SimulationRunning) Form->SB_StopClick();
    window->DockBack();
  }
}

// Stopped, the panel is in its edit appearance, where the arrows move its selected
// elements; the floating window's own fields stay usable, and an arrow typed into one
// is that field's alone.
TEST_F(InstrumentWindowKeys, AnArrowInAFloatingWindowsFieldLeavesThePanelsSelectionWhereItIs) {
  // A grid the arrows step by on the panel, the program's own again whatever happens.
  struct TGrid {
    int Saved = panel::GridSize;
    ~TGrid() { panel::GridSize = Saved; }
  } grid;
  panel::GridSize = 8;
  for (const char* component : {"TBT_Scope", "TBT_Analyser"}) {
    SCOPED_TRACE(component);
    TFP_Element* element = nullptr;
    TInstrumentForm* window = PlaceAndRun(component, element);
    ASSERT_NE(window, nullptr);
    DragOut(*window);
    ASSERT_TRUE(window->Floating()) << "not dragged out";
    SCOPED_TRACE("stop");
    Activate(*window);
    Xdotool({"key", "Escape"});
    ASSERT_TRUE(QTest::qWaitFor([] { return !globals::SimulationRunning; }, kWaitCapMs));

    const int left = element->Left, top = element->Top;
    Fp().Root().SelectElement(Fp().Root().IndexOfElement(element));
    QComboBox* field = nullptr;
    for (QComboBox* box : window->findChildren<QComboBox*>())
      if (!field && box->isVisible() && box->isEnabled() && box->count() > 1) field = box;
    ASSERT_NE(field, nullptr);
    SCOPED_TRACE("field");
    Activate(*window);
    field->setCurrentIndex(0);
    field->setFocus(Qt::TabFocusReason);
    Xdotool({"key", "Down"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->currentIndex() == 1; }, kWaitCapMs)) << "the field took no arrow";
    // What the panel made of the key is queued behind its delivery.
    QCoreApplication::processEvents();
    // Let go, the selection leaves the element where its frame is.
    Fp().Root().Deselect(-1);
    EXPECT_EQ(element->Left, left) << "the arrow moved the panel's selection";
    EXPECT_EQ(element->Top, top) << "the arrow moved the panel's selection";
    window->DockBack();
  }
}

}  // namespace
