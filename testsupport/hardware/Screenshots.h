// The driver tests' pictures go through the shared screenshot helper.
#pragma once

#include "testsupport/platform/Screenshots.h"
