// Number handling shared by every layer: the 10-byte extended and 6-byte real
// layouts stored in files, rounding as the stored projects expect it, and the
// check that stands in for a caught floating-point exception.
#pragma once

#include <array>
#include <cfenv>
#include <cstdint>

#include "platform/Types.h"

// x87 extended precision as 10 little-endian bytes: 64-bit mantissa with its
// explicit integer bit, then 15-bit exponent (bias 16383) and the sign bit.
// Computed from the value, so it never depends on how long double is padded.
std::array<std::uint8_t, 10> ExtendedToBytes(Extended value);
// Unnormals (exponent set, integer bit clear) are invalid operands on the FPU;
// they decode as a quiet NaN of the same sign.
Extended ExtendedFromBytes(const std::uint8_t* bytes);
inline Extended ExtendedFromBytes(const std::array<std::uint8_t, 10>& bytes) { return ExtendedFromBytes(bytes.data()); }

// The same 10 bytes and the bit pattern of a double, converted by integer
// manipulation so that every double survives the round trip bit for bit, NaN
// payloads (signalling ones too) included; the FPU would quiet them. Towards the
// double, finite values round half to even, NaN payloads keep their top 52 bits.
std::uint64_t Ext80ToDoubleBits(const std::uint8_t* bytes);
void DoubleBitsToExt80(std::uint64_t bits, std::uint8_t* bytes);

// 6-byte real: exponent byte (bias 129, 0 = zero), 39-bit fraction, sign in the top bit.
// The format has no infinity, NaN or denormals: a value too small becomes 0, a value too
// large the largest magnitude with FE_OVERFLOW raised, NaN becomes 0 with FE_INVALID
// raised, so an FpuGuard around the write takes its error branch.
std::array<std::uint8_t, 6> Real48ToBytes(Extended value);
Extended Real48FromBytes(const std::uint8_t* bytes);
inline Extended Real48FromBytes(const std::array<std::uint8_t, 6>& bytes) { return Real48FromBytes(bytes.data()); }
// The value a 6-byte real field keeps when `value` is assigned to it: 40 significant
// bits, rounded half to even, with the limits above. Every such value is a double.
double RoundToReal48(Extended value);

// A field kept as a 6-byte real: each assignment rounds as above, so whatever is
// computed from it (times, ranges) starts from the value the field really holds.
class TReal48 {
 public:
  TReal48() = default;
  TReal48(Extended value) : value_(RoundToReal48(value)) {}  // NOLINT(google-explicit-constructor)
  operator double() const { return value_; }                 // NOLINT(google-explicit-constructor)

 private:
  double value_ = 0;
};

// Round half to even in the default rounding mode (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Out of range or NaN gives INT64_MIN with FE_INVALID raised, as the FPU does.
std::int64_t DelphiRound(Extended value);
// Toward zero; out of range or NaN as DelphiRound.
std::int64_t Trunc(Extended value);

constexpr int kFpuErrorFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

namespace numeric_detail {
// The compiler does not treat the flags as something arithmetic touches and would
// move an inlined computation past the flag test; an opaque call pins it in place.
template <class F>
[[gnu::noinline]] void CallPinned(F& f) {
  f();
  asm volatile("" ::: "memory");
}
}  // namespace numeric_detail

// Runs f with the error flags cleared and reports whether it completed without
// an invalid operation, division by zero or overflow: where the code would catch a
// floating-point exception it takes its error branch on false. Exceptions stay
// masked; flags raised before the call are kept for an enclosing guard.
// f must store its results (a computation whose result is unused may be dropped).
template <class F>
bool FpuGuard(F&& f) {
  std::fexcept_t saved;
  std::fegetexceptflag(&saved, kFpuErrorFlags);
  std::feclearexcept(kFpuErrorFlags);
  numeric_detail::CallPinned(f);
  const int raised = std::fetestexcept(kFpuErrorFlags);
  std::fesetexceptflag(&saved, kFpuErrorFlags);
  if (raised) std::feraiseexcept(raised);
  return raised == 0;
}
