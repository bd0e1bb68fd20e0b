// The entry points of the LabJack UD library as C declarations: the binding takes the
// type of each from here and the test fake defines them against the same
// lines, so a parameter that differs fails the fake's build instead of making
// every call through the binding a call of the wrong function type.
#pragma once

#include <cstdint>

namespace labjackud {

using Handle = std::int32_t;
using Error = std::int32_t;

}  // namespace labjackud

extern "C" {
labjackud::Error OpenLabJack(std::int32_t, std::int32_t, const char*, std::int32_t, labjackud::Handle*);
labjackud::Error AddRequest(labjackud::Handle, std::int32_t, std::int32_t, double, std::int32_t, double);
labjackud::Error GoOne(labjackud::Handle);
labjackud::Error GetResult(labjackud::Handle, std::int32_t, std::int32_t, double*);
labjackud::Error ePut(labjackud::Handle, std::int32_t, std::int32_t, double, std::int32_t);
labjackud::Error eGet(labjackud::Handle, std::int32_t, std::int32_t, double*, std::int32_t);
}
