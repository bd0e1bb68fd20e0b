// A class registry holding the base classes and the digital family, as the
// program registers them, for the digital tests.
#pragma once

#include "components/digital/Digital.h"
#include "core/Registration.h"
#include "platform/ClassRegistry.h"
#include "testsupport/core/Circuit.h"

inline TClassRegistry& DigitalRegistry() { return FamilyRegistry<RegisterDigitalClasses>(); }
