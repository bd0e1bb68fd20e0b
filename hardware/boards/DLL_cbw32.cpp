/*
 * Ties the functions of cbw32.dll to typed entries for the drivers of the PMD and RedLab modules.
 * All entries share the binding from Cbw32Binding, so one load serves every driver, and Bound() in
 * the header asks that same object whether it is loaded.
 */
#include "hardware/boards/DLL_cbw32.h"

TVendorBinding& Cbw32Binding() {
  // The entry points looked up besides those the drivers call are kept for the
  // stream functions of the library, which no driver uses yet.
  static TVendorBinding b(
      TVendorLibraryOptions("cbw32.dll"),
      {"cbAIn",        "cbToEngUnits",    "cbFromEngUnits",  "cbAOut",        "cbDBitIn",    "cbDBitOut",
       "cbDConfigBit", "cbDConfigPort",   "cbDIn",           "cbDOut",        "cbCLoad32",   "cbCIn32",
       "cbSetConfig",  "cbVIn",           "cbAInScan",       "cbDInScan",     "cbGetStatus", "cbStopBackground",
       "cbTIn",        "cbWinBufToArray", "cbWinArrayToBuf", "cbWinBufAlloc", "cbWinBufFree"});
  return b;
}

bool LoadCbw32Library() { return Cbw32Binding().Load(); }
// The binding is common to all drivers on this library, so unloading takes the functions away from
// each of them, not just from the one that stops.
void UnloadCbw32Library() { Cbw32Binding().Unload(); }

namespace cbw {

// Entry names drop the cb prefix: AIn stands for cbAIn. The name must also be in the list in
// Cbw32Binding.
const KORVIX_VENDOR_ENTRY(AIn, Cbw32Binding(), cbAIn);
const KORVIX_VENDOR_ENTRY(ToEngUnits, Cbw32Binding(), cbToEngUnits);
const KORVIX_VENDOR_ENTRY(FromEngUnits, Cbw32Binding(), cbFromEngUnits);
const KORVIX_VENDOR_ENTRY(AOut, Cbw32Binding(), cbAOut);
const KORVIX_VENDOR_ENTRY(DBitIn, Cbw32Binding(), cbDBitIn);
const KORVIX_VENDOR_ENTRY(DBitOut, Cbw32Binding(), cbDBitOut);
const KORVIX_VENDOR_ENTRY(DConfigBit, Cbw32Binding(), cbDConfigBit);
const KORVIX_VENDOR_ENTRY(DConfigPort, Cbw32Binding(), cbDConfigPort);
const KORVIX_VENDOR_ENTRY(DIn, Cbw32Binding(), cbDIn);
const KORVIX_VENDOR_ENTRY(DOut, Cbw32Binding(), cbDOut);
const KORVIX_VENDOR_ENTRY(CLoad32, Cbw32Binding(), cbCLoad32);
const KORVIX_VENDOR_ENTRY(CIn32, Cbw32Binding(), cbCIn32);
const KORVIX_VENDOR_ENTRY(SetConfig, Cbw32Binding(), cbSetConfig);
const KORVIX_VENDOR_ENTRY(TIn, Cbw32Binding(), cbTIn);
const KORVIX_VENDOR_ENTRY(VIn, Cbw32Binding(), cbVIn);

}  // namespace cbw
