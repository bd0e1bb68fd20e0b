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

inline std::unique_ptr<TIOBauteil> Create(const std::string& className) {
  std::unique_ptr<TBauteil> o = CreateObjectByName(className, DigitalRegistry());
  auto* c = dynamic_cast<TIOBauteil*>(o.get());
  if (!c) return nullptr;
  o.release();
  return std::unique_ptr<TIOBauteil>(c);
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
  std::unique_ptr<TIOBauteil> c = Create(className);
  c->X = x;
  c->Y = y;
  c->LayoutPins();
  TIOBauteil* raw = sheet.Add(std::move(c));
  sheet.SetAllSelected(false);
  return raw;
}
