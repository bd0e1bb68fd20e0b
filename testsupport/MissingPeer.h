// A test that needs a program or peer of the machine (a tool, a local server, a
// desktop locale: what scripts/bootstrap installs) skips when it is missing with
//   if (!found) SKIP_FOR_MISSING_PEER() << "pdftoppm is not installed";
// and the test main then ends the program with CTest's skip code once its other
// tests passed (RunTestsSkippingForMissingPeers), so the run shows it as skipped,
// never as passed; under CI scripts/run-tests fails a skipped entry. A skip for
// what no install brings (a kernel device this machine has not, a printer that
// is set up) stays a plain GTEST_SKIP().
#pragma once

#include <gtest/gtest.h>

// What the skip's message starts with; the main looks for it.
inline constexpr char kMissingPeerSkip[] = "Missing peer or tool: ";
// The exit code CTest counts as skipped (SKIP_RETURN_CODE of every test program's entries).
inline constexpr int kSkipExitCode = 77;

#define SKIP_FOR_MISSING_PEER() GTEST_SKIP() << kMissingPeerSkip

// RUN_ALL_TESTS, but kSkipExitCode instead of 0 when a test skipped for a missing
// peer; the tests that did are listed on stdout.
int RunTestsSkippingForMissingPeers();
