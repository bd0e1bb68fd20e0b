// The family's windows of their own, installed before any test as the program installs them at start.
#include "components/digital/DLG_Digital.h"

[[maybe_unused]] static const bool kOwnWindows = (InstallDigitalDialogs(), true);
