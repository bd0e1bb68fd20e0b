// Moved to testsupport/core/; this forwarder goes once no test includes it here.
#pragma once

#include "testsupport/core/TestComponents.h"
