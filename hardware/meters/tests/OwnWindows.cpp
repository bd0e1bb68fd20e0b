// The hardware framework's windows, installed before any test as the program installs them at start.
#include "hardware/framework/DLG_Framework.h"

[[maybe_unused]] static const bool kOwnWindows = (InstallHwFrameworkDialogs(), true);
