// The Y(t) recorder's operating bar clicked with the real mouse on an element of its
// first size: the play button sits where the status read-outs begin, and a click on
// it plays the recording back.
#include <QLabel>
#include <QToolButton>

#include "UserInput.h"
#include "WindowManager.h"
#include "core/Globals.h"
#include "instruments/BT_Graf.h"
#include "instruments/FP_Graf.h"

namespace {

class RecorderBarClicks : public PanelOnTheServerTest {
 protected:
  void SetUp() override {
    PanelOnTheServerTest::SetUp();
    if (IsSkipped()) return;
    ShowMainWindow();
  }
  void TearDown() override {
    if (Form && globals::SimulationRunning) Form->SB_StopClick();
    PanelOnTheServerTest::TearDown();
  }

  TXUser User;
};

TEST_F(RecorderBarClicks, ThePlayButtonOfANewElementPlaysTheRecordingBack) {
  auto* recorder = dynamic_cast<TBTGraf*>(PlaceByName("TBTGraf"));
  ASSERT_NE(recorder, nullptr);
  auto* element = dynamic_cast<TFPGraf*>(recorder->PanelElement);
  ASSERT_NE(element, nullptr);
  ASSERT_EQ(element->Width, 320);
  recorder->SetAllowPlayback(true);
  Form->StartSimulation();
  ASSERT_TRUE(globals::SimulationRunning);
  QToolButton& play = *element->Bar->SB_Play;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(play.window()));
  ASSERT_TRUE(play.isVisible());
  // The status panel begins inside the button.
  ASSERT_TRUE(element->Bar->Panel1->geometry().intersects(play.geometry()));
  for (int k = 0; k < 5; ++k) element->AddSample(0, element->SamplePeriod * k, k);
  ASSERT_FALSE(recorder->Running);

  ASSERT_TRUE(TXUser::Activate(*play.window()));
  ASSERT_TRUE(User.Click(play));
  EXPECT_TRUE(recorder->Playing);
  EXPECT_TRUE(recorder->Running);
  EXPECT_EQ(element->Bar->StatusLabel->text().toStdString(), "PLAY");
}

}  // namespace
