// The drivers on vendor libraries with every fake vendor library in the
// program folder, so that they really bind: damaged records are refused or give
// a driver within its pins, and after a read its dialog is filled and shown
// (and cancelled) without reaching outside a table. A vendor family adds its
// driver classes here and its fakes to KORVIX_STAGED_FAKES. And every registered
// driver's dialog closed with OK and nothing changed keeps its record.
#include <gtest/gtest.h>

#include <sstream>

#include "TestPaths.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "hardware/boards/VendorLibrary.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/Clock.h"
#include "testsupport/classes/EveryClass.h"
#include "testsupport/fakevendor/FakeVendor.h"
#include "testsupport/hardware/DriverDialog.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

const char* const kVendorDrivers[] = {"TNelmor_Brask",
                                      "TPARVO9",
                                      "TNelmor_DAC",
                                      "TNelmor_ADC",
                                      "TNelmor_ADC_PT100",
                                      "THT_USB_REL",
                                      "TEasyBus",
                                      "TCH341A",
                                      "THT_USB_32In32Out",
                                      "TK8000",
                                      "TK8000N",
                                      "TK8055",
                                      "TK8061",
                                      "THT_USB_8841",
                                      "TPhidgets_IFK",
                                      "TPhidgets_TEMP",
                                      "TPhidgets_ACCEL",
                                      "TPhidgets_RFID",
                                      "TPhidgets_Servo",
                                      "TPhidgets_Encoder",
                                      "TSuper4Rel",
                                      "TELV_CSI8",
                                      "TTop16",
                                      "TUIO88",
                                      "TWarrior",
                                      "TWarrior56",
                                      "TRoboInterface",
                                      "TUAD8",
                                      "TUDA7",
                                      "TME1000",
                                      "TME94",
                                      "TME95",
                                      "TME96",
                                      "TME630",
                                      "TME1400",
                                      "TME8100",
                                      "TME8254",
                                      "TME4600",
                                      "TIDSInterface",
                                      "TPMD1024",
                                      "TPMD1008",
                                      "TPMD1208LS",
                                      "TPMD1208FS",
                                      "TPMD1408FS",
                                      "TPMD1608",
                                      "TPMD_Temp",
                                      "TPMD_RLTempAI",
                                      "TPMD_RL5201",
                                      "TPMD_RL5203",
                                      "TPMD_31xx",
                                      "TLabJack_UE9",
                                      "TLabJack_UE9_Timer_Counter",
                                      "TLabJack_U3",
                                      "TLabJack_U6",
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
                                      "TOpenLayer_AD",
                                      "TOpenLayer_DA",
                                      "TOpenLayer_DOUT",
                                      "TOpenLayer_DIN",
                                      "TOpenLayer_CT",
                                      "TWasco",
                                      "TETDL_ReadDI",
                                      "TETDL_WriteDO",
                                      "TETDL_ReadAI"};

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
  RunHostedDriverDialog(*CreateComponent(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, StagedVendorDrivers,
                         ::testing::ValuesIn(EveryComponentClassAmong(kVendorDrivers)), ClassTestName);

// Every driver, not only those on vendor libraries: each dialog opened from its
// component as the editor does, twice, and closed with OK with nothing changed,
// leaves the component's record byte for byte as it was. A dialog writes back
// only what the user chose.
class DriverDialogs : public StagedVendorDrivers {};

TEST_P(DriverDialogs, OkWithNothingChangedLeavesTheRecord) {
  ExpectUnchangedOkKeepsTheRecord(*CreateComponent(GetParam()), GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, DriverDialogs, ::testing::ValuesIn(EveryDriverClass()), ClassTestName);

}  // namespace
