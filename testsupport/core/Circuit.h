// Building and driving circuits in tests: components placed by class or by
// registered name, wires laid pin to pin, inputs driven from stand-alone
// source pins and outputs read. Built on the program's own circuit builder.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/Bauteil.h"
#include "core/CircuitBuilder.h"
#include "core/Makro.h"
#include "core/Platine.h"
#include "core/Registration.h"
#include "core/Segment.h"
#include "platform/ClassRegistry.h"

// ---- placing ----

// A registry of the base classes and one family's, made once per family: the
// family's tests make their components there, whatever the program's registry holds.
template <void (*RegisterFamily)(TClassRegistry&)>
TClassRegistry& FamilyRegistry() {
  static TClassRegistry* registry = [] {
    auto* r = new TClassRegistry();
    RegisterBaseClasses(*r);
    RegisterFamily(*r);
    return r;
  }();
  return *registry;
}

// A component of class T at (x, y), the sheet's selection cleared.
template <class T>
T* Place(TPlatine& sheet, int x, int y) {
  T* c = PlaceComponent(sheet, MakeObject<T>(), x, y);
  sheet.SetAllSelected(false);
  return c;
}

// A component of a registered class, made by the registry as a stream reader would.
inline std::unique_ptr<TIOBauteil> Create(const std::string& className, const TClassRegistry& registry) {
  return CreateComponent(className, registry);
}
// The same as a T; null where the class makes another kind of component.
template <class T>
std::unique_ptr<T> CreateAs(const std::string& className, const TClassRegistry& registry) {
  std::unique_ptr<TIOBauteil> c = Create(className, registry);
  auto* t = dynamic_cast<T*>(c.get());
  if (!t) return nullptr;
  c.release();
  return std::unique_ptr<T>(t);
}
inline TIOBauteil* PlaceClass(TPlatine& sheet, const std::string& className, int x, int y,
                              const TClassRegistry& registry) {
  TIOBauteil* c = PlaceComponent(sheet, className, x, y, registry);
  sheet.SetAllSelected(false);
  return c;
}

// ---- wiring ----

inline TPoint End(const TBauteilPin& p) { return PinEnd(p); }

// An orthogonal wire from a to b through the vertical at x = via, laid as the editor lays it.
inline void Connect(TPlatine& sheet, TPoint a, TPoint b, int via) { LayWire(sheet, a, b, via); }

// Joins two pin ends into one net: bare segments through the corner (a.X, b.Y).
inline void Wire(TPlatine& sheet, const TBauteilPin& a, const TBauteilPin& b) { LaySegments(sheet, End(a), End(b)); }

// The free wires of a sheet (no pin segments), in object order.
inline std::vector<TSegment*> FreeSegments(const TPlatine& sheet) {
  std::vector<TSegment*> out;
  for (TBauteil* o : sheet.Objects)
    if (auto* s = dynamic_cast<TSegment*>(o); s && !s->IsPinSegment()) out.push_back(s);
  return out;
}

// ---- macros ----

// A macro on `sheet` with its inner sheet, built as the main window builds one.
inline TMakro* PlaceMacro(TPlatine& sheet, int x, int y, const std::string& name = {}) {
  TMakro* m = Place<TMakro>(sheet, x, y);
  m->Name = name;
  CreateMacroSheet(*m, sheet);
  sheet.SetSheetName(sheet.Name);
  return m;
}

// After macro pins were placed on its inner sheet.
inline void FinishMacro(TMakro& m) {
  UpdateMacroPins(m);
  m.Sheet->ParentSheet->SetAllSelected(false);
  m.Sheet->SetAllSelected(false);
}

// A macro on `top` with `ins` inputs and `outs` outputs and as many macro
// pins inside, built as the main window builds one.
struct TMacroSetup {
  TMakro* macro = nullptr;
  TPlatine* inner = nullptr;
  std::vector<TBTPin*> pins;  // pins[n - 1] is macro pin number n

  TMacroSetup(TPlatine& top, int x, int y, int ins, int outs) {
    macro = Place<TMakro>(top, x, y);
    inner = CreateMacroSheet(*macro, top);
    for (int n = 0; n < ins + outs; ++n) pins.push_back(Place<TBTPin>(*inner, 300, 300 + 200 * n));
    UpdateMacroPins(*macro);
    top.SetAllSelected(false);
    top.SetSheetName(top.Name);
  }
};

// ---- driving and reading one component ----

// Every input of a component reads its own source pin (a number or a text); an
// input can be opened or inverted.
class TDrive {
 public:
  explicit TDrive(TIOBauteil& c) : c_(c), pins_(static_cast<std::size_t>(c.InputCount)) {
    for (std::size_t i = 0; i < pins_.size(); ++i) c.Inputs[i]->Source = &pins_[i];
  }
  TDrive& Bit(int i, bool high) { return Value(i, high ? 5.0L : 0.0L); }
  // An opened input is driven again.
  TDrive& Value(int i, Extended v) {
    TBauteilPin& pin = Drive(i);
    pin.Name.clear();
    pin.Value = v;
    return *this;
  }
  // The input reads a text net ("$" source), with the text's logic value as its number.
  TDrive& Text(int i, const std::string& text) {
    TBauteilPin& pin = Drive(i);
    pin.Name = "$";
    pin.SetText(text);
    return *this;
  }
  // The component's own inversion of the input, as its record or dialog sets it.
  TDrive& Inverted(int i, bool inverted) {
    c_.Inputs[static_cast<std::size_t>(i)]->Inverted = inverted;
    return *this;
  }
  TDrive& Open(int i) {
    c_.Inputs[static_cast<std::size_t>(i)]->Source = nullptr;
    return *this;
  }
  // One cycle of the component.
  TDrive& Step() {
    c_.Calculate();
    return *this;
  }

 private:
  TBauteilPin& Drive(int i) {
    TBauteilPin& pin = pins_[static_cast<std::size_t>(i)];
    c_.Inputs[static_cast<std::size_t>(i)]->Source = &pin;
    return pin;
  }
  TIOBauteil& c_;
  std::deque<TBauteilPin> pins_;
};

inline Extended Out(const TIOBauteil& c, int i) { return c.Outputs[static_cast<std::size_t>(i)]->Value; }
