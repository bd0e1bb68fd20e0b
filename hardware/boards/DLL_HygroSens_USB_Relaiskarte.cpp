#include "hardware/boards/DLL_HygroSens_USB_Relaiskarte.h"

namespace usb8io {

const TVendorEntry<Int(Int, const char*, Int, Int)> OpenDevice(USB8IOBinding(), "OpenDevice");
const TVendorEntry<Int(Int)> CloseDevice(USB8IOBinding(), "CloseDevice");
const TVendorEntry<Int(Int, Int)> SetDeviceEnabled(USB8IOBinding(), "SetDeviceEnabled");
const TVendorEntry<Int(Int)> SetDeviceDisabled(USB8IOBinding(), "SetDeviceDisabled");
const TVendorEntry<Int(Int, Int)> PB_ReadByte(USB8IOBinding(), "PB_ReadByte");
const TVendorEntry<Int(Int)> GetDeviceError(USB8IOBinding(), "GetDeviceError");

const hygrosens::TDeviceCalls& Calls() {
  static const hygrosens::TDeviceCalls calls{OpenDevice,     CloseDevice,   SetDeviceEnabled,
                                             GetDeviceError, USB8IOBinding, LoadUSB8IOLibrary};
  return calls;
}

}  // namespace usb8io
