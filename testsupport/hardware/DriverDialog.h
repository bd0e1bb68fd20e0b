// The own dialog of the driver a component hosts, run as the user would open it.
#pragma once

#include <gtest/gtest.h>

#include "core/ui/DLG_Default.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_Framework.h"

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
