// Every driver with every fake vendor library in the program folder, so that
// the drivers bound at run time really bind: damaged records are refused or
// give a driver within its pins, and after a read its dialog is filled and
// shown (and cancelled) without reaching outside a table.
#include <gtest/gtest.h>

#include <sstream>

#include "TestPaths.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_Framework.h"
#include "hardware/vendor/VendorLibrary.h"
#include "testsupport/classes/EveryClass.h"
#include "testsupport/fakevendor/FakeVendor.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

std::vector<std::string> EveryDriver() {
  std::vector<std::string> drivers;
  for (const std::string& name : EveryComponentClass())
    if (IsHardwareComponent(*CreateObjectByName(name))) drivers.push_back(name);
  return drivers;
}

class StagedVendorDrivers : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ResetVendorBindings();
    std::istringstream fakes(KORVIX_STAGED_FAKES);
    for (std::string path; std::getline(fakes, path, ':');) StageFakeVendor(path);
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  void TearDown() override { ResetVendorBindings(); }
  TRecordingDialogs Dialogs;
  TModalScript Modal;  // every dialog cancelled
};

TEST_P(StagedVendorDrivers, DamagedRecordsAndTheDialogStayWithinTheirTables) {
  ExpectDamagedRecordsStayWithinThePins(GetParam());
  ExpectOwnRecordReadsBack(GetParam());
  std::unique_ptr<TIOBauteil> component = CreateComponent(GetParam());
  auto* host = dynamic_cast<TBTHardware*>(component.get());
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(host->Driver);
  TIOInterface& driver = *host->Driver;
  driver.KonfigDlg = driver.CreateKonfigDialog();
  driver.getKonfigData();
  driver.ExecuteKonfigDialog();
  driver.KonfigDlg.reset();
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, StagedVendorDrivers, ::testing::ValuesIn(EveryDriver()), ClassTestName);

}  // namespace
