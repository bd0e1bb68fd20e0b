// The two other bindings of the D2XX entry points: the ELV converters' own
// binding of the FTDI library, and the UIO88 library from the program folder
// (which, lacking a file of that name, is the FTDI library under its Linux name).
#pragma once

#include "hardware/boards/DLL_FTDI_D2XX.h"

TVendorBinding& FTD2XXForUAD8Binding();
// The loader of the converters' binding: true once bound.
bool LoadFTD2XXForUAD8();

TVendorBinding& UIO88Binding();
// Loads the file while its handle is empty and looks every entry point up again.
void LoadUIO88Library();

namespace d2xx {
const TEntries& UAD8();
const TEntries& UIO88();
}  // namespace d2xx
