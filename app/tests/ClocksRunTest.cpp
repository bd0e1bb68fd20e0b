// The stopwatch and the alarm clock run by the main window with the front panel
// offscreen: a project stopped and started again keeps the stopwatch's time and the
// alarm's latch through the run-time state file on disk.
#include "AppFixture.h"

#include <QComboBox>

#include "frontpanel/FP_Uhren.h"
#include "frontpanel/FrontPanel.h"
#include "frontpanel/displays/BT_Uhren.h"
#include "frontpanel/displays/PanelBound.h"
#include "platform/Clock.h"

namespace {

class ClocksRun : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    previous_ = panel::FrontPanelFactory;
    panel::FrontPanelFactory = &panel::MakeFrontPanel;
    InstallPanelBoundClasses();
    globals::PerformanceFrequency = 1'000'000'000;
    SetSlow();
  }
  void TearDown() override {
    Form.reset();
    panel::FrontPanelFactory = previous_;
  }
  // Placed as the user places a component: created by name and pasted at the mouse.
  template <class T>
  T* PlaceByName(const std::string& name) {
    Form->CreateCombo->addItem(QString::fromStdString(name));
    Form->CreateCombo->setCurrentText(QString::fromStdString(name));
    Form->Button1Click();
    Form->RootSheet->EndDrag(true);
    T* found = nullptr;
    for (auto* o : Form->RootSheet->Objects)
      if (auto* c = dynamic_cast<T*>(o)) found = c;
    return found;
  }
  void SetWall(int h, int m, int s) {
    clock->ShiftWallClock(WallClockMsOfLocal(2024, 6, 3, h, m, s) - clock->WallClockMs());
  }
  TVirtualClockScope clock{1'000'000, {.WallClockMs = WallClockMsOfLocal(2024, 6, 3, 6, 59, 58)}};

 private:
  TFrontPanelFactory previous_ = nullptr;
};

TEST_F(ClocksRun, AStoppedProjectGoesOnFromItsSavedStateWhenStartedAgain) {
  TForm1& form = Make();
  form.NewProject();
  auto* watch = PlaceByName<TBTStopUhr>("TBTStopUhr");
  auto* alarm = PlaceByName<TBTSchaltUhr>("TBTSchaltUhr");
  ASSERT_TRUE(watch && alarm);
  auto* watchElement = dynamic_cast<TStopUhr*>(watch->PanelElement);
  auto* alarmElement = dynamic_cast<TSchaltUhr*>(alarm->PanelElement);
  ASSERT_TRUE(watchElement && alarmElement);
  alarmElement->AlarmTime = EncodeTimeOfDay(7, 0, 0);
  form.RootSheet->SetAllSelected(false);
  ASSERT_TRUE(form.SaveProjectFile((Dir / "clocks.prj").string()));

  form.StartSimulation();
  form.RootSheet->SimulationStep();
  watchElement->MenuClick(1);
  clock->Advance(2'500'000'000);
  form.RootSheet->SimulationStep();
  EXPECT_GE(Out(*watch, 0), 2.5L);
  SetWall(7, 0, 1);
  for (int i = 0; i < 20; ++i) form.LMDHiTimer1Timer();
  ASSERT_GT(Out(*alarm, 0), 2.5L);

  form.SB_StopClick();
  EXPECT_TRUE(std::filesystem::exists(form.RuntimeStateFile(form.FileName)));
  EXPECT_EQ(Out(*alarm, 0), 0) << "the stop resets the component";
  EXPECT_EQ(watch->ElapsedTicks(), 0);

  form.StartSimulation();
  EXPECT_GT(Out(*alarm, 0), 2.5L) << "latched again from the state file";
  EXPECT_TRUE(watchElement->Running);
  const std::int64_t restored = watch->ElapsedTicks();
  EXPECT_GE(restored, 2'500'000'000);
  EXPECT_LT(restored, 2'600'000'000);
  clock->Advance(1'000'000'000);
  form.RootSheet->SimulationStep();
  EXPECT_GE(Out(*watch, 0), 3.5L) << "it goes on from its saved time";
  form.SB_StopClick();
}

}  // namespace
