// The simulation-stop component, which ends the run (in a compiled program, the
// program) when its input falls, and the test point, which shows the value at its
// input in its symbol while the circuit runs with component states shown.
#pragma once

#include "core/FamilyMember.h"

// "|Stp" in.
class TBTStop final : public TBTFamily {
 public:
  TBTStop();

  void NameInputs() override;
  void SimStart() override { lastLevel_ = false; }
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

 private:
  bool lastLevel_ = false;
};

// One input without a name.
class TBTTestpunkt final : public TBTFamily {
 public:
  TBTTestpunkt();

  void NameInputs() override;
  void SimStart() override { shownValue_ = testValue_ - 1; }
  void Calculate() override { testValue_ = GetInputValue(0); }
  TRect GetBounds() const override;
  void Paint(TCanvas& canvas) override;
  // Paints the symbol again only when the value changed since it was last shown.
  void PaintComponentStates(TCanvas& canvas) override;

  Extended TestValue() const { return testValue_; }

 private:
  void PaintSymbol(TCanvas& canvas);

  Extended testValue_ = 0;
  Extended shownValue_ = 0;
};
