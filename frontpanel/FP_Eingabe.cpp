#include "frontpanel/FP_Eingabe.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/Colors.h"
#include "core/Format.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/InputControls.h"
#include "frontpanel/PictureResources.h"
#include "platform/Bmp.h"
#include "platform/GraphicsQt.h"
#include "platform/HtmlEscape.h"
#include "platform/IniFiles.h"
#include "platform/Keys.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/QtText.h"
#include "platform/ReadReasons.h"
#include "platform/Streams.h"

namespace {

using inputs::FieldName;
using inputs::SetFontPixels;
using inputs::SetPaletteColours;
using inputs::WriteSingleAreaMap;
using inputs::WriteSubmitLines;

}  // namespace

// ---- hex input ----

THexInput::THexInput() : PlusButton(new QToolButton(this)), MinusButton(new QToolButton(this)) {
  BevelOuter = panel::bvLowered;
  BevelWidth = 1;
  HintergrundFarbe = 0;
  for (auto [button, caption] : {std::pair{PlusButton, "+"}, {MinusButton, "-"}}) {
    button->setText(caption);
    button->setFocusPolicy(Qt::NoFocus);
    panel::PassDoubleClicks(*button, [this] { ElementDblClick(); });
  }
  QObject::connect(PlusButton, &QToolButton::clicked, [this] { Increment(); });
  QObject::connect(MinusButton, &QToolButton::clicked, [this] { Decrement(); });
  setFocusPolicy(Qt::StrongFocus);
  Hint = ByLanguage("Einsteller (HEX)", "HEX selector", "S\u00e9lecteur HEX");
  panel::AddHotkeys(*this, 10, [this](THotkey* h) { HotkeyDown(h); },
                    {" ---", "= MIN", "= MAX", "= RST", "= INC", "= DEC"});
  SetSize(27, 41);
  LayoutButtons();
  ColourButtons();
}

void THexInput::SetStand(std::int64_t v) {
  if (v < 0) v = Limit() - 1;
  else if (v >= Limit()) v = 0;
  Stand = static_cast<std::uint32_t>(v);
  update();
}

void THexInput::Increment() {
  if (isEnabled() && isVisible()) setFocus();
  SetStand(std::int64_t{Stand} + 1);
}

void THexInput::Decrement() {
  if (isEnabled() && isVisible()) setFocus();
  SetStand(std::int64_t{Stand} - 1);
}

void THexInput::HexKeyDown(std::uint16_t key) {
  switch (key) {
    case kPageUp: Increment(); break;
    case kPageDown: Decrement(); break;
    case kEnd: SetStand(Limit() - 1); break;
    case kHome: SetStand(0); break;
    default: break;
  }
}

void THexInput::HotkeyDown(THotkey* hotkey) {
  switch (hotkey->ActionIndex) {
    case 1: SetStand(0); break;
    case 2: SetStand(Limit() - 1); break;
    case 3: SetStand(Vorgabe); break;
    case 4: SetStand(std::int64_t{Stand} + 1); break;
    case 5: SetStand(std::int64_t{Stand} - 1); break;
    default: break;
  }
}

void THexInput::SetZeichenFarbe(TColor colour) {
  ZeichenFarbe = colour;
  ColourButtons();
  update();
}

void THexInput::ColourButtons() {
  for (QToolButton* b : {PlusButton, MinusButton}) {
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, ToQColor(BisteTransparent ? ZeichenFarbe : clr::Black));
    b->setPalette(p);
  }
}

void THexInput::SetBisteTransparent(bool flag) {
  TPanelElement::SetBisteTransparent(flag);
  PlusButton->setAutoRaise(flag);
  MinusButton->setAutoRaise(flag);
  SetZeichenFarbe(ZeichenFarbe);
}

int THexInput::ButtonHeight() const {
  const int fw = FrameWidth(), b = (Width - 2 * fw) / 2 - 1, inner = Height - 2 * fw;
  return inner > b ? b : inner;
}

void THexInput::LayoutButtons() {
  const int fw = FrameWidth(), b = std::max(0, (Width - 2 * fw) / 2 - 1), h = std::max(0, ButtonHeight());
  const int top = Height - fw - h;
  MinusButton->setGeometry(fw + 1, top, b, h);
  PlusButton->setGeometry(fw + 2 + b, top, b, h);
  for (QToolButton* button : {PlusButton, MinusButton}) SetFontPixels(*button, h, true);
}

void THexInput::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  const int fw = FrameWidth(), bh = ButtonHeight();
  const TRect digitArea{fw, fw, Width - fw, Height - bh - fw - 1};
  const bool focused = hasFocus();
  canvas.Brush.Style = bsSolid;
  if (focused) {
    canvas.Brush.Color = ColorToRGB(clr::Highlight);
    canvas.FillRect(digitArea);
  } else if (!BisteTransparent) {
    canvas.Brush.Color = HintergrundFarbe;
    canvas.FillRect(digitArea);
  }
  if (Stand <= 9) DigitChar = static_cast<char>('0' + Stand);
  else if (Stand <= 15) DigitChar = static_cast<char>('A' + Stand - 10);
  const std::string digit(1, DigitChar);
  canvas.Font.Name = "Arial";
  canvas.Font.Style = fsBold;
  canvas.Font.Height = Height - 2 * fw - bh;
  canvas.Font.Color = focused ? ColorToRGB(clr::HighlightText) : ZeichenFarbe;
  canvas.Brush.Style = bsClear;
  const int x = (Width - canvas.TextWidth(digit)) / 2;
  const int y = fw + (Height - 2 * fw - bh) / 2 - canvas.TextHeight(digit) / 2;
  canvas.TextOut(x, y, digit);
  canvas.Brush.Style = bsSolid;
}

void THexInput::keyPressEvent(QKeyEvent* event) {
  HexKeyDown(QtKeyToVirtualKey(event->key(), event->nativeScanCode()));
}

void THexInput::wheelEvent(QWheelEvent* event) {
  if (const int dy = event->angleDelta().y(); dy > 0) Increment();
  else if (dy < 0) Decrement();
  event->accept();
}

void THexInput::focusInEvent(QFocusEvent*) { update(); }
void THexInput::focusOutEvent(QFocusEvent*) { update(); }

void THexInput::WriteControlsHtml(TStringList& lines) {
  panel::BeginImageMap(*this, lines);
  auto rectOf = [](const QToolButton* b) { return TRect{b->x(), b->y(), b->x() + b->width(), b->y() + b->height()}; };
  lines.Add(HtmlAreaRect(4, rectOf(PlusButton), PlusButton->toolTip().toStdString()));
  lines.Add(HtmlAreaRect(5, rectOf(MinusButton), MinusButton->toolTip().toStdString()));
  lines.Add(HtmlAreaRect(0, {0, 0, Width, Height}, Hint));
  lines.Add("</map>");
}

void THexInput::WebAction(int code) {
  if (code == 4) Increment();
  else if (code == 5) Decrement();
  else TPanelElement::WebAction(code);
}

void THexInput::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  w.WriteRawUInt32(static_cast<std::uint32_t>(ZeichenFarbe));
  w.WriteRawUInt32(static_cast<std::uint32_t>(HintergrundFarbe));
  w.WriteInteger(Vorgabe);
  w.WriteBoolean(DecimalRange);
}

void THexInput::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  ZeichenFarbe = static_cast<TColor>(r.ReadRawUInt32());
  HintergrundFarbe = static_cast<TColor>(r.ReadRawUInt32());
  Vorgabe = std::clamp(r.ReadInteger(), 0, 15);
  SetStand(Vorgabe);
  if (version > 2) DecimalRange = r.ReadBoolean();
  // A default beyond the decimal range is brought into it as counting would.
  SetStand(Stand);
  SetZeichenFarbe(ZeichenFarbe);
}

int THexInput::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, 18120);
  int range = DecimalRange ? 0 : 1;
  sheet.AddColor(Translate("Farbe"), ZeichenFarbe);
  if (!AdaptBackground) sheet.AddColor(Translate("Hintergrund"), HintergrundFarbe);
  sheet.AddCombo(Translate("Bereich"), range, {"0..9", "0..15"}, 64);
  sheet.AddSpin(Translate("Vorgabe"), Vorgabe, 0, 15, 64);
  panel::AddHotkeyRows(sheet, *this);
  panel::AddHintRows(*this);
  const int result = Default_Dlg().ShowModal();
  DecimalRange = range == 0;
  SetStand(Stand);
  SetZeichenFarbe(ZeichenFarbe);
  return result;
}

void THexInput::SaveState(TIniFile& ini, const std::string& prefix) {
  ini.WriteInteger(prefix + "." + Designation, "Value", static_cast<int>(Stand));
}

bool THexInput::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string section = prefix + "." + Designation;
  if (checkOnly) return ini.ValueExists(section, "Value");
  SetStand(ini.ReadInteger(section, "Value", Vorgabe));
  return true;
}

// ---- numeric input ----

TNumEingabe::TNumEingabe() {
  Hint = ByLanguage("Numerische Eingabe", "Numeric input", "Entr\u00e9e num\u00e9rique");
  panel::AddHotkeys(*this, 5, [this](THotkey* h) { HotkeyDown(h); }, {" ---", "= NUL", "= RST"});
  SetSize(96, 21);
  ElementResized(0, 0, Width, Height);
  SetEditText(NumberText(0));
  ColourEdit();
}

std::string TNumEingabe::NumberText(double value) { return " " + FloatToText(value); }

double TNumEingabe::TextToValue(std::string_view text) {
  const Extended v = TextToFloat(text);
  if (v > DBL_MAX) return DBL_MAX;
  if (v < -DBL_MAX) return -DBL_MAX;
  return static_cast<double>(v);
}

void TNumEingabe::ApplyInput() {
  Value = TextToValue(EditText());
  SetEditText(NumberText(Value));
  if (OnSetWert) OnSetWert(this);
  ColourEdit();
  ClearOnKey = true;
  update();
}

void TNumEingabe::TakeValue(double value) {
  Value = value;
  SetEditText(NumberText(Value));
  if (OnSetWert) OnSetWert(this);
  ApplyInput();
}

void TNumEingabe::HotkeyDown(THotkey* hotkey) {
  if (hotkey->ActionIndex == 1) TakeValue(0);
  else if (hotkey->ActionIndex == 2) TakeValue(Vorgabe);
  else TakeValue(Value);
}

void TNumEingabe::ResetToDefault() { TakeValue(Vorgabe); }

void TNumEingabe::WebValue(const std::string& text) { TakeValue(TextToValue(text)); }

void TNumEingabe::KeyTyped(int key) {
  // Tab moves the focus, as on the desktop, before any key handler sees it.
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return;
  if (ClearOnKey) Edit->clear();
  ClearOnKey = false;
}

void TNumEingabe::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  panel::WriteSize(w, *this);
  w.WriteRawDouble(Vorgabe);
  w.WriteRawUInt32(static_cast<std::uint32_t>(HintergrundFarbe));
  w.WriteRawUInt32(static_cast<std::uint32_t>(ZeichenFarbe));
}

void TNumEingabe::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  panel::ReadSize(r, *this);
  const double preset = r.ReadRawDouble();
  Vorgabe = std::isnan(preset) ? 0 : std::clamp(preset, -DBL_MAX, DBL_MAX);
  HintergrundFarbe = static_cast<TColor>(r.ReadRawUInt32());
  ZeichenFarbe = static_cast<TColor>(r.ReadRawUInt32());
  SetEditText(NumberText(Vorgabe));
  ColourEdit();
  if (version < 43) BevelWidth = std::max(0, BevelWidth - 1);
  ElementResized(0, 0, Width, Height);
  update();
}

int TNumEingabe::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, 18160);
  std::string preset = FloatToText(Vorgabe);
  sheet.AddColor(Translate("Farbe"), ZeichenFarbe);
  if (!BisteTransparent && !AdaptBackground) sheet.AddColor(Translate("Hintergrund"), HintergrundFarbe);
  sheet.AddEdit(Translate("Vorgabe"), preset, 0, 64);
  panel::AddHotkeyRows(sheet, *this);
  panel::AddHintRows(*this);
  const int result = Default_Dlg().ShowModal();
  if (result == 1) ColourEdit();
  // Cancelled or not, the default keeps the precision its text shows.
  Vorgabe = TextToValue(preset);
  return result;
}

void TNumEingabe::SaveState(TIniFile& ini, const std::string& prefix) {
  ini.WriteString(prefix + "." + Designation, "Value", EditText());
}

bool TNumEingabe::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string section = prefix + "." + Designation;
  bool result = true;
  if (checkOnly) {
    result = ini.ValueExists(section, "Value");
  } else {
    SetEditText(" " + ini.ReadString(section, "Value", "0"));
    Value = TextToValue(EditText());
    if (OnSetWert) OnSetWert(this);
  }
  ApplyInput();
  return result;
}

// ---- selection list ----

TAuswahlliste::TAuswahlliste() : Combo(new QComboBox(this)) {
  HintergrundFarbe = 0;
  Combo->setEditable(false);
  QObject::connect(Combo, &QComboBox::currentIndexChanged, [this] { TakeIndex(); });
  panel::PassDoubleClicks(*Combo, [this] { ElementDblClick(); });
  Hint = ByLanguage("Auswahlliste", "Selection", "S\u00e9lection");
  panel::AddHotkeys(*this, 10, [this](THotkey* h) { HotkeyDown(h); },
                    {" ---", "= MIN", "= MAX", "= RST", "= INC", "= DEC"});
  QFont font(FontFamilyFor("Arial"));
  Combo->setFont(font);
  Combo->setMaxVisibleItems(16);
  SetSize(96, 21);
  ElementResized(0, 0, Width, Height);
  ColourCombo();
}

int TAuswahlliste::ItemCount() const { return Combo->count(); }
std::string TAuswahlliste::Text() const { return Combo->currentText().toStdString(); }

std::vector<std::string> TAuswahlliste::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < Combo->count(); ++i) items.push_back(Combo->itemText(i).toStdString());
  return items;
}

void TAuswahlliste::SetItems(const std::vector<std::string>& items) {
  const QSignalBlocker quiet(Combo);
  Combo->clear();
  for (const std::string& item : items) Combo->addItem(Q(item));
  Combo->setCurrentIndex(-1);
}

void TAuswahlliste::Select(int index) {
  Combo->setCurrentIndex(index >= 0 && index < Combo->count() ? index : -1);
  TakeIndex();
}

void TAuswahlliste::TakeIndex() { SelectedIndex = Combo->currentIndex(); }

// The opened list is a window of its own, to which the style gives a menu's colours
// rather than the list's: it takes the element's colours as the closed list does.
void TAuswahlliste::ColourCombo() {
  SetPaletteColours(*Combo, HintergrundFarbe, ZeichenFarbe);
  SetPaletteColours(*Combo->view(), HintergrundFarbe, ZeichenFarbe);
}

void TAuswahlliste::SetZeichenFarbe(TColor colour) {
  ZeichenFarbe = colour;
  ColourCombo();
  update();
}

void TAuswahlliste::SetHintergrundFarbe(TColor color) {
  const bool changed = color != HintergrundFarbe;
  TPanelElement::SetHintergrundFarbe(color);
  if (changed) ColourCombo();
}

void TAuswahlliste::HotkeyDown(THotkey* hotkey) {
  const int i = Combo->currentIndex();
  switch (hotkey->ActionIndex) {
    case 1: Select(0); break;
    case 2: Select(Combo->count() - 1); break;
    case 3: Select(Vorgabe); break;
    case 4: Select(i + 1); break;
    case 5:
      if (i > 0) Select(i - 1);
      break;
    default: break;
  }
  TakeIndex();
}

// A start shows every item in the drop-down; the panel's next paint goes back to 16.
void TAuswahlliste::Paint(TCanvas& canvas) {
  Combo->setMaxVisibleItems(16);
  TPanelElement::Paint(canvas);
}

void TAuswahlliste::FitHeight() {
  const int f = FrameWidth(), h = Combo->sizeHint().height();
  Combo->setGeometry(f, f, std::max(0, Width - 2 * f), h);
  if (Height != 2 * f + h) SetSize(Width, 2 * f + h);
}

void TAuswahlliste::ElementResized(int, int, int, int) { FitHeight(); }

void TAuswahlliste::ResetToDefault() { Select(Vorgabe); }

void TAuswahlliste::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  const std::vector<std::string> items = Items();
  w.WriteInteger(static_cast<std::int32_t>(items.size()));
  for (const std::string& item : items) w.WriteString(item);
  w.WriteRawUInt32(static_cast<std::uint32_t>(ZeichenFarbe));
  w.WriteRawUInt32(static_cast<std::uint32_t>(HintergrundFarbe));
  w.WriteInteger(Vorgabe);
}

void TAuswahlliste::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  const int n = r.ReadInteger();
  if (n < 0) throw EReadError(readreason::Text(readreason::kSelectionItems, {std::to_string(n)}));
  std::vector<std::string> items;
  // Each item takes at least two bytes, so a damaged count ends at the stream's end.
  for (int i = 0; i < n; ++i) items.push_back(r.ReadString());
  SetItems(items);
  SetZeichenFarbe(static_cast<TColor>(r.ReadRawUInt32()));
  HintergrundFarbe = static_cast<TColor>(r.ReadRawUInt32());
  ColourCombo();
  Vorgabe = std::clamp(r.ReadInteger(), 0, 15);
  Select(Vorgabe);
  update();
}

int TAuswahlliste::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, 18125);
  TStringList text;
  for (const std::string& item : Items()) text.Add(item);
  sheet.AddColor(Translate("Farbe"), ZeichenFarbe);
  if (!BisteTransparent && !AdaptBackground) sheet.AddColor(Translate("Hintergrund"), HintergrundFarbe);
  sheet.AddSpin(Translate("Vorgabe"), Vorgabe, 0, 15, 64);
  sheet.AddCaption(Translate("Text"));
  sheet.AddMemo(Translate("Text"), text, 250, 150);
  panel::AddHotkeyRows(sheet, *this);
  panel::AddHintRows(*this);
  const int result = Default_Dlg().ShowModal();
  if (result == 1) {
    std::vector<std::string> items;
    for (int i = 0; i < text.Count(); ++i) items.push_back(text[i]);
    if (items != Items()) {
      const int kept = SelectedIndex;
      SetItems(items);
      Select(kept);
    }
    ColourCombo();
  }
  SetZeichenFarbe(ZeichenFarbe);
  if (OnListChanged) OnListChanged(this);
  return result;
}

void TAuswahlliste::SaveState(TIniFile& ini, const std::string& prefix) {
  ini.WriteInteger(prefix + "." + Designation, "Value", Combo->currentIndex());
}

bool TAuswahlliste::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string section = prefix + "." + Designation;
  if (checkOnly) return ini.ValueExists(section, "Value");
  Select(ini.ReadInteger(section, "Value", Vorgabe));
  return true;
}

void TAuswahlliste::WriteDetailHtml(TStringList& lines) {
  WriteTitleHtml(lines);
  lines.Add("</BR>");
  lines.Add("<form style=\"display:inline;\" action=\"" + panel::WebFormPrefix + "/Submit\"> ");
  const QPalette p = Combo->palette();
  lines.Add("<select style=\"width:" + std::to_string(DelphiRound(Combo->width() * 1.5L)) +
            "px; color:" + ColorToHtml(FromQColor(p.color(QPalette::Text))) +
            ";BACKGROUND-COLOR:" + ColorToHtml(FromQColor(p.color(QPalette::Base))) + "\" name=\"" +
            FieldName(*this) + "\" Value=" + Text() + ">");
  const std::vector<std::string> items = Items();
  for (std::size_t i = 0; i < items.size(); ++i)
    lines.Add("<option VALUE=\"" + std::to_string(i) +
              (static_cast<int>(i) == Combo->currentIndex() ? "\"selected>" : "\">") + items[i]);
  lines.Add("</select>");
  WriteSubmitLines(lines);
}

void TAuswahlliste::WriteControlsHtml(TStringList& lines) { WriteSingleAreaMap(*this, lines); }

// A value that is not an integer is ignored: it comes from a remote browser.
void TAuswahlliste::WebValue(const std::string& text) {
  int index = 0;
  if (!TryStrToInt(text, index)) return;
  Select(index);
}
