// The device-control drivers with a control registered for every class
// identifier, so that they really create and call one: damaged records are
// refused or give a driver within its pins, after a read its dialog is filled
// and shown (and cancelled), and 1,000 cycles on a sheet allocate nothing.
// A program of its own: it replaces operator new.
#include <gtest/gtest.h>

#include "../EveryFakeControl.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "hardware/boards/IO_LibadX.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/ActiveX.h"
#include "platform/Clock.h"
#include "testsupport/classes/EveryClass.h"
#include "testsupport/hardware/DriverDialog.h"
#include "testsupport/platform/CountingNew.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

const char* const kControlDrivers[] = {"TVoltcraft_AD_USB3", "TVoltcraft_AD_USB4", "TLabJack_U12", "TBMCMEMPIO",
                                       "TBMCUSBPIO",         "TBMC_PC20",          "TBMCMEMADFO",  "TBMCMEMADDA",
                                       "TBMC_USB_AD12",      "TBMC_AD25A",         "TBMC_LIBADX",  "TAD16f"};

class ControlDrivers : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    activex::ClearControls();
    LibadxManager().Clear();
    fakeax::RegisterEveryFakeControl(fakeax::TAnswers::Data);
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  void TearDown() override {
    activex::ClearControls();
    LibadxManager().Clear();
  }
  // The component with a device number that makes the driver use its control.
  std::unique_ptr<TIOBauteil> Component() {
    std::unique_ptr<TIOBauteil> component = CreateComponent(GetParam());
    auto* host = dynamic_cast<TBTHardware*>(component.get());
    EXPECT_NE(host, nullptr);
    if (host && host->Driver) host->Driver->BaseAddress = 1;
    return component;
  }
  TVirtualClockScope Clock{100'000};  // the drivers' pauses take no real time
  TRecordingDialogs Dialogs;
  TModalScript Modal;  // every dialog cancelled
};

TEST_P(ControlDrivers, DamagedRecordsAndTheDialogStayWithinTheirTables) {
  ExpectDamagedRecordsStayWithinThePins(GetParam());
  ExpectOwnRecordReadsBack(GetParam());
  RunHostedDriverDialog(*Component());
}

TEST_P(ControlDrivers, ThousandCyclesOnASheetAllocateNothing) {
  TClassRig rig(Component());
  rig.Probe->ReadsText = false;
  rig.Sheet.StartSimulation();
  rig.Step(0);
  const long before = gNews.load();
  ASSERT_GT(before, 0) << "the counting operator new is in use";
  for (int i = 1; i <= 1000; ++i) {
    rig.Step(i);
    if (i % 10 == 0) rig.Sheet.TimerService();
  }
  EXPECT_EQ(gNews.load() - before, 0);
  rig.Sheet.StopSimulation();
}

TEST_P(ControlDrivers, OkWithNothingChangedLeavesTheRecord) {
  std::unique_ptr<TIOBauteil> component = Component();
  // As a read record leaves it: the device number pushed to the ports.
  static_cast<TBTHardware&>(*component).Driver->UpdatePorts();
  ExpectUnchangedOkKeepsTheRecord(*component, GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryControl, ControlDrivers, ::testing::ValuesIn(EveryComponentClassAmong(kControlDrivers)),
                         ClassTestName);

}  // namespace
