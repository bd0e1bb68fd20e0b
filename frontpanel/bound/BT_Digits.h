// The components that drive the digit elements of the panel: the seven-segment
// digit with one input per segment, the hexadecimal digit of four bits, and the
// counter that counts falling edges, loads its preset and outputs its count.
#pragma once

#include <cstdint>
#include <string>

#include "frontpanel/bound/BT_LED.h"

class T7Segment;
class THexDisplay;
class TCounter;

class TBT7Segment final : public TBTIndicator {
 public:
  TBT7Segment();
  void NameInputs() override;
  void SimStart() override;
  void Calculate() override;
  TCycleTraits CycleTraits() const override { return DisplayCycleTraits<TBT7Segment>(); }
  void Paint(TCanvas& canvas) override;
  void PaintComponentStates(TCanvas& canvas) override;
  void SetPanelElement(TFP_Element* element) override;

 private:
  T7Segment* segment_ = nullptr;
  int lastMask_ = 0;
  int symbolMask_ = 0;
};

class TBTHexDisplay final : public TBTIndicator {
 public:
  TBTHexDisplay();
  void NameInputs() override;
  void SimStart() override;
  void Calculate() override;
  TCycleTraits CycleTraits() const override { return DisplayCycleTraits<TBTHexDisplay>(); }
  void Paint(TCanvas& canvas) override;
  void PaintComponentStates(TCanvas& canvas) override;
  void SetPanelElement(TFP_Element* element) override;

 private:
  THexDisplay* hex_ = nullptr;
  char symbolChar_ = 0;
};

class TBTCounter final : public TBTIndicator {
 public:
  TBTCounter();
  void Init() override;
  // Always the one output "Z".
  void SetOutputCount(int n) override;
  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  void PaintComponentStates(TCanvas& canvas) override;
  void SetPanelElement(TFP_Element* element) override;

 protected:
  void ForcePins() override;

 private:
  TCounter* counter_ = nullptr;
  bool lastUp_ = false;
  bool lastDown_ = false;
  bool outputPending_ = false;
  std::string cached_;
};
