/*
 * Supplies the byte-exchange entry and the shared device calls for the binding that USB8IOBinding
 * returns.
 */
#include "hardware/boards/DLL_HygroSens_USB_Relaiskarte.h"

namespace usb8io {

const KORVIX_VENDOR_EXPORT(PB_ReadByte, USB8IOBinding(), hygrosens::exports, PB_ReadByte);

const hygrosens::TDeviceCalls& Calls() {
  static const hygrosens::TDeviceCalls calls(USB8IOBinding, LoadUSB8IOLibrary);
  return calls;
}

}  // namespace usb8io
