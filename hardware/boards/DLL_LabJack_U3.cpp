#include "hardware/boards/DLL_LabJack_U3.h"

namespace labjackud {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("LabJackUD.dll"),
                          {"OpenLabJack", "AddRequest", "GoOne", "GetResult", "ePut", "eGet"});
  return b;
}

const TVendorEntry<decltype(::OpenLabJack)> OpenLabJack(Binding(), "OpenLabJack");
const TVendorEntry<decltype(::AddRequest)> AddRequest(Binding(), "AddRequest");
const TVendorEntry<decltype(::GoOne)> GoOne(Binding(), "GoOne");
const TVendorEntry<decltype(::GetResult)> GetResult(Binding(), "GetResult");
const TVendorEntry<decltype(::ePut)> ePut(Binding(), "ePut");
const TVendorEntry<decltype(::eGet)> eGet(Binding(), "eGet");

}  // namespace labjackud

bool LoadLabJackUDLibrary() { return labjackud::Binding().Load(); }
