// The ROBO Interface's library (an FtLib-compatible library; types as its Linux
// header gives them): the device list, opening a device, and the transfer area
// that the library exchanges with the interface from a thread of its own.
#pragma once

#include <cstdint>

#include "hardware/boards/VendorLibrary.h"

namespace ftlib {

using Handle = void*;
using Long = long;

TVendorBinding& Binding();

extern const TVendorEntry<Long()> InitFtLib;
extern const TVendorEntry<Long()> CloseFtLib;
extern const TVendorEntry<Long()> InitFtUsbDeviceList;
// Bound to "GetAnzFtUsbDevice" or, lacking it, "GetNumFtUsbDevice".
extern const TVendorEntry<unsigned()> GetNumFtUsbDevice;
extern const TVendorEntry<Handle(unsigned char)> GetFtUsbDeviceHandle;
extern const TVendorEntry<Long(Handle)> OpenFtUsbDevice;
extern const TVendorEntry<Long(Handle)> CloseFtDevice;
extern const TVendorEntry<Long(Handle, void*)> StartFtTransferArea;
extern const TVendorEntry<Long(Handle)> StopFtTransferArea;
extern const TVendorEntry<void*(Handle)> GetFtTransferAreaAddress;
// Bound to "SetDistanceSensorMode" or, lacking it, "SetFtDistanceSensorMode".
extern const TVendorEntry<Long(Handle, Long, Long, Long, Long, Long, Long, Long)> SetDistanceSensorMode;
extern const TVendorEntry<char*(Handle)> GetFtShortNameStrg;
extern const TVendorEntry<char*(Handle)> GetFtLongNameStrg;

}  // namespace ftlib

// The loader: true once the library is bound.
bool LoadFTLibLibrary();
