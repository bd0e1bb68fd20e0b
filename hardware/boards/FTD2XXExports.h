// The entry points of the FTDI D2XX library as C declarations: the bindings take the
// type of each from here and the test fake defines them against the same
// lines, so a parameter that differs fails the fake's build instead of making
// every call through a binding a call of the wrong function type.
#pragma once

#include <cstdint>

namespace d2xx {

// Handles are pointers and DWORD is 32 bits, as in the library's Linux header.
using Handle = void*;
using Status = std::uint32_t;
using Dword = std::uint32_t;
using Uchar = std::uint8_t;

}  // namespace d2xx

extern "C" {
d2xx::Status FT_ListDevices(void*, void*, d2xx::Dword);
d2xx::Status FT_Open(int, d2xx::Handle*);
d2xx::Status FT_OpenEx(void*, d2xx::Dword, d2xx::Handle*);
d2xx::Status FT_Close(d2xx::Handle);
d2xx::Status FT_ResetDevice(d2xx::Handle);
d2xx::Status FT_Purge(d2xx::Handle, d2xx::Dword);
d2xx::Status FT_SetBaudRate(d2xx::Handle, d2xx::Dword);
d2xx::Status FT_SetDataCharacteristics(d2xx::Handle, d2xx::Uchar, d2xx::Uchar, d2xx::Uchar);
d2xx::Status FT_SetFlowControl(d2xx::Handle, std::uint16_t, d2xx::Uchar, d2xx::Uchar);
d2xx::Status FT_SetChars(d2xx::Handle, d2xx::Uchar, d2xx::Uchar, d2xx::Uchar, d2xx::Uchar);
d2xx::Status FT_SetTimeouts(d2xx::Handle, d2xx::Dword, d2xx::Dword);
d2xx::Status FT_Write(d2xx::Handle, void*, d2xx::Dword, d2xx::Dword*);
d2xx::Status FT_Read(d2xx::Handle, void*, d2xx::Dword, d2xx::Dword*);
d2xx::Status FT_GetQueueStatus(d2xx::Handle, d2xx::Dword*);
d2xx::Status FT_SetBitMode(d2xx::Handle, d2xx::Uchar, d2xx::Uchar);
}
