#include "hardware/boards/DLL_Fischertechnik_RoboInterface.h"

#include <type_traits>

// Either export name may end up behind one entry: both must have its type.
static_assert(std::is_same_v<decltype(::GetAnzFtUsbDevice), decltype(::GetNumFtUsbDevice)>);
static_assert(std::is_same_v<decltype(::SetFtDistanceSensorMode), decltype(::SetDistanceSensorMode)>);

namespace ftlib {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("FTLib.dll"),
                          {"InitFtLib",
                           "CloseFtLib",
                           "InitFtUsbDeviceList",
                           {"GetNumFtUsbDevice", {"GetAnzFtUsbDevice", "GetNumFtUsbDevice"}},
                           "GetFtUsbDeviceHandle",
                           "OpenFtUsbDevice",
                           "CloseFtDevice",
                           "StartFtTransferArea",
                           "StopFtTransferArea",
                           "GetFtTransferAreaAddress",
                           {"SetDistanceSensorMode", {"SetDistanceSensorMode", "SetFtDistanceSensorMode"}},
                           "GetFtShortNameStrg",
                           "GetFtLongNameStrg"});
  return b;
}

const TVendorEntry<decltype(::InitFtLib)> InitFtLib(Binding(), "InitFtLib");
const TVendorEntry<decltype(::CloseFtLib)> CloseFtLib(Binding(), "CloseFtLib");
const TVendorEntry<decltype(::InitFtUsbDeviceList)> InitFtUsbDeviceList(Binding(), "InitFtUsbDeviceList");
const TVendorEntry<decltype(::GetNumFtUsbDevice)> GetNumFtUsbDevice(Binding(), "GetNumFtUsbDevice");
const TVendorEntry<decltype(::GetFtUsbDeviceHandle)> GetFtUsbDeviceHandle(Binding(), "GetFtUsbDeviceHandle");
const TVendorEntry<decltype(::OpenFtUsbDevice)> OpenFtUsbDevice(Binding(), "OpenFtUsbDevice");
const TVendorEntry<decltype(::CloseFtDevice)> CloseFtDevice(Binding(), "CloseFtDevice");
const TVendorEntry<decltype(::StartFtTransferArea)> StartFtTransferArea(Binding(), "StartFtTransferArea");
const TVendorEntry<decltype(::StopFtTransferArea)> StopFtTransferArea(Binding(), "StopFtTransferArea");
const TVendorEntry<decltype(::GetFtTransferAreaAddress)> GetFtTransferAreaAddress(Binding(),
                                                                                  "GetFtTransferAreaAddress");
const TVendorEntry<decltype(::SetDistanceSensorMode)> SetDistanceSensorMode(Binding(), "SetDistanceSensorMode");
const TVendorEntry<decltype(::GetFtShortNameStrg)> GetFtShortNameStrg(Binding(), "GetFtShortNameStrg");
const TVendorEntry<decltype(::GetFtLongNameStrg)> GetFtLongNameStrg(Binding(), "GetFtLongNameStrg");

}  // namespace ftlib

bool LoadFTLibLibrary() { return ftlib::Binding().Load(); }
