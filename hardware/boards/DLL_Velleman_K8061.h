// The extended USB board's library: OpenDevice finds one card per call, every
// other call names the card. The drivers free it at every stop.
#pragma once

#include <cstdint>

#include "hardware/boards/VendorLibrary.h"

namespace k8061 {

using Int = std::int32_t;

TVendorBinding& Binding();

extern const TVendorEntry<Int()> OpenDevice;
extern const TVendorEntry<void()> CloseDevices;
// Eight values in the buffer.
extern const TVendorEntry<void(Int, Int*)> ReadAllAnalog;
extern const TVendorEntry<Int(Int)> ReadAllDigital;
extern const TVendorEntry<void(Int, Int*)> OutputAllAnalog;
extern const TVendorEntry<void(Int, Int)> OutputAllDigital;
extern const TVendorEntry<void(Int, Int)> OutputPWM;

}  // namespace k8061

bool LoadK8061Library();
void UnloadK8061Library();
