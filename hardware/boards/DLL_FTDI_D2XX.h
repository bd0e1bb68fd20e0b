// The FTDI D2XX library as the USB-bridge drivers call it. Its entry points are
// one set of C names, bound from up to three files (the family's own binding,
// the ELV converters' binding and the UIO88 library); each binding gets its own
// table of typed entries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/boards/FTD2XXExports.h"
#include "hardware/boards/VendorLibrary.h"

namespace d2xx {

inline constexpr Status Ok = 0;
inline constexpr Dword ListNumberOnly = 0x80000000u;
inline constexpr Dword ListByIndex = 0x40000000u;
inline constexpr Dword OpenBySerialNumber = 1;
inline constexpr Dword OpenByDescription = 2;
inline constexpr Dword OpenByLocation = 4;
// Description and serial texts are at most this long, terminator included.
inline constexpr std::size_t TextSize = 64;
// The most list entries a device list looks at, whatever count the library reports: far
// more devices than USB hosts carry, so that a wrong count cannot stall a dialog or a start.
inline constexpr Dword MaxListed = 1024;

struct TEntries {
  explicit TEntries(TVendorBinding& binding);
  // Counting form (&count, nullptr, ListNumberOnly) and by-index form (index, buffer, ListByIndex | what).
  TVendorEntry<decltype(::FT_ListDevices)> ListDevices;
  TVendorEntry<decltype(::FT_Open)> Open;
  // By location (the location as the pointer's value) or by serial text.
  TVendorEntry<decltype(::FT_OpenEx)> OpenEx;
  TVendorEntry<decltype(::FT_Close)> Close;
  TVendorEntry<decltype(::FT_ResetDevice)> ResetDevice;
  TVendorEntry<decltype(::FT_Purge)> Purge;
  TVendorEntry<decltype(::FT_SetBaudRate)> SetBaudRate;
  TVendorEntry<decltype(::FT_SetDataCharacteristics)> SetDataCharacteristics;
  TVendorEntry<decltype(::FT_SetFlowControl)> SetFlowControl;
  TVendorEntry<decltype(::FT_SetChars)> SetChars;
  TVendorEntry<decltype(::FT_SetTimeouts)> SetTimeouts;
  TVendorEntry<decltype(::FT_Write)> Write;
  TVendorEntry<decltype(::FT_Read)> Read;
  TVendorEntry<decltype(::FT_GetQueueStatus)> GetQueueStatus;
  TVendorEntry<decltype(::FT_SetBitMode)> SetBitMode;

  // The number of attached devices, at most MaxListed; `status` gets the call's result
  // (no library: not Ok).
  Dword Count(Status& status) const;
  // The description (OpenByDescription) or serial number (OpenBySerialNumber) of a device; empty on failure.
  std::string Text(Dword index, Dword what) const;
  // The location id of a device; 0 on failure.
  Dword Location(Dword index) const;
  // Writes the bytes; answers the number written (0 on failure).
  Dword WriteBytes(Handle h, const std::uint8_t* bytes, Dword count) const;
};

// The export names every D2XX binding looks up, in order.
const std::vector<TVendorEntryName>& EntryNames();

// The family's binding (FTD2XX.DLL, freed when the main window is destroyed).
const TEntries& Family();

}  // namespace d2xx
