// The OUT8-IN8-AD4-DA module's library (USB8IOADD.DLL, from the program
// folder): the relay card's byte exchange plus blocks on the module's I2C bus.
// It has no unloader: it stays loaded until the program ends.
#pragma once

#include "hardware/boards/DLL_HygroSens_USB_Relaiskarte.h"

namespace usb8ioadd {

using hygrosens::Int;

TVendorBinding& Binding();

extern const TVendorEntry<hygrosens::exports::PB_ReadByte> PB_ReadByte;
extern const TVendorEntry<hygrosens::exports::I2C_ReadBlock> I2C_ReadBlock;
extern const TVendorEntry<hygrosens::exports::I2C_WriteBlock> I2C_WriteBlock;

const hygrosens::TDeviceCalls& Calls();

}  // namespace usb8ioadd

bool LoadUSB8IOADDLibrary();
