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

class TBTShiftRegisterBase : public TBTClockedFamily<TShiftRegisterSpec> {
 public:
  using TBTClockedFamily::TBTClockedFamily;
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  bool SampledDL = false;
  bool SampledDR = false;
  std::int32_t State = 0;
  std::int32_t SampledParallel = 0;

 protected:
  // Output 0 is the top bit, the last output bit 0.
  void WriteQ(std::int32_t value) { WriteWord(0, Spec.Bits, static_cast<std::uint32_t>(value)); }
};

template <ShiftRegisterKind K>
class TBTShiftRegister final : public TBTShiftRegisterBase {
 public:
  TBTShiftRegister() : TBTShiftRegisterBase(ShiftRegisterMember(K), ShiftRegisterSpec(K)) {}
  void Calculate() override;
};

using TBTSREG = TBTShiftRegister<ShiftRegisterKind::SREG>;
using TBTSREG8 = TBTShiftRegister<ShiftRegisterKind::SREG8>;
using TBTSREG16 = TBTShiftRegister<ShiftRegisterKind::SREG16>;
using TBTSREGL = TBTShiftRegister<ShiftRegisterKind::SREGL>;
using TBTSREGL8 = TBTShiftRegister<ShiftRegisterKind::SREGL8>;
using TBTSREGL16 = TBTShiftRegister<ShiftRegisterKind::SREGL16>;

extern template class TBTShiftRegister<ShiftRegisterKind::SREG>;
extern template class TBTShiftRegister<ShiftRegisterKind::SREG8>;
extern template class TBTShiftRegister<ShiftRegisterKind::SREG16>;
extern template class TBTShiftRegister<ShiftRegisterKind::SREGL>;
extern template class TBTShiftRegister<ShiftRegisterKind::SREGL8>;
extern template class TBTShiftRegister<ShiftRegisterKind::SREGL16>;
