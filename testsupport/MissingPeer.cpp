#include "testsupport/MissingPeer.h"

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

namespace {

// Every test that skipped for a missing peer, with its reason (the last one of
// each when the tests run over and over).
class TMissingPeerListener : public ::testing::EmptyTestEventListener {
 public:
  // The test is taken from here: GoogleTest calls OnTestPartResult under the
  // lock that UnitTest::current_test_info() takes.
  void OnTestStart(const ::testing::TestInfo& test) override {
    current_ = std::string(test.test_suite_name()) + "." + test.name();
  }
  void OnTestEnd(const ::testing::TestInfo&) override { current_ = "(outside a test)"; }
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.skipped() || !std::string_view(result.message()).starts_with(kMissingPeerSkip)) return;
    Skipped[current_] = result.message() + std::char_traits<char>::length(kMissingPeerSkip);
  }

  std::map<std::string, std::string> Skipped;

 private:
  std::string current_ = "(outside a test)";
};

}  // namespace

int RunTestsSkippingForMissingPeers() {
  // GoogleTest owns its listeners and deletes them at the program's end.
  auto* listener = new TMissingPeerListener;
  ::testing::UnitTest::GetInstance()->listeners().Append(listener);
  const int rc = RUN_ALL_TESTS();
  if (rc != 0 || listener->Skipped.empty()) return rc;
  std::printf("Skipped, as a peer or tool they need is missing:\n");
  for (const auto& [name, why] : listener->Skipped) std::printf("  %s: %s\n", name.c_str(), why.c_str());
  std::printf("Exit code %d: the program counts as skipped, not as passed.\n", kSkipExitCode);
  std::fflush(stdout);
  return kSkipExitCode;
}
