// Building circuits in code, as the example projects, the benchmarks and the
// tests do: components created by class or by registered name and placed on a
// sheet, and wires laid between pin ends.
#pragma once

#include <memory>
#include <string_view>

#include "core/Bauteil.h"
#include "core/Platine.h"
#include "platform/ClassRegistry.h"

// Where a wire meets the pin.
inline TPoint PinEnd(const TBauteilPin& pin) { return {pin.X, pin.Y}; }

// A component of a registered class (ASCII case ignored). Raises EClassNotFound
// for an unknown name and EReadError for a class that is no component.
std::unique_ptr<TIOBauteil> CreateComponent(std::string_view className,
                                            const TClassRegistry& registry = ClassRegistry());

// Puts a component on the sheet at (x, y) with its pins laid out. Pin counts are
// set before: on the sheet a change rebuilds the component's pin segments.
template <class T>
T* PlaceComponent(TPlatine& sheet, std::unique_ptr<T> component, int x, int y) {
  component->X = x;
  component->Y = y;
  component->LayoutPins();
  return sheet.Add(std::move(component));
}
TIOBauteil* PlaceComponent(TPlatine& sheet, std::string_view className, int x, int y,
                           const TClassRegistry& registry = ClassRegistry());

// A wire from a to b as the editor lays one, joined to the wires it meets:
// straight when a and b lie on one line, else along a's row to the column x = via,
// down that column and along b's row.
void LayWire(TPlatine& sheet, TPoint a, TPoint b, int via);
// Bare segments from a to b, straight or through the corner (a.X, b.Y), joined to
// nothing: generated circuits whose wires meet only where they end.
void LaySegments(TPlatine& sheet, TPoint a, TPoint b);
