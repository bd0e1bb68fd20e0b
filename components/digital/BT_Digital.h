// The digital family on the base every family shares: a digital class is a
// TBTDigital built from its row of the family's member table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/FamilyMember.h"
#include "platform/IniFiles.h"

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

// A clocked family holding a word of `Spec.Bits` bits, shown on the outputs from
// `First` on (the top bit first) and kept in the run-time state file.
template <class SpecT, int First = 0>
class TBTWordFamily : public TBTClockedFamily<SpecT> {
 public:
  using TBTClockedFamily<SpecT>::TBTClockedFamily;
  // "Q" and the bit number on the word's outputs; those before it are the family's.
  void NameOutputs() override {
    const int n = static_cast<int>(this->Outputs.size());
    for (int i = First; i < n; ++i) this->Outputs[static_cast<std::size_t>(i)]->Name = "Q" + std::to_string(n - 1 - i);
  }
  // All outputs low; the family clears its own fields after this.
  void SimStart() override {
    for (int i = 0; i < this->OutputCount; ++i) this->SetOutputBit(i, false);
  }

 protected:
  void WriteQ(std::int32_t value) { this->WriteWord(First, this->Spec.Bits, static_cast<std::uint32_t>(value)); }
  // A word kept under `key`: one that does not fit the outputs comes from a damaged
  // file, and counting or shifting on from it could step past the integer range.
  std::int32_t ReadKept(TIniFile& ini, const std::string& section, const char* key) const {
    return std::clamp(ini.ReadInteger(section, key, 0), 0, (1 << this->Spec.Bits) - 1);
  }
};

// The member of such a family for the kind `K`: `Base` finds the kind's rows. The
// step is compiled per kind, so that it sees the row as constants; the family's
// source file instantiates `Base::Step` for each kind.
template <class Base, auto K>
class TBTKindMember final : public Base {
 public:
  TBTKindMember() : Base(K) {}
  void Calculate() override { this->template Step<K>(); }
};
