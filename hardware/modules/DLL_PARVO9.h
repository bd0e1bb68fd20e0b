// The Parvo-9 module's library: three of the CH341 bridge's calls, bound by
// name for the program's life.
#pragma once

#include <cstdint>

#include "hardware/boards/VendorLibrary.h"

namespace prv9 {

TVendorBinding& Binding();

extern const TVendorEntry<void*(std::uint32_t)> OpenDevice;
extern const TVendorEntry<void(std::uint32_t)> CloseDevice;
extern const TVendorEntry<std::int32_t(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)> SetOutput;

}  // namespace prv9

bool LoadPRV9Library();
