/*
 * Runs both install functions, which set static hooks on the driver classes.
 */
#include "hardware/modules/DLG_Modules.h"

#include "hardware/modules/DLG_LCD.h"
#include "hardware/modules/DLG_Sendra.h"

void InstallHwModulesDialogs() {
  InstallSendraForm();
  InstallLCDForm();
}
