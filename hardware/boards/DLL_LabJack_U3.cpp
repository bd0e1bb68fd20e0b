#include "hardware/boards/DLL_LabJack_U3.h"

namespace labjackud {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("LabJackUD.dll"),
                          {"OpenLabJack", "AddRequest", "GoOne", "GetResult", "ePut", "eGet"});
  return b;
}

const TVendorEntry<Error(std::int32_t, std::int32_t, const char*, std::int32_t, Handle*)> OpenLabJack(Binding(),
                                                                                                      "OpenLabJack");
const TVendorEntry<Error(Handle, std::int32_t, std::int32_t, double, std::int32_t, double)> AddRequest(Binding(),
                                                                                                       "AddRequest");
const TVendorEntry<Error(Handle)> GoOne(Binding(), "GoOne");
const TVendorEntry<Error(Handle, std::int32_t, std::int32_t, double*)> GetResult(Binding(), "GetResult");
const TVendorEntry<Error(Handle, std::int32_t, std::int32_t, double, std::int32_t)> ePut(Binding(), "ePut");
const TVendorEntry<Error(Handle, std::int32_t, std::int32_t, double*, std::int32_t)> eGet(Binding(), "eGet");

}  // namespace labjackud

bool LoadLabJackUDLibrary() { return labjackud::Binding().Load(); }
