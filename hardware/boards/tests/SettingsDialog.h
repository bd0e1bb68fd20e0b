// A driver's settings dialog as the program runs it: shown with the driver's
// values, applied only when the user answers OK.
#pragma once

#include "hardware/framework/IO_Framework.h"
#include "platform/Dialogs.h"

inline int RunSettings(TIOInterface& driver) {
  driver.KonfigDlg = driver.CreateKonfigDialog();
  driver.getKonfigData();
  const int result = driver.ExecuteKonfigDialog();
  if (result == mrOk) driver.setKonfigData();
  return result;
}
