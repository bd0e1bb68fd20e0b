// A driver's pins by port and index, for the tests that drive a driver directly.
#pragma once

#include <cstddef>

#include "hardware/framework/IO_Framework.h"

inline TPin& PinOf(TIOInterface& d, int port, int pin) {
  return *d.Ports[static_cast<std::size_t>(port)]->Pins[static_cast<std::size_t>(pin)];
}
// Sets a driver pin (flat index of its output pins) to a logic level.
inline void SetPin(TIOInterface& d, int port, int pin, bool high) { PinOf(d, port, pin).SetLogic(high); }
