// Bidirectional shift registers of 4, 8 and 16 bits and their loadable versions.
// They shift on the falling clock edge; the serial bit and the parallel value are
// the levels sampled in the last cycle that was no falling edge. One class
// template over the member table; the register value is kept in the run-time state.
#pragma once

#include <cstdint>

#include "components/digital/BT_Digital.h"

enum class ShiftRegisterKind { SREG, SREG8, SREG16, SREGL, SREGL8, SREGL16 };

struct TShiftRegisterSpec {
  int Bits;
  bool Loadable;
  const char* Symbol;
};

const TDigitalMember& ShiftRegisterMember(ShiftRegisterKind kind);
const TShiftRegisterSpec& ShiftRegisterSpec(ShiftRegisterKind kind);

class TBTShiftRegisterBase : public TBTWordFamily<TShiftRegisterSpec> {
 public:
  explicit TBTShiftRegisterBase(ShiftRegisterKind kind)
      : TBTWordFamily(ShiftRegisterMember(kind), ShiftRegisterSpec(kind)) {}
  void NameInputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  bool SampledDL = false;
  bool SampledDR = false;
  std::int32_t State = 0;
  std::int32_t SampledParallel = 0;

 protected:
  template <ShiftRegisterKind K>
  void Step();
};

using TBTSREG = TBTKindMember<TBTShiftRegisterBase, ShiftRegisterKind::SREG>;
using TBTSREG8 = TBTKindMember<TBTShiftRegisterBase, ShiftRegisterKind::SREG8>;
using TBTSREG16 = TBTKindMember<TBTShiftRegisterBase, ShiftRegisterKind::SREG16>;
using TBTSREGL = TBTKindMember<TBTShiftRegisterBase, ShiftRegisterKind::SREGL>;
using TBTSREGL8 = TBTKindMember<TBTShiftRegisterBase, ShiftRegisterKind::SREGL8>;
using TBTSREGL16 = TBTKindMember<TBTShiftRegisterBase, ShiftRegisterKind::SREGL16>;
