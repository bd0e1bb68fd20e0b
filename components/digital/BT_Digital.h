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
  // The levels of `bits` inputs from `first` on as a number, input `first` weighing 1.
  std::uint32_t ReadWord(int first, int bits) const {
    std::uint32_t v = 0;
    for (int b = 0; b < bits; ++b)
      if (GetInputBit(first + b)) v |= 1u << b;
    return v;
  }
};

// A family whose members differ, besides their member row, by a row of the family's
// own table, kept as `Spec`; the clocked members see edges against `PrevClock`.
template <class SpecT>
class TBTClockedFamily : public TBTDigital {
 public:
  TBTClockedFamily(const TDigitalMember& member, const SpecT& spec) : TBTDigital(member), Spec(spec) {}

  const SpecT& Spec;
  // Not reset at start.
  bool PrevClock = false;
};
