// Moved to testsupport/platform/TestModal.h; this forwarder goes once no test includes it here.
#pragma once

#include "testsupport/platform/TestModal.h"
