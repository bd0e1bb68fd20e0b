/*
 * Compares the input with the value last passed on and calls the bar's setter only when they
 * differ. SimStart resets that kept value and the bar to the same dark level, and Calculate relies
 * on the two agreeing. The element arrives through SetPanelElement; while none is bound, the kept
 * value is still updated but nothing is shown. Both Paint methods draw a fixed picture that does
 * not follow the input.
 */
#include "frontpanel/bound/BT_Bars.h"

#include "frontpanel/FP_Bars.h"
#include "platform/Graphics.h"

namespace {

constexpr TIndicatorRow kLedBar{"TLEDBAR", "LB", {"LED-Bar", "LED bar", "Bar-Graph Led"}, 18020, 1};
constexpr TIndicatorRow kLightBar{"TLeuchtbalken", "LE", {"Leuchtbalken", "Luminous row", "Rampe lumineuse"}, 18025, 1};

// Serves both as the level that darkens the bar and as the starting "last value", so an input of
// exactly -1e8 is not passed on right after a start.
constexpr Extended kDarkValue = -1e8L;

}  // namespace

TBTBar::TBTBar(const TIndicatorRow& row) : TBTIndicator(row) { Last().Set(kDarkValue); }

void TBTBar::SetPanelElement(TFP_Element* element) {
  TBTIndicator::SetPanelElement(element);
  bar_ = dynamic_cast<TBarElement*>(element);
}

void TBTBar::Calculate() {
  const Extended v = GetInputValue(0);
  if (v == Last().Get()) return;
  if (bar_) bar_->SetWert(v);
  Last().Set(v);
}

void TBTBar::SimStart() {
  Last().Set(kDarkValue);
  if (!bar_) return;
  // The speeds are 0 only around the one SetWert and are then put back, so the drop to dark does
  // not run at the bar's own decay.
  const int attack = bar_->LEDAttack, decay = bar_->LEDDecay;
  bar_->SetLEDAttack(0);
  bar_->SetLEDDecay(0);
  bar_->SetWert(kDarkValue);
  bar_->SetLEDAttack(attack);
  bar_->SetLEDDecay(decay);
}

// ---- LED bar ----

TBTLedBar::TBTLedBar() : TBTBar(kLedBar) {}

void TBTLedBar::SimStart() {
  auto* leds = dynamic_cast<TLEDBAR*>(bar_);
  if (!leds) {
    TBTBar::SimStart();
    return;
  }
  // Read before the field is cleared, because the same field holds the setting to restore after
  // the base class has darkened the bar.
  const bool peak = leds->LEDPeakHold;
  leds->LEDPeakHold = false;
  TBTBar::SimStart();
  // Through the setter, which puts the peak where the dark level is: off the bar.
  leds->SetLEDPeakHold(peak);
}

void TBTLedBar::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const int cx = Body.Left + Body.Width() / 2, y = Body.Top + Body.Height() / 2 - 14;
  const TColor fills[] = {0x008000, 0x008000, 0x00FFFF, 0x0000FF};
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 1;
  canvas.Pen.Color = Selected ? clr::Red : 0x808080;
  canvas.Brush.Style = bsSolid;
  for (int i = 0; i < 4; ++i) {
    // The centres lie at cx - 30, cx - 10, cx + 10 and cx + 30, so the row is centred on the body.
    const int x = cx - 30 + 20 * i;
    canvas.Brush.Color = fills[i];
    canvas.Ellipse(x - 8, y - 8, x + 9, y + 9);
  }
}

// ---- light bar ----

TBTLeuchtbalken::TBTLeuchtbalken() : TBTBar(kLightBar) {}

void TBTLeuchtbalken::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const int cx = Body.Left + Body.Width() / 2, cy = Body.Top + Body.Height() / 2;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 0;
  canvas.Pen.Color = 0x808080;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = 0x00FF00;
  canvas.Rectangle(cx - 30, cy - 22, cx + 15, cy - 6);
  canvas.Brush.Color = 0x0000FF;
  canvas.Rectangle(cx + 15, cy - 22, cx + 30, cy - 6);
}
