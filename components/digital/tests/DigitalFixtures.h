// Helpers for the digital component tests: the shared circuit helpers of
// testsupport, with components made through the digital family's registry.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DigitalRegistry.h"
#include "components/digital/Digital.h"
#include "testsupport/classes/EveryClass.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/core/ServiceFakes.h"
#include "testsupport/core/TestComponents.h"

inline std::unique_ptr<TIOBauteil> Create(const std::string& className) { return Create(className, DigitalRegistry()); }

inline TIOBauteil* PlaceClass(TPlatine& sheet, const std::string& className, int x, int y) {
  return PlaceClass(sheet, className, x, y, DigitalRegistry());
}
