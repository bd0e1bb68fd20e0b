// Parallel registers of 2, 4, 8 and 16 bits: the edge-triggered register (data
// taken at the rising clock edge, shown at the falling one) and the transparent
// latch (outputs follow the data while "CK" is 1). One class template over the
// member table; both keep what they show in the run-time state file.
#pragma once

#include <cstdint>

#include "components/digital/BT_Digital.h"

enum class RegisterKind { REG2, REG4, REG8, REG16, REG2_T, REG4_T, REG8_T, REG16_T };

struct TRegisterSpec {
  int Bits;
  bool Latch;
  // The vertical text by language; empty where nothing is drawn.
  std::array<const char*, 3> Symbol;
  // Drawn for a language outside the three too.
  const char* AnyLanguage;
};

const TDigitalMember& RegisterMember(RegisterKind kind);
const TRegisterSpec& RegisterSpec(RegisterKind kind);

class TBTRegisterBase : public TBTClockedFamily<TRegisterSpec> {
 public:
  using TBTClockedFamily::TBTClockedFamily;
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  // What the Q outputs show ("State").
  std::int32_t State = 0;
  // Registers: the value taken at the last rising edge ("StateInternal").
  std::int32_t Internal = 0;

 protected:
  // The data inputs "D0" (weight 1) upwards as a number.
  std::int32_t DataValue() const;
  // Output 0 is the top bit, the last output bit 0.
  void WriteQ(std::int32_t value) { WriteWord(0, Spec.Bits, static_cast<std::uint32_t>(value)); }
};

template <RegisterKind K>
class TBTRegister final : public TBTRegisterBase {
 public:
  TBTRegister() : TBTRegisterBase(RegisterMember(K), RegisterSpec(K)) {}
  void Calculate() override;
};

using TBTREG2 = TBTRegister<RegisterKind::REG2>;
using TBTREG4 = TBTRegister<RegisterKind::REG4>;
using TBTREG8 = TBTRegister<RegisterKind::REG8>;
using TBTREG16 = TBTRegister<RegisterKind::REG16>;
using TBTREG2_T = TBTRegister<RegisterKind::REG2_T>;
using TBTREG4_T = TBTRegister<RegisterKind::REG4_T>;
using TBTREG8_T = TBTRegister<RegisterKind::REG8_T>;
using TBTREG16_T = TBTRegister<RegisterKind::REG16_T>;

extern template class TBTRegister<RegisterKind::REG2>;
extern template class TBTRegister<RegisterKind::REG4>;
extern template class TBTRegister<RegisterKind::REG8>;
extern template class TBTRegister<RegisterKind::REG16>;
extern template class TBTRegister<RegisterKind::REG2_T>;
extern template class TBTRegister<RegisterKind::REG4_T>;
extern template class TBTRegister<RegisterKind::REG8_T>;
extern template class TBTRegister<RegisterKind::REG16_T>;
