/*
 * Implements the front panel's text fields: a read-only display, a keyboard field and a
 * single-line edit. The first two share a base that wraps a plain text area and handles its
 * layout, colours, font record and dialog. The display takes one byte at a time and keeps its own
 * list of lines in step with the text area, while the keyboard field watches the area's key events
 * and notes the last code and whether a key is held. The edit separates typed text from accepted
 * text: ApplyInput takes the field's content over and reports it through OnSetWert. Stream readers
 * must take values in exactly the order the writers put them.
 */
#include "frontpanel/FP_TextInput.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

#include <algorithm>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/FP_Eingabe.h"
#include "frontpanel/InputControls.h"
#include "platform/Cp1252.h"
#include "platform/GraphicsQt.h"
#include "platform/HtmlEscape.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"
#include "platform/QtText.h"
#include "platform/Streams.h"
#include "platform/ui/Beep.h"

namespace {

// A text area without frame, filling the element inside its bevels.
QPlainTextEdit* NewTextArea(QWidget* parent) {
  auto* area = new QPlainTextEdit(parent);
  area->setFrameShape(QFrame::NoFrame);
  area->setLineWrapMode(QPlainTextEdit::NoWrap);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return area;
}

void FillClientArea(TFP_Element& e, QWidget& control) {
  // The frame is taken off on both sides: a width of 160 with a frame of 3 leaves 154. An element
  // narrower than its two frames gets an area of size 0, not a negative one.
  const int f = e.FrameWidth();
  control.setGeometry(f, f, std::max(0, e.Width - 2 * f), std::max(0, e.Height - 2 * f));
}

// The font of the text areas' records: name, the 16-bit height, the four style bits.
void WriteAreaFont(TWriter& w, const TFont& font) {
  w.WriteString(font.Name);
  w.WriteInteger(static_cast<std::int16_t>(font.Height));
  w.WriteRawUInt8(static_cast<std::uint8_t>(font.Style & 0x0F));
  w.WriteRawUInt32(static_cast<std::uint32_t>(font.Color));
}

// Reads the font; a negative colour keeps the one there is.
void ReadAreaFont(TReader& r, TFont& font) {
  font.Name = r.ReadString();
  font.Height = static_cast<std::int16_t>(r.ReadInteger());
  font.Style = r.ReadRawUInt8() & 0x0F;
  // A stored value with the top bit set, such as 0x80000005, turns negative in this cast and so
  // leaves the present colour alone. The four bytes are consumed either way, which keeps the
  // reader in place for the next value.
  const auto colour = static_cast<TColor>(r.ReadRawUInt32());
  if (colour >= 0) font.Color = colour;
}

// The text areas' record after the element's own: size, font, background.
void WriteAreaRecord(const TFP_Element& e, TWriter& w, const TFont& font, TColor background) {
  // Nothing in the record marks where a value begins, so a change to this order or to a width
  // needs the same change in ReadAreaRecord.
  panel::WriteSize(w, e);
  WriteAreaFont(w, font);
  w.WriteRawUInt32(static_cast<std::uint32_t>(background));
}

// Reads it back into the element's size and the font; the background read,
// negative where the one there is stays.
TColor ReadAreaRecord(TFP_Element& e, TReader& r, TFont& font) {
  panel::ReadSize(r, e);
  ReadAreaFont(r, font);
  return static_cast<TColor>(r.ReadRawUInt32());
}

void SetAreaFont(QPlainTextEdit& area, const TFont& font, TColor background) {
  area.setFont(ToQFont(font));
  inputs::SetPaletteColours(area, background, font.Color);
}

// The text areas' dialog: colours, font, hot keys and options.
int EditAreaProperties(TFP_Element& e, TFont& font, TColor& background) {
  TPropScrollbox& sheet = panel::PropertySheet(e, 0);
  sheet.AddCaption(Translate("Farbe"));
  sheet.AddColor(Translate("Text"), font.Color);
  if (!e.AdaptBackground && !e.BisteTransparent) sheet.AddColor(Translate("Hintergrund"), background);
  sheet.AddCaption(Translate("Schriftart"));
  sheet.AddFontName(Translate("Schriftart"), font);
  sheet.AddFontStyle(Translate("Stil"), font);
  panel::AddHotkeyRows(sheet, e);
  panel::AddHintRows(e);
  return Default_Dlg().ShowModal();
}

TFont AreaFont(TColor colour) {
  TFont font;
  font.Name = "Arial";
  font.Height = -13;
  font.Color = colour;
  return font;
}

}  // namespace

// ---- both text areas ----

TTextAreaElement::TTextAreaElement(TColor textColour) : Memo(NewTextArea(this)), TextFont(AreaFont(textColour)) {
  BevelInner = panel::bvLowered;
  // Tab is typed into the area instead of moving the focus to the next widget.
  Memo->setTabChangesFocus(false);
  panel::PassDoubleClicks(*Memo, [this] { ElementDblClick(); });
  // Mouse events over the text arrive at the viewport, a widget of its own, so registering the
  // area alone would miss them.
  panel::PassDoubleClicks(*Memo->viewport(), [this] { ElementDblClick(); });
  // A caption's position is its ActionIndex: "= CLR" is 1, the value HotkeyDown tests for.
  panel::AddHotkeys(*this, 5, [this](THotkey* h) { HotkeyDown(h); }, {" ---", "= CLR"});
}

// The old and new sizes are ignored because the geometry comes from the element's current Width
// and Height. That is why the constructors can call this with zeros.
void TTextAreaElement::ElementResized(int, int, int, int) { FillClientArea(*this, *Memo); }

void TTextAreaElement::ColourArea() { inputs::SetPaletteColours(*Memo, AreaBackground(), TextFont.Color); }

void TTextAreaElement::ApplyFont() { SetAreaFont(*Memo, TextFont, AreaBackground()); }

void TTextAreaElement::Clear() { Memo->clear(); }

void TTextAreaElement::HotkeyDown(THotkey* hotkey) {
  if (hotkey->ActionIndex == 1) Clear();
}

void TTextAreaElement::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  WriteAreaRecord(*this, w, TextFont, AreaBackground());
}

void TTextAreaElement::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  // The background is taken before ApplyFont, which then sets the font and both colours together.
  if (const TColor background = ReadAreaRecord(*this, r, TextFont); background >= 0) TakeAreaBackground(background);
  ApplyFont();
  update();
}

int TTextAreaElement::EditProperties() {
  // The dialog works on a copy so that the chosen colour passes through the virtual setter, where
  // the display also updates its AreaColor.
  TColor background = HintergrundFarbe;
  const int result = EditAreaProperties(*this, TextFont, background);
  SetHintergrundFarbe(background);
  ApplyFont();
  update();
  return result;
}

// ---- ASCII display ----

TASCII_Display::TASCII_Display() : TTextAreaElement(0x808000) {
  BevelOuter = panel::bvNone;
  BevelWidth = 3;
  Memo->setReadOnly(true);
  Hint = "ASCII-Display";
  SetHintergrundFarbe(0x09EAB7);
  SetSize(160, 64);
  // Called once bevels and size are set, since the area's place is computed from both.
  ElementResized(0, 0, Width, Height);
  ApplyFont();
}

void TASCII_Display::SetHintergrundFarbe(TColor color) {
  // Compared before AreaColor is overwritten; afterwards the two would always be equal and the
  // area would never be recoloured.
  const bool changed = color != AreaColor;
  AreaColor = color;
  if (changed) ColourArea();
  TPanelElement::SetHintergrundFarbe(color);
}

void TASCII_Display::Clear() {
  // The list may be empty although a text document always keeps one empty block; PutChar adds the
  // matching empty line on the next code.
  lines_.clear();
  TTextAreaElement::Clear();
}

void TASCII_Display::PutChar(std::uint8_t code) {
  // A separate cursor at the end of the document makes output independent of where the user has
  // clicked or selected. Each code that changes text changes lines_ and the document alike: "A",
  // 13, "B" gives the lines "A" and "B" and two blocks.
  QTextCursor end(Memo->document());
  end.movePosition(QTextCursor::End);
  if (lines_.empty()) lines_.emplace_back();
  switch (code) {
    case 7: SystemBeep(); break;
    case 8: {
      // Never joins lines: only a character of the last line goes.
      std::string& last = lines_.back();
      // With an empty last line, deletePreviousChar would remove the block break and merge two
      // lines in the document while lines_ still held both.
      if (last.empty()) break;
      // Finds where the last character starts, as it may take several bytes. For "aé", three bytes
      // long, start goes 0, then 1, and erasing from 1 leaves "a".
      std::size_t pos = 0, start = 0;
      while (pos < last.size()) {
        start = pos;
        NextUtf8CodePoint(last, pos);
      }
      last.erase(start);
      end.deletePreviousChar();
      break;
    }
    // Code 13 already starts the new line, so CR LF gives one line break, not two.
    case 10: break;
    case 13:
      lines_.emplace_back();
      end.insertBlock();
      // One call adds at most one line, so dropping a single line is enough to return to the
      // limit.
      if (lines_.size() > kMaxLines) {
        lines_.pop_front();
        QTextCursor first(Memo->document());
        // Selects from the start of the document to the start of the second block, so the first
        // line goes together with its break and no empty line stays behind.
        first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        first.removeSelectedText();
      }
      break;
    case 18: Clear(); break;
    default: {
      // Codes below 32 stand as they are; the rest are the code page's characters.
      const char32_t cp = code < 32 ? char32_t{code} : Cp1252ToCodePoint(code);
      std::string utf8;
      AppendUtf8(utf8, cp);
      lines_.back() += utf8;
      end.insertText(Q(utf8));
      break;
    }
  }
}

// The received lines are the circuit's, not the author's: escaped.
void TASCII_Display::WriteDetailHtml(TStringList& lines) {
  WriteTitleHtml(lines);
  for (const std::string& line : lines_) lines.Add(HtmlEscape(line) + "</BR>");
  lines.Add("</BR>");
}

// ---- keyboard field ----

TTastatur::TTastatur() : TTextAreaElement(clr::WindowText) {
  BevelWidth = 2;
  Memo->installEventFilter(this);
  Hint = ByLanguage("ASCII-Eingabefeld", "ASCII input field", "Entr\u00e9e de saisie ASCII");
  setFocusPolicy(Qt::StrongFocus);
  SetHintergrundFarbe(0xFFFFFF);
  SetSize(128, 32);
  ElementResized(0, 0, Width, Height);
  ApplyFont();
}

// The area is a child widget and is deleted only after this destructor has run, so the filter
// comes off while the element is still a TTastatur.
TTastatur::~TTastatur() { Memo->removeEventFilter(this); }

void TTastatur::SetHintergrundFarbe(TColor color) {
  const bool changed = color != HintergrundFarbe;
  TPanelElement::SetHintergrundFarbe(color);
  if (changed) ColourArea();
}

void TTastatur::SetZeichenFarbe(TColor colour) {
  ZeichenFarbe = colour;
  update();
}

void TTastatur::KeyPressed(int qtKey, const std::string& text) {
  std::uint8_t code = 0;
  // The named keys are matched first because their text is a control character or empty, which the
  // default branch rejects. Other keys give one code page byte from their first character: "ä"
  // gives 228, "€" gives 128.
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: code = 13; break;
    case Qt::Key_Backspace: code = 8; break;
    case Qt::Key_Tab: code = 9; break;
    case Qt::Key_Escape: code = 27; break;
    default: {
      // A key that types nothing leaves both as they are: one without text, and one
      // whose text is a control character (Delete gives U+007F, Ctrl with a letter
      // its control code), which puts nothing into the area.
      if (text.empty()) return;
      std::size_t pos = 0;
      const char32_t cp = NextUtf8CodePoint(text, pos);
      if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return;
      code = cp < 0x80 ? static_cast<std::uint8_t>(cp) : CodePointToCp1252(cp);
      break;
    }
  }
  LastKey = code;
  KeyHeld = true;
}

// LastKey stays, so the last code can still be read after the key is up.
void TTastatur::KeyReleased() { KeyHeld = false; }

bool TTastatur::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Memo) return TPanelElement::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    KeyPressed(key->key(), key->text().toStdString());
  } else if (event->type() == QEvent::KeyRelease) {
    // Auto-repeat sends releases between its presses; the key is still down.
    if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) KeyReleased();
  }
  // False passes the event on to the area, which then types the character; true would swallow it.
  return false;
}

void TTastatur::SaveState(TIniFile& ini, const std::string& prefix) {
  ini.WriteInteger(prefix + "." + Designation, "Value", LastKey);
}

bool TTastatur::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string section = prefix + "." + Designation;
  // A check only reports whether a value is stored and leaves LastKey untouched.
  if (checkOnly) return ini.ValueExists(section, "Value");
  // A missing value loads as 0, and a larger number keeps its low byte: 300 becomes 44.
  LastKey = static_cast<std::uint8_t>(ini.ReadInteger(section, "Value", 0) & 0xFF);
  return true;
}

// ---- text input ----

TFP_Str_Edit::TFP_Str_Edit() {
  Hint = ByLanguage("Texteingabe", "Text input", "Entr\u00e9e texte");
  panel::AddHotkeys(*this, 5, [this](THotkey* h) { HotkeyDown(h); }, {" ---", "= CLR", "= RST"});
  SetSize(160, 21);
  ElementResized(0, 0, Width, Height);
  SetEditText(DefaultText);
  ColourEdit();
}

void TFP_Str_Edit::ApplyInput() {
  // CurrentText is set before the callback, so a handler that reads it sees the new text.
  CurrentText = EditText();
  if (OnSetWert) OnSetWert(this);
  ColourEdit();
  update();
}

void TFP_Str_Edit::TakeText(const std::string& text) {
  CurrentText = text;
  // The field must be filled before ApplyInput, which copies the field back into CurrentText.
  // OnSetWert runs here and again in ApplyInput.
  SetEditText(CurrentText);
  if (OnSetWert) OnSetWert(this);
  ApplyInput();
}

// Any hot key discards a text typed but not taken over.
void TFP_Str_Edit::HotkeyDown(THotkey* hotkey) {
  if (hotkey->ActionIndex == 1) TakeText({});
  else if (hotkey->ActionIndex == 2) TakeText(DefaultText);
  else TakeText(CurrentText);
}

void TFP_Str_Edit::ResetToDefault() { TakeText(DefaultText); }

void TFP_Str_Edit::WebValue(const std::string& text) {
  SetEditText(text);
  ApplyInput();
}

void TFP_Str_Edit::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  panel::WriteSize(w, *this);
  w.WriteString(DefaultText);
  w.WriteRawUInt32(static_cast<std::uint32_t>(HintergrundFarbe));
  w.WriteRawUInt32(static_cast<std::uint32_t>(TextColor));
}

void TFP_Str_Edit::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  panel::ReadSize(r, *this);
  DefaultText = r.ReadString();
  HintergrundFarbe = static_cast<TColor>(r.ReadRawUInt32());
  TextColor = static_cast<TColor>(r.ReadRawUInt32());
  SetEditText(DefaultText);
  ColourEdit();
  // Streams before version 43 get a bevel one narrower, never below 0: 2 becomes 1, and 0 stays 0.
  if (version < 43) BevelWidth = std::max(0, BevelWidth - 1);
  ElementResized(0, 0, Width, Height);
  update();
}

int TFP_Str_Edit::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, 18180);
  sheet.AddColor(Translate("Farbe"), TextColor);
  if (!BisteTransparent && !AdaptBackground) sheet.AddColor(Translate("Hintergrund"), HintergrundFarbe);
  sheet.AddEdit(Translate("Vorgabe"), DefaultText, 0, 190);
  panel::AddHotkeyRows(sheet, *this);
  panel::AddHintRows(*this);
  return Default_Dlg().ShowModal();
}

void TFP_Str_Edit::SaveState(TIniFile& ini, const std::string& prefix) {
  // Only accepted text is saved; what is typed but not yet applied is not part of the state.
  ini.WriteString(prefix + "." + Designation, "Value", CurrentText);
}

bool TFP_Str_Edit::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string section = prefix + "." + Designation;
  bool result = true;
  if (checkOnly) {
    result = ini.ValueExists(section, "Value");
  } else {
    CurrentText = ini.ReadString(section, "Value", "");
    // Without this, the ApplyInput below would overwrite the loaded text with the field's old
    // content.
    SetEditText(CurrentText);
    if (OnSetWert) OnSetWert(this);
  }
  ApplyInput();
  return result;
}
