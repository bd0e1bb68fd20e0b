// The stopwatch and the alarm clock run by the main window with the front panel
// offscreen: a project stopped and started again keeps the stopwatch's time and the
// alarm's latch through the run-time state file on disk.
#include "PanelAppFixture.h"
#include "frontpanel/FP_Uhren.h"
#include "frontpanel/bound/BT_Uhren.h"
#include "platform/Clock.h"

namespace {

class ClocksRun : public PanelAppTest {
 protected:
  void SetUp() override {
    PanelAppTest::SetUp();
    globals::PerformanceFrequency = 1'000'000'000;
    SetSlow();
  }
  void SetWall(int h, int m, int s) {
    clock->ShiftWallClock(WallClockMsOfLocal(2024, 6, 3, h, m, s) - clock->WallClockMs());
  }
  TVirtualClockScope clock{1'000'000, {.WallClockMs = WallClockMsOfLocal(2024, 6, 3, 6, 59, 58)}};
};

TEST_F(ClocksRun, AStoppedProjectGoesOnFromItsSavedStateWhenStartedAgain) {
  TForm1& form = Make();
  form.NewProject();
  auto* watch = dynamic_cast<TBTStopUhr*>(PlaceByName("TBTStopUhr"));
  auto* alarm = dynamic_cast<TBTSchaltUhr*>(PlaceByName("TBTSchaltUhr"));
  ASSERT_TRUE(watch && alarm);
  auto* watchElement = dynamic_cast<TStopUhr*>(watch->PanelElement);
  auto* alarmElement = dynamic_cast<TSchaltUhr*>(alarm->PanelElement);
  ASSERT_TRUE(watchElement && alarmElement);
  alarmElement->AlarmTime = EncodeTimeOfDay(7, 0, 0);
  form.RootSheet->SetAllSelected(false);
  ASSERT_TRUE(form.SaveProjectFile((Dir / "clocks.prj").string()));
  ASSERT_TRUE(form.FrontPanel->RememberLastSetting());

  // The panel loads its last setting before any was saved: the alarm keeps its time.
  form.StartSimulation();
  EXPECT_EQ(alarmElement->AlarmTime, EncodeTimeOfDay(7, 0, 0));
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
