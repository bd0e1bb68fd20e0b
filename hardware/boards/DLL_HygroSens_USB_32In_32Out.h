// The IN32-OUT32 module's library (USB32IO.DLL, from the program folder):
// blocks written and read from address 0 with auto-increment.
#pragma once

#include "hardware/boards/DLL_HygroSens_USB_Relaiskarte.h"

namespace usb32io {

using hygrosens::Int;

extern const TVendorEntry<hygrosens::exports::PB_WriteBlockInc> PB_WriteBlockInc;
extern const TVendorEntry<hygrosens::exports::PB_ReadBlockInc> PB_ReadBlockInc;

const hygrosens::TDeviceCalls& Calls();

}  // namespace usb32io
