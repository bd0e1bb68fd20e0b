// The cycle of every registered class of every family allocates nothing:
// operator new is counted while the class runs 1,000 cycles with input 0
// toggling every cycle and the timer ticking every tenth.
#include "alloc/CountingNew.h"
#include "RunFixtures.h"
#include "platform/Clock.h"
#include "testsupport/classes/EveryClass.h"

namespace {

class Allocation : public ::testing::TestWithParam<std::string> {};

TEST_P(Allocation, ThousandCyclesAllocateNothing) {
  TVirtualClockScope clock(100'000);
  TPlatine sheet;
  auto* source = Place<TTestSource>(sheet, 200, 300);
  source->WriteAs = TTestSource::Kind::Bit;
  auto* probe = Place<TTestProbe>(sheet, 2400, 300);
  probe->ReadsText = false;
  TIOBauteil* c = PlaceComponent(sheet, GetParam(), 1200, 500);
  if (c->InputCount > 0) Connect(sheet, End(*source->Outputs[0]), End(*c->Inputs[0]), 700);
  if (c->OutputCount > 0) Connect(sheet, End(*c->Outputs[0]), End(*probe->Inputs[0]), 1900);
  sheet.StartSimulation();
  sheet.SimulationStep();

  const long before = gNews.load();
  ASSERT_GT(before, 0) << "the counting operator new is in use";
  for (int i = 1; i <= 1000; ++i) {
    source->Bit = i % 2 == 1;
    sheet.SimulationStep();
    if (i % 10 == 0) sheet.TimerService();
  }
  EXPECT_EQ(gNews.load() - before, 0);
  EXPECT_EQ(probe->Cycles, 1001);
  sheet.StopSimulation();
}

INSTANTIATE_TEST_SUITE_P(EveryClass, Allocation, ::testing::ValuesIn(EveryComponentClass()), ClassTestName);

}  // namespace
