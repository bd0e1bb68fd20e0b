// A class registry holding the base classes and the digital family, as the
// program registers them; for tests and benchmarks.
#pragma once

#include "components/digital/Digital.h"
#include "core/Registration.h"
#include "platform/ClassRegistry.h"

inline TClassRegistry& DigitalRegistry() {
  static TClassRegistry* registry = [] {
    auto* r = new TClassRegistry();
    RegisterBaseClasses(*r);
    RegisterDigitalClasses(*r);
    return r;
  }();
  return *registry;
}
