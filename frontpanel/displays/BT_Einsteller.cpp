/*
 * Carries values between the panel's sliders, knobs and meter and the component pins. In each
 * cycle Calculate reads the element or the input, compares it with the last value passed on and
 * acts only on a change. The analog variants send the value itself, while the digital ones round
 * it and spread it over eight bit outputs. Where SimStart is overridden, it sets the remembered
 * value to one not expected in use, so that the first cycle passes the present value on. A missing
 * slider or knob counts as 0.
 */
#include "frontpanel/displays/BT_Einsteller.h"

#include <cmath>

#include "frontpanel/FP_Poti.h"
#include "frontpanel/FP_Slider.h"
#include "frontpanel/displays/FP_Zeiger.h"
#include "platform/Graphics.h"
#include "platform/Numeric.h"

namespace {

constexpr TIndicatorRow kSlider{
    "TSlider", "SR", {"Einsteller analog\r(Schieber)", "Adjustor analogue\r(Slider)", "Ajusteur analog.\r(Curseur)"},
    18155, 0, 1};
constexpr TIndicatorRow kDSlider{
    "TDSlider", "DSR", {"Einsteller digital\r(Schieber)", "Slider (digital)", "Curseur (digital)"}, 18115, 0, 8};
constexpr TIndicatorRow kPoti{"TPoti",
                              "PT",
                              {"Einsteller analog\r(Potentiometer)", "Adjustor analogue\r(Potentiometer)",
                               "Ajusteur analog.\r(Potentiom\u00e8tre)"},
                              18150,
                              0,
                              1};
constexpr TIndicatorRow kDPoti{"TDPoti",
                               "DPT",
                               {"Einsteller digital\r(Potentiometer)", "Adjustor digital\r(Potentiometer)",
                                "Ajusteur digital\r(Potentiom\u00e8tre)"},
                               18110,
                               0,
                               8};
constexpr TIndicatorRow kZeiger{
    "TMeter", "M", {"Zeigerinstrument", "Meter", "Afficheur\ranalogique"}, 18055, 1, 0};

// The highest bit comes first: index 0 is named D7 and index 7 is named D0. WriteBits relies on
// the same order.
void NameBits(TIOBauteil::PinList& outputs) {
  for (std::size_t i = 0; i < outputs.size() && i < 8; ++i) outputs[i]->Name = "D" + std::to_string(7 - i);
}

// Output "Dk" (index 7 - k) carries bit k; written from D0 up.
void WriteBits(TIOBauteil& c, std::int64_t n) {
  // Only the low eight bits go out. 165 is 10100101 in binary, so of eight outputs those at index
  // 0, 2, 5 and 7 go high; 300 would show as 44.
  for (int k = 0; k < 8 && 7 - k < c.OutputCount; ++k) c.SetOutputBit(7 - k, ((n >> k) & 1) != 0);
}

struct TSymbolPen {
  TCanvas& canvas;
  void Line(int x1, int y1, int x2, int y2) {
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  }
};

// Besides setting pen and brush, this hands back the body's centre through cx and cy, from which
// the symbols take their coordinates.
void BeginSymbol(TCanvas& canvas, const TGrundBT& c, int width, int& cx, int& cy) {
  cx = c.Body.Left + (c.Body.Right - c.Body.Left) / 2;
  cy = c.Body.Top + (c.Body.Bottom - c.Body.Top) / 2;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = c.Selected ? clr::Red : c.CaptionColor;
  canvas.Pen.Width = width;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clr::White;
}

void EndSymbol(TCanvas& canvas) {
  // Width and brush go back to plain values, so that what is painted next does not inherit the
  // symbol's thick pen or clear brush.
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
}

void HexRangeText(TCanvas& canvas, int x, int y) {
  canvas.Brush.Style = bsClear;
  canvas.Font.Height = -25;
  canvas.Font.Color = 0x808080;
  canvas.TextOut(x, y, "h00...hFF");
}

}  // namespace

// ---- slider ----

TBTSlider::TBTSlider() : TBTRowFront(kSlider) {}

void TBTSlider::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  slider_ = dynamic_cast<TSlider*>(element);
}

// A value no slider yields, so the first cycle always sends.
void TBTSlider::SimStart() { sent_ = 1e-8L; }

void TBTSlider::Calculate() {
  const Extended v = slider_ ? slider_->GetWert() : 0;
  if (v == sent_) return;
  const auto d = static_cast<Extended>(static_cast<double>(v));
  SetOutputValue(0, d);
  sent_ = d;
}

void TBTSlider::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  int cx = 0, cy = 0;
  BeginSymbol(canvas, *this, 3, cx, cy);
  canvas.Rectangle(cx - 25, cy - 24, cx + 25, cy - 4);
  canvas.Brush.Style = bsClear;
  canvas.Pen.Width = 1;
  TSymbolPen p{canvas};
  p.Line(cx - 35, cy - 14, cx - 25, cy - 14);
  p.Line(cx + 35, cy - 14, cx + 25, cy - 14);
  p.Line(cx - 5, cy + 8, cx - 5, cy - 4);
  p.Line(cx - 5, cy - 4, cx - 13, cy + 4);
  p.Line(cx - 5, cy - 4, cx + 3, cy + 4);
  EndSymbol(canvas);
}

TBTDSlider::TBTDSlider() : TBTRowFront(kDSlider) {}

void TBTDSlider::NameOutputs() { NameBits(Outputs); }

void TBTDSlider::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  slider_ = dynamic_cast<TSlider*>(element);
}

// A slider standing at 0 differs from -1, so its zero is written in the first cycle too.
void TBTDSlider::SimStart() { sent_ = -1; }

void TBTDSlider::Calculate() {
  // Rounding comes before the comparison, so a move from 12.6 to 13.2 stays at 13 and writes
  // nothing.
  const std::int64_t n = slider_ ? DelphiRound(slider_->GetWert()) : 0;
  if (n == sent_) return;
  WriteBits(*this, n);
  sent_ = n;
}

void TBTDSlider::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  int cx = 0, cy = 0;
  BeginSymbol(canvas, *this, 5, cx, cy);
  canvas.Rectangle(cx - 18, cy - 64, cx + 18, cy + 36);
  canvas.Brush.Style = bsClear;
  canvas.Pen.Width = 2;
  TSymbolPen p{canvas};
  p.Line(cx, cy - 82, cx, cy - 64);
  p.Line(cx, cy + 54, cx, cy + 36);
  p.Line(cx + 20, cy - 28, cx + 56, cy - 28);
  p.Line(cx + 20, cy - 28, cx + 29, cy - 37);
  p.Line(cx + 20, cy - 28, cx + 29, cy - 19);
  HexRangeText(canvas, cx - 45, cy + 86);
  EndSymbol(canvas);
}

// ---- knob ----

TBTPoti::TBTPoti() : TBTRowFront(kPoti) {}

void TBTPoti::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  poti_ = dynamic_cast<TPoti*>(element);
}

// A knob standing at exactly 0 differs from this value, so its zero is sent as well.
void TBTPoti::SimStart() { sent_ = 1e-8; }

void TBTPoti::Calculate() {
  const double v = poti_ ? poti_->GetValue() : 0;
  // Both comparisons are false for a NaN, so it is not sent and the output keeps its last value. A
  // plain test for equality would let it through in every cycle.
  if (!(v < sent_ || v > sent_)) return;
  SetOutputValue(0, v);
  sent_ = v;
}

void TBTPoti::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  int cx = 0, cy = 0;
  BeginSymbol(canvas, *this, 2, cx, cy);
  canvas.Rectangle(cx - 25, cy - 22, cx + 25, cy - 2);
  canvas.Brush.Style = bsClear;
  canvas.Pen.Width = 1;
  TSymbolPen p{canvas};
  p.Line(cx - 35, cy - 12, cx - 25, cy - 12);
  p.Line(cx + 35, cy - 12, cx + 25, cy - 12);
  p.Line(cx + 20, cy - 34, cx - 20, cy + 10);
  p.Line(cx + 20, cy - 34, cx + 12, cy - 34);
  p.Line(cx + 20, cy - 34, cx + 20, cy - 26);
  EndSymbol(canvas);
}

TBTDPoti::TBTDPoti() : TBTRowFront(kDPoti) {}

void TBTDPoti::NameOutputs() { NameBits(Outputs); }

void TBTDPoti::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  poti_ = dynamic_cast<TPoti*>(element);
}

void TBTDPoti::Calculate() {
  const double v = poti_ ? poti_->GetValue() : 0;
  // A NaN or an infinity has no whole number to round to, so the outputs keep the bits last
  // written.
  if (!std::isfinite(v)) return;
  const std::int64_t a = DelphiRound(v);
  if (a == sent_) return;
  WriteBits(*this, a);
  sent_ = a;
}

void TBTDPoti::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  int cx = 0, cy = 0;
  BeginSymbol(canvas, *this, 5, cx, cy);
  canvas.Rectangle(cx - 18, cy - 60, cx + 18, cy + 40);
  canvas.Brush.Style = bsClear;
  canvas.Pen.Width = 2;
  TSymbolPen p{canvas};
  p.Line(cx, cy - 78, cx, cy - 60);
  p.Line(cx, cy + 58, cx, cy + 40);
  p.Line(cx - 36, cy + 22, cx + 36, cy - 42);
  p.Line(cx + 36, cy - 42, cx + 24, cy - 42);
  p.Line(cx + 36, cy - 42, cx + 36, cy - 30);
  HexRangeText(canvas, cx - 45, cy + 90);
  EndSymbol(canvas);
}

// ---- pointer instrument ----

TBTZeiger::TBTZeiger() : TBTRowFront(kZeiger) {}

void TBTZeiger::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  meter_ = dynamic_cast<TMeter*>(element);
}

// Every run begins with the needle at the lower end.
void TBTZeiger::SimStart() {
  shown_ = -1e8L;
  // The meter is set here directly because Calculate passes on changes only, and the needle would
  // otherwise stand at the last run's value until the first cycle.
  if (meter_) meter_->SetMWert(-1e8);
}

void TBTZeiger::Calculate() {
  const Extended v = GetInputValue(0);
  // As with the knob, a NaN at the input fails both comparisons and leaves the needle where it is.
  if (!(v < shown_ || v > shown_)) return;
  if (meter_) meter_->SetMWert(static_cast<double>(v));
  shown_ = v;
}

void TBTZeiger::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  int cx = 0, cy = 0;
  BeginSymbol(canvas, *this, 2, cx, cy);
  // BeginSymbol sets a white fill; this symbol alone among those here also fills its box red while
  // selected.
  if (Selected) canvas.Brush.Color = clr::Red;
  canvas.Rectangle(cx - 32, cy - 34, cx + 32, cy + 6);
  canvas.Pen.Color = 0xC0C0C0;
  // Drawn counterclockwise from the right end to the left, the arc passes over the top and forms
  // the scale above the needle.
  canvas.Arc(cx - 25, cy - 22, cx + 25, cy + 16, cx + 25, cy - 10, cx - 25, cy - 10);
  TSymbolPen{canvas}.Line(cx, cy + 2, cx - 18, cy - 20);
  EndSymbol(canvas);
}
