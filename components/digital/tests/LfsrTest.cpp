/*
 * Runs a circuit of three shift-register banks on a virtual clock and compares each bank with
 * LfsrModel after each of 300 steps, a step being kCyclesPerStep simulation cycles.
 */
#include "DigitalFixtures.h"
#include "bench/LfsrCircuit.h"
#include "platform/Clock.h"

namespace {

TEST(Lfsr, EveryBankFollowsTheModelStepByStep) {
  TVirtualClockScope clock(1'000'000);
  TLfsrCircuit circuit(3, DigitalRegistry());
  EXPECT_EQ(circuit.Components, 2 + 3 * 17);
  circuit.Sheet.StartSimulation();
  for (int step = 1; step <= 300; ++step) {
    for (int c = 0; c < TLfsrCircuit::kCyclesPerStep; ++c) circuit.Sheet.SimulationStep();
    ASSERT_EQ(circuit.FirstBankOtherThan(LfsrModel(static_cast<std::uint64_t>(step))), -1) << "step " << step;
  }
  // Banks stuck at zero would match a model stuck there too.
  EXPECT_NE(LfsrModel(300), 0);
  circuit.Sheet.StopSimulation();
}

}  // namespace
