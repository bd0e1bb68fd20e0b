// The entry points of the Parvo-9 module's library as C declarations: the binding takes the
// type of each from here and the test fake defines them against the same
// lines, so a parameter that differs fails the fake's build instead of making
// every call through the binding a call of the wrong function type. They are
// three of the CH341 bridge's calls under the bridge's names and types.
#pragma once

#include <cstdint>

extern "C" {
void* CH341OpenDevice(std::uint32_t);
void CH341CloseDevice(std::uint32_t);
std::int32_t CH341SetOutput(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
}
