// The cycle must not allocate: every operator new of this program is counted
// while a running circuit computes 1,000 cycles.
#include <gtest/gtest.h>

#include "bench/ChainCircuit.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"
#include "testsupport/platform/CountingNew.h"

TEST(Allocation, ThousandCyclesAllocateNothing) {
  TPlatine top;
  BuildChains(top, 1000);
  // A wired net and a macro boundary as well.
  auto* a = Place<TTestSource>(top, 300, 100000);
  auto* b = Place<TTestSource>(top, 300, 100400);
  auto* probe = Place<TTestProbe>(top, 1000, 100200);
  Connect(top, End(*a->Outputs[0]), End(*probe->Inputs[0]), 700);
  Connect(top, End(*b->Outputs[0]), End(*probe->Inputs[0]), 700);
  a->WriteAs = TTestSource::Kind::Bit;
  b->WriteAs = TTestSource::Kind::Logic;
  TMacroSetup m(top, 1000, 101000, 1, 0);
  Connect(top, End(*a->Outputs[0]), End(*m.macro->Inputs[0]), 700);
  auto* inner = Place<TTestProbe>(*m.inner, 1000, 300);
  Connect(*m.inner, End(*m.pins[0]->Inputs[0]), End(*inner->Inputs[0]), 700);
  // Formatting a numeric value as text makes a new string; the numeric path must not allocate.
  probe->ReadsText = inner->ReadsText = false;
  top.StartSimulation();
  top.SimulationStep();

  const long before = gNews.load();
  ASSERT_GT(before, 0) << "the counting operator new is in use";
  for (int i = 0; i < 1000; ++i) {
    a->Bit = (i & 1) != 0;
    top.SimulationStep();
  }
  const long during = gNews.load() - before;
  EXPECT_EQ(during, 0);
  EXPECT_EQ(inner->Cycles, 1001);
  EXPECT_EQ(probe->Inputs[0]->Source, a->Outputs[0].get());
  top.StopSimulation();
}
