// The Parvo-9 module's library: three of the CH341 bridge's calls, bound by
// name for the program's life.
#pragma once

#include "hardware/boards/VendorLibrary.h"
#include "hardware/modules/PARVO9Exports.h"

namespace prv9 {

TVendorBinding& Binding();

extern const TVendorEntry<decltype(::CH341OpenDevice)> OpenDevice;
extern const TVendorEntry<decltype(::CH341CloseDevice)> CloseDevice;
extern const TVendorEntry<decltype(::CH341SetOutput)> SetOutput;

}  // namespace prv9

bool LoadPRV9Library();
