// The staged example opens in the main window and its counter counts.
#include "TestPaths.h"
#include "components/digital/BT_Clocks.h"
#include "components/digital/BT_Counters.h"
#include "components/digital/BT_Gates.h"
#include "platform/Clock.h"
#include "registry/Families.h"
#include "testsupport/app/AppFixture.h"

namespace {

class CounterExample : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallComponentFamilies();
    std::filesystem::copy_file(std::filesystem::path(KORVIX_EXAMPLES_DIR) / "Counter.prj", Dir / "Counter.prj");
  }
};

TEST_F(CounterExample, OpensWithItsCircuitAndCountsOnTheClock) {
  TForm1& form = Make();
  ASSERT_TRUE(form.OpenProjectFile((Dir / "Counter.prj").string()));
  EXPECT_EQ(Messages(), 0u);
  const auto clocks = All<TBTTaktgeber>();
  const auto counters = All<TBTCounterBase>();
  ASSERT_EQ(clocks.size(), 1u);
  ASSERT_EQ(counters.size(), 1u);
  EXPECT_EQ(clocks[0]->Interval, 5);
  EXPECT_EQ(counters[0]->Prefix, "ZBIN");
  EXPECT_EQ(All<TBTAnd>().size() + All<TBTExor>().size() + All<TBTInverter>().size(), 3u);

  // Ten 50 ms ticks: the clock toggles every fifth, one falling edge.
  TVirtualClockScope clock(1'000'000);
  TPlatine& sheet = *form.RootSheet;
  sheet.StartSimulation();
  for (int tick = 0; tick < 20; ++tick) {
    sheet.TimerService();
    sheet.SimulationStep();
  }
  EXPECT_EQ(counters[0]->Count, 2);
  sheet.StopSimulation();
}

// The wire upkeep on opening leaves the example's wires, dots and order as they were written.
TEST_F(CounterExample, ReadAndWrittenAgainKeepsEveryByte) {
  TForm1& form = Make();
  ASSERT_TRUE(form.OpenProjectFile((Dir / "Counter.prj").string()));
  ASSERT_TRUE(form.SaveProjectFile((Dir / "again.prj").string()));
  EXPECT_EQ(Messages(), 0u);
  EXPECT_EQ(FileBytes(Dir / "again.prj"), FileBytes(Dir / "Counter.prj"));
}

}  // namespace
