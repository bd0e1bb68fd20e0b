/*
 * Shows circuit levels and voltages on panel LEDs and lamps, and supplies the base for components
 * described by a constant row. Init takes pin counts and names from the row, and reading from a
 * stream ends by forcing the pins again. SetPanelElement finds out which kind of element is bound,
 * Calculate passes the inputs to it, and PaintComponentStates redraws the circuit symbol when the
 * element's state has changed since it was last drawn. A component may have no element, so each
 * use of the pointers is guarded.
 */
#include "frontpanel/bound/BT_LED.h"

#include <cmath>

#include "core/Validation.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/FP_PanelLED.h"
#include "platform/Graphics.h"
#include "platform/Numeric.h"

namespace {

// The row gives no outputs; the LED's three sensor outputs are added by EditProperties and kept by
// its own ForcePins.
constexpr TIndicatorRow kLed{"TPLed", "LED", {"LED", "LED", "Led"}, 18005, 1};
constexpr TIndicatorRow kDuoLed{"TDuoLED", "DLED", {"Duo-LED", "Duo-LED", "Led double"}, 18010, 2};
constexpr TIndicatorRow kRgbLed{"TRGBLED", "RGB", {"RGB-LED", "RGB-LED", "Led RGB"}, 18012, 3};
constexpr TIndicatorRow kLampe{"TPLampe", "LA", {"Plastikleuchte", "Plastic lamp", "Lampe plastique"}, 18015, 1};

// 0..5 V as 0..255; below 0 or not a number dark.
int ColourByte(Extended v) {
  // 2.5 V gives 127.5, which rounds half to even to 128.
  Extended c = v / 5 * 255;
  // Negated because c < 0 would be false for NaN and let it through to the rounding.
  if (!(c >= 0)) c = 0;
  // Limiting before the rounding also keeps huge and infinite values away from the integer
  // conversion.
  if (c > 255) c = 255;
  return static_cast<int>(DelphiRound(c));
}

}  // namespace

// ---- shared ----

void TBTRowFront::Init() {
  // The base goes first, so that the row's settings are the ones that remain.
  TBTFront::Init();
  SetInputCount(row_.Inputs);
  SetOutputCount(row_.Outputs);
  Prefix = row_.Prefix;
  PanelElementClass = row_.ElementClass;
  HelpContext = row_.HelpContext;
}

std::string TBTRowFront::GetTypeName() const { return ByLanguage(row_.TypeName, ""); }

void TBTRowFront::ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) {
  TBTFront::ReadFromStream(stream, reader, version);
  // A virtual call: for an LED it reaches TBTLed::ForcePins, which keeps sensor outputs that the
  // row's count of 0 would remove.
  ForcePins();
}

void TBTRowFront::NameInputs() {
  for (auto& pin : Inputs) pin->Name.clear();
}

void TBTRowFront::NameOutputs() {
  for (auto& pin : Outputs) pin->Name.clear();
}

void TBTRowFront::ForcePins() {
  ForceInputCount(*this, row_.Inputs);
  ForceOutputCount(*this, row_.Outputs);
}

// Each cast yields null when the element is of another class or there is none.
void TBTIndicator::SetPanelElement(TFP_Element* element) {
  TBTFront::SetPanelElement(element);
  led_ = dynamic_cast<TPLED*>(element);
  lamp_ = dynamic_cast<TPLampe*>(element);
}

void TBTIndicator::PaintSymbol(TCanvas& canvas, bool square, TColor color) {
  // The symbol's centre lies 12 above the middle of the body.
  const int cx = Body.Left + Body.Width() / 2, cy = Body.Top + Body.Height() / 2 - 12;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 2;
  canvas.Pen.Color = Selected ? clr::Red : CaptionColor;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = color;
  if (square) canvas.Rectangle(cx - 18, cy - 18, cx + 19, cy + 19);
  else canvas.Ellipse(cx - 10, cy - 10, cx + 11, cy + 11);
  canvas.Pen.Width = 1;
}

// ---- LED ----

TBTLed::TBTLed() : TBTIndicator(kLed) {}

void TBTLed::Init() {
  TBTIndicator::Init();
  HasProperties = true;
}

void TBTLed::NameOutputs() {
  // The order must match Calculate, which writes Inside, RightHeld and LeftHeld to outputs 0, 1
  // and 2.
  const char* names[] = {"S", "R", "L"};
  for (std::size_t i = 0; i < Outputs.size() && i < 3; ++i) Outputs[i]->Name = names[i];
}

// Without a sensor, or with the three outputs S, R, L.
void TBTLed::ForcePins() {
  ForceInputCount(*this, 1);
  // Any count other than 0 becomes 3, the one number for which Calculate writes the sensors.
  if (OutputCount != 0) ForceOutputCount(*this, 3);
}

void TBTLed::SimStart() {
  if (led_) led_->SetEingeschaltet(false);
  // Reset along with the element, because Calculate switches the LED only when the input differs
  // from Last().
  Last() = false;
}

void TBTLed::Calculate() {
  const bool b = GetInputBit(0);
  if (b != Last()) {
    if (led_) led_->SetEingeschaltet(b);
    Last() = b;
  }
  // Stands outside the change test, since the mouse can act on the LED while the input stays
  // still.
  if (OutputCount == 3 && led_) {
    SetOutputBit(0, led_->Inside);
    SetOutputBit(1, led_->RightHeld);
    SetOutputBit(2, led_->LeftHeld);
  }
}

// The sensor outputs follow the mouse, so only an LED without them has an idle test.
TIOBauteil::TCycleTraits TBTLed::CycleTraits() const {
  TCycleTraits t = DisplayCycleTraits<TBTLed>();
  if (OutputCount == 0)
    t.Clock = 0;
  else
    t.Shows = false;
  return t;
}

void TBTLed::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintSymbol(canvas, false, ShowComponentStates && led_ ? led_->CurrentColor() : TPLED::kOffColor);
}

void TBTLed::PaintComponentStates(TCanvas& canvas) {
  const int on = led_ && led_->Eingeschaltet;
  // drawn_ starts at -1, which is neither 0 nor 1, so the first call paints in either state.
  if (on != drawn_) {
    drawn_ = on;
    Paint(canvas);
  }
  TBTFront::PaintComponentStates(canvas);
}

int TBTLed::EditProperties() {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(GetTypeName());
  dlg.HelpContext = 18005;
  bool sensor = OutputCount > 0;
  dlg.PropScrollbox->AddCheck(Translate("Sensorausgänge"), sensor);
  const int result = dlg.ShowModal();
  // Runs whatever the dialog's answer, with what `sensor` then holds.
  SetOutputCount(sensor ? 3 : 0);
  return result;
}

// ---- two-colour LED ----

TBTDuoLED::TBTDuoLED() : TBTIndicator(kDuoLed) {}

void TBTDuoLED::NameInputs() {
  const char* names[] = {"L1", "L2"};
  for (std::size_t i = 0; i < Inputs.size() && i < 2; ++i) Inputs[i]->Name = names[i];
}

void TBTDuoLED::SimStart() {
  if (led_) led_->SetEingeschaltet(false);
  // 0 stands for both inputs low, so a run that starts that way sends nothing to the element.
  last_ = 0;
}

void TBTDuoLED::Calculate() {
  // L1 counts 1 and L2 counts 2: only L2 high gives 2, both high give 3.
  const int s = (GetInputBit(0) ? 1 : 0) + (GetInputBit(1) ? 2 : 0);
  if (s == last_) return;
  if (led_) led_->SetDuoLEDStatus(s);
  last_ = s;
}

void TBTDuoLED::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintSymbol(canvas, false, ShowComponentStates && led_ ? led_->CurrentColor() : TPLED::kOffColor);
}

void TBTDuoLED::PaintComponentStates(TCanvas& canvas) {
  // Reads the status from the element, not last_; without an element it counts as 0.
  const int status = led_ ? led_->DuoLEDStatus : 0;
  if (status != drawn_) {
    drawn_ = status;
    Paint(canvas);
  }
  TBTFront::PaintComponentStates(canvas);
}

// ---- RGB LED ----

TBTRGB_LED::TBTRGB_LED() : TBTIndicator(kRgbLed) {}

void TBTRGB_LED::NameInputs() {
  const char* names[] = {"R", "G", "B"};
  for (std::size_t i = 0; i < Inputs.size() && i < 3; ++i) Inputs[i]->Name = names[i];
}

void TBTRGB_LED::Calculate() {
  if (!led_) return;
  // Nothing is remembered here: each call mixes the colour anew and hands it over, changed or not.
  led_->SetRGBFarbe(RGBColor(ColourByte(GetInputValue(0)), ColourByte(GetInputValue(1)), ColourByte(GetInputValue(2))));
}

void TBTRGB_LED::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  // A fixed fill: this symbol does not follow the inputs, only the panel element does.
  PaintSymbol(canvas, false, 0x000080);
}

// ---- lamp ----

TBTLampe::TBTLampe() : TBTIndicator(kLampe) {}

void TBTLampe::Calculate() {
  // The voltage is passed on as it is, without limits or a change test.
  if (lamp_) lamp_->SetIstSpannung(GetInputValue(0));
}

void TBTLampe::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintSymbol(canvas, true, ShowComponentStates && lamp_ ? lamp_->Light().LedPlasticColor() : TPLED::kOffColor);
}

void TBTLampe::PaintComponentStates(TCanvas& canvas) {
  // Without an element the colour is -1, which is also drawn_'s first value, so nothing is
  // repainted until a lamp is bound.
  const TColor colour = lamp_ ? lamp_->Light().LedPlasticColor() : -1;
  if (colour != drawn_) {
    drawn_ = colour;
    Paint(canvas);
  }
  TBTFront::PaintComponentStates(canvas);
}
