// The sensor bus library (B32E.drv, from the program folder): a COM port opened
// with a converter, and one blocking exchange with one module per call.
#pragma once

#include "hardware/boards/EasyBusExports.h"
#include "hardware/boards/VendorLibrary.h"

namespace easybus {

TVendorBinding& Binding();

extern const TVendorEntry<decltype(::EBOpenCom)> EBOpenCom;
extern const TVendorEntry<decltype(::EBCloseCom)> EBCloseCom;
// address, function, priority, floating value, integer value: the last three in and out.
extern const TVendorEntry<decltype(::EBTransmit)> EBTransmit;

}  // namespace easybus

bool LoadEasyBusLibrary();
