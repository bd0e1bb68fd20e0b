#include "hardware/modules/DLL_PARVO9.h"

namespace prv9 {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("PRV9DLL.dll"), {"CH341OpenDevice", "CH341CloseDevice", "CH341SetOutput"});
  return b;
}

const TVendorEntry<void*(std::uint32_t)> OpenDevice(Binding(), "CH341OpenDevice");
const TVendorEntry<void(std::uint32_t)> CloseDevice(Binding(), "CH341CloseDevice");
const TVendorEntry<std::int32_t(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)> SetOutput(
    Binding(), "CH341SetOutput");

}  // namespace prv9

bool LoadPRV9Library() { return prv9::Binding().Load(); }
