// The CH341 USB bridge's library: one binding for the generic CH341A driver and
// the maker's converter modules. Every call takes the device index (0..255)
// first; the transfer calls answer true on success.
#pragma once

#include <cstdint>

#include "hardware/boards/VendorLibrary.h"

namespace ch341 {

using Index = std::uint32_t;
using Bool = std::int32_t;
using Ulong = std::uint32_t;

TVendorBinding& Binding();

extern const TVendorEntry<void*(Index)> OpenDevice;
extern const TVendorEntry<void(Index)> CloseDevice;
extern const TVendorEntry<Bool(Index, void*, Ulong*)> MemWriteAddr0;
extern const TVendorEntry<Bool(Index, void*, Ulong*)> MemWriteAddr1;
extern const TVendorEntry<Bool(Index, void*, Ulong*)> MemReadAddr0;
extern const TVendorEntry<Bool(Index, void*, Ulong*)> MemReadAddr1;
extern const TVendorEntry<Bool(Index, void*, Ulong*)> EppReadData;
extern const TVendorEntry<Bool(Index, void*, Ulong*)> EppWriteData;
extern const TVendorEntry<Bool(Index, void*, Ulong*)> EppReadAddr;
extern const TVendorEntry<Bool(Index, void*, Ulong*)> EppWriteAddr;
extern const TVendorEntry<Bool(Index, std::uint8_t)> EppSetAddr;
extern const TVendorEntry<Bool(Index, Ulong*)> GetStatus;
extern const TVendorEntry<Bool(Index, Ulong*)> GetInput;
extern const TVendorEntry<Bool(Index, Ulong, Ulong, Ulong)> SetOutput;
extern const TVendorEntry<Bool(Index, Ulong, Ulong)> Set_D5_D0;
extern const TVendorEntry<Bool(Index, Ulong, void*, Ulong, void*)> StreamI2C;
extern const TVendorEntry<Bool(Index, std::uint8_t, std::uint8_t, std::uint8_t*)> ReadI2C;
extern const TVendorEntry<Bool(Index, std::uint8_t, std::uint8_t, std::uint8_t)> WriteI2C;
extern const TVendorEntry<Bool(Index, std::int32_t, Ulong, Ulong, std::uint8_t*)> ReadEEPROM;
extern const TVendorEntry<Bool(Index, std::int32_t, Ulong, Ulong, std::uint8_t*)> WriteEEPROM;
extern const TVendorEntry<Bool(Index, Ulong)> SetStream;
extern const TVendorEntry<Bool(Index, Ulong, void*)> BitStreamSPI;
extern const TVendorEntry<Bool(Index, Ulong, Ulong, void*)> StreamSPI4;
extern const TVendorEntry<Bool(Index, Ulong, Ulong, void*)> StreamSPI3;

}  // namespace ch341

// The loader: true once the library is bound.
bool LoadCH341Library();
