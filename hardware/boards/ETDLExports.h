// The entry points of the ETDL network module library as C declarations: the binding takes the
// type of each from here and the test fake defines them against the same
// lines, so a parameter that differs fails the fake's build instead of making
// every call through the binding a call of the wrong function type.
#pragma once

#include <cstdint>

namespace etdl {

using Result = std::int16_t;
using U32 = std::uint32_t;

}  // namespace etdl

extern "C" {
etdl::Result ETDL_Connect(etdl::U32);
void ETDL_Disconnect();
etdl::Result ReadDigital(etdl::U32, etdl::U32, etdl::U32, etdl::U32*);
etdl::Result WriteDigital(etdl::U32, etdl::U32, etdl::U32, etdl::U32);
etdl::Result ETDL_Status();
etdl::Result ReadAnalog(etdl::U32, etdl::U32, etdl::U32, etdl::U32, etdl::U32, std::uint8_t*);
}
