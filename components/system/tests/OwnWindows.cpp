// The family's windows of their own, installed before any test as the program installs them at start.
#include "components/system/DLG_System.h"

[[maybe_unused]] static const bool kOwnWindows = (InstallSystemDialogs(), true);
