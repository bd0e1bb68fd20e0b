/*
 * Ties CH341DLL.dll to typed callable entries, one for each export name in the binding's list.
 * LoadCH341Library loads through the one shared binding, and all the entries refer to that same
 * binding. Argument and result types come from the C declarations in CH341Exports.h, so they are
 * not repeated here.
 */
#include "hardware/boards/DLL_CH341A.h"

namespace ch341 {

// The function-local static is built on the first call, so the entries below, and constants in
// other source files, can ask for the binding during static initialisation without depending on
// the order in which files are initialised.
TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("CH341DLL.dll"),
                          {"CH341OpenDevice",   "CH341CloseDevice",   "CH341MemWriteAddr0", "CH341MemWriteAddr1",
                           "CH341MemReadAddr0", "CH341MemReadAddr1",  "CH341EppReadData",   "CH341EppWriteData",
                           "CH341EppReadAddr",  "CH341EppWriteAddr",  "CH341EppSetAddr",    "CH341GetStatus",
                           "CH341GetInput",     "CH341SetOutput",     "CH341Set_D5_D0",     "CH341StreamI2C",
                           "CH341ReadI2C",      "CH341WriteI2C",      "CH341ReadEEPROM",    "CH341WriteEEPROM",
                           "CH341SetStream",    "CH341BitStreamSPI",  "CH341StreamSPI4",    "CH341StreamSPI3"});
  return b;
}

const KORVIX_VENDOR_ENTRY(OpenDevice, Binding(), CH341OpenDevice);
const KORVIX_VENDOR_ENTRY(CloseDevice, Binding(), CH341CloseDevice);
// The eight entries from here to EppWriteAddr have one signature (Index, void*, Ulong*), so the
// compiler cannot notice two of them swapped; compare each name with its export by eye.
const KORVIX_VENDOR_ENTRY(MemWriteAddr0, Binding(), CH341MemWriteAddr0);
const KORVIX_VENDOR_ENTRY(MemWriteAddr1, Binding(), CH341MemWriteAddr1);
const KORVIX_VENDOR_ENTRY(MemReadAddr0, Binding(), CH341MemReadAddr0);
const KORVIX_VENDOR_ENTRY(MemReadAddr1, Binding(), CH341MemReadAddr1);
const KORVIX_VENDOR_ENTRY(EppReadData, Binding(), CH341EppReadData);
const KORVIX_VENDOR_ENTRY(EppWriteData, Binding(), CH341EppWriteData);
const KORVIX_VENDOR_ENTRY(EppReadAddr, Binding(), CH341EppReadAddr);
const KORVIX_VENDOR_ENTRY(EppWriteAddr, Binding(), CH341EppWriteAddr);
const KORVIX_VENDOR_ENTRY(EppSetAddr, Binding(), CH341EppSetAddr);
const KORVIX_VENDOR_ENTRY(GetStatus, Binding(), CH341GetStatus);
const KORVIX_VENDOR_ENTRY(GetInput, Binding(), CH341GetInput);
const KORVIX_VENDOR_ENTRY(SetOutput, Binding(), CH341SetOutput);
const KORVIX_VENDOR_ENTRY(Set_D5_D0, Binding(), CH341Set_D5_D0);
const KORVIX_VENDOR_ENTRY(StreamI2C, Binding(), CH341StreamI2C);
const KORVIX_VENDOR_ENTRY(ReadI2C, Binding(), CH341ReadI2C);
const KORVIX_VENDOR_ENTRY(WriteI2C, Binding(), CH341WriteI2C);
const KORVIX_VENDOR_ENTRY(ReadEEPROM, Binding(), CH341ReadEEPROM);
const KORVIX_VENDOR_ENTRY(WriteEEPROM, Binding(), CH341WriteEEPROM);
const KORVIX_VENDOR_ENTRY(SetStream, Binding(), CH341SetStream);
const KORVIX_VENDOR_ENTRY(BitStreamSPI, Binding(), CH341BitStreamSPI);
const KORVIX_VENDOR_ENTRY(StreamSPI4, Binding(), CH341StreamSPI4);
const KORVIX_VENDOR_ENTRY(StreamSPI3, Binding(), CH341StreamSPI3);

}  // namespace ch341

bool LoadCH341Library() { return ch341::Binding().Load(); }
