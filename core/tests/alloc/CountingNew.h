// Moved to testsupport/platform/; this forwarder goes once no test includes it here.
#pragma once

#include "testsupport/platform/CountingNew.h"
