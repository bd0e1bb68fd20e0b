// The entry points of the CH341 bridge library as C declarations: the binding takes the
// type of each from here and the test fake defines them against the same
// lines, so a parameter that differs fails the fake's build instead of making
// every call through the binding a call of the wrong function type.
#pragma once

#include <cstdint>

namespace ch341 {

using Index = std::uint32_t;
using Bool = std::int32_t;
using Ulong = std::uint32_t;

}  // namespace ch341

extern "C" {
void* CH341OpenDevice(ch341::Index);
void CH341CloseDevice(ch341::Index);
ch341::Bool CH341MemWriteAddr0(ch341::Index, void*, ch341::Ulong*);
ch341::Bool CH341MemWriteAddr1(ch341::Index, void*, ch341::Ulong*);
ch341::Bool CH341MemReadAddr0(ch341::Index, void*, ch341::Ulong*);
ch341::Bool CH341MemReadAddr1(ch341::Index, void*, ch341::Ulong*);
ch341::Bool CH341EppReadData(ch341::Index, void*, ch341::Ulong*);
ch341::Bool CH341EppWriteData(ch341::Index, void*, ch341::Ulong*);
ch341::Bool CH341EppReadAddr(ch341::Index, void*, ch341::Ulong*);
ch341::Bool CH341EppWriteAddr(ch341::Index, void*, ch341::Ulong*);
ch341::Bool CH341EppSetAddr(ch341::Index, std::uint8_t);
ch341::Bool CH341GetStatus(ch341::Index, ch341::Ulong*);
ch341::Bool CH341GetInput(ch341::Index, ch341::Ulong*);
ch341::Bool CH341SetOutput(ch341::Index, ch341::Ulong, ch341::Ulong, ch341::Ulong);
ch341::Bool CH341Set_D5_D0(ch341::Index, ch341::Ulong, ch341::Ulong);
ch341::Bool CH341StreamI2C(ch341::Index, ch341::Ulong, void*, ch341::Ulong, void*);
ch341::Bool CH341ReadI2C(ch341::Index, std::uint8_t, std::uint8_t, std::uint8_t*);
ch341::Bool CH341WriteI2C(ch341::Index, std::uint8_t, std::uint8_t, std::uint8_t);
ch341::Bool CH341ReadEEPROM(ch341::Index, std::int32_t, ch341::Ulong, ch341::Ulong, std::uint8_t*);
ch341::Bool CH341WriteEEPROM(ch341::Index, std::int32_t, ch341::Ulong, ch341::Ulong, std::uint8_t*);
ch341::Bool CH341SetStream(ch341::Index, ch341::Ulong);
ch341::Bool CH341BitStreamSPI(ch341::Index, ch341::Ulong, void*);
ch341::Bool CH341StreamSPI4(ch341::Index, ch341::Ulong, ch341::Ulong, void*);
ch341::Bool CH341StreamSPI3(ch341::Index, ch341::Ulong, ch341::Ulong, void*);
}
