/*
 * Creates components by class name and lays right-angled connections on a sheet, with AddWire for
 * wires and AddSegment for bare segments.
 */
#include "core/CircuitBuilder.h"

#include <string>

#include "core/Registration.h"
#include "platform/ReadReasons.h"
#include "platform/Streams.h"

std::unique_ptr<TIOBauteil> CreateComponent(std::string_view className, const TClassRegistry& registry) {
  std::unique_ptr<TBauteil> object = CreateObjectByName(className, registry);
  auto* component = dynamic_cast<TIOBauteil*>(object.get());
  if (!component) throw EReadError(readreason::Text(readreason::kNoComponent, {className}));
  // Ownership leaves object only after the check, so an object that is no component is still freed
  // when the exception is thrown.
  object.release();
  return std::unique_ptr<TIOBauteil>(component);
}

TIOBauteil* PlaceComponent(TPlatine& sheet, std::string_view className, int x, int y, const TClassRegistry& registry) {
  return PlaceComponent(sheet, CreateComponent(className, registry), x, y);
}

void LayWire(TPlatine& sheet, TPoint a, TPoint b, int via) {
  if (a.Y == b.Y) {
    sheet.AddWire(a, b);
    return;
  }
  // From (0,0) to (100,50) with via = 40 the corners are (40,0) and (40,50).
  sheet.AddWire(a, {via, a.Y});
  sheet.AddWire({via, a.Y}, {via, b.Y});
  sheet.AddWire({via, b.Y}, b);
}

void LaySegments(TPlatine& sheet, TPoint a, TPoint b) {
  if (a.X == b.X || a.Y == b.Y) {
    sheet.AddSegment(a, b);
    return;
  }
  sheet.AddSegment(a, {a.X, b.Y});
  sheet.AddSegment({a.X, b.Y}, b);
}
