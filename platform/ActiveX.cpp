/*
 * Keeps a table of factories keyed by class identifier and converts the variants passed to the
 * controls they make. RegisterControl fills the table and CreateControl looks up a factory and
 * runs it. The numeric conversions go through AsDouble, which hides whether a variant holds its
 * value or points at one; AsInt and AsBool build on it, and Store reuses AsInt for integer
 * targets.
 */
#include "platform/ActiveX.h"

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

namespace activex {

namespace {

// The map is built on first use, so a registration made during static initialization elsewhere
// still finds it constructed.
std::map<std::string, TControlFactory>& Factories() {
  static std::map<std::string, TControlFactory> factories;
  return factories;
}

// A value of `type` in the field that holds it.
template <auto Field, class T>
TVariant MakeValue(TVarType type, T v) {
  TVariant r;
  r.Type = type;
  r.*Field = std::move(v);
  return r;
}

// Keeps only the address of v, so the variable must outlive the variant and its copies. The type
// tag must match T, because AsDouble and Store cast Ref by the tag alone.
template <class T>
TVariant MakeRef(TVarType type, T& v) {
  TVariant r;
  r.Type = type;
  r.ByRef = true;
  r.Ref = &v;
  return r;
}

}  // namespace

TVariant TVariant::Short(std::int16_t v) { return MakeValue<&TVariant::I2>(TVarType::I2, v); }
TVariant TVariant::Int(std::int32_t v) { return MakeValue<&TVariant::I4>(TVarType::I4, v); }
TVariant TVariant::Single(float v) { return MakeValue<&TVariant::R4>(TVarType::R4, v); }
TVariant TVariant::Double(double v) { return MakeValue<&TVariant::R8>(TVarType::R8, v); }
TVariant TVariant::Boolean(bool v) { return MakeValue<&TVariant::Bool>(TVarType::Bool, v); }
TVariant TVariant::Wide(std::u16string v) { return MakeValue<&TVariant::Text>(TVarType::Text, std::move(v)); }
TVariant TVariant::RefShort(std::int16_t& v) { return MakeRef(TVarType::I2, v); }
TVariant TVariant::RefInt(std::int32_t& v) { return MakeRef(TVarType::I4, v); }
TVariant TVariant::RefSingle(float& v) { return MakeRef(TVarType::R4, v); }
TVariant TVariant::RefDouble(double& v) { return MakeRef(TVarType::R8, v); }
TVariant TVariant::RefBoolean(bool& v) { return MakeRef(TVarType::Bool, v); }

double TVariant::AsDouble() const {
  switch (Type) {
    case TVarType::I2: return ByRef ? *static_cast<std::int16_t*>(Ref) : I2;
    case TVarType::I4: return ByRef ? *static_cast<std::int32_t*>(Ref) : I4;
    case TVarType::R4: return ByRef ? *static_cast<float*>(Ref) : R4;
    case TVarType::R8: return ByRef ? *static_cast<double*>(Ref) : R8;
    // True reads as -1, so AsInt on a true Boolean also gives -1, not 1.
    case TVarType::Bool: return (ByRef ? *static_cast<bool*>(Ref) : Bool) ? -1.0 : 0.0;
    // Empty and Text read as 0, which AsBool turns into false.
    default: return 0;
  }
}

// Rounds halves away from zero: 2.5 becomes 3.0 and is cut to 3, -2.5 becomes -3. NaN fails the
// first comparison and gives INT32_MIN.
std::int32_t TVariant::AsInt() const {
  const double d = AsDouble();
  // Out-of-range values saturate rather than overflow the conversion.
  if (!(d > -2147483648.0)) return INT32_MIN;
  if (d >= 2147483647.0) return INT32_MAX;
  return static_cast<std::int32_t>(d < 0 ? d - 0.5 : d + 0.5);
}

bool TVariant::AsBool() const { return AsDouble() != 0.0; }

void TVariant::Store(double v) const {
  if (!ByRef || !Ref) return;
  // The probe lends AsInt's rounding and saturation to the integer cases: storing 40000.0 through
  // an I2 reference writes 32767.
  TVariant probe;
  probe.Type = TVarType::R8;
  probe.R8 = v;
  switch (Type) {
    case TVarType::I2:
      *static_cast<std::int16_t*>(Ref) = static_cast<std::int16_t>(std::clamp(probe.AsInt(), -32768, 32767));
      break;
    case TVarType::I4: *static_cast<std::int32_t*>(Ref) = probe.AsInt(); break;
    case TVarType::R4: *static_cast<float*>(Ref) = static_cast<float>(v); break;
    case TVarType::R8: *static_cast<double*>(Ref) = v; break;
    case TVarType::Bool: *static_cast<bool*>(Ref) = v != 0.0; break;
    default: break;
  }
}

std::unique_ptr<IDispatchObject> CreateControl(const std::string& clsid, void* owner) {
  const auto it = Factories().find(clsid);
  // An unknown identifier and a factory that returns null end in the same error, so callers never
  // receive a null control.
  if (it == Factories().end() || !it->second) throw TActiveXError("Class not registered");
  auto control = it->second(owner);
  if (!control) throw TActiveXError("Class not registered");
  return control;
}

void RegisterControl(const std::string& clsid, TControlFactory factory) {
  // Registering an identifier again replaces its earlier factory.
  if (factory) Factories()[clsid] = std::move(factory);
  else Factories().erase(clsid);
}

void ClearControls() { Factories().clear(); }

}  // namespace activex
