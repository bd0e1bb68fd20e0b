// The own dialog of the driver a component hosts, run as the user would open it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "core/ui/DLG_Default.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/Dialogs.h"
#include "testsupport/classes/Records.h"
#include "testsupport/platform/TestModal.h"

// Builds the hosted driver's dialog, fills it from the driver and runs it; the
// test's modal script decides how it ends. The component must host a driver.
inline void RunHostedDriverDialog(TIOBauteil& component) {
  auto* host = dynamic_cast<TBTHardware*>(&component);
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(host->Driver);
  TIOInterface& driver = *host->Driver;
  driver.KonfigDlg = driver.CreateKonfigDialog();
  driver.getKonfigData();
  driver.ExecuteKonfigDialog();
  driver.KonfigDlg.reset();
}

// Opens the component's dialog as the editor does, twice, each closed with OK
// and nothing changed, then once more closed with Cancel: the component's record
// stays byte for byte. A driver whose dialog fills in what a new component leaves
// empty (the BMC device name "usbbase", the DELIB time-out of 0 s its row shows
// as 1 s, the Phidgets kinds' fixed pin counts where a new component has 8 pins
// a port) stores it at the first OK, and the second changes nothing.
inline void ExpectUnchangedOkKeepsTheRecord(TIOBauteil& component, const std::string& name) {
  static const char* const fillsInOnFirstShow[] = {"TAD16f",          "TDEDITEC_Timeout", "TPhidgets_ACCEL",
                                                   "TPhidgets_TEMP",  "TPhidgets_RFID",   "TPhidgets_Servo",
                                                   "TPhidgets_Encoder"};
  const bool fillsIn = std::find(std::begin(fillsInOnFirstShow), std::end(fillsInOnFirstShow), name) !=
                       std::end(fillsInOnFirstShow);
  TBytes before = RecordOf(component);
  for (int opening = 1; opening <= 3; ++opening) {
    TModalScript modal;
    modal.Answer(opening <= 2 ? mrOk : mrCancel);
    component.EditProperties();
    if (opening == 1 && modal.Shown.empty()) std::printf("%s shows no dialog here\n", name.c_str());
    if (fillsIn && opening == 1) before = RecordOf(component);
    EXPECT_EQ(RecordDifference(RecordOf(component), before), "")
        << (opening <= 2 ? "after OK number " + std::to_string(opening) : std::string("after Cancel"));
  }
}
