// A cyclic redundancy check over the characters of a text with every parameter
// of the usual CRC model on input pins (width, polynomial, initial value, input
// and output reflection, final XOR), so one component covers any catalogue CRC.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "components/system/BT_String.h"

// The lowest n bits of value in reverse order (bit k becomes bit n - 1 - k); the
// bits above n are dropped. n is 1 to 32.
std::uint32_t ReflectBits(std::uint32_t value, int n);

namespace crcflag {
constexpr int ReflectIn = 1;
constexpr int ReflectOut = 2;
// The polynomial is given in reflected form already.
constexpr int ReflectedPoly = 4;
}  // namespace crcflag

// The CRC of `data` (bytes) of `width` bits (1 to 32) with the register kept in
// reflected order; `flags` of crcflag. All 32 bits of xorout count.
std::uint32_t ComputeCrc(std::string_view data, std::uint32_t init, int flags, int width, std::uint32_t poly,
                         std::uint32_t xorout);

class TBTStrCRC final : public TBTString {
 public:
  TBTStrCRC() : TBTString(StrKind::Crc) {}
  void Calculate() override;

 private:
  // The text's characters as Windows-1252 bytes.
  std::string bytes_;
};
