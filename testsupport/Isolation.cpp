#include "testsupport/Isolation.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class TIsolationListener : public ::testing::EmptyTestEventListener {
 public:
  explicit TIsolationListener(const THookList& hooks) : hooks_(hooks) {}

  // After the fixture is gone, so nothing of the test outlives it, and before
  // the next suite sets itself up.
  void OnTestEnd(const ::testing::TestInfo&) override { hooks_.ResetAll(); }

  void OnTestIterationEnd(const ::testing::UnitTest& unit, int iteration) override {
    if (unit.Passed() || !GTEST_FLAG_GET(shuffle)) return;
    std::printf("Iteration %d failed in this order: --gtest_shuffle --gtest_random_seed=%d repeats it.\n",
                iteration + 1, unit.random_seed());
    std::fflush(stdout);
  }

 private:
  const THookList& hooks_;
};

}  // namespace

void InstallIsolation(const THookList& hooks) {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TIsolationListener(hooks));
}
