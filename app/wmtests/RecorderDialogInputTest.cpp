// The X/Y recorder's dialog worked with the real mouse and keyboard between two runs of a
// panel that remembers its last setting: a range typed in after a stop holds at the next
// start, and at the one after it.
#include <QApplication>
#include <QLineEdit>

#include "UserInput.h"
#include "WindowManager.h"
#include "core/Globals.h"
#include "frontpanel/FP_Designer.h"
#include "frontpanel/FrontPanel.h"
#include "instruments/FP_XYSchreiber.h"
#include "instruments/Graf.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace {

class RecorderDialogInput : public MainWindowOnTheServerTest {
 protected:
  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }
  TXUser User;
};

TEST_F(RecorderDialogInput, ARangeTypedIntoTheXYRecordersDialogAfterAStopHoldsAtTheNextStarts) {
  TIOBauteil* c = PlaceByName("TBTXY");
  ASSERT_NE(c, nullptr);
  auto* element = dynamic_cast<TFPXY*>(c->PanelElement);
  ASSERT_NE(element, nullptr);
  // Where a panel window of any size shows it, the places of new elements moving on from test to test.
  Fp().Root().DeselectElement(element);
  element->SetBounds(8, 8, element->Width, element->Height);
  Fp().Remember = true;
  // A run remembers -10 .. 10 at its stop.
  Form->StartSimulation();
  ASSERT_TRUE(globals::SimulationRunning);
  Form->SB_StopClick();
  ASSERT_FALSE(globals::SimulationRunning);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fp()));
  ASSERT_TRUE(TXUser::Activate(Fp()));

  TModalScript modal;
  bool shown = false;
  modal.Then([&](QDialog& d) {
    shown = true;
    if (!QTest::qWaitForWindowExposed(&d) || !TXUser::Activate(d)) {
      ADD_FAILURE() << "the dialog did not come up";
      return mrCancel;
    }
    // The dialog opens in the edit of the lower x limit: the next one holds the upper.
    EXPECT_TRUE(User.Key("Tab"));
    EXPECT_TRUE(User.Key("ctrl+a"));
    EXPECT_TRUE(User.Key("5"));
    const auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    EXPECT_TRUE(edit && edit->text() == "5") << "typed into: " << (edit ? edit->text().toStdString() : "no edit");
    if (!User.Key("Return") || !QTest::qWaitFor([&] { return !d.isVisible(); }, kWaitCapMs)) {
      ADD_FAILURE() << "Return did not close the dialog";
      return mrCancel;
    }
    return d.result();
  });
  ASSERT_TRUE(User.DoubleClick(*element, QPoint(element->Width / 2, element->Height / 2)));
  ASSERT_TRUE(shown) << "a double click on the element opens its dialog";
  ASSERT_EQ(element->XHigh, 5);

  for (const char* start : {"the next start", "the start after it"}) {
    SCOPED_TRACE(start);
    Form->StartSimulation();
    ASSERT_TRUE(globals::SimulationRunning);
    EXPECT_EQ(element->XHigh, 5);
    EXPECT_EQ(element->XLow, -10);
    EXPECT_DOUBLE_EQ(element->Graf->XScale->XMax, 5);
    Form->SB_StopClick();
  }
}

}  // namespace
