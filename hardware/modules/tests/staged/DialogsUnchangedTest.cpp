// Every registered driver's dialog, opened from its component as the editor
// does, with every fake vendor library in the program folder: opened twice and
// closed with OK, nothing changed, it leaves the component's record byte for byte
// as it was. A dialog writes back only what the user chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "TestPaths.h"
#include "core/Registration.h"
#include "core/Translate.h"
#include "hardware/boards/VendorLibrary.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "testsupport/classes/EveryClass.h"
#include "testsupport/classes/Records.h"
#include "testsupport/fakevendor/FakeVendor.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

std::vector<std::string> EveryDriverClass() {
  std::vector<std::string> drivers;
  for (const std::string& name : EveryComponentClass())
    if (IsHardwareComponent(*CreateObjectByName(name))) drivers.push_back(name);
  return drivers;
}

// Where two records part: the offset and the bytes from there, in hex.
std::string FirstDifference(const TBytes& now, const TBytes& before) {
  std::size_t at = 0;
  while (at < now.size() && at < before.size() && now[at] == before[at]) ++at;
  if (at == now.size() && at == before.size()) return {};
  const auto hex = [at](const TBytes& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = at; i < b.size() && i < at + 24; ++i) {
      out += digits[b[i] >> 4];
      out += digits[b[i] & 15];
      out += ' ';
    }
    return out;
  };
  return "at byte " + std::to_string(at) + " of " + std::to_string(before.size()) + ": " + hex(now) + "for " +
         hex(before);
}

class DriverDialogs : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ResetVendorBindings();
    std::istringstream fakes(KORVIX_STAGED_FAKES);
    for (std::string path; std::getline(fakes, path, ':');) StageFakeVendor(path);
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  void TearDown() override { ResetVendorBindings(); }
  TVirtualClockScope Clock;  // the drivers' pauses take no real time
  TRecordingDialogs Dialogs;
};

// Drivers whose dialog fills in a setting a new component leaves empty: the
// first OK stores it, the second changes nothing.
const char* const kFillsInOnFirstShow[] = {"TAD16f"};  // the device name "usbbase"

TEST_P(DriverDialogs, OkWithNothingChangedLeavesTheRecord) {
  std::unique_ptr<TIOBauteil> component = CreateComponent(GetParam());
  TBytes before = RecordOf(*component);
  const bool fillsIn = std::find(std::begin(kFillsInOnFirstShow), std::end(kFillsInOnFirstShow), GetParam()) !=
                       std::end(kFillsInOnFirstShow);
  for (int opening = 1; opening <= 2; ++opening) {
    TModalScript modal;
    modal.Answer(mrOk);
    component->EditProperties();
    if (opening == 1 && modal.Shown.empty()) std::printf("%s shows no dialog here\n", GetParam().c_str());
    if (fillsIn && opening == 1) before = RecordOf(*component);
    EXPECT_EQ(FirstDifference(RecordOf(*component), before), "") << "after OK number " << opening;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, DriverDialogs, ::testing::ValuesIn(EveryDriverClass()), ClassTestName);

}  // namespace
