// The components of the front panel as one family of the class registry, and
// what the binding sets on a component's new element before the element reads
// its block: the mode an element class shared by several components takes for
// this one, or the element's events tied to the component's handlers.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/FP_Element.h"

class TClassRegistry;
class TIOBauteil;

// Every class of the family under its stored name, in the program's registration order.
void RegisterPanelBoundClasses(TClassRegistry& registry);
// The string display, which registers among the string components.
void RegisterStringDisplayClass(TClassRegistry& registry);
// The string edit, which registers among the string components too.
void RegisterStringEditClass(TClassRegistry& registry);
// Makes RegisterComponentClasses register the family and the binding wire the
// elements; called once at start.
void InstallPanelBoundClasses();

struct TElementWiringRow {
  const char* ComponentClass;
  // Set on the element.
  std::optional<TElementMode> Mode;
  // The component ties the element's events to its handlers (TBTFront::BindElementEvents).
  bool Events = false;
};

// One row per component class that needs more than the element as its class makes it.
std::span<const TElementWiringRow> ElementWirings();
// The row of the component's class, if any, applied to its element.
void WireBoundElement(TIOBauteil& component, TFP_Element& element);
