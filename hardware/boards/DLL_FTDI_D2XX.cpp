#include "hardware/boards/DLL_FTDI_D2XX.h"

#include <algorithm>
#include <cstring>

#include "hardware/boards/VendorLibraries.h"

namespace d2xx {

const std::vector<TVendorEntryName>& EntryNames() {
  // The counting and by-index forms of FT_ListDevices, and the two forms of
  // FT_OpenEx, are one export each: one entry serves both argument forms.
  static const std::vector<TVendorEntryName> names{
      "FT_ListDevices",    "FT_Open",           "FT_OpenEx",      "FT_Close",
      "FT_ResetDevice",    "FT_Purge",          "FT_SetBaudRate", "FT_SetDataCharacteristics",
      "FT_SetFlowControl", "FT_SetChars",       "FT_SetTimeouts", "FT_Write",
      "FT_Read",           "FT_GetQueueStatus", "FT_SetBitMode"};
  return names;
}

TEntries::TEntries(TVendorBinding& b)
    : ListDevices(b, "FT_ListDevices"),
      Open(b, "FT_Open"),
      OpenEx(b, "FT_OpenEx"),
      Close(b, "FT_Close"),
      ResetDevice(b, "FT_ResetDevice"),
      Purge(b, "FT_Purge"),
      SetBaudRate(b, "FT_SetBaudRate"),
      SetDataCharacteristics(b, "FT_SetDataCharacteristics"),
      SetFlowControl(b, "FT_SetFlowControl"),
      SetChars(b, "FT_SetChars"),
      SetTimeouts(b, "FT_SetTimeouts"),
      Write(b, "FT_Write"),
      Read(b, "FT_Read"),
      GetQueueStatus(b, "FT_GetQueueStatus"),
      SetBitMode(b, "FT_SetBitMode") {}

Dword TEntries::Count(Status& status) const {
  Dword count = 0;
  status = ListDevices.Call(~Status{0}, &count, nullptr, ListNumberOnly);
  return status == Ok ? std::min(count, MaxListed) : 0;
}

std::string TEntries::Text(Dword index, Dword what) const {
  // Room beyond the documented size and a forced terminator: a library that
  // fills the whole buffer is not read past its end.
  char buffer[TextSize + 1] = {};
  const Status s = ListDevices.Call(~Status{0}, reinterpret_cast<void*>(static_cast<std::uintptr_t>(index)), buffer,
                                    ListByIndex | what);
  buffer[TextSize] = '\0';
  return s == Ok ? std::string(buffer, strnlen(buffer, TextSize)) : std::string();
}

Dword TEntries::Location(Dword index) const {
  Dword location = 0;
  const Status s = ListDevices.Call(~Status{0}, reinterpret_cast<void*>(static_cast<std::uintptr_t>(index)), &location,
                                    ListByIndex | OpenByLocation);
  return s == Ok ? location : 0;
}

Dword TEntries::WriteBytes(Handle h, const std::uint8_t* bytes, Dword count) const {
  Dword written = 0;
  if (Write.Call(~Status{0}, h, const_cast<std::uint8_t*>(bytes), count, &written) != Ok) return 0;
  return written;
}

const TEntries& Family() {
  static const TEntries e(FTD2XXBinding());
  return e;
}

}  // namespace d2xx
