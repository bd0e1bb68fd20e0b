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

class TBTRegisterBase : public TBTWordFamily<TRegisterSpec> {
 public:
  explicit TBTRegisterBase(RegisterKind kind) : TBTWordFamily(RegisterMember(kind), RegisterSpec(kind)) {}
  void NameInputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  // What the Q outputs show ("State").
  std::int32_t State = 0;
  // Registers: the value taken at the last rising edge ("StateInternal").
  std::int32_t Internal = 0;

 protected:
  template <RegisterKind K>
  void Step();
  // The data inputs "D0" (weight 1) upwards as a number.
  std::int32_t DataValue() const;
};

using TBTREG2 = TBTKindMember<TBTRegisterBase, RegisterKind::REG2>;
using TBTREG4 = TBTKindMember<TBTRegisterBase, RegisterKind::REG4>;
using TBTREG8 = TBTKindMember<TBTRegisterBase, RegisterKind::REG8>;
using TBTREG16 = TBTKindMember<TBTRegisterBase, RegisterKind::REG16>;
using TBTREG2_T = TBTKindMember<TBTRegisterBase, RegisterKind::REG2_T>;
using TBTREG4_T = TBTKindMember<TBTRegisterBase, RegisterKind::REG4_T>;
using TBTREG8_T = TBTKindMember<TBTRegisterBase, RegisterKind::REG8_T>;
using TBTREG16_T = TBTKindMember<TBTRegisterBase, RegisterKind::REG16_T>;
