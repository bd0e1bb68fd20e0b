// The entry points of the DEDITEC module library, declared once for the binding and
// the fake: a fake export with other parameters fails the fake's build.
#pragma once

#include <cstdint>

namespace delib {

using U32 = std::uint32_t;

}  // namespace delib

extern "C" {
delib::U32 DapiOpenModule(delib::U32, delib::U32);
delib::U32 DapiCloseModule(delib::U32);
delib::U32 DapiDIGet1(delib::U32, delib::U32);
delib::U32 DapiDIGet8(delib::U32, delib::U32);
delib::U32 DapiDIGet16(delib::U32, delib::U32);
delib::U32 DapiDIGet32(delib::U32, delib::U32);
delib::U32 DapiDOReadback32(delib::U32, delib::U32);
void DapiDOSet1(delib::U32, delib::U32, delib::U32);
void DapiDOSet8(delib::U32, delib::U32, delib::U32);
void DapiDOSet16(delib::U32, delib::U32, delib::U32);
void DapiDOSet32(delib::U32, delib::U32, delib::U32);
delib::U32 DapiADGet(delib::U32, delib::U32);
float DapiADGetVolt(delib::U32, delib::U32);
float DapiADGetmA(delib::U32, delib::U32);
void DapiADSetMode(delib::U32, delib::U32, delib::U32);
void DapiDASet(delib::U32, delib::U32, delib::U32);
void DapiDASetVolt(delib::U32, delib::U32, float);
void DapiDASetmA(delib::U32, delib::U32, float);
void DapiDASetMode(delib::U32, delib::U32, delib::U32);
delib::U32 DapiSpecialCommand(delib::U32, delib::U32, delib::U32, delib::U32, delib::U32);
}
