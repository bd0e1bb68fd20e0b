// The components that show their one input on the panel's bars: the LED bar
// graph and the light bar. Each passes a changed value on to its element and
// darkens the bar at every start.
#pragma once

#include "frontpanel/bound/BT_LED.h"

class TBarElement;

// Row, pins and symbol frame as the indicators have them; one input.
class TBTBar : public TBTIndicator {
 public:
  explicit TBTBar(const TIndicatorRow& row);
  void SetPanelElement(TFP_Element* element) override;
  void Calculate() override;
  // A rise (or fall) with no attack (decay) time shows at once and then falls
  // (rises) at the timers' pace, and the LED bar's peak is taken from every
  // value: what a bar shows depends on the values between two frames too.
  TCycleTraits CycleTraits() const override {
    TCycleTraits t = DisplayCycleTraits<TBTBar>(0);
    t.EveryValue = true;
    return t;
  }
  // The bar goes dark at once, whatever its speeds.
  void SimStart() override;

 protected:
  TBarElement* bar_ = nullptr;

 private:
  // The value last passed on to the element.
  TKeptValue& Last() { return CycleState<TKeptValue>(); }
};

class TBTLedBar final : public TBTBar {
 public:
  TBTLedBar();
  // The peak goes off the bar too.
  void SimStart() override;
  void Paint(TCanvas& canvas) override;
};

class TBTLeuchtbalken final : public TBTBar {
 public:
  TBTLeuchtbalken();
  void Paint(TCanvas& canvas) override;
};
