/*
 * Carries slider and knob positions from the front panel into the circuit, and a circuit value
 * back out to a pointer instrument. The four adjustors share one class and differ only in a
 * constant row that holds their pins, element test, value reader and drawing coordinates.
 * SetPanelElement keeps an element only if the row accepts it, and Calculate relies on that when
 * it reads the value. Both kinds of component remember the last value they passed on and stay
 * quiet until it changes; SimStart decides what they remember when a run begins.
 */
#include "frontpanel/bound/BT_Einsteller.h"

#include <cmath>

#include "frontpanel/FP_Poti.h"
#include "frontpanel/FP_Slider.h"
#include "frontpanel/FP_Zeiger.h"
#include "frontpanel/bound/SymbolPaint.h"
#include "platform/Graphics.h"
#include "platform/Numeric.h"

namespace {

// Starting marks for sent_. A resting value of 0 differs from both, so an adjustor at its lower
// end still writes in its first cycle.
constexpr Extended kAnalogUnsent = 1e-8L, kDigitalUnsent = -1;

// The cast is unchecked: it holds only because SetPanelElement has already run the matching
// IsSlider or IsPoti test.
Extended SliderValue(TFP_Element& e) { return static_cast<TSlider&>(e).GetWert(); }
Extended PotiValue(TFP_Element& e) { return static_cast<TPoti&>(e).GetValue(); }
// A null pointer gives false here, so taking the element away also clears element_.
bool IsSlider(TFP_Element* e) { return dynamic_cast<TSlider*>(e) != nullptr; }
bool IsPoti(TFP_Element* e) { return dynamic_cast<TPoti*>(e) != nullptr; }

// Coordinates are offsets from the body's centre, as left, top, right, bottom for the box and x1,
// y1, x2, y2 for a line. The first line runs from -35 to -25 and so ends on the box's left edge.
constexpr TAdjustorRow kSlider{
    {"TSlider", "SR", {"Einsteller analog\r(Schieber)", "Adjustor analogue\r(Slider)", "Ajusteur analog.\r(Curseur)"},
     18155, 0, 1},
    false, true, &SliderValue, &IsSlider,
    3, {-25, -24, 25, -4},
    1, {{{-35, -14, -25, -14}, {35, -14, 25, -14}, {-5, 8, -5, -4}, {-5, -4, -13, 4}, {-5, -4, 3, 4}}},
    0, 0};
constexpr TAdjustorRow kDSlider{
    {"TDSlider", "DSR", {"Einsteller digital\r(Schieber)", "Slider (digital)", "Curseur (digital)"}, 18115, 0, 8},
    true, true, &SliderValue, &IsSlider,
    5, {-18, -64, 18, 36},
    2, {{{0, -82, 0, -64}, {0, 54, 0, 36}, {20, -28, 56, -28}, {20, -28, 29, -37}, {20, -28, 29, -19}}},
    -45, 86};
constexpr TAdjustorRow kPoti{
    {"TPoti", "PT",
     {"Einsteller analog\r(Potentiometer)", "Adjustor analogue\r(Potentiometer)", "Ajusteur analog.\r(Potentiom\u00e8tre)"},
     18150, 0, 1},
    false, true, &PotiValue, &IsPoti,
    2, {-25, -22, 25, -2},
    1, {{{-35, -12, -25, -12}, {35, -12, 25, -12}, {20, -34, -20, 10}, {20, -34, 12, -34}, {20, -34, 20, -26}}},
    0, 0};
// The false after Digital makes SimStart leave sent_ alone.
constexpr TAdjustorRow kDPoti{
    {"TDPoti", "DPT",
     {"Einsteller digital\r(Potentiometer)", "Adjustor digital\r(Potentiometer)", "Ajusteur digital\r(Potentiom\u00e8tre)"},
     18110, 0, 8},
    true, false, &PotiValue, &IsPoti,
    5, {-18, -60, 18, 40},
    2, {{{0, -78, 0, -60}, {0, 58, 0, 40}, {-36, 22, 36, -42}, {36, -42, 24, -42}, {36, -42, 36, -30}}},
    -45, 90};
constexpr TIndicatorRow kZeiger{"TMeter", "M", {"Zeigerinstrument", "Meter", "Afficheur\ranalogique"}, 18055, 1, 0};

}  // namespace

// Both the base and adjustor_ keep references into the row, so it must outlive the component, as
// the constants above do.
TBTAdjustor::TBTAdjustor(const TAdjustorRow& row)
    : TBTRowFront(row.Base), adjustor_(row), sent_(row.Digital ? kDigitalUnsent : kAnalogUnsent) {}

TBTSlider::TBTSlider() : TBTAdjustor(kSlider) {}
TBTDSlider::TBTDSlider() : TBTAdjustor(kDSlider) {}
TBTPoti::TBTPoti() : TBTAdjustor(kPoti) {}
TBTDPoti::TBTDPoti() : TBTAdjustor(kDPoti) {}

// ---- adjustors ----

void TBTAdjustor::NameOutputs() {
  if (!adjustor_.Digital) return TBTRowFront::NameOutputs();
  // Output 0 becomes "D7" and output 7 "D0". The limit of 8 also keeps the unsigned 7 - i from
  // wrapping.
  for (std::size_t i = 0; i < Outputs.size() && i < 8; ++i) Outputs[i]->Name = "D" + std::to_string(7 - i);
}

void TBTAdjustor::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  element_ = adjustor_.Accepts(element) ? element : nullptr;
}

void TBTAdjustor::SimStart() {
  // Without this, a value unchanged since the last run would equal sent_ and Calculate would write
  // nothing.
  if (adjustor_.ForgetsAtStart) sent_ = adjustor_.Digital ? kDigitalUnsent : kAnalogUnsent;
}

// Without an element the value is 0. Analog values go out as doubles; digital
// ones as the bits of the value rounded half to even, output "Dk" (index 7 - k)
// carrying bit k.
void TBTAdjustor::Calculate() {
  const Extended v = element_ ? adjustor_.Value(*element_) : 0;
  if (!adjustor_.Digital) {
    // Narrowed before the comparison because sent_ holds a narrowed value; the raw one could
    // differ from it in every cycle.
    const auto d = static_cast<Extended>(static_cast<double>(v));
    // Both orderings are false for NaN, so NaN is not sent and the output keeps its value.
    if (!(d < sent_ || d > sent_)) return;
    SetOutputValue(0, d);
    sent_ = d;
    return;
  }
  // Infinity and NaN have no integer to take bits from; the outputs stay as they were.
  if (!std::isfinite(v)) return;
  const std::int64_t n = DelphiRound(v);
  // Compares after rounding: a move from 4.6 to 5.4 gives 5 both times and writes nothing.
  if (static_cast<Extended>(n) == sent_) return;
  // For n = 5, bits 0 and 2 set outputs 7 and 5. Bits above 7 are dropped, so 256 goes out as 0.
  for (int k = 0; k < 8 && 7 - k < OutputCount; ++k) SetOutputBit(7 - k, ((n >> k) & 1) != 0);
  sent_ = static_cast<Extended>(n);
}

void TBTAdjustor::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  const TPoint c = BodyCentre(*this);
  const TAdjustorRow& r = adjustor_;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = Selected ? clr::Red : CaptionColor;
  canvas.Pen.Width = r.BoxPen;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clr::White;
  // The filled box comes before the lines, otherwise it would cover those that cross it.
  canvas.Rectangle(c.X + r.Box[0], c.Y + r.Box[1], c.X + r.Box[2], c.Y + r.Box[3]);
  canvas.Brush.Style = bsClear;
  canvas.Pen.Width = r.LinePen;
  for (const auto& l : r.Lines) {
    canvas.MoveTo(c.X + l[0], c.Y + l[1]);
    canvas.LineTo(c.X + l[2], c.Y + l[3]);
  }
  if (r.HexY != 0) {
    canvas.Font.Height = 25;
    canvas.Font.Color = 0x808080;
    canvas.TextOut(c.X + r.HexX, c.Y + r.HexY, "h00...hFF");
  }
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
}

// ---- pointer instrument ----

TBTZeiger::TBTZeiger() : TBTRowFront(kZeiger) { Shown().Set(-1e8L); }

// An element of another class leaves meter_ null; Calculate then still tracks the input but moves
// no needle.
void TBTZeiger::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  meter_ = dynamic_cast<TMeter*>(element);
}

// Every run begins with the needle at the lower end.
void TBTZeiger::SimStart() {
  Shown().Set(-1e8L);
  // Needle and remembered value are set together, since Calculate moves the needle only when the
  // input differs from Shown().
  if (meter_) meter_->SetMWert(-1e8);
}

void TBTZeiger::Calculate() {
  const Extended v = GetInputValue(0);
  const Extended shown = Shown().Get();
  if (!(v < shown || v > shown)) return;
  if (meter_) meter_->SetMWert(static_cast<double>(v));
  // Keeps the full Extended, not the double given to the meter, so an unchanged input compares
  // equal in the next cycle.
  Shown().Set(v);
}

void TBTZeiger::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  const TPoint c = BodyCentre(*this);
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 2;
  canvas.Pen.Color = Selected ? clr::Red : clr::Black;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = Selected ? clr::Red : clr::White;
  canvas.Rectangle(c.X - 32, c.Y - 34, c.X + 32, c.Y + 6);
  canvas.Pen.Color = 0xC0C0C0;
  canvas.Arc(c.X - 25, c.Y - 22, c.X + 25, c.Y + 16, c.X + 25, c.Y - 10, c.X - 25, c.Y - 10);
  canvas.MoveTo(c.X, c.Y + 2);
  canvas.LineTo(c.X - 18, c.Y - 20);
  canvas.Pen.Width = 1;
}
