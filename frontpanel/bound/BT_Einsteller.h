// The components that take a value from a slider or a knob of the front panel:
// one analog output, or the eight bits of a digital element's value (D7 first);
// and the pointer instrument, which shows its input on the panel.
#pragma once

#include <array>

#include "frontpanel/bound/BT_LED.h"

class TMeter;

// What the four adjustors are: their element and pins, how they read it, when
// they forget what they sent, and their symbol (a box, five lines, maybe a text).
struct TAdjustorRow {
  TIndicatorRow Base;
  // Eight outputs D7 .. D0 carrying the rounded value, else one analog output.
  bool Digital;
  // What was sent is forgotten at every start, so the first cycle sends.
  bool ForgetsAtStart;
  // The element's value; the element is of the row's class.
  Extended (*Value)(TFP_Element& element);
  // Whether an element is of the row's class.
  bool (*Accepts)(TFP_Element* element);
  int BoxPen;
  std::array<int, 4> Box;
  int LinePen;
  std::array<std::array<int, 4>, 5> Lines;
  // The text "h00...hFF" at (cx + x, cy + y), when y is not 0.
  int HexX, HexY;
};

class TBTAdjustor : public TBTRowFront {
 public:
  explicit TBTAdjustor(const TAdjustorRow& row);
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

 private:
  const TAdjustorRow& adjustor_;
  TFP_Element* element_ = nullptr;
  // At first a value no element yields, so the first cycle sends.
  Extended sent_;
};

class TBTSlider final : public TBTAdjustor {
 public:
  TBTSlider();
};
class TBTDSlider final : public TBTAdjustor {
 public:
  TBTDSlider();
};
class TBTPoti final : public TBTAdjustor {
 public:
  TBTPoti();
};
// Its remembered value outlives a run: a run that starts at the value the last one
// ended with writes nothing until the knob moves.
class TBTDPoti final : public TBTAdjustor {
 public:
  TBTDPoti();
};

class TBTZeiger final : public TBTRowFront {
 public:
  TBTZeiger();
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  TCycleTraits CycleTraits() const override { return DisplayCycleTraits<TBTZeiger>(0); }
  void Paint(TCanvas& canvas) override;

 private:
  // The value the needle shows.
  TKeptValue& Shown() { return CycleState<TKeptValue>(); }
  TMeter* meter_ = nullptr;
};
