#include "hardware/boards/DLL_Fischertechnik_RoboInterface.h"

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

const TVendorEntry<Long()> InitFtLib(Binding(), "InitFtLib");
const TVendorEntry<Long()> CloseFtLib(Binding(), "CloseFtLib");
const TVendorEntry<Long()> InitFtUsbDeviceList(Binding(), "InitFtUsbDeviceList");
const TVendorEntry<unsigned()> GetNumFtUsbDevice(Binding(), "GetNumFtUsbDevice");
const TVendorEntry<Handle(unsigned char)> GetFtUsbDeviceHandle(Binding(), "GetFtUsbDeviceHandle");
const TVendorEntry<Long(Handle)> OpenFtUsbDevice(Binding(), "OpenFtUsbDevice");
const TVendorEntry<Long(Handle)> CloseFtDevice(Binding(), "CloseFtDevice");
const TVendorEntry<Long(Handle, void*)> StartFtTransferArea(Binding(), "StartFtTransferArea");
const TVendorEntry<Long(Handle)> StopFtTransferArea(Binding(), "StopFtTransferArea");
const TVendorEntry<void*(Handle)> GetFtTransferAreaAddress(Binding(), "GetFtTransferAreaAddress");
const TVendorEntry<Long(Handle, Long, Long, Long, Long, Long, Long, Long)> SetDistanceSensorMode(
    Binding(), "SetDistanceSensorMode");
const TVendorEntry<char*(Handle)> GetFtShortNameStrg(Binding(), "GetFtShortNameStrg");
const TVendorEntry<char*(Handle)> GetFtLongNameStrg(Binding(), "GetFtLongNameStrg");

}  // namespace ftlib

bool LoadFTLibLibrary() { return ftlib::Binding().Load(); }
