// Moved to testsupport/platform/TestDialogs.h; this forwarder goes once no test includes it here.
#pragma once

#include "testsupport/platform/TestDialogs.h"
