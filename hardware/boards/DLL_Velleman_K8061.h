// The extended USB board's library: OpenDevice finds one card per call, every
// other call names the card. The drivers free it at every stop.
#pragma once

#include "hardware/boards/K8061Exports.h"
#include "hardware/boards/VendorLibrary.h"

namespace k8061 {

TVendorBinding& Binding();

extern const TVendorEntry<exports::OpenDevice> OpenDevice;
extern const TVendorEntry<exports::CloseDevices> CloseDevices;
// Eight values in the buffer.
extern const TVendorEntry<exports::ReadAllAnalog> ReadAllAnalog;
extern const TVendorEntry<exports::ReadAllDigital> ReadAllDigital;
extern const TVendorEntry<exports::OutputAllAnalog> OutputAllAnalog;
extern const TVendorEntry<exports::OutputAllDigital> OutputAllDigital;
extern const TVendorEntry<exports::OutputPWM> OutputPWM;

}  // namespace k8061

bool LoadK8061Library();
void UnloadK8061Library();
