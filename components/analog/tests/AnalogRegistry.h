// A registry of the base classes and the analog family, for the tests and benchmarks
// that build analog circuits.
#pragma once

#include "components/analog/Analog.h"
#include "core/Registration.h"

inline TClassRegistry& AnalogRegistry() {
  static TClassRegistry* registry = [] {
    auto* r = new TClassRegistry();
    RegisterBaseClasses(*r);
    RegisterAnalogClasses(*r);
    return r;
  }();
  return *registry;
}
