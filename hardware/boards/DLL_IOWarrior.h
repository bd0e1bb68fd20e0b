// The IO-Warrior library: the chips are opened once when it is bound (the
// binding keeps the first device's handle and closes them all before it is
// freed); the drivers look up their chip's handle by number.
#pragma once

#include <vector>

#include "hardware/boards/IowKitExports.h"
#include "hardware/boards/VendorLibrary.h"

namespace iowkit {

// The export names, in the order they are looked up.
const std::vector<TVendorEntryName>& EntryNames();

extern const TVendorEntry<decltype(::IowKitOpenDevice)> OpenDevice;
extern const TVendorEntry<decltype(::IowKitCloseDevice)> CloseDevice;
extern const TVendorEntry<decltype(::IowKitWrite)> Write;
extern const TVendorEntry<decltype(::IowKitRead)> Read;
extern const TVendorEntry<decltype(::IowKitReadNonBlocking)> ReadNonBlocking;
extern const TVendorEntry<decltype(::IowKitGetNumDevs)> GetNumDevs;
extern const TVendorEntry<decltype(::IowKitGetDeviceHandle)> GetDeviceHandle;
extern const TVendorEntry<decltype(::IowKitGetProductId)> GetProductId;
extern const TVendorEntry<decltype(::IowKitSetTimeout)> SetTimeout;

}  // namespace iowkit
