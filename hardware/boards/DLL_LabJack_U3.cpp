/*
 * Binds six exports of LabJackUD.dll to typed entries on one binding, which LoadLabJackUDLibrary
 * loads.
 */
#include "hardware/boards/DLL_LabJack_U3.h"

namespace labjackud {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("LabJackUD.dll"),
                          {"OpenLabJack", "AddRequest", "GoOne", "GetResult", "ePut", "eGet"});
  return b;
}

const KORVIX_VENDOR_ENTRY(OpenLabJack, Binding(), OpenLabJack);
const KORVIX_VENDOR_ENTRY(AddRequest, Binding(), AddRequest);
const KORVIX_VENDOR_ENTRY(GoOne, Binding(), GoOne);
const KORVIX_VENDOR_ENTRY(GetResult, Binding(), GetResult);
const KORVIX_VENDOR_ENTRY(ePut, Binding(), ePut);
const KORVIX_VENDOR_ENTRY(eGet, Binding(), eGet);

}  // namespace labjackud

// Every call reaches the same static binding, so several drivers can ask for the library without
// creating a second one.
bool LoadLabJackUDLibrary() { return labjackud::Binding().Load(); }
