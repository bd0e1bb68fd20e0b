// The components that take a value from a slider or a knob of the front panel:
// one analog output, or the eight bits of a digital element's value (D7 first);
// and the pointer instrument, which shows its input on the panel.
#pragma once

#include <cstdint>

#include "frontpanel/displays/BT_LED.h"

class TSlider;
class TPoti;
class TMeter;

class TBTSlider final : public TBTRowFront {
 public:
  TBTSlider();
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

 private:
  TSlider* slider_ = nullptr;
  Extended sent_ = 0;
};

class TBTDSlider final : public TBTRowFront {
 public:
  TBTDSlider();
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

 private:
  TSlider* slider_ = nullptr;
  std::int64_t sent_ = -1;
};

class TBTPoti final : public TBTRowFront {
 public:
  TBTPoti();
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

 private:
  TPoti* poti_ = nullptr;
  double sent_ = 0;
};

// Its remembered value outlives a run: a run that starts at the value the last one
// ended with writes nothing until the knob moves.
class TBTDPoti final : public TBTRowFront {
 public:
  TBTDPoti();
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

 private:
  TPoti* poti_ = nullptr;
  std::int64_t sent_ = -1;
};

class TBTZeiger final : public TBTRowFront {
 public:
  TBTZeiger();
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

 private:
  TMeter* meter_ = nullptr;
  Extended shown_ = -1e8;
};
