// The Y(t) recorder's operating bar clicked with the real mouse on an element of its
// first size: the play button lies where the status read-outs of so narrow a bar would
// begin, and a click on it plays the recording back.
#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include <string>

#include "UserInput.h"
#include "WindowManager.h"
#include "core/Globals.h"
#include "frontpanel/FP_Designer.h"
#include "frontpanel/FrontPanel.h"
#include "instruments/BT_Graf.h"
#include "instruments/FP_Graf.h"
#include "testsupport/platform/WaitCap.h"

namespace {

class RecorderBarClicks : public MainWindowOnTheServerTest {
 protected:
  TXUser User;
};

TEST_F(RecorderBarClicks, ThePlayButtonOfANewElementPlaysTheRecordingBack) {
  auto* recorder = dynamic_cast<TBTGraf*>(PlaceByName("TBTGraf"));
  ASSERT_NE(recorder, nullptr);
  auto* element = dynamic_cast<TFPGraf*>(recorder->PanelElement);
  ASSERT_NE(element, nullptr);
  ASSERT_EQ(element->Width, 320);
  // Where a panel window of any size shows it: the places new elements get move on from
  // test to test, and one further down leaves the bar below the window's visible part.
  dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel).Root().DeselectElement(element);
  element->SetBounds(8, 8, element->Width, element->Height);
  recorder->SetAllowPlayback(true);
  // At one sample a second the playback outlasts the test by far.
  element->SampleRateIndex = 9;
  element->ApplyTimeBase();
  Form->StartSimulation();
  ASSERT_TRUE(globals::SimulationRunning);
  QToolButton& play = *element->Bar->SB_Play;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(play.window()));
  ASSERT_TRUE(play.isVisible());
  // Fifty samples, all of them in sight.
  for (int k = 0; k < 50; ++k) element->AddSample(0, element->SamplePeriod * k, k);
  element->Follow(1);
  ASSERT_EQ(element->LastVisibleIndex(), 49);
  ASSERT_FALSE(recorder->Running);

  ASSERT_TRUE(TXUser::Activate(*play.window()));
  const QPoint centre = play.mapToGlobal(play.rect().center());
  // The window manager may still be raising the panel window over the main window.
  const bool free = QTest::qWaitFor([&] { return QApplication::widgetAt(centre) == &play; }, kWaitCapMs);
  const QWidget* over = QApplication::widgetAt(centre);
  EXPECT_TRUE(free) << "the play button is covered or out of sight: "
                    << (over ? std::string(over->metaObject()->className()) + " \"" +
                                   over->objectName().toStdString() + "\" of window \"" +
                                   over->window()->windowTitle().toStdString() + "\""
                             : std::string("nothing"));
  ASSERT_TRUE(User.Click(play));
  EXPECT_TRUE(recorder->Playing);
  EXPECT_TRUE(recorder->Running);
  EXPECT_EQ(element->Bar->StatusLabel->text().toStdString(), "PLAY");
}

}  // namespace
