#include "hardware/boards/DLL_HygroSens_USB_32In_32Out.h"

namespace usb32io {

const TVendorEntry<hygrosens::exports::PB_WriteBlockInc> PB_WriteBlockInc(USB32IOBinding(), "PB_WriteBlockInc");
const TVendorEntry<hygrosens::exports::PB_ReadBlockInc> PB_ReadBlockInc(USB32IOBinding(), "PB_ReadBlockInc");

const hygrosens::TDeviceCalls& Calls() {
  static const hygrosens::TDeviceCalls calls(USB32IOBinding, LoadUSB32IOLibrary);
  return calls;
}

}  // namespace usb32io
