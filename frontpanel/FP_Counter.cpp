/*
 * Counts within a fixed number of digit cells, split between the element, which handles frame,
 * size, hotkeys and storage, and a child widget, which holds the value, the preset and the text
 * shown last. A new count passes through SetCount, which wraps it, and then UpdateDisplay, which
 * asks for a repaint of the cells whose character differs. The width is a result, not a setting:
 * SetBounds works it out from height and digits. Because wrapping depends on the digits, they are
 * set before the count when a record is read.
 */
#include "frontpanel/FP_Counter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

constexpr int kMaxDigits = 8;
constexpr int kHotkeys = 10;

// The largest number the cells can hold: 4 digits give 10000 - 1 = 9999.
int MaxCount(int digits) {
  int max = 1;
  for (int i = 0; i < digits; ++i) max *= 10;
  return max - 1;
}

// The whole text as a decimal integer, blanks around it allowed.
bool ParseInteger(std::string_view text, int& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Each edge is rounded from the full width instead of adding up a rounded cell width, so
// neighbours share an edge and the last one meets the right border. 3 cells over 50 pixels have
// edges 0, 17, 33 and 50.
int CounterCellEdge(int width, int digits, int index) {
  return static_cast<int>(DelphiRound(static_cast<Extended>(width) / digits * index));
}

std::string CounterText(int value, int digits) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}

char CounterCellChar(std::string_view text, int digits, int index) {
  // Negative when the text is shorter than the cells, which then show a zero: "7" in 4 cells gives
  // -3 for cell 0. A longer text loses its front: "12345" starts at 1, the character 2.
  const auto at = static_cast<std::ptrdiff_t>(text.size()) - digits + index;
  return at < 0 ? '0' : text[static_cast<std::size_t>(at)];
}

TCounterDirty CounterDirtyCells(std::string_view shown, std::string_view text, int digits) {
  TCounterDirty dirty;
  // True at the first call, when nothing has been shown yet, and after the digits have grown, when
  // the old text no longer fills the cells.
  if (static_cast<int>(shown.size()) < digits) {
    dirty.Whole = true;
    return dirty;
  }
  for (int i = 0; i < digits; ++i)
    if (CounterCellChar(shown, digits, i) != CounterCellChar(text, digits, i)) dirty.Cells.push_back(i);
  return dirty;
}

// ---- digit painter ----

TZiffern::TZiffern(TCounter& owner) : QWidget(&owner), owner_(owner) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  Font.Name = "ARIAL";
  Font.Style = fsBold;
}

void TZiffern::UpdateDisplay() {
  const std::string text = CounterText(Value, Digits);
  const TCounterDirty dirty = CounterDirtyCells(Shown, text, Digits);
  if (dirty.Whole) update();
  for (const int i : dirty.Cells) {
    const int left = CounterCellEdge(width(), Digits, i);
    update(left, 0, CounterCellEdge(width(), Digits, i + 1) - left, height());
  }
  Shown = text;
}

void TZiffern::Paint(TCanvas& canvas) {
  canvas.Font = Font;
  canvas.Font.Color = DigitColor;
  canvas.Brush.Color = owner_.HintergrundFarbe;
  canvas.Brush.Style = Transparent ? bsClear : bsSolid;
  const std::string text = CounterText(Value, Digits);
  for (int i = 0; i < Digits; ++i) {
    const int left = CounterCellEdge(width(), Digits, i);
    if (!Transparent) canvas.Rectangle(left, 0, CounterCellEdge(width(), Digits, i + 1), height());
    canvas.TextOut(left + 1, 0, std::string(1, CounterCellChar(text, Digits, i)));
    if (!Transparent && i > 0) {
      // The pen keeps the element's colour, so it outlines the cells after this one too.
      canvas.Pen.Color = owner_.Color;
      canvas.MoveTo(left - 1, 0);
      canvas.LineTo(left - 1, height());
    }
  }
  canvas.Brush.Style = bsSolid;
}

void TZiffern::paintEvent(QPaintEvent*) {
  TCanvas canvas(static_cast<QPaintDevice*>(this));
  Paint(canvas);
}

// ---- counter element ----

TCounter::TCounter() : painter_(new TZiffern(*this)) {
  BevelOuter = panel::bvLowered;
  BevelInner = panel::bvLowered;
  SetHintergrundFarbe(0x000000);
  Hint = ByLanguage("Z\u00E4hler", "Counter", "Compteur");
  for (int i = 0; i < kHotkeys; ++i) {
    auto hotkey = std::make_unique<THotkey>();
    hotkey->OnKeyDown = [this](THotkey* h) { HotkeyAction(h); };
    Hotkeys.push_back(std::move(hotkey));
  }
  // The position of a name is the ActionIndex that HotkeyAction switches on, so the order must
  // stay that of haNone to haDown.
  HotkeyActionNames = {" ---", "= NUL", "= RST", "= INC", "= DEC"};
  SetSize(Width, 32);
  FitWidth();
  AlignPainter();
  painter_->UpdateDisplay();
}

void TCounter::AlignPainter() {
  const int f = FrameWidth();
  painter_->setGeometry(f, f, std::max(0, Width - 2 * f), std::max(0, Height - 2 * f));
}

int TCounter::FittedWidth(int height) {
  const int f = FrameWidth();
  painter_->Font.Name = "ARIAL";
  painter_->Font.Height = std::max(1, height - 2 * f);
  TCanvas measure;
  measure.Font = painter_->Font;
  // A "5" 14 pixels wide, 4 digits and a frame of 2 give 16 * 4 + 4 - 1 = 67.
  return (measure.TextWidth("5") + 2) * painter_->Digits + 2 * f - 1;
}

void TCounter::SetBounds(int left, int top, int width, int height) {
  (void)width;
  TPanelElement::SetBounds(left, top, FittedWidth(height), height);
}

void TCounter::FitWidth() { SetSize(Width, Height); }

void TCounter::ElementResized(int, int, int, int) {
  AlignPainter();
  painter_->update();
}

void TCounter::SetCount(int value) {
  if (value == painter_->Value) return;
  const int max = MaxCount(painter_->Digits);
  // Wraps to the other end and not by remainder: with 4 digits both 10000 and 12345 become 0, and
  // -1 becomes 9999.
  if (value > max) value = 0;
  else if (value < 0) value = max;
  painter_->Value = value;
  painter_->UpdateDisplay();
}

// A value too long for fewer digits is kept and shows its last digits until a different count is
// set. The width is fitted first because UpdateDisplay takes the cell edges from it.
void TCounter::SetCStellen(int digits) {
  painter_->Digits = std::clamp(digits, 1, kMaxDigits);
  FitWidth();
  painter_->UpdateDisplay();
}

void TCounter::HotkeyAction(THotkey* hotkey) {
  switch (hotkey->ActionIndex) {
    case haZero: SetCount(0); break;
    case haReset: SetCount(painter_->Preset); break;
    case haUp: CountUp(); break;
    case haDown: CountDown(); break;
    default: break;
  }
}

// The running count is not part of the record; SaveState keeps it. The order of the fields must
// match ReadFromStream.
void TCounter::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  w.WriteRawInt16(static_cast<std::int16_t>(painter_->Digits));
  w.WriteRawInt32(painter_->Preset);
  w.WriteRawInt16(static_cast<std::int16_t>(Height));
  w.WriteRawInt16(static_cast<std::int16_t>(Width));
  w.WriteInteger(painter_->DigitColor);
}

void TCounter::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  SetCStellen(r.ReadRawInt16());
  painter_->Preset = r.ReadRawInt32();
  SetCount(painter_->Preset);
  const int height = std::max<int>(0, r.ReadRawInt16());
  // Read to keep the stream in step; SetBounds replaces it with the fitted width.
  const int width = std::max<int>(0, r.ReadRawInt16());
  SetBounds(Left, Top, width, height);
  // Records before version 40 carry no digit colour and get white.
  painter_->DigitColor = version >= 40 ? static_cast<TColor>(r.ReadInteger()) : 0xFFFFFF;
  painter_->update();
}

int TCounter::EditProperties() {
  TPropScrollbox& sheet = panel::ElementSheet(Hint, 18050);
  int digits = painter_->Digits;
  std::string preset = std::to_string(painter_->Preset);
  sheet.AddSpin(Translate("Stellen"), digits, 1, kMaxDigits, 64);
  sheet.AddEdit(Translate("Vorgabe"), preset, 8, 64);
  sheet.AddColor(Translate("Farbe"), painter_->DigitColor);
  if (!AdaptBackground) sheet.AddColor(Translate("Hintergrund"), HintergrundFarbe);
  sheet.AddCaption(Translate("Hotkeys"));
  for (int i = 0; i < kHotkeys; ++i)
    sheet.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *Hotkeys[static_cast<std::size_t>(i)],
                    &HotkeyActionNames);
  panel::AddHintRows(*this);
  const int result = Default_Dlg().ShowModal();
  // A preset that is no integer leaves the previous one.
  int value = 0;
  if (ParseInteger(preset, value)) painter_->Preset = value;
  SetCStellen(digits);
  if (userEdit) SetCount(painter_->Preset);
  // Once up and down: a value beyond the new digits ends at their largest.
  CountUp();
  // Going from 4 digits to 2 with a count of 1234: up gives 1235, beyond 99 and so 0, then down
  // gives -1 and so 99. A count within range returns to where it was.
  CountDown();
  painter_->update();
  return result;
}

void TCounter::SetBisteTransparent(bool flag) {
  TPanelElement::SetBisteTransparent(flag);
  painter_->Transparent = flag;
  painter_->update();
}

void TCounter::SaveState(TIniFile& ini, const std::string& prefix) {
  ini.WriteInteger(prefix + "." + Designation, "Count", painter_->Value);
}

bool TCounter::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string section = prefix + "." + Designation;
  if (checkOnly) return ini.ValueExists(section, "Count");
  // A missing entry gives the preset, and a stored count beyond the digits wraps as in SetCount.
  SetCount(ini.ReadInteger(section, "Count", painter_->Preset));
  Invalidate();
  return true;
}
