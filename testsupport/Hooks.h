// The program-wide hooks and globals of each layer, for the isolation listener
// (testsupport/Isolation.h). Each test support library adds its layer's section.
#pragma once

#include "testsupport/Isolation.h"

void AddPlatformHooks(THookList& hooks);
void AddPlatformUiHooks(THookList& hooks);
void AddCoreHooks(THookList& hooks);
void AddDeviceApiHooks(THookList& hooks);
