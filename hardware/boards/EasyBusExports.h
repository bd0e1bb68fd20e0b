// The entry points of the sensor bus library as C declarations: the binding takes the
// type of each from here and the test fake defines them against the same
// lines, so a parameter that differs fails the fake's build instead of making
// every call through the binding a call of the wrong function type.
#pragma once

#include <cstdint>

namespace easybus {

using Int = std::int32_t;

}  // namespace easybus

extern "C" {
easybus::Int EBOpenCom(easybus::Int, easybus::Int, easybus::Int);
easybus::Int EBCloseCom();
easybus::Int EBTransmit(easybus::Int, easybus::Int, easybus::Int*, double*, easybus::Int*);
}
