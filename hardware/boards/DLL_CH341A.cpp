#include "hardware/boards/DLL_CH341A.h"

namespace ch341 {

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

const TVendorEntry<decltype(::CH341OpenDevice)> OpenDevice(Binding(), "CH341OpenDevice");
const TVendorEntry<decltype(::CH341CloseDevice)> CloseDevice(Binding(), "CH341CloseDevice");
const TVendorEntry<decltype(::CH341MemWriteAddr0)> MemWriteAddr0(Binding(), "CH341MemWriteAddr0");
const TVendorEntry<decltype(::CH341MemWriteAddr1)> MemWriteAddr1(Binding(), "CH341MemWriteAddr1");
const TVendorEntry<decltype(::CH341MemReadAddr0)> MemReadAddr0(Binding(), "CH341MemReadAddr0");
const TVendorEntry<decltype(::CH341MemReadAddr1)> MemReadAddr1(Binding(), "CH341MemReadAddr1");
const TVendorEntry<decltype(::CH341EppReadData)> EppReadData(Binding(), "CH341EppReadData");
const TVendorEntry<decltype(::CH341EppWriteData)> EppWriteData(Binding(), "CH341EppWriteData");
const TVendorEntry<decltype(::CH341EppReadAddr)> EppReadAddr(Binding(), "CH341EppReadAddr");
const TVendorEntry<decltype(::CH341EppWriteAddr)> EppWriteAddr(Binding(), "CH341EppWriteAddr");
const TVendorEntry<decltype(::CH341EppSetAddr)> EppSetAddr(Binding(), "CH341EppSetAddr");
const TVendorEntry<decltype(::CH341GetStatus)> GetStatus(Binding(), "CH341GetStatus");
const TVendorEntry<decltype(::CH341GetInput)> GetInput(Binding(), "CH341GetInput");
const TVendorEntry<decltype(::CH341SetOutput)> SetOutput(Binding(), "CH341SetOutput");
const TVendorEntry<decltype(::CH341Set_D5_D0)> Set_D5_D0(Binding(), "CH341Set_D5_D0");
const TVendorEntry<decltype(::CH341StreamI2C)> StreamI2C(Binding(), "CH341StreamI2C");
const TVendorEntry<decltype(::CH341ReadI2C)> ReadI2C(Binding(), "CH341ReadI2C");
const TVendorEntry<decltype(::CH341WriteI2C)> WriteI2C(Binding(), "CH341WriteI2C");
const TVendorEntry<decltype(::CH341ReadEEPROM)> ReadEEPROM(Binding(), "CH341ReadEEPROM");
const TVendorEntry<decltype(::CH341WriteEEPROM)> WriteEEPROM(Binding(), "CH341WriteEEPROM");
const TVendorEntry<decltype(::CH341SetStream)> SetStream(Binding(), "CH341SetStream");
const TVendorEntry<decltype(::CH341BitStreamSPI)> BitStreamSPI(Binding(), "CH341BitStreamSPI");
const TVendorEntry<decltype(::CH341StreamSPI4)> StreamSPI4(Binding(), "CH341StreamSPI4");
const TVendorEntry<decltype(::CH341StreamSPI3)> StreamSPI3(Binding(), "CH341StreamSPI3");

}  // namespace ch341

bool LoadCH341Library() { return ch341::Binding().Load(); }
