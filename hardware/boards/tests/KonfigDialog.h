// A driver's settings dialog as the editor runs it: built, filled, shown (a
// TModalScript answers), its values taken over on OK, then dropped.
#pragma once

#include "platform/Dialogs.h"

template <class TDriver>
int RunKonfigDialog(TDriver& driver) {
  driver.KonfigDlg = driver.CreateKonfigDialog();
  driver.getKonfigData();
  const int result = driver.ExecuteKonfigDialog();
  if (result == mrOk) driver.setKonfigData();
  driver.KonfigDlg.reset();
  return result;
}
