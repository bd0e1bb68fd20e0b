// A test program with one test of each outcome, linked with the platform's test
// main: exit-code-test.py picks tests by filter and checks what the program exits with.
#include <gtest/gtest.h>

#include "testsupport/MissingPeer.h"

TEST(Outcome, Passes) { SUCCEED(); }

TEST(Outcome, Fails) { ADD_FAILURE() << "failing as asked"; }

TEST(Outcome, SkipsForAMissingPeer) { SKIP_FOR_MISSING_PEER() << "the fixture's peer is never installed"; }

TEST(Outcome, SkipsForTheMachine) { GTEST_SKIP() << "no such device on this machine"; }

// As the tests of a local server skip: in the fixture's set-up, for every test of it.
class PeerInSetUp : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_FOR_MISSING_PEER() << "the fixture's server did not start"; }
};

TEST_F(PeerInSetUp, First) {}

TEST_F(PeerInSetUp, Second) {}
