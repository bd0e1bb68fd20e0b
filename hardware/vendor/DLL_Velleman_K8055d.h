// The USB experiment board's library: one open card at a time, addressed by
// the card number given to OpenDevice. Its parameters are C `long`s, as the
// maker's header declares them (64 bits on Linux).
#pragma once

#include "hardware/vendor/VendorLibrary.h"

namespace k8055 {

TVendorBinding& Binding();

extern const TVendorEntry<long(long)> OpenDevice;
extern const TVendorEntry<void()> CloseDevice;
extern const TVendorEntry<void(long*, long*)> ReadAllAnalog;
extern const TVendorEntry<long()> ReadAllDigital;
extern const TVendorEntry<void(long, long)> OutputAllAnalog;
extern const TVendorEntry<void(long)> WriteAllDigital;
extern const TVendorEntry<long(long)> ReadCounter;
extern const TVendorEntry<void(long)> ResetCounter;
extern const TVendorEntry<void(long, long)> SetCounterDebounceTime;

}  // namespace k8055

bool LoadK8055Library();
