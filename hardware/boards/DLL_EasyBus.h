// The sensor bus library (B32E.drv, from the program folder): a COM port opened
// with a converter, and one blocking exchange with one module per call.
#pragma once

#include <cstdint>

#include "hardware/boards/VendorLibrary.h"

namespace easybus {

using Int = std::int32_t;

TVendorBinding& Binding();

extern const TVendorEntry<Int(Int, Int, Int)> EBOpenCom;
extern const TVendorEntry<Int()> EBCloseCom;
// address, function, priority, floating value, integer value: the last three in and out.
extern const TVendorEntry<Int(Int, Int, Int*, double*, Int*)> EBTransmit;

}  // namespace easybus

bool LoadEasyBusLibrary();
