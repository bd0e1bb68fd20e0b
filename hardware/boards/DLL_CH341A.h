// The CH341 USB bridge's library: one binding for the generic CH341A driver and
// the maker's converter modules. Every call takes the device index (0..255)
// first; the transfer calls answer true on success.
#pragma once

#include <cstdint>

#include "hardware/boards/CH341Exports.h"
#include "hardware/boards/VendorLibrary.h"

namespace ch341 {

TVendorBinding& Binding();

extern const TVendorEntry<decltype(::CH341OpenDevice)> OpenDevice;
extern const TVendorEntry<decltype(::CH341CloseDevice)> CloseDevice;
extern const TVendorEntry<decltype(::CH341MemWriteAddr0)> MemWriteAddr0;
extern const TVendorEntry<decltype(::CH341MemWriteAddr1)> MemWriteAddr1;
extern const TVendorEntry<decltype(::CH341MemReadAddr0)> MemReadAddr0;
extern const TVendorEntry<decltype(::CH341MemReadAddr1)> MemReadAddr1;
extern const TVendorEntry<decltype(::CH341EppReadData)> EppReadData;
extern const TVendorEntry<decltype(::CH341EppWriteData)> EppWriteData;
extern const TVendorEntry<decltype(::CH341EppReadAddr)> EppReadAddr;
extern const TVendorEntry<decltype(::CH341EppWriteAddr)> EppWriteAddr;
extern const TVendorEntry<decltype(::CH341EppSetAddr)> EppSetAddr;
extern const TVendorEntry<decltype(::CH341GetStatus)> GetStatus;
extern const TVendorEntry<decltype(::CH341GetInput)> GetInput;
extern const TVendorEntry<decltype(::CH341SetOutput)> SetOutput;
extern const TVendorEntry<decltype(::CH341Set_D5_D0)> Set_D5_D0;
extern const TVendorEntry<decltype(::CH341StreamI2C)> StreamI2C;
extern const TVendorEntry<decltype(::CH341ReadI2C)> ReadI2C;
extern const TVendorEntry<decltype(::CH341WriteI2C)> WriteI2C;
extern const TVendorEntry<decltype(::CH341ReadEEPROM)> ReadEEPROM;
extern const TVendorEntry<decltype(::CH341WriteEEPROM)> WriteEEPROM;
extern const TVendorEntry<decltype(::CH341SetStream)> SetStream;
extern const TVendorEntry<decltype(::CH341BitStreamSPI)> BitStreamSPI;
extern const TVendorEntry<decltype(::CH341StreamSPI4)> StreamSPI4;
extern const TVendorEntry<decltype(::CH341StreamSPI3)> StreamSPI3;

}  // namespace ch341

// The loader: true once the library is bound.
bool LoadCH341Library();
