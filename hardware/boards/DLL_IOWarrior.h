// The IO-Warrior library: the chips are opened once when it is bound (the
// binding keeps the first device's handle and closes them all before it is
// freed); the drivers look up their chip's handle by number. Types as the
// library's Linux header gives them: handles are pointers, ULONG is unsigned long.
#pragma once

#include <vector>

#include "hardware/boards/VendorLibrary.h"

namespace iowkit {

using Handle = void*;
using Ulong = unsigned long;
using Bool = int;

// The export names, in the order they are looked up.
const std::vector<TVendorEntryName>& EntryNames();

extern const TVendorEntry<Handle()> OpenDevice;
extern const TVendorEntry<void(Handle)> CloseDevice;
extern const TVendorEntry<Ulong(Handle, Ulong, char*, Ulong)> Write;
extern const TVendorEntry<Ulong(Handle, Ulong, char*, Ulong)> Read;
extern const TVendorEntry<Ulong(Handle, Ulong, char*, Ulong)> ReadNonBlocking;
extern const TVendorEntry<Ulong()> GetNumDevs;
extern const TVendorEntry<Handle(Ulong)> GetDeviceHandle;
extern const TVendorEntry<Ulong(Handle)> GetProductId;
extern const TVendorEntry<Bool(Handle, Ulong)> SetTimeout;

}  // namespace iowkit
