// The entry points of the Open Layers library, declared once for the binding and
// the fake: a fake export with other parameters fails the fake's build.
#pragma once

#include <cstdint>

namespace oldaapi {

using U32 = std::uint32_t;
using Code = std::int32_t;
// Called once per board: its name, its driver's name and the caller's record.
using EnumCallback = std::int32_t (*)(const char* name, const char* driver, void* record);

}  // namespace oldaapi

extern "C" {
oldaapi::Code olDaEnumBoards(oldaapi::EnumCallback, void*);
oldaapi::Code olDaInitialize(const char*, oldaapi::U32*);
oldaapi::Code olDaTerminate(oldaapi::U32);
oldaapi::Code olDaGetDASS(oldaapi::U32, oldaapi::U32, oldaapi::U32, oldaapi::U32*);
oldaapi::Code olDaReleaseDASS(oldaapi::U32);
oldaapi::Code olDaGetSingleValue(oldaapi::U32, std::int32_t*, oldaapi::U32, double);
oldaapi::Code olDaPutSingleValue(oldaapi::U32, std::int32_t, oldaapi::U32, double);
oldaapi::Code olDaSetDataFlow(oldaapi::U32, oldaapi::U32);
oldaapi::Code olDaConfig(oldaapi::U32);
oldaapi::Code olDaSetRange(oldaapi::U32, double, double);
oldaapi::Code olDaGetRange(oldaapi::U32, double*, double*);
oldaapi::Code olDaSetChannelRange(oldaapi::U32, oldaapi::U32, double, double);
oldaapi::Code olDaGetChannelRange(oldaapi::U32, oldaapi::U32, double*, double*);
oldaapi::Code olDaSetChannelType(oldaapi::U32, oldaapi::U32);
oldaapi::Code olDaGetChannelType(oldaapi::U32, oldaapi::U32*);
oldaapi::Code olDaGetEncoding(oldaapi::U32, oldaapi::U32*);
oldaapi::Code olDaGetResolution(oldaapi::U32, oldaapi::U32*);
oldaapi::Code olDaSetCTMode(oldaapi::U32, oldaapi::U32);
oldaapi::Code olDaSetClockSource(oldaapi::U32, oldaapi::U32);
oldaapi::Code olDaSetGateType(oldaapi::U32, oldaapi::U32);
oldaapi::Code olDaSetCascadeMode(oldaapi::U32, oldaapi::U32);
oldaapi::Code olDaSetPulseType(oldaapi::U32, oldaapi::U32);
oldaapi::Code olDaSetMeasureStartEdge(oldaapi::U32, oldaapi::U32);
oldaapi::Code olDaSetMeasureStopEdge(oldaapi::U32, oldaapi::U32);
oldaapi::Code olDaSetClockFrequency(oldaapi::U32, double);
oldaapi::Code olDaSetPulseWidth(oldaapi::U32, double);
oldaapi::Code olDaReadEvents(oldaapi::U32, oldaapi::U32*);
oldaapi::Code olDaStart(oldaapi::U32);
oldaapi::Code olDaStop(oldaapi::U32);
}
