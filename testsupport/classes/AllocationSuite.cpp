// The cycle of every registered class of every family allocates nothing:
// operator new is counted while the class runs 1,000 cycles with input 0
// toggling every cycle and the timer ticking every tenth.
#include "testsupport/platform/CountingNew.h"
#include "platform/Clock.h"
#include "testsupport/classes/EveryClass.h"

namespace {

class Allocation : public ::testing::TestWithParam<std::string> {};

TEST_P(Allocation, ThousandCyclesAllocateNothing) {
  TVirtualClockScope clock(100'000);
  TClassRig rig(CreateComponent(GetParam()));
  rig.Probe->ReadsText = false;
  rig.Sheet.StartSimulation();
  rig.Step(0);

  const long before = gNews.load();
  ASSERT_GT(before, 0) << "the counting operator new is in use";
  const int sheetCyclesBefore = rig.Sheet.CycleCount;
  const int probeCyclesBefore = rig.Probe->Cycles;
  for (int i = 1; i <= 1000; ++i) {
    rig.Step(i);
    if (i % 10 == 0) rig.Sheet.TimerService();
  }
  EXPECT_EQ(gNews.load() - before, 0);
  // A driver that waits (a converter card settling) runs circuit cycles inside
  // its wait: the probe takes part in every cycle the sheet ran.
  const int sheetCycles = rig.Sheet.CycleCount - sheetCyclesBefore;
  EXPECT_GE(sheetCycles, 1000);
  EXPECT_EQ(rig.Probe->Cycles - probeCyclesBefore, sheetCycles);
  rig.Sheet.StopSimulation();
}

INSTANTIATE_TEST_SUITE_P(EveryClass, Allocation, ::testing::ValuesIn(EveryComponentClass()), ClassTestName);

}  // namespace
