// A terminal's line settings through termios2 (Linux only): raw mode, any baud
// rate (BOTHER where the standard table has none), data bits, parity, stop
// bits and the flow-control characters, set in one call. The C library's own
// termios calls are not used for this: on a pseudo-terminal, which keeps
// neither parity nor data size, they report a failure for what the device
// merely ignores.
#pragma once

#include <cstdint>

#include "platform/Serial.h"

namespace serial {
// The control flags the configuration gives a line whose flags are `current`.
std::uint32_t LineCflag(const TSerialLineConfig& config, std::uint32_t current);
// 0, or the system error number (EINVAL for data bits other than 5..8).
int ApplyLine(int fd, const TSerialLineConfig& config);
// The rates the terminal holds, whatever way they were set.
int GetAnyBaud(int fd, unsigned& input, unsigned& output);
}  // namespace serial
