/*
 * Computes a CRC over the Windows-1252 bytes of a text, with every parameter read from the pins in
 * each cycle. BitPattern and Width first bring the pin numbers into range. The register is kept
 * bit-reversed, so one right-shifting loop serves all widths, and ReflectBits turns whatever does
 * not yet fit that order.
 */
#include "components/system/BT_StringCRC.h"

#include <cmath>

#include "platform/Cp1252.h"
#include "platform/Numeric.h"

std::uint32_t ReflectBits(std::uint32_t value, int n) {
  std::uint32_t result = 0;
  for (int k = 0; k < n; ++k)
    if (value & (std::uint32_t{1} << k)) result |= std::uint32_t{1} << (n - 1 - k);
  return result;
}

std::uint32_t ComputeCrc(std::string_view data, std::uint32_t init, int flags, int width, std::uint32_t poly,
                         std::uint32_t xorout) {
  std::uint32_t r = ReflectBits(init, width);
  // Width 8 with polynomial 0x07 gives 0xE0 here.
  if (!(flags & crcflag::ReflectedPoly)) poly = ReflectBits(poly, width);
  for (char c : data) {
    std::uint32_t b = static_cast<unsigned char>(c);
    if (!(flags & crcflag::ReflectIn)) b = ReflectBits(b, 8);
    for (int bit = 0; bit < 8; ++bit) {
      r = ((b ^ r) & 1) ? (r >> 1) ^ poly : r >> 1;
      b >>= 1;
    }
  }
  // The register is reversed already, so it is the result without reflection that has to be
  // turned.
  if (!(flags & crcflag::ReflectOut)) r = ReflectBits(r, width);
  return xorout ^ r;
}

namespace {

// Rounded half to even and taken as its lowest 32 bits (-1 gives 0xFFFFFFFF); a value
// that is no 64-bit integer (NaN, infinite, too large) counts as 0.
std::uint32_t BitPattern(Extended v) {
  constexpr Extended kLimit = 9223372036854775808.0L;  // 2^63
  if (!std::isfinite(v)) return 0;
  const Extended rounded = std::nearbyint(v);
  if (rounded >= kLimit || rounded < -kLimit) return 0;
  // Only the low half is kept: 4294967301 gives 5.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(DelphiRound(rounded)));
}

// Below 1 (and NaN) counts as 1, above 32 as 32, then rounded.
int Width(Extended v) {
  if (!(v >= 1)) return 1;
  if (v > 32) return 32;
  return static_cast<int>(DelphiRound(v));
}

}  // namespace

void TBTStrCRC::Calculate() {
  Utf8ToCp1252(InputText(0), bytes_);
  int flags = 0;
  // The "/R" pins act when low; an open one reads high and leaves its flag off.
  if (!GetInputBit(4)) flags |= crcflag::ReflectIn;
  if (!GetInputBit(5)) flags |= crcflag::ReflectedPoly;
  if (!GetInputBit(6)) flags |= crcflag::ReflectOut;
  const std::uint32_t crc = ComputeCrc(bytes_, BitPattern(GetInputValue(3)), flags, Width(GetInputValue(1)),
                                       BitPattern(GetInputValue(2)), BitPattern(GetInputValue(7)));
  SetOutputValue(0, static_cast<Extended>(crc));
}
