/*
 * Binds one shared list of D2XX export names to two further files, giving each its own binding and
 * its own entry table.
 */
#include "hardware/boards/DLL_ELV_UAD8.h"

TVendorBinding& FTD2XXForUAD8Binding() {
  static TVendorBinding b(TVendorLibraryOptions("FTD2XX.dll"), d2xx::EntryNames());
  return b;
}

bool LoadFTD2XXForUAD8() { return FTD2XXForUAD8Binding().Load(); }

TVendorBinding& UIO88Binding() {
  static TVendorBinding b(TVendorLibraryOptions("UIO88.DLL").InProgramFolder().Rebinding(), d2xx::EntryNames());
  return b;
}

void LoadUIO88Library() { UIO88Binding().Load(); }

namespace d2xx {

// Building the table first builds the binding, so at exit the table is destroyed before the
// binding it was made from.
const TEntries& UAD8() {
  static const TEntries e(FTD2XXForUAD8Binding());
  return e;
}

const TEntries& UIO88() {
  static const TEntries e(UIO88Binding());
  return e;
}

}  // namespace d2xx
