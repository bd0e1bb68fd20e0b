#include "testsupport/Isolation.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  if (const char* repeat = std::getenv("KORVIX_TEST_REPEAT")) {
    int times = 0;
    const auto [end, error] = std::from_chars(repeat, repeat + std::strlen(repeat), times);
    if (error == std::errc() && *end == '\0' && times > 0) GTEST_FLAG_SET(repeat, times);
    // The count is this run's: a test that starts its own program again for one test
    // of its own (a child that must crash or race alone) wants that test once.
    ::unsetenv("KORVIX_TEST_REPEAT");
  }
  ::testing::UnitTest::GetInstance()->listeners().Append(new TIsolationListener(hooks));
}
