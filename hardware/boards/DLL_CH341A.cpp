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

const TVendorEntry<void*(Index)> OpenDevice(Binding(), "CH341OpenDevice");
const TVendorEntry<void(Index)> CloseDevice(Binding(), "CH341CloseDevice");
const TVendorEntry<Bool(Index, void*, Ulong*)> MemWriteAddr0(Binding(), "CH341MemWriteAddr0");
const TVendorEntry<Bool(Index, void*, Ulong*)> MemWriteAddr1(Binding(), "CH341MemWriteAddr1");
const TVendorEntry<Bool(Index, void*, Ulong*)> MemReadAddr0(Binding(), "CH341MemReadAddr0");
const TVendorEntry<Bool(Index, void*, Ulong*)> MemReadAddr1(Binding(), "CH341MemReadAddr1");
const TVendorEntry<Bool(Index, void*, Ulong*)> EppReadData(Binding(), "CH341EppReadData");
const TVendorEntry<Bool(Index, void*, Ulong*)> EppWriteData(Binding(), "CH341EppWriteData");
const TVendorEntry<Bool(Index, void*, Ulong*)> EppReadAddr(Binding(), "CH341EppReadAddr");
const TVendorEntry<Bool(Index, void*, Ulong*)> EppWriteAddr(Binding(), "CH341EppWriteAddr");
const TVendorEntry<Bool(Index, std::uint8_t)> EppSetAddr(Binding(), "CH341EppSetAddr");
const TVendorEntry<Bool(Index, Ulong*)> GetStatus(Binding(), "CH341GetStatus");
const TVendorEntry<Bool(Index, Ulong*)> GetInput(Binding(), "CH341GetInput");
const TVendorEntry<Bool(Index, Ulong, Ulong, Ulong)> SetOutput(Binding(), "CH341SetOutput");
const TVendorEntry<Bool(Index, Ulong, Ulong)> Set_D5_D0(Binding(), "CH341Set_D5_D0");
const TVendorEntry<Bool(Index, Ulong, void*, Ulong, void*)> StreamI2C(Binding(), "CH341StreamI2C");
const TVendorEntry<Bool(Index, std::uint8_t, std::uint8_t, std::uint8_t*)> ReadI2C(Binding(), "CH341ReadI2C");
const TVendorEntry<Bool(Index, std::uint8_t, std::uint8_t, std::uint8_t)> WriteI2C(Binding(), "CH341WriteI2C");
const TVendorEntry<Bool(Index, std::int32_t, Ulong, Ulong, std::uint8_t*)> ReadEEPROM(Binding(), "CH341ReadEEPROM");
const TVendorEntry<Bool(Index, std::int32_t, Ulong, Ulong, std::uint8_t*)> WriteEEPROM(Binding(), "CH341WriteEEPROM");
const TVendorEntry<Bool(Index, Ulong)> SetStream(Binding(), "CH341SetStream");
const TVendorEntry<Bool(Index, Ulong, void*)> BitStreamSPI(Binding(), "CH341BitStreamSPI");
const TVendorEntry<Bool(Index, Ulong, Ulong, void*)> StreamSPI4(Binding(), "CH341StreamSPI4");
const TVendorEntry<Bool(Index, Ulong, Ulong, void*)> StreamSPI3(Binding(), "CH341StreamSPI3");

}  // namespace ch341

bool LoadCH341Library() { return ch341::Binding().Load(); }
