/*
 * Supplies the two block-transfer entries and the shared device calls, all on the binding that
 * USB32IOBinding returns.
 */
#include "hardware/boards/DLL_HygroSens_USB_32In_32Out.h"

namespace usb32io {

const KORVIX_VENDOR_EXPORT(PB_WriteBlockInc, USB32IOBinding(), hygrosens::exports, PB_WriteBlockInc);
const KORVIX_VENDOR_EXPORT(PB_ReadBlockInc, USB32IOBinding(), hygrosens::exports, PB_ReadBlockInc);

const hygrosens::TDeviceCalls& Calls() {
  // Both functions are passed as pointers: the constructor calls the first at once to attach its
  // entries, but only stores the loader.
  static const hygrosens::TDeviceCalls calls(USB32IOBinding, LoadUSB32IOLibrary);
  return calls;
}

}  // namespace usb32io
