// The cycle of every digital class allocates nothing: operator new is counted
// while a circuit of all of them, clocked and on the timer tick, runs 1,000 cycles.
#include <gtest/gtest.h>

#include "CountingNew.h"
#include "DigitalFixtures.h"
#include "LfsrCircuit.h"
#include "platform/Clock.h"

TEST(Allocation, ThousandCyclesOfEveryDigitalClassAllocateNothing) {
  TVirtualClockScope clock(100'000);
  TLfsrCircuit circuit(2, DigitalRegistry());
  TPlatine& sheet = circuit.Sheet;
  // The inverter at the head of the circuit oscillates: it clocks input 0 of one of every class.
  TIOBauteil* oscillator = nullptr;
  for (TBauteil* o : sheet.Objects)
    if ((oscillator = dynamic_cast<TIOBauteil*>(o))) break;
  ASSERT_NE(oscillator, nullptr);
  TClassRegistry r;
  RegisterDigitalClasses(r);
  int y = 100000;
  for (const std::string& cls : r.Names()) {
    TIOBauteil* c = PlaceClass(sheet, cls, 3000, y);
    if (c->InputCount > 0) Wire(sheet, *oscillator->Outputs[0], *c->Inputs[0]);
    y += 600;
  }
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
