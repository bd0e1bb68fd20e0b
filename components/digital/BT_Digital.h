// The digital family on the base every family shares: a digital class is a
// TBTDigital built from its row of the family's member table.
#pragma once

#include <cstdint>

#include "core/FamilyMember.h"

using TDigitalMember = TFamilyMember;

class TBTDigital : public TBTFamily {
 public:
  using TBTFamily::TBTFamily;

 protected:
  // `bits` bits of `value` onto the outputs from `first` on, the top bit first.
  void WriteWord(int first, int bits, std::uint32_t value) {
    for (int i = 0; i < bits; ++i) SetOutputBit(first + i, ((value >> (bits - 1 - i)) & 1u) != 0);
  }
};
