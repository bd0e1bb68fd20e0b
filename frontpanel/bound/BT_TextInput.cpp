/*
 * Carries characters and texts between the circuit and four kinds of panel element. The ASCII
 * display collects a byte from eight data inputs under a clock, and the keyboard offers its last
 * key in the same bit order with a clock of its own. The text input sends its text when its
 * element calls back, while the set list outputs its selection in each Calculate. Each class casts
 * its element in SetPanelElement and checks the pointer before using it.
 */
#include "frontpanel/bound/BT_TextInput.h"

#include "frontpanel/FP_Setliste.h"
#include "frontpanel/FP_TextInput.h"
#include "frontpanel/bound/SymbolPaint.h"
#include "platform/Graphics.h"

namespace {

constexpr TIndicatorRow kAsciiDisplay{
    "TASCII_Display", "ASCII", {"ASCII-Display", "ASCII display", "Afficheur ASCII"}, 18090, 10, 0};
constexpr TIndicatorRow kTastatur{"TTastatur", "KB", {"ASCII\rEingabe", "ASCII\rInput", "Entr\u00e9e\rASCII"},
                                  18130,       1,    9};
constexpr TIndicatorRow kStrEdit{"TFP_Str_Edit", "$EDT", {"$Eingabe", "$Edit", "$Entr\u00e9e"}, 18180, 0, 1};
constexpr TIndicatorRow kSetliste{"TSetliste", "SL", {"Setliste", "Set list", "Liste de r\u00e9glages"}, 18140, 0, 2};

void LabelOnBox(TCanvas& canvas, int x, int y, const char* text, TColor colour) {
  PaintSymbolText(canvas, x, y, 32, colour, text);
  canvas.Pen.Width = 1;
}

}  // namespace

// ---- text display ----

TBTASCII_Display::TBTASCII_Display() : TBTRowFront(kAsciiDisplay) {}

// CLK and /CLR are named only if both exist; the data names go as far as the inputs do.
void TBTASCII_Display::NameInputs() {
  for (int k = 0; k < 8 && k < InputCount; ++k) Inputs[static_cast<std::size_t>(k)]->Name = "D" + std::to_string(k);
  if (InputCount > 9) {
    Inputs[8]->Name = "CLK";
    Inputs[9]->Name = "/CLR";
  }
}

void TBTASCII_Display::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  display_ = dynamic_cast<TASCII_Display*>(element);
}

// With previousClock_ false, a clock that is already high in the first cycle counts as a rising
// edge and latches a byte.
void TBTASCII_Display::SimStart() {
  if (display_) display_->Clear();
  latched_ = 0;
  previousClock_ = false;
}

// The byte is latched on the rising clock and written on the falling one; "/CLR"
// low empties the display in every cycle and keeps the clock from acting.
void TBTASCII_Display::Calculate() {
  const bool clock = GetInputBit(8);
  if (!GetInputBit(9)) {
    if (display_ && !display_->Lines().empty()) display_->Clear();
    latched_ = 0;
    // Following the clock during the clear prevents a false edge at the release. With latched_ at
    // 0, a clock that falls next writes nothing; a new rising edge has to latch first.
    previousClock_ = clock;
    return;
  }
  if (clock == previousClock_) return;
  previousClock_ = clock;
  if (clock) {
    // D0 and D6 high give 1 + 64 = 65, the letter A. A byte of 0 is latched too, but the falling
    // edge then writes no character.
    std::uint8_t byte = 0;
    for (int k = 0; k < 8; ++k)
      if (GetInputBit(k)) byte = static_cast<std::uint8_t>(byte | (1u << k));
    latched_ = byte;
  } else if (latched_ != 0 && display_) {
    display_->PutChar(latched_);
  }
}

void TBTASCII_Display::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  const TPoint c = BodyCentre(*this);
  PaintSymbolBox(canvas, *this, {c.X - 35, c.Y - 27, c.X + 35, c.Y + 5}, clr::Gray);
  LabelOnBox(canvas, c.X - 25, c.Y - 27, "TXT", clr::Silver);
}

// ---- keyboard field ----

TBTTastatur::TBTTastatur() : TBTRowFront(kTastatur) {}

void TBTTastatur::NameInputs() {
  if (!Inputs.empty()) Inputs[0]->Name = "/CLR";
}

// The data bits run downwards after the clock: D7 is output 1 and D0 is output 8. With fewer than
// nine outputs the loop ends at once and only CLK is named.
void TBTTastatur::NameOutputs() {
  if (Outputs.empty()) return;
  Outputs[0]->Name = "CLK";
  for (int k = 0; k < 8 && 8 - k < OutputCount; ++k)
    Outputs[static_cast<std::size_t>(8 - k)]->Name = "D" + std::to_string(k);
}

void TBTTastatur::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  keyboard_ = dynamic_cast<TTastatur*>(element);
}

// Starting from high makes a "/CLR" that is low in the first cycle count as a falling edge, which
// clears the field.
void TBTTastatur::SimStart() { previousClear_ = true; }

void TBTTastatur::Calculate() {
  if (keyboard_) {
    // Bit k goes to output 8 - k, matching the names: key 65 sets outputs 8 and 2.
    for (int k = 0; k < 8; ++k) SetOutputBit(8 - k, ((keyboard_->LastKey >> k) & 1) != 0);
    // Set after the data bits and high for as long as the key is held. Wired to the ASCII display,
    // a press latches the byte and the release writes it.
    SetOutputBit(0, keyboard_->KeyHeld);
  }
  const bool clear = GetInputBit(0);
  // Acts on the falling edge alone, so a "/CLR" that stays low does not keep wiping what is typed
  // afterwards.
  if (!clear && previousClear_ && keyboard_) keyboard_->Clear();
  previousClear_ = clear;
}

void TBTTastatur::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  const TPoint c = BodyCentre(*this);
  PaintSymbolBox(canvas, *this, {c.X - 50, c.Y - 50, c.X + 50, c.Y - 10}, clr::White);
  LabelOnBox(canvas, c.X - 35, c.Y - 45, "ASCII", clr::Gray);
}

// ---- text input ----

TBTStrEdit::TBTStrEdit() : TBTRowFront(kStrEdit) {}

void TBTStrEdit::NameOutputs() {
  if (!Outputs.empty()) Outputs[0]->Name = "$";
}

void TBTStrEdit::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  edit_ = dynamic_cast<TFP_Str_Edit*>(element);
}

// Serves as the element's callback, so the output follows changes reported by the element and is
// not polled here.
void TBTStrEdit::TakeElementText() {
  if (edit_ && OutputCount > 0) SetOutputString(0, edit_->CurrentText);
}

void TBTStrEdit::SimStart() {
  if (!edit_) return;
  // Installed before ApplyInput, so that a callback made from within that call already reaches the
  // output. The bare this requires the component to outlive any call of the handler.
  edit_->OnSetWert = [this](TFP_Str_Edit*) { TakeElementText(); };
  edit_->ApplyInput();
}

void TBTStrEdit::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  const TPoint c = BodyCentre(*this);
  SetSymbolFont(canvas, 35, false, Selected ? clr::Red : CaptionColor);
  canvas.Brush.Style = bsClear;
  canvas.TextOut(c.X - 35, c.Y - 24, "$EDT");
  canvas.Brush.Style = bsSolid;
}

// ---- set list ----

TBTSetliste::TBTSetliste() : TBTRowFront(kSetliste) {}

void TBTSetliste::NameOutputs() {
  if (OutputCount < 2) return;
  Outputs[0]->Name = "$";
  Outputs[1]->Name = "i";
}

void TBTSetliste::SetPanelElement(TFP_Element* element) {
  TBTRowFront::SetPanelElement(element);
  list_ = dynamic_cast<TSetliste*>(element);
}

// Fills the list ahead of the run, so that Calculate has entries to select from.
void TBTSetliste::PrepareStart() {
  if (list_) list_->FillList();
}

void TBTSetliste::Calculate() {
  if (!list_ || OutputCount < 2) return;
  // Read once, so the number on "i" and the text on "$" belong to the same entry.
  const int i = list_->SelectedIndex();
  SetOutputValue(1, i);
  list_->EntryText(i, text_);
  SetOutputString(0, text_);
}

void TBTSetliste::Paint(TCanvas& canvas) {
  TBTRowFront::Paint(canvas);
  const TPoint c = BodyCentre(*this);
  canvas.Brush.Style = bsClear;
  SetSymbolFont(canvas, 32, true, clr::Gray);
  canvas.TextOut(c.X - 28, c.Y - 30, "SET");
  // Returns the font to plain and, below, the brush to solid for whatever is drawn next on this
  // canvas.
  canvas.Font.Style = 0;
  canvas.Brush.Style = bsSolid;
}
