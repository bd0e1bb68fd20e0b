// The text elements: a read-only text area that shows the characters a circuit
// sends one by one, a keyboard field that remembers the last character typed
// into it, and a one-line text input whose typed text becomes its value only when
// taken over (Enter, the button or leaving the edit).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "frontpanel/FP_Element.h"
#include "frontpanel/LineInput.h"
#include "platform/Graphics.h"

class QPlainTextEdit;

// What the two text areas share: the area filling the element inside its bevels,
// its font, the hot key that clears it, and their record and dialog.
class TTextAreaElement : public TPanelElement {
 public:
  QPlainTextEdit* Memo;
  // The font of the text area; its colour is the text colour.
  TFont TextFont;

  virtual void Clear();
  void HotkeyDown(THotkey* hotkey);
  void ApplyFont();

  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;

 protected:
  explicit TTextAreaElement(TColor textColour);
  // The background the area shows and the record stores.
  virtual TColor AreaBackground() const = 0;
  // A background read from a record.
  virtual void TakeAreaBackground(TColor colour) = 0;
  void ColourArea();
};

class TASCII_Display : public TTextAreaElement {
 public:
  static constexpr std::size_t kMaxLines = 500;

  TASCII_Display();

  // The text area's own background, which the record stores.
  TColor AreaColor = 0x09EAB7;

  // One received character: 7 beeps, 8 takes the last character of the last line
  // back, 10 is ignored, 13 starts a line (the oldest goes beyond 500), 18 clears.
  void PutChar(std::uint8_t code);
  void Clear() override;
  const std::deque<std::string>& Lines() const { return lines_; }

  void SetHintergrundFarbe(TColor color) override;
  void WriteDetailHtml(TStringList& lines) override;

 protected:
  TColor AreaBackground() const override { return AreaColor; }
  void TakeAreaBackground(TColor colour) override { AreaColor = colour; }

 private:
  // The lines are the text; the area shows them and follows each change.
  std::deque<std::string> lines_;
};

class TTastatur : public TTextAreaElement {
 public:
  TTastatur();
  ~TTastatur() override;

  TColor ZeichenFarbe = 0x00FF00;
  // The Windows-1252 code of the last character typed.
  std::uint8_t LastKey = 0;
  bool KeyHeld = false;

  // A key typed into the area: `text` is what it types (empty for none).
  void KeyPressed(int qtKey, const std::string& text);
  void KeyReleased();
  void SetZeichenFarbe(TColor colour);

  void SetHintergrundFarbe(TColor color) override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  TColor AreaBackground() const override { return HintergrundFarbe; }
  void TakeAreaBackground(TColor colour) override { SetHintergrundFarbe(colour); }
};

class TFP_Str_Edit : public TLineInput {
 public:
  TFP_Str_Edit();

  // Called whenever a value was set; the component puts CurrentText on its output.
  std::function<void(TFP_Str_Edit*)> OnSetWert;
  TColor TextColor = 0xFFFF00;
  std::string DefaultText;
  // The accepted value.
  std::string CurrentText;

  void ApplyInput() override;
  void HotkeyDown(THotkey* hotkey);

  void ResetToDefault() override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void WebValue(const std::string& text) override;

 protected:
  TColor InputTextColour() const override { return TextColor; }

 private:
  // Shows a value set from outside and takes it over.
  void TakeText(const std::string& text);
};
