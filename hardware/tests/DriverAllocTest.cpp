// The cycle of every registered driver allocates nothing once it has run ten
// cycles: operator new is counted while each driver, hosted on a sheet and
// started on the test main's fakes, runs 100 more cycles with input 0
// toggling. And a running multimeter fed readings by a fake device: its
// cycles allocate nothing however often the readings change.
#include "testsupport/platform/CountingNew.h"

#include "core/CircuitBuilder.h"
#include "platform/Clock.h"
#include "testsupport/classes/EveryClass.h"
#include "testsupport/hardware/MeterFixtures.h"

namespace {

class DriverAllocation : public ::testing::TestWithParam<std::string> {};

TEST_P(DriverAllocation, CyclesAfterTheTenthAllocateNothing) {
  TVirtualClockScope clock(100'000);
  TClassRig rig(CreateComponent(GetParam()));
  rig.Probe->ReadsText = false;
  rig.Sheet.StartSimulation();
  for (int i = 0; i < 10; ++i) {
    rig.Step(i);
    rig.Sheet.TimerService();
  }
  const long before = gNews.load();
  for (int i = 10; i < 110; ++i) rig.Step(i);
  EXPECT_EQ(gNews.load() - before, 0);
  rig.Sheet.StopSimulation();
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, DriverAllocation, ::testing::ValuesIn(EveryDriverClass()), ClassTestName);

class RunningMeterAllocation : public MeterTest {};

TEST_F(RunningMeterAllocation, CyclesReadingNewValuesAllocateNothing) {
  TClassRig rig(CreateComponent("TDMMInterface"));
  rig.Probe->ReadsText = false;
  auto& d = static_cast<TDMMInterface&>(*static_cast<TBTHardware*>(rig.Component)->Driver);
  d.SetComPort(3);
  Line();
  rig.Sheet.StartSimulation();
  for (int i = 0; i < 10; ++i) rig.Step(i);
  // The port's event thread notes every wait it makes: room for all of them.
  Line().With([](TFakeSerialLine& l) { l.Log.reserve(1 << 20); });
  const char* readings[] = {"DC  1.500   V\r", "DC -2.250  mV\r", "AC  3.000   V\r"};
  const double values[] = {1.5, -0.00225, 3.0};
  for (int k = 0; k < 3; ++k) {
    Receive(d, readings[k]);
    const long before = gNews.load();
    for (int i = 0; i < 100; ++i) rig.Step(i);
    EXPECT_EQ(gNews.load() - before, 0) << readings[k];
    EXPECT_DOUBLE_EQ(Channel(d, 1), values[k]);
  }
  rig.Sheet.StopSimulation();
}

}  // namespace
