/*
 * Turns a number and its unit into text set in equal cells, and repaints only what changed. A new
 * value normally just marks the text as pending and requests a paint, so the conversion waits
 * until Paint settles it. UpdateDisplay does the conversion, compares the result with the previous
 * text to find the areas to repaint, and ends in DisplayChanged. The LED display overrides that
 * hook to pass a caption to its label and has the base class paint only the background. Digit
 * cells are measured from the font, so a change of font or number format must be followed by a new
 * measurement.
 */
#include "frontpanel/FP_NumDisplay.h"

#include <algorithm>
#include <cmath>

#include "core/Bauteil.h"
#include "core/Colors.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/LedLabel.h"
#include "platform/Cp1252.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

// The characters of a UTF-8 text, one view each.
std::vector<std::string_view> Utf8Chars(std::string_view text) {
  // The views point into the text passed in, which must outlive them. Splitting by character
  // rather than by byte gives a two-byte sign such as the micro sign a single cell.
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    NextUtf8CodePoint(text, pos);
    out.push_back(text.substr(start, pos - start));
  }
  return out;
}

// Upper limit for the digit counts before and after the decimal point, applied both by the setters
// and when reading a stream.
constexpr int kMaxCount = 12;

}  // namespace

// ---- font block ----

void WriteFontRecord(TWriter& w, const TFont& font) {
  w.WriteShortString(font.Name, 31);
  w.WriteRawInt16(static_cast<std::int16_t>(font.Height));
  w.WriteRawUInt8(static_cast<std::uint8_t>(font.Style & 0x0F));
  w.WriteRawUInt32(static_cast<std::uint32_t>(font.Color));
}

// Must read the fields in the order and widths WriteFontRecord uses. A colour with its top bit set
// turns negative as TColor and is ignored, so the font keeps the colour it had.
void ReadFontRecord(TReader& r, TFont& font) {
  font.Name = r.ReadShortString(31);
  font.Height = r.ReadRawInt16();
  font.Style = r.ReadRawUInt8() & 0x0F;
  const auto color = static_cast<TColor>(r.ReadRawUInt32());
  if (color >= 0) font.Color = color;
}

// ---- pure helpers ----

TAutoRanged ApplyAutoRange(double v, const std::string& u) {
  // Every test that holds overwrites the result before it, so the thresholds must stay in
  // ascending order. For 4700 with unit V the last one to hold is 1000, giving 4.7 kV; 0.0005
  // stops at 1e-6 and gives 500 µV. The magnitude is compared but the signed value is scaled. The
  // final test turns anything up to 1e-12 into a plain 0 without prefix.
  const double a = std::fabs(v);
  TAutoRanged out{v / 1e-12, "p" + u};
  if (a >= 1e-9) out = {v / 1e-9, "n" + u};
  if (a >= 1e-6) out = {v / 1e-6, "\u00B5" + u};
  if (a >= 0.001) out = {v / 0.001, "m" + u};
  if (a >= 1) out = {v, u};
  if (a >= 1000) out = {v / 1000, "k" + u};
  if (a >= 1e6) out = {v / 1e6, "M" + u};
  if (a >= 1e9) out = {v / 1e9, "G" + u};
  if (a <= 1e-12) out = {0, u};
  return out;
}

std::vector<int> NumTextPositions(std::string_view text, int frame, int cellWidth, int plusWidth) {
  std::vector<int> out;
  // Starting three quarters of a cell left of the frame puts the first character a quarter cell
  // inside it. With frame 2 and cell width 16, x starts at -10, the characters stand at 6, 22 and
  // so on, and after two of them the unit stands at 22 + 32 = 54.
  int x = frame - (3 * cellWidth) / 4;
  for (const std::string_view c : Utf8Chars(text)) {
    x += cellWidth;
    // A plus sign is set against the right edge of its cell, next to the digit that follows; a
    // comma or point moves a quarter cell to the right.
    if (c == "+") out.push_back(x + cellWidth - plusWidth);
    else if (c == "," || c == ".") out.push_back(x + cellWidth / 4);
    else out.push_back(x);
  }
  // The last entry is the unit's position, so the result always has one entry more than the text
  // has characters and is never empty.
  out.push_back(x + 2 * cellWidth);
  return out;
}

std::vector<TRect> NumDisplayDirtyRects(const TNumDirtyInput& in) {
  std::vector<TRect> rects;
  const int f = in.Frame, right = in.Width - f - 1, bottom = in.Height - f - 1;
  const auto oldChars = Utf8Chars(in.OldText), newChars = Utf8Chars(in.NewText);
  // The leftmost place a unit can have, the one NumTextPositions gives for an empty text. It
  // serves when the lengths differ and the unit may have moved.
  int unitX = f - (3 * in.CellWidth) / 4 + 2 * in.CellWidth;
  if (oldChars.size() == newChars.size()) {
    const std::vector<int> pos = NumTextPositions(in.NewText, f, in.CellWidth, in.PlusWidth);
    // One and a half cells to each side cover both the old and the new glyph: with cell width 16,
    // a changed character at 54 repaints from 30 to 78.
    const int band = static_cast<int>(DelphiRound(1.5L * in.CellWidth));
    for (std::size_t i = 0; i < newChars.size(); ++i)
      if (oldChars[i] != newChars[i]) rects.push_back({pos[i] - band, f, pos[i] + band, bottom});
    unitX = pos.back();
  } else {
    // With a different number of characters the unit moves as well, so the whole text area is
    // repainted.
    rects.push_back({f, f, right, bottom});
  }
  if (in.OldUnit != in.NewUnit) rects.push_back({unitX, f, right, bottom});
  return rects;
}

// ---- numeric display ----

TNumDisplay::TNumDisplay() {
  BevelOuter = panel::bvLowered;
  BevelWidth = 2;
  SetHintergrundFarbe(0xC0C0C0);
  Font.Name = "Arial";
  Font.Color = 0x000000;
  Font.Height = -20;
  Font.Style = fsBold;
  Format.Kind = fk::Floating;
  Format.Digits = 6;
  Format.Decimals = 2;
  unit_.SetText("V");
  Hint = ByLanguage("Anzeige", "Display", "Afficheur");
  SetSize(160, 32);
  // Needs the font set above. The UpdateDisplay that follows calls the base DisplayChanged even
  // for a subclass, because the subclass part does not exist yet during this constructor.
  MeasureDigitCell();
  UpdateDisplay();
}

void TNumDisplay::SetNDEinheit(std::string_view unit) {
  unit_.SetText(unit);
  MeasureDigitCell();
  UpdateDisplay();
}

// Several values set between two paints cost one update request and one conversion, because only
// the first sets the pending flag. With textAtOnce_ the text is converted immediately, for a
// subclass whose output does not wait for this Paint.
void TNumDisplay::SetNDValue(double value) {
  value_ = value;
  if (textAtOnce_) {
    UpdateDisplay();
  } else if (!textPending_) {
    // The text area is painted whole, so whichever characters change are covered.
    textPending_ = true;
    const int f = FrameWidth();
    update(f, f, std::max(0, Width - 2 * f), std::max(0, Height - 2 * f));
  }
}

void TNumDisplay::SetNDFormat(std::uint8_t kind) {
  Format.Kind = kind;
  if (Component) Component->PanelElementChanged();
  Invalidate();
  UpdateDisplay();
}

void TNumDisplay::SetNDVorKomma(int value) {
  vorKomma_ = std::clamp(value, 0, kMaxCount);
  MeasureDigitCell();
}

void TNumDisplay::SetNDNachKomma(int value) {
  nachKomma_ = std::clamp(value, 0, kMaxCount);
  MeasureDigitCell();
}

void TNumDisplay::SetNDEingeschaltet(bool on) {
  // Without this test, setting the same state repeatedly would repaint the whole display each
  // time.
  if (on == on_) return;
  on_ = on;
  UpdateDisplay();
  Invalidate();
}

void TNumDisplay::SetNDUserText(const std::string& text) {
  userText_ = text;
  // Nothing matches these, so the next update repaints the whole display.
  prevUnit_ = "\u00A7\u00A7\u00A7\u00A7\u00A7\u00A7\u00A7";
  prevText_.clear();
  Invalidate();
  // UpdateDisplay is not run here, so a subclass has to be told of the new text directly.
  DisplayChanged();
}

std::string TNumDisplay::ShownUserText() const {
  return (Format.Kind & fk::Unformatted) ? Format.DecorateText(userText_) : userText_;
}

void TNumDisplay::UpdateDisplay(bool repaint) {
  // Cleared first, so that the next SetNDValue requests a paint again.
  textPending_ = false;
  if (AutoRange) {
    ranged_ = ApplyAutoRange(value_, unit_.Text());
    displayText_ = Format.ValueToText(ranged_.Value);
  } else {
    displayText_ = Format.ValueToText(value_);
  }
  // Taken only after the range has been chosen, since the prefix belongs to the value just
  // converted.
  const std::string& unit = ShownUnit();
  if (repaint)
    for (const TRect& r : NumDisplayDirtyRects(
             {prevText_, displayText_, prevUnit_, unit, cellWidth_, plusWidth_, FrameWidth(), Width, Height}))
      update(r.Left, r.Top, r.Width(), r.Height());
  // The previous text and unit may be replaced only now, after the comparison above has used them.
  prevText_ = displayText_;
  prevUnit_ = unit;
  DisplayChanged();
}

// The cell is the widest digit plus a tenth, cut to whole pixels: 15 becomes 16. Hex letters count
// without the extra tenth. One width for all characters keeps the digits in place while the value
// changes.
void TNumDisplay::MeasureDigitCell() {
  measure_.Font = Font;
  int cw = 0;
  for (char c = '0'; c <= '9'; ++c)
    cw = std::max(cw, static_cast<int>(1.1 * measure_.TextWidth(std::string_view(&c, 1))));
  if (Format.Kind & fk::Hex)
    for (char c = 'A'; c <= 'F'; ++c) cw = std::max(cw, measure_.TextWidth(std::string_view(&c, 1)));
  cellWidth_ = cw;
}

void TNumDisplay::Paint(TCanvas& canvas) {
  // Has to come first, because everything below draws from displayText_ and the unit.
  SettleText();
  TPanelElement::Paint(canvas);
  const int f = FrameWidth();
  const TRect r{f, f, Width - f, Height - f};
  if (!GetBisteTransparent() && !AdaptBackground)
    GradientFillRect(canvas, r, HintergrundFarbe, ScaleColor(HintergrundFarbe, 0.92), true, true);
  // Leaves before the clip rectangle is set, so nothing has to be undone. A switched-off display
  // and one drawn by a subclass both keep their background.
  if (!on_ || drawnBySubclass_) return;
  canvas.SetClipRect(r);
  canvas.Font = Font;
  canvas.Brush.Style = bsClear;
  // At the default height of 32 this is one pixel below the frame: 32 / 10 = 3, less 2.
  const int y = f + Height / 10 - 2;
  if (TextMode()) {
    const std::string text = ShownUserText();
    const int tw = canvas.TextWidth(text);
    // Centred unless an alignment says otherwise; left and right keep a margin as wide as the
    // letter I.
    int x = Width / 2 - tw / 2;
    if (Alignment == taLeft) x = f + canvas.TextWidth("I");
    else if (Alignment == taRight) x = Width - f - tw - canvas.TextWidth("I");
    canvas.TextOut(x, y, text);
  } else {
    // Kept in a member because UpdateDisplay needs the same width to work out the areas to
    // repaint.
    plusWidth_ = canvas.TextWidth("+");
    const std::vector<int> pos = NumTextPositions(displayText_, f, cellWidth_, plusWidth_);
    const auto chars = Utf8Chars(displayText_);
    for (std::size_t i = 0; i < chars.size(); ++i) canvas.TextOut(pos[i], y, chars[i]);
    canvas.TextOut(pos.back(), y, ShownUnit());
  }
  canvas.ResetClipRect();
  canvas.Brush.Style = bsSolid;
}

void TNumDisplay::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  WriteFontRecord(w, Font);
  w.WriteRawUInt32(static_cast<std::uint32_t>(HintergrundFarbe));
  w.WriteRawUInt8(AutoRange ? 1 : 0);
  unit_.WriteTo(w);
  w.WriteRawUInt8(Format.Kind);
  w.WriteRawInt16(static_cast<std::int16_t>(vorKomma_));
  w.WriteRawInt16(static_cast<std::int16_t>(nachKomma_));
  w.WriteRawInt16(static_cast<std::int16_t>(Width));
  w.WriteRawInt16(static_cast<std::int16_t>(Height));
  // The format record and the alignment come at the end, and ReadFromStream expects them only from
  // version 40 on.
  Format.WriteToStream(w);
  w.WriteInteger(Alignment);
}

void TNumDisplay::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  ReadFontRecord(r, Font);
  const auto background = static_cast<TColor>(r.ReadRawUInt32());
  if (background >= 0) SetHintergrundFarbe(background);
  AutoRange = r.ReadRawUInt8() != 0;
  unit_.ReadFrom(r);
  Format.Kind = r.ReadRawUInt8();
  // Counts outside what the setters allow would ask the formatter for negative widths.
  vorKomma_ = std::clamp<int>(r.ReadRawInt16(), 0, kMaxCount);
  nachKomma_ = std::clamp<int>(r.ReadRawInt16(), 0, kMaxCount);
  // Older streams carry no format record, so the two counts supply the digits; from version 40 on
  // the record read below replaces them.
  Format.Digits = vorKomma_;
  Format.Decimals = nachKomma_;
  const int width = std::max<int>(0, r.ReadRawInt16());
  const int height = std::max<int>(0, r.ReadRawInt16());
  if (version >= 40) {
    Format.ReadFromStream(r);
    Format.Digits = std::clamp(Format.Digits, 0, kMaxCount);
    Format.Decimals = std::clamp(Format.Decimals, 0, kMaxCount);
    const int alignment = r.ReadInteger();
    Alignment = alignment >= taLeft && alignment <= taCenter ? alignment : taCenter;
  }
  MeasureDigitCell();
  // Also measures the cells and converts the text again, now with the font and format just read.
  SetNDEinheit(unit_.Text());
  SetBounds(Left, Top, width, height);
  Invalidate();
}

// The unit is edited in the caller's string, not in unit_, so that the caller can apply it through
// SetNDEinheit with the measuring and updating this brings.
void TNumDisplay::AddFormatRows(TPropScrollbox& sheet, std::string& unit) {
  sheet.AddCaption(Translate("Anzeige"));
  sheet.AddFormat(Translate("Format"), Format);
  sheet.AddEdit(Translate("Einheit"), unit, 10, 64);
  sheet.AddCheck("AutoRange", AutoRange);
}

int TNumDisplay::EditProperties() {
  // The order matters: a TTDisplay has DisplayMode 1 too and would otherwise get the help page of
  // other text displays.
  const int help = dynamic_cast<const TTDisplay*>(this) ? 18042 : DisplayMode == 1 ? 18035 : 18030;
  TPropScrollbox& sheet = panel::ElementSheet(Hint, help);
  sheet.AddCaption(Translate("Farbe"));
  sheet.AddColor(Translate("Text"), Font.Color);
  panel::AddBackgroundRow(*this);
  sheet.AddCaption(Translate("Schriftart"));
  sheet.AddFontName(Translate("Schriftart"), Font);
  sheet.AddFontStyle(Translate("Stil"), Font);
  // The list runs left, centre, right; the stored values left, right, centre.
  constexpr int kByItem[] = {taLeft, taCenter, taRight};
  int item = Alignment == taLeft ? 0 : Alignment == taRight ? 2 : 1;
  std::string unit = unit_.Text();
  if (DisplayMode == 1)
    sheet.AddCombo(Translate("Ausrichtung"), item, {Translate("Links"), Translate("Mitte"), Translate("Rechts")}, 80);
  else
    AddFormatRows(sheet, unit);
  panel::AddHintRows(*this);
  const int result = Default_Dlg().ShowModal();
  if (Component) Component->PanelElementChanged();
  Alignment = kByItem[std::clamp(item, 0, 2)];
  // Needed in text mode as well, where the unit is unchanged: this call measures the digit cells
  // with the edited font.
  SetNDEinheit(unit);
  Invalidate();
  return result;
}

void TNumDisplay::SetHintergrundFarbe(TColor color) {
  if (color == HintergrundFarbe) return;
  HintergrundFarbe = color;
  Invalidate();
}

// Works in one direction only: no other mode takes a display out of text mode.
void TNumDisplay::SetBoundMode(TElementMode mode) {
  if (mode == TElementMode::Text) DisplayMode = 1;
}

// ---- LED display ----

TLEDDisplay::TLEDDisplay() : label_(new TLedLabel(this)) {
  DisplayMode = 1;
  Format.Digits = 4;
  // The base Paint stops after the background, and values are converted at once, because the label
  // is a widget of its own and gets its caption from DisplayChanged.
  drawnBySubclass_ = true;
  textAtOnce_ = true;
  label_->Transparent = true;
  label_->BorderInnerWidth = 3;
  label_->BorderColor = 0x000000;
  label_->ActiveColor = 0xFFFFFF;
  label_->InactiveColor = 0x808080;
  label_->VertSize = 5;
  label_->HorzSize = 8;
  AlignLabel();
  // The update in the base constructor could not reach the label, so this one gives it its first
  // caption.
  UpdateDisplay();
}

// With AutoRange, 4.70 and kV give "4.70 kV", while a value without prefix gets a trailing blank
// in place of the missing letter, so the caption does not change length with the range.
std::string TLEDDisplay::LedCaption() const {
  const std::string text = (Format.Kind & fk::Unformatted) ? ShownUserText() : DisplayText();
  std::string caption = text + " " + ShownUnit();
  // Without a prefix the text keeps the length it has with one.
  if (AutoRange && Ranged().Unit.size() == NDEinheit().size()) caption += " ";
  std::replace(caption.begin(), caption.end(), ',', '.');
  // A switched-off display shows as many blanks as the caption has characters. Counting bytes
  // would make it one too long for a micro sign, which takes two bytes in UTF-8.
  if (!NDEingeschaltet()) caption.assign(Utf8Length(caption), ' ');
  return caption;
}

void TLEDDisplay::DisplayChanged() { label_->SetCaption(LedCaption()); }

void TLEDDisplay::AlignLabel() {
  const int f = FrameWidth();
  label_->setGeometry(f, f, std::max(0, Width - 2 * f), std::max(0, Height - 2 * f));
}

void TLEDDisplay::ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) {
  TNumDisplay::ElementResized(oldWidth, oldHeight, newWidth, newHeight);
  AlignLabel();
}

void TLEDDisplay::Paint(TCanvas& canvas) {
  // Also picks up a frame width that has changed since the last resize.
  AlignLabel();
  TNumDisplay::Paint(canvas);
}

void TLEDDisplay::WriteToStream(TStream& stream, TWriter& w) {
  TNumDisplay::WriteToStream(stream, w);
  w.WriteInteger(label_->Thickness);
  w.WriteInteger(label_->VertSize);
  w.WriteInteger(label_->HorzSize);
  w.WriteInteger(label_->InactiveColor);
}

void TLEDDisplay::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TNumDisplay::ReadFromStream(stream, r, version);
  // The sizes are held to the range the property dialog offers, so a damaged stream cannot bring
  // in a zero or negative segment size.
  label_->Thickness = std::clamp(r.ReadInteger(), 1, 255);
  label_->VertSize = std::clamp(r.ReadInteger(), 1, 255);
  label_->HorzSize = std::clamp(r.ReadInteger(), 1, 255);
  label_->InactiveColor = static_cast<TColor>(r.ReadInteger());
  AlignLabel();
  label_->update();
}

int TLEDDisplay::EditProperties() {
  TPropScrollbox& sheet = panel::ElementSheet(Hint, 18044);
  TColor inactive = label_->InactiveColor;
  int vert = label_->VertSize, horz = label_->HorzSize, thick = label_->Thickness;
  std::string unit = NDEinheit();
  sheet.AddCaption(Translate("Farbe"));
  sheet.AddColor(Translate("Inaktive Segmente"), inactive);
  panel::AddBackgroundRow(*this);
  sheet.AddCaption("LED");
  sheet.AddSpin(Translate("H\u00F6he"), vert, 1, 255, 64);
  sheet.AddSpin(Translate("Breite"), horz, 1, 255, 64);
  sheet.AddSpin(Translate("Dicke"), thick, 1, 255, 64);
  AddFormatRows(sheet, unit);
  panel::AddHintRows(*this);
  const int result = Default_Dlg().ShowModal();
  label_->InactiveColor = inactive;
  label_->VertSize = std::clamp(vert, 1, 255);
  label_->HorzSize = std::clamp(horz, 1, 255);
  label_->Thickness = std::clamp(thick, 1, 255);
  label_->update();
  // Comes last because it rebuilds the text, and with it the label's caption, from the edited
  // format.
  SetNDEinheit(unit);
  return result;
}

void TLEDDisplay::SetBisteTransparent(bool flag) {
  label_->SetTransparent(flag);
  TNumDisplay::SetBisteTransparent(flag);
}

void TLEDDisplay::SetHintergrundFarbe(TColor color) {
  // The label is set before the base call, which returns early when the colour is unchanged. Its
  // border takes the same colour and so does not stand out.
  label_->SetColor(color);
  label_->SetBorderColor(color);
  TNumDisplay::SetHintergrundFarbe(color);
}

// ---- text display ----

TTDisplay::TTDisplay() {
  // Text mode makes the property dialog offer an alignment instead of number format and unit.
  DisplayMode = 1;
  SetNDUserText(Translate("Text"));
}
