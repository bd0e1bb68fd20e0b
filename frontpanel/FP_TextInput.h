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

class TASCII_Display : public TPanelElement {
 public:
  static constexpr std::size_t kMaxLines = 500;

  TASCII_Display();

  QPlainTextEdit* Memo;
  // The font of the text area; its colour is the text colour.
  TFont TextFont;
  // The text area's own background, which the record stores.
  TColor AreaColor = 0x09EAB7;

  // One received character: 7 beeps, 8 takes the last character of the last line
  // back, 10 is ignored, 13 starts a line (the oldest goes beyond 500), 18 clears.
  void PutChar(std::uint8_t code);
  void Clear();
  const std::deque<std::string>& Lines() const { return lines_; }
  void HotkeyDown(THotkey* hotkey);
  void ApplyFont();

  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
  void SetHintergrundFarbe(TColor color) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void WriteDetailHtml(TStringList& lines) override;

 private:
  void ColourArea();
  // The lines are the text; the area shows them and follows each change.
  std::deque<std::string> lines_;
};

class TTastatur : public TPanelElement {
 public:
  TTastatur();
  ~TTastatur() override;

  TColor ZeichenFarbe = 0x00FF00;
  QPlainTextEdit* Memo;
  TFont TextFont;
  // The Windows-1252 code of the last character typed.
  std::uint8_t LastKey = 0;
  bool KeyHeld = false;

  // A key typed into the area: `text` is what it types (empty for none).
  void KeyPressed(int qtKey, const std::string& text);
  void KeyReleased();
  void Clear();
  void HotkeyDown(THotkey* hotkey);
  void SetZeichenFarbe(TColor colour);
  void ApplyFont();

  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
  void SetHintergrundFarbe(TColor color) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ColourArea();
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
