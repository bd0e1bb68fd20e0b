// ADAPTER: stand-ins for platform and format pieces that are being built on
// other branches. Each block goes away when its piece is merged; nothing
// else in core defines these names, so a merge shows every leftover use.
#pragma once

#include <cmath>
#include <string>

namespace core_adapter {

// ADAPTER until platform/Numeric.h (DelphiRound): the default rounding mode
// of the FPU rounds ties to even, which is what the design asks for.
inline long double RoundHalfEven(long double v) { return std::nearbyintl(v); }

// ADAPTER until core/Format.h (StrToLogicValue, ValueToStr).
long double StrToLogicValue(const std::string& text);
std::string ValueToStr(long double v);

// ADAPTER until platform/Application.h: lets queued events run during a
// start, user input excluded. Headless it does nothing.
inline void ProcessStartEvents() {}

// ADAPTER until platform/Clock.h: one tick of the simulation clock per cycle.
inline void AdvanceSimulationClock() {}

}  // namespace core_adapter
