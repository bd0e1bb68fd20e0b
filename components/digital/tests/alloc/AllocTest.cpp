// The benchmark circuit allocates nothing: operator new is counted while its
// registers run 1,000 cycles. (Each class alone runs the every-class allocation
// suite of families_alloc_tests.)
#include <gtest/gtest.h>

#include "DigitalRegistry.h"
#include "bench/LfsrCircuit.h"
#include "platform/Clock.h"
#include "testsupport/platform/CountingNew.h"

TEST(Allocation, ThousandCyclesOfTheLfsrCircuitAllocateNothing) {
  TVirtualClockScope clock(100'000);
  TLfsrCircuit circuit(2, DigitalRegistry());
  TPlatine& sheet = circuit.Sheet;
  sheet.StartSimulation();
  sheet.SimulationStep();

  const long before = gNews.load();
  ASSERT_GT(before, 0) << "the counting operator new is in use";
  for (int i = 1; i <= 1000; ++i) {
    sheet.SimulationStep();
    if (i % 10 == 0) sheet.TimerService();
  }
  EXPECT_EQ(gNews.load() - before, 0);
  EXPECT_EQ(circuit.FirstBankOtherThan(LfsrModel(1001 / TLfsrCircuit::kCyclesPerStep)), -1);
  sheet.StopSimulation();
}
