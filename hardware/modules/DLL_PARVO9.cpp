#include "hardware/modules/DLL_PARVO9.h"

namespace prv9 {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("PRV9DLL.dll"), {"CH341OpenDevice", "CH341CloseDevice", "CH341SetOutput"});
  return b;
}

const TVendorEntry<decltype(::CH341OpenDevice)> OpenDevice(Binding(), "CH341OpenDevice");
const TVendorEntry<decltype(::CH341CloseDevice)> CloseDevice(Binding(), "CH341CloseDevice");
const TVendorEntry<decltype(::CH341SetOutput)> SetOutput(Binding(), "CH341SetOutput");

}  // namespace prv9

bool LoadPRV9Library() { return prv9::Binding().Load(); }
