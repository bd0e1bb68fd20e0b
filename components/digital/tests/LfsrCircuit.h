// Moved to bench/, where the benchmark that runs it lives; this forwarder goes
// once no test includes it here.
#pragma once

#include "bench/LfsrCircuit.h"
