// The drivers on vendor libraries with every fake vendor library in the
// program folder, so that they really bind: damaged records are refused or give
// a driver within its pins, and after a read its dialog is filled and shown
// (and cancelled) without reaching outside a table. A vendor family adds its
// driver classes here and its fakes to KORVIX_STAGED_FAKES.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>

#include "TestPaths.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_Framework.h"
#include "hardware/vendor/VendorLibrary.h"
#include "platform/Clock.h"
#include "testsupport/classes/EveryClass.h"
#include "testsupport/fakevendor/FakeVendor.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

const char* const kVendorDrivers[] = {"TNelmor_Brask", "TPARVO9",           "TNelmor_DAC",
                                      "TNelmor_ADC",   "TNelmor_ADC_PT100", "TCH341A",
                                      "TQuancom_USBREL8",
                                      "TQuancom_ReadDI",
                                      "TQuancom_WriteDO",
                                      "TQuancom_WriteDA",
                                      "TQuancom_ReadAD",
                                      "TDEDITEC_ReadDI",
                                      "TDEDITEC_WriteDO",
                                      "TDEDITEC_WriteDA",
                                      "TDEDITEC_ReadAD",
                                      "TDEDITEC_Timeout",
                                      "TWasco",
                                      "TETDL_ReadDI",
                                      "TETDL_WriteDO",
                                      "TETDL_ReadAI"};

std::vector<std::string> VendorDrivers() {
  std::vector<std::string> drivers;
  for (const std::string& name : EveryComponentClass())
    if (std::find(std::begin(kVendorDrivers), std::end(kVendorDrivers), name) != std::end(kVendorDrivers))
      drivers.push_back(name);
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
  TVirtualClockScope Clock;  // the drivers' pauses take no real time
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

INSTANTIATE_TEST_SUITE_P(EveryDriver, StagedVendorDrivers, ::testing::ValuesIn(VendorDrivers()), ClassTestName);

}  // namespace
