/*
 * Brings the settings of the panel's input elements to the outputs in two ways. The joystick,
 * thumbwheel, hex input and selection list are polled by Calculate; the last two write only when
 * the value differs from LastValue, which SimStart sets to something no element value equals. The
 * numeric input is pushed instead, through a callback that its SimStart installs. The selection
 * list also hangs a callback on its element, by which the number of outputs follows the length of
 * the list. Paint and PaintComponentStates share a kept character or text where the symbol shows a
 * live value.
 */
#include "frontpanel/bound/BT_Eingabe.h"

#include <QComboBox>
#include <QLineEdit>

#include "core/Globals.h"
#include "core/Validation.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/FP_Eingabe.h"
#include "frontpanel/FP_Joystick.h"
#include "frontpanel/bound/SymbolPaint.h"
#include "platform/Graphics.h"

namespace {

// The two numbers at the end match the pins: no inputs, and the three outputs that NameOutputs
// names.
constexpr TIndicatorRow kJoyst{"TFPJoystick", "JST", {"Joystick\r(virt.)", "Joystick\r(virt.)", "Joystick\r(virt.)"},
                               18175, 0, 3};
constexpr TIndicatorRow kRaendel{"TFPRaendel", "RDL", {"Einstellrad", "Thumbwheel", "Molette"}, 18135, 0, 2};
constexpr TIndicatorRow kHexInput{
    "THexInput", "HI", {"Einsteller\rhexadezimal", "HEX selector", "S\u00e9lecteur HEX"}, 18120, 0, 5};
constexpr TIndicatorRow kNumEingabe{
    "TNumEingabe", "NE", {"Numerisches\rEingabefeld", "Numeric\rinput", "Entr\u00e9e\rnum\u00e9rique"}, 18160, 0, 1};
constexpr TIndicatorRow kAuswahlliste{
    "TAuswahlliste", "LI", {"Auswahlliste\rhexadezimal", "HEX selection", "S\u00e9lection HEX"}, 18125, 0, 5};

// Before the first cycle of a run: a value no list index has, so that cycle writes
// every output, also with no item chosen.
constexpr std::int64_t kUnsent = INT64_MIN;

// The thumbwheel's clock stays high, and then low, this many cycles after a change.
constexpr std::int32_t kPulseWait = 5;

// The box of the hex input's and the selection list's symbol.
TRect HexBox(TPoint at) { return {at.X - 26, at.Y - 55, at.X + 26, at.Y + 7}; }

}  // namespace

// ---- joystick and thumbwheel ----

void TBTStickFront::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  const TPoint c = BodyCentre(*this);
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = Selected ? clr::Red : CaptionColor;
  canvas.Pen.Width = 3;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clr::White;
  // The circle's centre is 14 above the body's centre, and the cross runs 36 from there in each
  // direction: from c.Y + 22 up to c.Y - 50.
  canvas.Ellipse(c.X - 18, c.Y - 32, c.X + 18, c.Y + 4);
  canvas.Brush.Style = bsClear;
  canvas.Pen.Width = 1;
  canvas.MoveTo(c.X - 36, c.Y - 14);
  canvas.LineTo(c.X + 36, c.Y - 14);
  canvas.MoveTo(c.X, c.Y + 22);
  canvas.LineTo(c.X, c.Y - 50);
  canvas.Brush.Style = bsSolid;
}

TBTJoyst::TBTJoyst() : TBTStickFront(kJoyst) {}

void TBTJoyst::NameOutputs() {
  // The order is fixed by Calculate, which writes the held flag to output 0, Y to 1 and X to 2.
  const char* names[] = {"MOV", "Y", "X"};
  for (std::size_t i = 0; i < Outputs.size() && i < 3; ++i) Outputs[i]->Name = names[i];
}

void TBTJoyst::SetPanelElement(TFP_Element* element) {
  TBTStickFront::SetPanelElement(element);
  joystick_ = dynamic_cast<TFPJoystick*>(element);
}

// Two reads: a return after a web action that falls due between them gives "X"
// the web-set value and "Y" already the default, for that one cycle.
void TBTJoyst::Calculate() {
  if (!joystick_) return;
  SetOutputValue(2, joystick_->GetValue().X);
  SetOutputValue(1, joystick_->GetValue().Y);
  SetOutputBit(0, joystick_->Held);
}

TBTRaendel::TBTRaendel() : TBTStickFront(kRaendel) {}

void TBTRaendel::NameOutputs() {
  const char* names[] = {"|CLK", "U/D"};
  for (std::size_t i = 0; i < Outputs.size() && i < 2; ++i) Outputs[i]->Name = names[i];
}

void TBTRaendel::SetPanelElement(TFP_Element* element) {
  TBTStickFront::SetPanelElement(element);
  wheel_ = dynamic_cast<TFPRaendel*>(element);
}

// Notches given while stopped are dropped, at the start and again at the stop.
void TBTRaendel::SimStart() {
  pulseHigh_ = false;
  wait_ = 0;
  if (wheel_) wheel_->Steps.clear();
}

// One pulse per notch: high for 6 cycles, then low for at least 6; "U/D" takes the
// notch's direction with the rising edge and keeps it between pulses.
void TBTRaendel::Calculate() {
  // Counts down the cycles in which the clock must not change. A change in cycle 0 sets wait_ to
  // 5, cycles 1 to 5 bring it to 0, and cycle 6 may change the clock again.
  if (wait_ > 0) {
    --wait_;
    return;
  }
  if (pulseHigh_) {
    // The notch leaves the queue only with the falling edge, so it stays at the head while its
    // pulse is high. The check for an empty queue covers steps that were cleared in the meantime.
    if (wheel_ && !wheel_->Steps.empty()) wheel_->Steps.pop_front();
    SetOutputBit(0, false);
    pulseHigh_ = false;
  } else {
    // Returns with wait_ still at 0, so the next notch starts its pulse in the first cycle that
    // finds it.
    if (!wheel_ || wheel_->Steps.empty()) return;
    SetOutputBit(0, true);
    SetOutputBit(1, wheel_->Steps.front().Direction == 1);
    pulseHigh_ = true;
  }
  wait_ = kPulseWait;
}

// ---- hex input ----

TBTHexInput::TBTHexInput() : TBTRowFront(kHexInput) {}

void TBTHexInput::NameOutputs() {
  const char* names[] = {"D3", "D2", "D1", "D0", "$"};
  for (std::size_t i = 0; i < Outputs.size() && i < 5; ++i) Outputs[i]->Name = names[i];
}

void TBTHexInput::ForcePins() {
  ForceInputCount(*this, 0);
  // Four outputs carry the bits alone; a fifth adds the text.
  ClampOutputCount(*this, 4, 5);
}

void TBTHexInput::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  hex_ = dynamic_cast<THexInput*>(element);
}

// LastValue is signed and 64 bits wide, so -1 differs from every 32-bit value, and the first cycle
// writes all outputs, even for 0.
void TBTHexInput::SimStart() { LastValue = -1; }

void TBTHexInput::Calculate() {
  if (!hex_) return;
  const std::uint32_t v = hex_->Stand;
  if (v == LastValue) return;
  // Builds the hexadecimal text from the lowest digit up, putting each new one in front: 47 gives
  // "F", then "2F". The loop tests at its end, so 0 still gives "0" and not an empty text.
  if (OutputCount >= 5) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    std::uint32_t rest = v;
    do {
      text.insert(text.begin(), kDigits[rest & 0xF]);
      rest >>= 4;
    } while (rest != 0);
    SetOutputString(4, text);
  }
  // Bit 0 goes to output 3, "D0", and bit 3 to output 0, "D3": the value 10 sets D3 and D1 high,
  // D2 and D0 low. Of a value above 15 only the lowest four bits appear here, while the text has
  // all its digits.
  for (int bit = 0; bit < 4; ++bit) SetOutputBit(3 - bit, ((v >> bit) & 1) != 0);
  LastValue = v;
}

void TBTHexInput::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  PaintSymbol(canvas);
}

void TBTHexInput::PaintSymbol(TCanvas& canvas) {
  const TPoint c = BodyCentre(*this);
  PaintSymbolBox(canvas, *this, HexBox(c), clr::Gray);
  canvas.Brush.Style = bsClear;
  SetSymbolFont(canvas, 64, true, ShowComponentStates ? clr::Lime : clr::Silver);
  // With component states off the symbol shows a fixed 'F'; with them on it shows the character
  // last taken from the element.
  canvas.TextOut(c.X - 15, c.Y - 55, std::string(1, ShowComponentStates ? SymbolChar : 'F'));
  SetSymbolFont(canvas, 32, false, clr::Gray);
  canvas.TextOut(c.X - 28, c.Y - 87, "HEX");
  canvas.Pen.Color = clr::Silver;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clr::Navy;
  canvas.Rectangle(c.X - 26, c.Y + 10, c.X - 2, c.Y + 30);
  canvas.Brush.Color = clr::Maroon;
  canvas.Rectangle(c.X + 2, c.Y + 10, c.X + 26, c.Y + 30);
  canvas.Pen.Width = 1;
}

void TBTHexInput::PaintComponentStates(TCanvas& canvas) {
  if (hex_ && hex_->DigitChar != SymbolChar) {
    // Must be set before Paint, because PaintSymbol draws SymbolChar and not the element's own
    // character.
    SymbolChar = hex_->DigitChar;
    Paint(canvas);
  }
  TBTRowFront::PaintComponentStates(canvas);
}

// ---- numeric input ----

TBTNumEingabe::TBTNumEingabe() : TBTRowFront(kNumEingabe) {}

void TBTNumEingabe::Init() {
  TBTRowFront::Init();
  // Set after the base Init, so nothing done there can replace the prefix for the language.
  Prefix = ByLanguage("NE", "NI", "EN");
}

void TBTNumEingabe::NameOutputs() {
  if (!Outputs.empty()) Outputs[0]->Name = "A";
}

void TBTNumEingabe::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  input_ = dynamic_cast<TNumEingabe*>(element);
}

void TBTNumEingabe::ValueSet() {
  // This can be called from the element's callback, so it checks for itself that an element is
  // bound and output 0 exists.
  if (input_ && OutputCount > 0) SetOutputValue(0, input_->Value);
}

// The value the edit shows becomes the output at once.
void TBTNumEingabe::SimStart() {
  if (!input_) return;
  // Installed before ApplyInput, so that a value taken over by that call already reaches the
  // output.
  input_->OnSetWert = [this](TNumEingabe*) { ValueSet(); };
  input_->ApplyInput();
}

void TBTNumEingabe::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  PaintSymbol(canvas);
}

void TBTNumEingabe::PaintSymbol(TCanvas& canvas) {
  const TPoint c = BodyCentre(*this);
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 1;
  canvas.Pen.Color = Selected ? clr::Red : CaptionColor;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clr::Black;
  canvas.Rectangle(c.X - 36, c.Y - 30, c.X + 36, c.Y + 2);
  canvas.Brush.Style = bsClear;
  SetSymbolFont(canvas, 30, false, ShowComponentStates ? clr::Lime : clr::Silver);
  // The box has room for five characters: "123.456" is shown as "123.4".
  canvas.TextOut(c.X - 32, c.Y - 30, ShowComponentStates ? SymbolText.substr(0, 5) : std::string("1.234"));
  canvas.Brush.Style = bsSolid;
}

void TBTNumEingabe::PaintComponentStates(TCanvas& canvas) {
  if (input_) {
    // Compares the edit's text and not its value, so the symbol follows what stands in the field.
    const std::string text = input_->EditText();
    if (text != SymbolText) {
      SymbolText = text;
      Paint(canvas);
    }
  }
  TBTRowFront::PaintComponentStates(canvas);
}

// ---- selection list ----

TBTAuswahlliste::TBTAuswahlliste() : TBTRowFront(kAuswahlliste) { HasProperties = true; }

void TBTAuswahlliste::NameOutputs() {
  if (Outputs.empty()) return;
  Outputs[0]->Name = "$";
  // Two outputs mean analog mode, with the index as a number on "Z". Otherwise the bits follow the
  // text with the highest first: five outputs are "$", "D3", "D2", "D1", "D0".
  const int n = OutputCount;
  if (n == 2) {
    Outputs[1]->Name = "Z";
    return;
  }
  for (int i = 1; i < n; ++i) Outputs[static_cast<std::size_t>(i)]->Name = "D" + std::to_string(n - 1 - i);
}

void TBTAuswahlliste::ForcePins() {
  ForceInputCount(*this, 0);
  ClampOutputCount(*this, 2, 33);
}

void TBTAuswahlliste::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  list_ = dynamic_cast<TAuswahlliste*>(element);
  // A change of the list can alter the number of bits its indices need, so the outputs are fitted
  // again each time.
  if (list_) list_->OnListChanged = [this](TAuswahlliste*) { AdjustOutputs(); };
}

void TBTAuswahlliste::AdjustOutputs() {
  if (Analog() || !list_) return;
  // Starts again from two bits, so a shortened list gives up outputs too, then adds one until 2 to
  // the power of the bit count covers the items. For 10 items, 4 and 8 are too few and 16 is
  // enough: four bits and the text, five outputs.
  SetOutputCount(3);
  const std::int64_t items = list_->ItemCount();
  while (OutputCount < 33 && items > (std::int64_t{1} << (OutputCount - 1))) SetOutputCount(OutputCount + 1);
}

void TBTAuswahlliste::SimStart() {
  LastValue = kUnsent;
  if (!list_) return;
  // Opens the whole list without scrolling; an empty list still asks for one row.
  list_->Combo->setMaxVisibleItems(std::max(1, list_->ItemCount()));
  if (OutputCount > 0) SetOutputString(0, list_->Text());
}

// An index of -1 (nothing chosen) sets every bit output high.
void TBTAuswahlliste::Calculate() {
  if (!list_) return;
  const int v = list_->SelectedIndex;
  if (v == LastValue) return;
  SetOutputString(0, list_->Text());
  const int n = OutputCount;
  if (n == 2) {
    SetOutputValue(1, v);
  } else {
    // Unsigned, so the shifts fill with zeros; the largest shift is 31, at 33 outputs. With four
    // outputs, index 5 sets output 3 ("D0") high, output 2 low and output 1 ("D2") high.
    const auto bits = static_cast<std::uint32_t>(v);
    for (int c = 1; c < n; ++c) SetOutputBit(n - c, ((bits >> (c - 1)) & 1) != 0);
  }
  LastValue = v;
}

void TBTAuswahlliste::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  const TPoint c = BodyCentre(*this);
  PaintSymbolBox(canvas, *this, HexBox(c), clr::Silver);
  canvas.Pen.Color = CaptionColor;
  canvas.Brush.Style = bsClear;
  // The first point is repeated at the end to close the triangle, as a polyline does not close
  // itself.
  canvas.Polyline({{c.X - 20, c.Y - 40}, {c.X + 20, c.Y - 40}, {c.X, c.Y - 5}, {c.X - 20, c.Y - 40}});
  SetSymbolFont(canvas, 32, true, clr::Gray);
  canvas.TextOut(c.X - 28, c.Y + 10, "HEX");
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
}

int TBTAuswahlliste::EditProperties() {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(GetTypeName());
  dlg.HelpContext = 18125;
  // The combo box starts from the present mode, and mode is read again only after the dialog
  // closes with 1; any other result leaves the outputs as they are.
  int mode = Analog() ? 1 : 0;
  dlg.PropScrollbox->AddCombo(Translate("Ausgang"), mode, {Translate("Digital"), Translate("Analog")}, 120);
  const int result = dlg.ShowModal();
  if (result == 1) {
    if (mode == 1) {
      SetOutputCount(2);
    } else {
      // Leaves analog mode first: AdjustOutputs returns at once while there are two outputs. With
      // no list bound the count stays at 3.
      SetOutputCount(3);
      AdjustOutputs();
    }
  }
  return result;
}
