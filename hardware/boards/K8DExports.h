// The entry points of the printer-port I/O card's library as C declarations: the binding takes the
// type of each from here and the test fake defines them against the same
// lines, so a parameter that differs fails the fake's build instead of making
// every call through the binding a call of the wrong function type.
#pragma once

#include <cstdint>

namespace k8d {

using Int = std::int32_t;

}  // namespace k8d

extern "C" {
k8d::Int ReadADchannel(k8d::Int);
void OutputDACchannel(k8d::Int, k8d::Int);
void OutputDAchannel(k8d::Int, k8d::Int);
k8d::Int ReadIOchip(k8d::Int);
void IOoutput(k8d::Int, k8d::Int);
void ConfigAllIOasOutput();
void Start_K8000();
void Stop_K8000();
void SelectI2CprinterPort(k8d::Int);
void SetI2CprinterPortAddress(k8d::Int);
}
