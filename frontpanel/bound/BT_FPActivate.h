// The panel-activate component: a falling edge on its clock input brings one of
// the front panels (a tab of the front-panel window) to the front at once, and
// when asked prints the window once the cycle has ended.
#pragma once

#include <cstdint>
#include <string>

#include "core/FamilyMember.h"

class TBTFPActivate final : public TBTFamily {
 public:
  static constexpr std::int32_t kPanelMask = 0xFFF;
  static constexpr std::int32_t kPrintBit = 0x1000;

  TBTFPActivate();

  // Bits 0..11: the panel, 1 for the first tab; kPrintBit: print the window too.
  std::int32_t Option = 1;

  void NameInputs() override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  std::string GetHint() const override;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;

 private:
  // The input's level in the cycle before; low at every start, so the first cycle never acts.
  bool lastInput_ = false;
};
