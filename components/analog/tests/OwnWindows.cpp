// The family's windows of their own, installed before any test as the program installs them at start.
#include "components/analog/DLG_Analog.h"

[[maybe_unused]] static const bool kOwnWindows = (InstallAnalogDialogs(), true);
