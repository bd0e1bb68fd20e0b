// The record suites over every registered class of every family and of the front panel.
#include "testsupport/classes/EveryClass.h"

namespace {

// The parameter is a class name, so each class gets a test of its own and a failure names the
// class directly.
class OwnRecords : public ::testing::TestWithParam<std::string> {};

TEST_P(OwnRecords, ReadBackToTheSameBytes) { ExpectOwnRecordReadsBack(GetParam()); }

// gtest evaluates the list while it registers the tests, before any test body runs, so every class
// must be in the registry by then.
INSTANTIATE_TEST_SUITE_P(EveryClass, OwnRecords, ::testing::ValuesIn(EveryComponentClass()), ClassTestName);

class DamagedRecords : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedRecords, ReadRunAndPaintWithinThePins) { ExpectDamagedRecordsStayWithinThePins(GetParam()); }

INSTANTIATE_TEST_SUITE_P(EveryClass, DamagedRecords, ::testing::ValuesIn(EveryComponentClass()), ClassTestName);

class DamagedElementRecords : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedElementRecords, ReadPaintAndWriteWithinLimits) {
  ExpectDamagedElementRecordsStayWithinLimits(GetParam());
}

// Collecting the panel classes swaps the registry's contents out for a moment and puts them back,
// so the component lists above are not disturbed.
INSTANTIATE_TEST_SUITE_P(EveryClass, DamagedElementRecords, ::testing::ValuesIn(EveryPanelElementClass()),
                         ClassTestName);

}  // namespace
