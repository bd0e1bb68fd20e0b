// The USB experiment board's library: one open card at a time, addressed by
// the card number given to OpenDevice. Its parameters and results are 32-bit
// integers (the Windows `long`), whatever a C `long` is here.
#pragma once

#include "hardware/boards/K8055Exports.h"
#include "hardware/boards/VendorLibrary.h"

namespace k8055 {

TVendorBinding& Binding();

extern const TVendorEntry<exports::OpenDevice> OpenDevice;
extern const TVendorEntry<exports::CloseDevice> CloseDevice;
extern const TVendorEntry<exports::ReadAllAnalog> ReadAllAnalog;
extern const TVendorEntry<exports::ReadAllDigital> ReadAllDigital;
extern const TVendorEntry<exports::OutputAllAnalog> OutputAllAnalog;
extern const TVendorEntry<exports::WriteAllDigital> WriteAllDigital;
extern const TVendorEntry<exports::ReadCounter> ReadCounter;
extern const TVendorEntry<exports::ResetCounter> ResetCounter;
extern const TVendorEntry<exports::SetCounterDebounceTime> SetCounterDebounceTime;

}  // namespace k8055

bool LoadK8055Library();
