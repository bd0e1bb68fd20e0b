/*
 * Links circuit inputs to display elements of the front panel and draws the matching circuit
 * symbols. SetPanelElement casts the attached element and leaves a null pointer if it has another
 * type, so later code tests that pointer before it writes. During a run Calculate reads the
 * inputs, compares the result with what the element already holds and sets a value or text only
 * when they differ. SimStart gives the element its starting content before that. The numeric and
 * LED displays share ShowInput, while the text and string displays write user texts directly.
 */
#include "frontpanel/bound/BT_NumDisplay.h"

#include <algorithm>
#include <limits>

#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/FP_NumDisplay.h"
#include "frontpanel/LedLabel.h"
#include "platform/Graphics.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

constexpr TIndicatorRow kNumDisplay{
    "TNumDisplay", "ND", {"Numerisches\rDisplay", "Numeric display", "Afficheur\rnum\u00E9rique"}, 18030, 1};
constexpr TIndicatorRow kLEDDisplay{
    "TLEDDisplay", "LD", {"LED-Display", "LED display", "Afficheur\rnum\u00E9rique LED"}, 18044, 5};
constexpr TIndicatorRow kTextDisplay{"TTDisplay", "TD", {"Text-Display", "Text display", "Afficheur texte"}, 18035, 4};
constexpr TIndicatorRow kStrDisplay{"TTDisplay", "$DSP", {"$Display", "$Display", "$Afficheur"}, 18042, 1};

// 0..5 V as 0..255; below 0 or not a number dark.
std::uint8_t NumDisplayColourByte(Extended v) {
  // 1 V gives 51; 7 V gives 357, which the upper limit cuts to 255.
  Extended c = v / 5 * 255;
  // The negated test is also true for NaN. Written as c < 0 it would let NaN pass both limits and
  // reach the integer conversion.
  if (!(c >= 0)) c = 0;
  if (c > 255) c = 255;
  return static_cast<std::uint8_t>(DelphiRound(c));
}

}  // namespace

// Inputs 0 and 2 high give 1 + 4 = 5. The result cannot leave 0..15, so TBTTextDisplay can use it
// as an index without a range check.
int FourBitValue(const TIOBauteil& c) {
  return (c.GetInputBit(0) ? 1 : 0) + (c.GetInputBit(1) ? 2 : 0) + (c.GetInputBit(2) ? 4 : 0) +
         (c.GetInputBit(3) ? 8 : 0);
}

// ---- numeric display ----

TBTNumDisplay::TBTNumDisplay() : TBTNumDisplay(kNumDisplay) {}
// A virtual call in a constructor runs this class's own PanelElementChanged, also while a
// TBTLEDDisplay is being built.
TBTNumDisplay::TBTNumDisplay(const TIndicatorRow& row) : TBTIndicator(row) { PanelElementChanged(); }

void TBTNumDisplay::SetPanelElement(TFP_Element* element) {
  TBTIndicator::SetPanelElement(element);
  display_ = dynamic_cast<TNumDisplay*>(element);
}

// Resets the kept value as well as the element, so nothing remembered from the previous run counts
// as shown in this one.
void TBTNumDisplay::SimStart() {
  PanelElementChanged();
  if (display_) display_->SetNDValue(0);
}

// NaN compares unequal to every number, itself included, so it cannot be mistaken for a value
// already shown.
void TBTNumDisplay::PanelElementChanged() { Shown().Set(std::numeric_limits<Extended>::quiet_NaN()); }

void TBTNumDisplay::ShowInput() {
  if (!display_) return;
  if (display_->Format.Kind & fk::Unformatted) {
    // Dropping the kept number here means that a later change back to a numeric format does not
    // find an old value still marked as shown.
    PanelElementChanged();
    const std::string text = GetInputString(0);
    if (text != display_->NDUserText()) display_->SetNDUserText(text);
    return;
  }
  const Extended input = GetInputValue(0);
  // The element is compared and set in double, while the kept value below stays in Extended. A NaN
  // input differs from everything, so it is written again on each call.
  const auto value = static_cast<double>(input);
  if (value != display_->NDValue()) display_->SetNDValue(value);
  Shown().Set(input);
}

void TBTNumDisplay::Calculate() { ShowInput(); }

void TBTNumDisplay::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const int cx = Body.Left + Body.Width() / 2, cy = Body.Top + Body.Height() / 2;
  PaintSymbolBox(canvas, *this, {cx - 35, cy - 32, cx + 35, cy + 6}, 0x808080);
  std::string_view text = "1,23";
  // With states shown, the symbol has room for four characters: leading blanks are skipped, so "
  // 12,345" appears as "12,3". Otherwise the fixed sample text stands.
  if (ShowComponentStates) {
    text = cached_;
    const std::size_t first = text.find_first_not_of(' ');
    // A text of blanks alone gives npos, and substr would throw on that position; an empty view is
    // used instead.
    text = first == std::string_view::npos ? std::string_view() : text.substr(first, 4);
  }
  PaintSymbolText(canvas, cx, cy - 26, 25, ShowComponentStates ? 0x00FF00 : 0xC0C0C0, text, true);
  canvas.Pen.Width = 1;
}

void TBTNumDisplay::PaintComponentStates(TCanvas& canvas) {
  if (display_ && display_->DisplayText() != cached_) {
    // Must precede Paint, which takes its text from cached_ and not from the element.
    cached_ = display_->DisplayText();
    Paint(canvas);
  }
  TBTIndicator::PaintComponentStates(canvas);
}

// ---- LED display ----

TBTLEDDisplay::TBTLEDDisplay() : TBTNumDisplay(kLEDDisplay) {}

// Keeps two pointers to one element: display_ in the base serves ShowInput, ledDisplay_ the colour
// and the enable state.
void TBTLEDDisplay::SetPanelElement(TFP_Element* element) {
  TBTNumDisplay::SetPanelElement(element);
  ledDisplay_ = dynamic_cast<TLEDDisplay*>(element);
}

void TBTLEDDisplay::NameInputs() {
  // The loop below indexes five inputs unconditionally, so with fewer none is named.
  if (InputCount < 5) return;
  const char* names[] = {"IN", "R", "G", "B", "EN"};
  for (std::size_t i = 0; i < 5; ++i) Inputs[i]->Name = names[i];
}

// Sets colour and enable state on each call, then leaves the number or text to ShowInput. Without
// an LED element it returns before any of this, even if display_ is set.
void TBTLEDDisplay::Calculate() {
  if (!ledDisplay_) return;
  TLEDDisplay& e = *ledDisplay_;
  e.Red = NumDisplayColourByte(GetInputLogicValue(1));
  e.Green = NumDisplayColourByte(GetInputLogicValue(2));
  e.Blue = NumDisplayColourByte(GetInputLogicValue(3));
  // Red sits in the lowest byte: red 255, green 0 and blue 51 give 255 + 51 * 65536 = 0x3300FF.
  e.Label().SetActiveColor(e.Red + e.Green * 256 + e.Blue * 65536);
  e.SetNDEingeschaltet(GetInputBit(4));
  ShowInput();
}

// ---- text display ----

TBTTextDisplay::TBTTextDisplay() : TBTIndicator(kTextDisplay) {}

void TBTTextDisplay::Init() {
  TBTIndicator::Init();
  HasProperties = true;
}

void TBTTextDisplay::SetPanelElement(TFP_Element* element) {
  TBTIndicator::SetPanelElement(element);
  display_ = dynamic_cast<TNumDisplay*>(element);
}

void TBTTextDisplay::NameInputs() {
  const char* names[] = {"E0", "E1", "E2", "E3"};
  for (std::size_t i = 0; i < Inputs.size() && i < 4; ++i) Inputs[i]->Name = names[i];
}

void TBTTextDisplay::SimStart() {
  if (display_) display_->SetNDUserText(Translate("Text"));
}

// Inputs 1 and 3 high select text 2 + 8 = 10. The comparison is with the element's own text, so a
// text edited during a run appears at the next call even if the inputs have not moved.
void TBTTextDisplay::Calculate() {
  const std::string& text = Text(FourBitValue(*this));
  if (display_ && text != display_->NDUserText()) display_->SetNDUserText(text);
}

void TBTTextDisplay::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const int cx = Body.Left + Body.Width() / 2, cy = Body.Top + Body.Height() / 2;
  PaintSymbolBox(canvas, *this, {cx - 35, cy - 27, cx + 35, cy + 5}, 0x808080);
  PaintSymbolText(canvas, cx - 25, cy - 27, 32, 0xC0C0C0, "TXT");
  canvas.Pen.Width = 1;
}

// The texts follow the base data in index order with no count before them. ReadFromStream must
// take them in the same order, and a change of kTexts would shift whatever is read afterwards.
void TBTTextDisplay::WriteToStream(TStream& stream, TWriter& w) {
  TBTIndicator::WriteToStream(stream, w);
  for (const auto& text : texts_) text.WriteTo(w);
}

void TBTTextDisplay::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TBTIndicator::ReadFromStream(stream, r, version);
  for (auto& text : texts_) text.ReadFrom(r);
}

int TBTTextDisplay::EditProperties() {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(GetCaption());
  dlg.HelpContext = HelpContext;
  TPropScrollbox& sheet = *dlg.PropScrollbox;
  // Working copies for the edit fields. They have to outlive ShowModal, because the loop after it
  // reads the edited texts back from here.
  std::array<std::string, kTexts> texts;
  sheet.AddCaption(Translate("Text"));
  for (int i = 0; i < kTexts; ++i) {
    texts[static_cast<std::size_t>(i)] = Text(i);
    sheet.AddEdit("E = " + std::to_string(i), texts[static_cast<std::size_t>(i)], 50, 180);
  }
  // Name and runtime option are offered only while no simulation runs and outside runtime mode;
  // the sixteen texts can be edited at any time.
  if (!globals::SimulationRunning && !globals::RuntimeMode) {
    sheet.AddCaption(Translate("Optionen"));
    sheet.AddEdit(Translate("Name"), Caption, 0, 120);
    sheet.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeEditable);
  }
  const int result = dlg.ShowModal();
  // Runs whatever ShowModal returned. Caption and RuntimeEditable were handed to the sheet
  // directly and need no copying back.
  for (int i = 0; i < kTexts; ++i) SetText(i, texts[static_cast<std::size_t>(i)]);
  return result;
}

// ---- string display ----

TBTStrDisplay::TBTStrDisplay() : TBTIndicator(kStrDisplay) {}

void TBTStrDisplay::SetPanelElement(TFP_Element* element) {
  TBTIndicator::SetPanelElement(element);
  display_ = dynamic_cast<TNumDisplay*>(element);
}

void TBTStrDisplay::NameInputs() {
  if (!Inputs.empty()) Inputs[0]->Name = "$";
}

// The placeholder stays until Calculate finds an input text that differs from it.
void TBTStrDisplay::SimStart() {
  if (display_) display_->SetNDUserText("$String");
}

void TBTStrDisplay::Calculate() {
  if (!display_) return;
  // Only a new text repaints the display.
  const std::string text = GetInputString(0);
  if (text != display_->NDUserText()) display_->SetNDUserText(text);
}

void TBTStrDisplay::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const int cx = Body.Left + Body.Width() / 2, cy = Body.Top + Body.Height() / 2;
  PaintSymbolBox(canvas, *this, {cx - 35, cy - 32, cx + 35, cy + 6}, 0x808080);
  PaintSymbolText(canvas, cx - 23, cy - 26, 25, 0xC0C0C0, "$STR");
  canvas.Pen.Width = 1;
}
