// Vendor device controls called late-bound: a control is created by its class
// identifier and answers calls by dispatch identifier with a small variant.
// There is no control server on Linux: the program's factory creates nothing,
// and tests register their own controls by class identifier.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace activex {

enum class TVarType : std::uint8_t { Empty, I2, I4, R4, R8, Bool, Text };

// A value or a reference to one, which the control reads and writes.
struct TVariant {
  TVarType Type = TVarType::Empty;
  bool ByRef = false;
  std::int16_t I2 = 0;
  std::int32_t I4 = 0;
  float R4 = 0;
  double R8 = 0;
  bool Bool = false;
  std::u16string Text;
  void* Ref = nullptr;

  static TVariant Short(std::int16_t v);
  static TVariant Int(std::int32_t v);
  static TVariant Single(float v);
  static TVariant Double(double v);
  static TVariant Boolean(bool v);
  static TVariant Wide(std::u16string v);
  static TVariant RefShort(std::int16_t& v);
  static TVariant RefInt(std::int32_t& v);
  static TVariant RefSingle(float& v);
  static TVariant RefDouble(double& v);
  static TVariant RefBoolean(bool& v);

  // The value (through a reference too), converted as the control's server would.
  double AsDouble() const;
  std::int32_t AsInt() const;
  bool AsBool() const;
  // Writes through a reference; nothing for a value.
  void Store(double v) const;
};

enum class TInvokeKind : std::uint8_t { Method, PropertyGet, PropertyPut };

// A failed creation or call.
class TActiveXError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IDispatchObject {
 public:
  virtual ~IDispatchObject() = default;
  // A property put has the value as its last argument. Throws TActiveXError.
  virtual TVariant Invoke(std::int32_t dispid, TInvokeKind kind, std::span<TVariant> args) = 0;
};

// Creates a control for an owner (a window handle or none); throws
// TActiveXError ("Class not registered") when no control has the identifier.
std::unique_ptr<IDispatchObject> CreateControl(const std::string& clsid, void* owner = nullptr);

using TControlFactory = std::function<std::unique_ptr<IDispatchObject>(void* owner)>;
// Tests stand their controls behind the identifiers; an empty factory removes one.
void RegisterControl(const std::string& clsid, TControlFactory factory);
void ClearControls();

}  // namespace activex
