/*
 * Makes the exports of FTLib.dll callable as typed entries that share one binding, which
 * LoadFTLibLibrary loads. Two of the entries can be met by either of two export names, so
 * libraries that spell these names differently serve the same calling code. The compile-time
 * checks at the top hold both spellings to one function type.
 */
#include "hardware/boards/DLL_Fischertechnik_RoboInterface.h"

#include <type_traits>

// Either export name may end up behind one entry: both must have its type.
static_assert(std::is_same_v<decltype(::GetAnzFtUsbDevice), decltype(::GetNumFtUsbDevice)>);
static_assert(std::is_same_v<decltype(::SetFtDistanceSensorMode), decltype(::SetDistanceSensorMode)>);

namespace ftlib {

TVendorBinding& Binding() {
  // In a braced pair the first string is the entry's own name and the inner list holds the export
  // names in the order they are tried. If a library exports only GetNumFtUsbDevice, the first
  // candidate GetAnzFtUsbDevice is not found and the second is bound.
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

const KORVIX_VENDOR_ENTRY(InitFtLib, Binding(), InitFtLib);
const KORVIX_VENDOR_ENTRY(CloseFtLib, Binding(), CloseFtLib);
const KORVIX_VENDOR_ENTRY(InitFtUsbDeviceList, Binding(), InitFtUsbDeviceList);
// Callers use this one name whichever export was found, so it stays GetNumFtUsbDevice even when
// the function behind it is GetAnzFtUsbDevice.
const KORVIX_VENDOR_ENTRY(GetNumFtUsbDevice, Binding(), GetNumFtUsbDevice);
const KORVIX_VENDOR_ENTRY(GetFtUsbDeviceHandle, Binding(), GetFtUsbDeviceHandle);
const KORVIX_VENDOR_ENTRY(OpenFtUsbDevice, Binding(), OpenFtUsbDevice);
const KORVIX_VENDOR_ENTRY(CloseFtDevice, Binding(), CloseFtDevice);
const KORVIX_VENDOR_ENTRY(StartFtTransferArea, Binding(), StartFtTransferArea);
const KORVIX_VENDOR_ENTRY(StopFtTransferArea, Binding(), StopFtTransferArea);
const KORVIX_VENDOR_ENTRY(GetFtTransferAreaAddress, Binding(), GetFtTransferAreaAddress);
const KORVIX_VENDOR_ENTRY(SetDistanceSensorMode, Binding(), SetDistanceSensorMode);
const KORVIX_VENDOR_ENTRY(GetFtShortNameStrg, Binding(), GetFtShortNameStrg);
const KORVIX_VENDOR_ENTRY(GetFtLongNameStrg, Binding(), GetFtLongNameStrg);

}  // namespace ftlib

bool LoadFTLibLibrary() { return ftlib::Binding().Load(); }
