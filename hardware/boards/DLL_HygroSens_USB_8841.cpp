/*
 * Binds USB8IOADD.DLL and offers its byte and I2C block entries next to the device calls shared
 * with the other two module libraries.
 */
#include "hardware/boards/DLL_HygroSens_USB_8841.h"

namespace usb8ioadd {

TVendorBinding& Binding() {
  // TDeviceCalls asks for its five exports by name, so OpenDevice, CloseDevice, SetDeviceEnabled,
  // SetDeviceDisabled and GetDeviceError have to stay in this list.
  static TVendorBinding b(TVendorLibraryOptions("USB8IOADD.DLL").InProgramFolder(),
                          {"OpenDevice", "CloseDevice", "SetDeviceEnabled", "SetDeviceDisabled", "PB_ReadByte",
                           "GetDeviceError", "I2C_ReadBlock", "I2C_WriteBlock"});
  return b;
}

const KORVIX_VENDOR_EXPORT(PB_ReadByte, Binding(), hygrosens::exports, PB_ReadByte);
const KORVIX_VENDOR_EXPORT(I2C_ReadBlock, Binding(), hygrosens::exports, I2C_ReadBlock);
const KORVIX_VENDOR_EXPORT(I2C_WriteBlock, Binding(), hygrosens::exports, I2C_WriteBlock);

const hygrosens::TDeviceCalls& Calls() {
  static const hygrosens::TDeviceCalls calls(Binding, LoadUSB8IOADDLibrary);
  return calls;
}

}  // namespace usb8ioadd

bool LoadUSB8IOADDLibrary() { return usb8ioadd::Binding().Load(); }
