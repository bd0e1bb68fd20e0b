// The ROBO Interface's library (an FtLib-compatible library; types as its Linux
// header gives them): the device list, opening a device, and the transfer area
// that the library exchanges with the interface from a thread of its own.
#pragma once

#include <cstdint>

#include "hardware/boards/FTLibExports.h"
#include "hardware/boards/VendorLibrary.h"

namespace ftlib {

TVendorBinding& Binding();

extern const TVendorEntry<decltype(::InitFtLib)> InitFtLib;
extern const TVendorEntry<decltype(::CloseFtLib)> CloseFtLib;
extern const TVendorEntry<decltype(::InitFtUsbDeviceList)> InitFtUsbDeviceList;
// Bound to "GetAnzFtUsbDevice" or, lacking it, "GetNumFtUsbDevice".
extern const TVendorEntry<decltype(::GetNumFtUsbDevice)> GetNumFtUsbDevice;
extern const TVendorEntry<decltype(::GetFtUsbDeviceHandle)> GetFtUsbDeviceHandle;
extern const TVendorEntry<decltype(::OpenFtUsbDevice)> OpenFtUsbDevice;
extern const TVendorEntry<decltype(::CloseFtDevice)> CloseFtDevice;
extern const TVendorEntry<decltype(::StartFtTransferArea)> StartFtTransferArea;
extern const TVendorEntry<decltype(::StopFtTransferArea)> StopFtTransferArea;
extern const TVendorEntry<decltype(::GetFtTransferAreaAddress)> GetFtTransferAreaAddress;
// Bound to "SetDistanceSensorMode" or, lacking it, "SetFtDistanceSensorMode".
extern const TVendorEntry<decltype(::SetDistanceSensorMode)> SetDistanceSensorMode;
extern const TVendorEntry<decltype(::GetFtShortNameStrg)> GetFtShortNameStrg;
extern const TVendorEntry<decltype(::GetFtLongNameStrg)> GetFtLongNameStrg;

}  // namespace ftlib

// The loader: true once the library is bound.
bool LoadFTLibLibrary();
