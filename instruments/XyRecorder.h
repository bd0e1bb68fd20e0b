// The X/Y recorder element as its circuit component drives it, without any
// widget: the plot's operations and the add-point event that the component
// sets at its first start. The element (a panel widget) implements it.
#pragma once

#include <functional>

class IXyRecorder {
 public:
  virtual ~IXyRecorder() = default;

  // Set by the component at simulation start and kept from then on: the ADD hot
  // key adds a point from the component's inputs through it.
  std::function<void()> OnAddPoint;

  // Empty slots for the plot area's width, no comments, the configured range.
  virtual void Clear() = 0;
  // At most one point per pixel column: a newer point in a column replaces the older.
  virtual void AddPoint(double x, double y) = 0;
  // Centres the marker on the plot position of (x, y).
  virtual void MoveMarker(double x, double y) = 0;
};
