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
void UnloadCbw32Library() { Cbw32Binding().Unload(); }

namespace cbw {

const TVendorEntry<decltype(::cbAIn)> AIn(Cbw32Binding(), "cbAIn");
const TVendorEntry<decltype(::cbToEngUnits)> ToEngUnits(Cbw32Binding(), "cbToEngUnits");
const TVendorEntry<decltype(::cbFromEngUnits)> FromEngUnits(Cbw32Binding(), "cbFromEngUnits");
const TVendorEntry<decltype(::cbAOut)> AOut(Cbw32Binding(), "cbAOut");
const TVendorEntry<decltype(::cbDBitIn)> DBitIn(Cbw32Binding(), "cbDBitIn");
const TVendorEntry<decltype(::cbDBitOut)> DBitOut(Cbw32Binding(), "cbDBitOut");
const TVendorEntry<decltype(::cbDConfigBit)> DConfigBit(Cbw32Binding(), "cbDConfigBit");
const TVendorEntry<decltype(::cbDConfigPort)> DConfigPort(Cbw32Binding(), "cbDConfigPort");
const TVendorEntry<decltype(::cbDIn)> DIn(Cbw32Binding(), "cbDIn");
const TVendorEntry<decltype(::cbDOut)> DOut(Cbw32Binding(), "cbDOut");
const TVendorEntry<decltype(::cbCLoad32)> CLoad32(Cbw32Binding(), "cbCLoad32");
const TVendorEntry<decltype(::cbCIn32)> CIn32(Cbw32Binding(), "cbCIn32");
const TVendorEntry<decltype(::cbSetConfig)> SetConfig(Cbw32Binding(), "cbSetConfig");
const TVendorEntry<decltype(::cbTIn)> TIn(Cbw32Binding(), "cbTIn");
const TVendorEntry<decltype(::cbVIn)> VIn(Cbw32Binding(), "cbVIn");

}  // namespace cbw
