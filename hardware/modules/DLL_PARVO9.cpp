/*
 * Ties three CH341 calls to names in PRV9DLL.dll, all through one shared binding.
 */
#include "hardware/modules/DLL_PARVO9.h"

namespace prv9 {

// Built on first call, so it exists before the entries below use it.
TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("PRV9DLL.dll"), {"CH341OpenDevice", "CH341CloseDevice", "CH341SetOutput"});
  return b;
}

const KORVIX_VENDOR_ENTRY(OpenDevice, Binding(), CH341OpenDevice);
const KORVIX_VENDOR_ENTRY(CloseDevice, Binding(), CH341CloseDevice);
const KORVIX_VENDOR_ENTRY(SetOutput, Binding(), CH341SetOutput);

}  // namespace prv9

bool LoadPRV9Library() { return prv9::Binding().Load(); }
