// The entry points of the Wasco card library, declared once for the binding and
// the fake: a fake export with other parameters fails the fake's build.
#pragma once

#include <cstdint>

namespace wasco {

using Handle = std::uint16_t;
using U32 = std::uint32_t;

}  // namespace wasco

extern "C" {
std::int32_t wasco_getBoardInfo(wasco::U32, char*);
std::int32_t wasco_openBoard(wasco::Handle*, char*);
std::uint8_t wasco_inportB(wasco::Handle, wasco::U32);
std::uint16_t wasco_inportW(wasco::Handle, wasco::U32);
wasco::U32 wasco_inportD(wasco::Handle, wasco::U32);
std::int32_t wasco_outportB(wasco::Handle, wasco::U32, std::uint8_t);
std::int32_t wasco_outportW(wasco::Handle, wasco::U32, std::uint16_t);
std::int32_t wasco_outportD(wasco::Handle, wasco::U32, wasco::U32);
}
