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

const TVendorEntry<Int(Int, Int, Int, Word*)> AIn(Cbw32Binding(), "cbAIn");
const TVendorEntry<Int(Int, Int, Word, float*)> ToEngUnits(Cbw32Binding(), "cbToEngUnits");
const TVendorEntry<Int(Int, Int, float, Word*)> FromEngUnits(Cbw32Binding(), "cbFromEngUnits");
const TVendorEntry<Int(Int, Int, Int, Word)> AOut(Cbw32Binding(), "cbAOut");
const TVendorEntry<Int(Int, Int, Int, Word*)> DBitIn(Cbw32Binding(), "cbDBitIn");
const TVendorEntry<Int(Int, Int, Int, Word)> DBitOut(Cbw32Binding(), "cbDBitOut");
const TVendorEntry<Int(Int, Int, Int, Int)> DConfigBit(Cbw32Binding(), "cbDConfigBit");
const TVendorEntry<Int(Int, Int, Int)> DConfigPort(Cbw32Binding(), "cbDConfigPort");
const TVendorEntry<Int(Int, Int, Word*)> DIn(Cbw32Binding(), "cbDIn");
const TVendorEntry<Int(Int, Int, Word)> DOut(Cbw32Binding(), "cbDOut");
const TVendorEntry<Int(Int, Int, std::uint32_t)> CLoad32(Cbw32Binding(), "cbCLoad32");
const TVendorEntry<Int(Int, Int, std::uint32_t*)> CIn32(Cbw32Binding(), "cbCIn32");
const TVendorEntry<Int(Int, Int, Int, Int, Int)> SetConfig(Cbw32Binding(), "cbSetConfig");
const TVendorEntry<Int(Int, Int, Int, float*, Int)> TIn(Cbw32Binding(), "cbTIn");
const TVendorEntry<Int(Int, Int, Int, float*, Int)> VIn(Cbw32Binding(), "cbVIn");

}  // namespace cbw
