// The entry points of the ETDL network module library, declared once for the binding and
// the fake: a fake export with other parameters fails the fake's build.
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
