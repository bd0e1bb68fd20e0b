// The hardware windows, installed before any test as the program installs them at start.
#include "hardware/framework/DLG_Framework.h"
#include "hardware/modules/DLG_Modules.h"

[[maybe_unused]] static const bool kOwnWindows = (InstallHwFrameworkDialogs(), InstallHwModulesDialogs(), true);
