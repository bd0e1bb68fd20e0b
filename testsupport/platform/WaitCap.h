// How long a test waits for what it expects (a reply, a transmission, a program's
// window) before it gives up. Only a wait that fails runs to the cap, so it is
// wide: a CI machine of two busy cores has taken over ten seconds for what takes
// milliseconds on an idle one.
#pragma once

#include <chrono>

inline constexpr std::chrono::seconds kWaitCap{30};
