/*
 * Converts numbers between Extended values, the 10-byte extended layout, double bit patterns and
 * the 6-byte real. The conversions that start or end at an Extended split and rebuild it with
 * frexp and ldexp, so they depend on its value and not on its memory layout. The two between
 * double bits and ten bytes use integers alone, and both writers of ten bytes finish in
 * PackExtended. Limits of the 6-byte real are reported through floating-point flags, so a caller
 * that cares must test them around the call.
 */
#include "platform/Numeric.h"

#include <cmath>
#include <limits>

namespace {

constexpr int kExtBias = 16383;
constexpr std::uint64_t kIntegerBit = 0x8000000000000000ull;
constexpr std::uint64_t kQuietBit = 0x4000000000000000ull;

// The exponent must arrive already biased and within 0..0x7FFF, as a larger one would spill into
// the sign bit. For -1.0 the top word is 0x8000 | 0x3FFF = 0xBFFF, stored as FF BF.
std::array<std::uint8_t, 10> PackExtended(bool negative, int exponent, std::uint64_t mantissa) {
  std::array<std::uint8_t, 10> b{};
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  const unsigned se = (negative ? 0x8000u : 0u) | static_cast<unsigned>(exponent);
  b[8] = static_cast<std::uint8_t>(se);
  b[9] = static_cast<std::uint8_t>(se >> 8);
  return b;
}

Extended SignedNaN(bool negative) {
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  return negative ? -nan : nan;
}

}  // namespace

std::array<std::uint8_t, 10> ExtendedToBytes(Extended value) {
  const bool negative = std::signbit(value);
  // NaN and infinity leave before frexp, which gives no usable exponent for them. The payload of a
  // NaN is not kept, only its sign.
  if (std::isnan(value)) return PackExtended(negative, 0x7FFF, kIntegerBit | kQuietBit);
  if (std::isinf(value)) return PackExtended(negative, 0x7FFF, kIntegerBit);
  const Extended magnitude = std::fabs(value);
  if (magnitude == 0) return PackExtended(negative, 0, 0);
  int e = 0;
  const Extended fraction = std::frexp(magnitude, &e);  // magnitude = fraction * 2^e, fraction in [0.5, 1)
  // frexp yields a fraction in [0.5, 1) while the format counts from 1, hence the -1: 1.0 is 0.5 *
  // 2^1 and gets 1 - 1 + 16383 = 16383.
  const int biased = e - 1 + kExtBias;
  if (biased <= 0) {
    // Denormal: the exponent field is 0 and the value is mantissa * 2^(1 - 16383 - 63).
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(magnitude, kExtBias - 1 + 63));
    return PackExtended(negative, 0, mantissa);
  }
  // A fraction of at least 0.5 scaled by 2^64 has the integer bit set, and one below 1 still fits
  // in 64 bits.
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  return PackExtended(negative, biased, mantissa);
}

std::uint64_t Ext80ToDoubleBits(const std::uint8_t* b) {
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
  constexpr std::uint64_t kDoubleQuiet = std::uint64_t{1} << 51;
  std::uint64_t mantissa = 0;
  for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | b[i];
  const unsigned se = b[8] | (static_cast<unsigned>(b[9]) << 8);
  const std::uint64_t sign = (se & 0x8000u) ? std::uint64_t{1} << 63 : 0;
  const int exponent = static_cast<int>(se & 0x7FFFu);
  const std::uint64_t infinity = sign | (std::uint64_t{0x7FF} << 52);
  if (exponent == 0x7FFF) {
    if ((mantissa << 1) == 0) return infinity;
    const std::uint64_t payload = (mantissa >> 11) & kFraction;
    // The low 11 payload bits do not fit in a double. If only those were set, the fraction would
    // be 0 and read as infinity, so the quiet bit takes their place.
    return infinity | (payload ? payload : kDoubleQuiet);
  }
  // Unnormals are invalid operands: a quiet NaN, as ExtendedFromBytes reads them.
  if (exponent != 0 && !(mantissa & kIntegerBit)) return infinity | kDoubleQuiet;
  if (mantissa == 0) return sign;
  // value = mantissa * 2^(e - 63) with the top bit of the mantissa set.
  int e = (exponent == 0 ? 1 : exponent) - kExtBias;
  // Only values with exponent 0 can enter this loop, and the zero test above is what guarantees
  // that it ends.
  while (!(mantissa & kIntegerBit)) {
    mantissa <<= 1;
    --e;
  }
  if (e > 1023) return infinity;
  // Bits shifted out below the 53 kept (fewer kept for a denormal double).
  const int shift = e >= -1022 ? 11 : 11 + (-1022 - e);
  // Here the value is below 2^-1075, less than half the smallest denormal double, so it rounds to
  // zero. A shift of exactly 64 can still round up to that denormal, but C++ does not define
  // shifting a 64-bit integer by 64, so the next lines treat it apart.
  if (shift > 64) return sign;
  const std::uint64_t kept = shift == 64 ? 0 : mantissa >> shift;
  const std::uint64_t rest = shift == 64 ? mantissa : mantissa & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  // A tie goes to the even neighbour: kept 5 becomes 6, kept 4 stays 4.
  std::uint64_t rounded = kept + ((rest > half || (rest == half && (kept & 1))) ? 1 : 0);
  if (e < -1022) return sign | rounded;  // a carry into bit 52 makes the smallest normal
  // Rounding up 53 one bits gives 2^53, one bit too wide. Halving it and raising the exponent
  // keeps the value, and may push it past the double range.
  if (rounded >> 53) {
    rounded >>= 1;
    if (++e > 1023) return infinity;
  }
  return sign | (static_cast<std::uint64_t>(e + 1023) << 52) | (rounded & kFraction);
}

void DoubleBitsToExt80(std::uint64_t bits, std::uint8_t* out) {
  const bool negative = (bits >> 63) != 0;
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  std::array<std::uint8_t, 10> packed;
  if (exponent == 0x7FF) {
    // The shift by 11 moves the double's quiet bit 51 to bit 62 unchanged, so a signalling NaN
    // stays signalling.
    packed = PackExtended(negative, 0x7FFF, kIntegerBit | (fraction << 11));
  } else if (exponent == 0) {
    if (fraction == 0) {
      packed = PackExtended(negative, 0, 0);
    } else {
      // A denormal double is a normal extended: fraction * 2^-1074, normalised.
      int e = -1074 + 63;
      // Ends because fraction is not 0. For fraction 1 it shifts 63 times, leaving e = -1074 and a
      // stored exponent of 15309.
      while (!(fraction & kIntegerBit)) {
        fraction <<= 1;
        --e;
      }
      packed = PackExtended(negative, e + kExtBias, fraction);
    }
  } else {
    packed = PackExtended(negative, exponent - 1023 + kExtBias, kIntegerBit | (fraction << 11));
  }
  for (int i = 0; i < 10; ++i) out[i] = packed[static_cast<std::size_t>(i)];
}

Extended ExtendedFromBytes(const std::uint8_t* b) {
  std::uint64_t mantissa = 0;
  for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | b[i];
  const unsigned se = b[8] | (static_cast<unsigned>(b[9]) << 8);
  const bool negative = (se & 0x8000u) != 0;
  const int exponent = static_cast<int>(se & 0x7FFFu);
  Extended magnitude;
  if (exponent == 0x7FFF) {
    // Only integer bit set with an empty fraction is infinity; everything else there is NaN.
    if (mantissa == kIntegerBit) return negative ? -std::numeric_limits<Extended>::infinity()
                                                 : std::numeric_limits<Extended>::infinity();
    return SignedNaN(negative);
  }
  if (exponent == 0) {
    // Denormals and pseudo-denormals share the smallest normal exponent.
    magnitude = std::ldexp(static_cast<Extended>(mantissa), 1 - kExtBias - 63);
  } else {
    if ((mantissa & kIntegerBit) == 0) return SignedNaN(negative);
    // The mantissa is taken as an integer, so 63 more is subtracted: 1.0 is 2^63 with exponent
    // 16383, scaled by 2^-63.
    magnitude = std::ldexp(static_cast<Extended>(mantissa), exponent - kExtBias - 63);
  }
  return negative ? -magnitude : magnitude;
}

std::array<std::uint8_t, 6> Real48ToBytes(Extended value) {
  std::array<std::uint8_t, 6> b{};
  if (std::isnan(value)) {
    std::feraiseexcept(FE_INVALID);
    return b;
  }
  const bool negative = std::signbit(value);
  const Extended magnitude = std::fabs(value);
  // Negative zero loses its sign here, as both zeros become six zero bytes.
  if (magnitude == 0) return b;
  std::uint64_t fraction = 0;  // 39 bits below the hidden bit
  int exponent = 0;            // biased by 129
  bool overflow = std::isinf(magnitude);
  if (!overflow) {
    int e = 0;
    const Extended f = std::frexp(magnitude, &e);  // magnitude = f * 2^e, f in [0.5, 1)
    // 40 significant bits, rounded half to even by the current (default) rounding mode.
    auto significand = static_cast<std::uint64_t>(std::nearbyint(std::ldexp(f, 40)));
    // Rounding can carry to 2^40, one bit too many; 2^39 with the next exponent is the same value.
    if (significand == (1ull << 40)) {
      significand >>= 1;
      ++e;
    }
    exponent = e - 1 + 129;
    // Exponent byte 0 means zero, leaving 1..255 for magnitudes from 2^-128 to just under 2^127.
    // Testing after the rounding keeps a value that rounds up to 2^-128.
    if (exponent < 1) return b;  // below the smallest value the format holds
    overflow = exponent > 255;
    fraction = significand & ((1ull << 39) - 1);
  }
  if (overflow) {
    std::feraiseexcept(FE_OVERFLOW);
    exponent = 255;
    fraction = (1ull << 39) - 1;
  }
  // Exponent in bits 0-7, fraction in 8-46, sign in 47: -1.0 has exponent 129 and is stored as 81
  // 00 00 00 00 80.
  const std::uint64_t bits = static_cast<std::uint64_t>(exponent) | (fraction << 8) |
                             (negative ? (1ull << 47) : 0);
  for (int i = 0; i < 6; ++i) b[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return b;
}

Extended Real48FromBytes(const std::uint8_t* b) {
  std::uint64_t bits = 0;
  for (int i = 5; i >= 0; --i) bits = (bits << 8) | b[i];
  const int exponent = static_cast<int>(bits & 0xFF);
  if (exponent == 0) return 0;
  // Puts back the leading one that is not stored. For 1.0 this gives 2^39, which the next line
  // scales by 2^-39.
  const std::uint64_t significand = ((bits >> 8) & ((1ull << 39) - 1)) | (1ull << 39);
  const Extended magnitude = std::ldexp(static_cast<Extended>(significand), exponent - 129 - 39);
  return (bits >> 47) ? -magnitude : magnitude;
}

double RoundToReal48(Extended value) { return static_cast<double>(Real48FromBytes(Real48ToBytes(value))); }

std::int64_t DelphiRound(Extended value) { return std::llrint(value); }

// trunc leaves a whole number, so the rounding mode llrint uses no longer matters: -2.7 becomes
// -2.
std::int64_t Trunc(Extended value) { return std::llrint(std::trunc(value)); }
