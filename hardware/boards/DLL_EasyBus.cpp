/*
 * Gives typed access to exports of B32E.drv through one binding that is built on first use and
 * loaded by LoadEasyBusLibrary.
 */
#include "hardware/boards/DLL_EasyBus.h"

namespace easybus {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("B32E.drv").InProgramFolder(),
                          {"EBOpenCom", "EBCloseCom", "EBTransmit", "GetType", "GetUnit"});
  return b;
}

// Inside this namespace the plain name means the entry, so the C export has to be written
// ::EBOpenCom.
const KORVIX_VENDOR_ENTRY(EBOpenCom, Binding(), EBOpenCom);
const KORVIX_VENDOR_ENTRY(EBCloseCom, Binding(), EBCloseCom);
const KORVIX_VENDOR_ENTRY(EBTransmit, Binding(), EBTransmit);

}  // namespace easybus

bool LoadEasyBusLibrary() { return easybus::Binding().Load(); }
