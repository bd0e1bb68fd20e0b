#include "hardware/boards/DLL_HygroSens_USB_32In_32Out.h"

namespace usb32io {

const TVendorEntry<Int(Int, const char*, Int, Int)> OpenDevice(USB32IOBinding(), "OpenDevice");
const TVendorEntry<Int(Int)> CloseDevice(USB32IOBinding(), "CloseDevice");
const TVendorEntry<Int(Int, Int)> SetDeviceEnabled(USB32IOBinding(), "SetDeviceEnabled");
const TVendorEntry<Int(Int)> SetDeviceDisabled(USB32IOBinding(), "SetDeviceDisabled");
const TVendorEntry<Int(Int, Int, std::uint8_t*, Int)> PB_WriteBlockInc(USB32IOBinding(), "PB_WriteBlockInc");
const TVendorEntry<Int(Int, Int, std::uint8_t*, Int)> PB_ReadBlockInc(USB32IOBinding(), "PB_ReadBlockInc");
const TVendorEntry<Int(Int)> GetDeviceError(USB32IOBinding(), "GetDeviceError");

const hygrosens::TDeviceCalls& Calls() {
  static const hygrosens::TDeviceCalls calls{OpenDevice,     CloseDevice,    SetDeviceEnabled,
                                             GetDeviceError, USB32IOBinding, LoadUSB32IOLibrary};
  return calls;
}

}  // namespace usb32io
