#include "hardware/boards/DLL_HygroSens_USB_Relaiskarte.h"

namespace usb8io {

const TVendorEntry<hygrosens::exports::PB_ReadByte> PB_ReadByte(USB8IOBinding(), "PB_ReadByte");

const hygrosens::TDeviceCalls& Calls() {
  static const hygrosens::TDeviceCalls calls(USB8IOBinding, LoadUSB8IOLibrary);
  return calls;
}

}  // namespace usb8io
