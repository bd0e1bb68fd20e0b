// The scope guard of mode flags lives with the platform's helpers.
#pragma once

#include "platform/FlagScope.h"
