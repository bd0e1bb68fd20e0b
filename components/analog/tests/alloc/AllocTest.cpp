// The formula component evaluates its formula every cycle in buffers it keeps: once each
// shape of the working text has been seen (positive and negative inputs), a thousand cycles
// of a formula with functions, powers, quotients and groups allocate nothing.
#include <gtest/gtest.h>

#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/platform/CountingNew.h"
#include "components/analog/BT_Formel.h"

TEST(Allocation, FormulaEvaluatedEveryCycleAllocatesNothing) {
  TBTFormel f;
  f.AfterConstruction();
  f.SetInputCount(2);
  f.FormulaText = "SIN(E0)*2+E1^2-(E0/3)+LOG(ABS(E1)+1)";
  f.SimStart();
  TDrive drive(f);
  const auto cycle = [&](int i) { drive.Value(0, (i % 7) - 3).Value(1, (i % 11) * 0.5L - 2).Step(); };
  for (int i = 0; i < 100; ++i) cycle(i);

  const long before = gNews.load();
  ASSERT_GT(before, 0) << "the counting operator new is in use";
  for (int i = 0; i < 1000; ++i) cycle(i);
  EXPECT_EQ(gNews.load() - before, 0);
  EXPECT_NE(Out(f, 0), 0);
}
