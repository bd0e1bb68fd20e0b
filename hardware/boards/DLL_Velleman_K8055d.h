// The USB experiment board's library: one open card at a time, addressed by
// the card number given to OpenDevice. Its parameters and results are 32-bit
// integers (the Windows `long`), whatever a C `long` is here.
#pragma once

#include <cstdint>

#include "hardware/boards/VendorLibrary.h"

namespace k8055 {

using Int = std::int32_t;

TVendorBinding& Binding();

extern const TVendorEntry<Int(Int)> OpenDevice;
extern const TVendorEntry<void()> CloseDevice;
extern const TVendorEntry<void(Int*, Int*)> ReadAllAnalog;
extern const TVendorEntry<Int()> ReadAllDigital;
extern const TVendorEntry<void(Int, Int)> OutputAllAnalog;
extern const TVendorEntry<void(Int)> WriteAllDigital;
extern const TVendorEntry<Int(Int)> ReadCounter;
extern const TVendorEntry<void(Int)> ResetCounter;
extern const TVendorEntry<void(Int, Int)> SetCounterDebounceTime;

}  // namespace k8055

bool LoadK8055Library();
