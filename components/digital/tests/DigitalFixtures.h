// Helpers for the digital component tests: components made through the class
// registry and sheets wired pin to pin, beside the helpers every family's tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ComponentFixtures.h"
#include "DigitalRegistry.h"
#include "RunFixtures.h"
#include "components/digital/Digital.h"
#include "core/Registration.h"
#include "platform/ClassRegistry.h"
#include "testsupport/classes/EveryClass.h"

inline std::unique_ptr<TIOBauteil> Create(const std::string& className) {
  return CreateComponent(className, DigitalRegistry());
}

// Joins two pin ends into one net: orthogonal segments through the corner (a.X, b.Y).
inline void Wire(TPlatine& sheet, const TBauteilPin& a, const TBauteilPin& b) {
  if (a.X == b.X || a.Y == b.Y) {
    sheet.AddSegment(End(a), End(b));
    return;
  }
  sheet.AddSegment(End(a), {a.X, b.Y});
  sheet.AddSegment({a.X, b.Y}, End(b));
}

// Puts a registered class on a sheet at (x, y).
inline TIOBauteil* PlaceClass(TPlatine& sheet, const std::string& className, int x, int y) {
  return PlaceComponent(sheet, className, x, y, DigitalRegistry());
}
