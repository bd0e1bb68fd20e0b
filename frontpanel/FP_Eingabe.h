// The input elements: a hexadecimal (or decimal) digit counted up and down with
// wrap-around, a number typed into an edit and taken over by Enter, the button or
// leaving the edit, and a choice from a drop-down list of the user's texts. Their
// inner controls are Qt widgets coloured through their palettes.
#pragma once

#include <functional>
#include <string>

#include "frontpanel/FP_Element.h"
#include "frontpanel/LineInput.h"

class QComboBox;
class QToolButton;

class THexInput : public TImageMapElement {
 public:
  THexInput();

  QToolButton* PlusButton;
  QToolButton* MinusButton;
  std::uint32_t Stand = 0;
  TColor ZeichenFarbe = 0x00FF00;
  int Vorgabe = 0;
  bool DecimalRange = false;
  // The character last drawn for Stand.
  char DigitChar = '0';

  // 10 in the decimal range, 16 otherwise.
  int Limit() const { return DecimalRange ? 10 : 16; }
  // Below 0 is the maximum and the limit or above is 0, so counting wraps.
  void SetStand(std::int64_t value);
  void Increment();
  void Decrement();
  void HexKeyDown(std::uint16_t key);
  void HotkeyDown(THotkey* hotkey);
  void SetZeichenFarbe(TColor colour);
  void LayoutButtons();
  int ButtonHeight() const;

  void Paint(TCanvas& canvas) override;
  void ElementResized(int, int, int, int) override { LayoutButtons(); }
  void SetBisteTransparent(bool flag) override;
  void ResetToDefault() override { SetStand(Vorgabe); }
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void WriteControlsHtml(TStringList& lines) override;
  void WebAction(int code) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ColourButtons();
};

class TNumEingabe : public TLineInput {
 public:
  TNumEingabe();

  // Called whenever a value was taken over; the component sets it.
  std::function<void(TNumEingabe*)> OnSetWert;
  TColor ZeichenFarbe = 0xFFFF00;
  // The next key other than Enter empties the edit first.
  bool ClearOnKey = true;
  double Value = 0;
  double Vorgabe = 0;

  // " " and the value's number text, as the edit shows a value.
  static std::string NumberText(double value);
  // Any text to a value; numbers beyond the double range become the largest finite
  // double of their sign.
  static double TextToValue(std::string_view text);
  // Takes the edit's text over as the value and shows it in the number format.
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
  TColor InputTextColour() const override { return ZeichenFarbe; }
  void KeyTyped(int key) override;

 private:
  void TakeValue(double value);
};

class TAuswahlliste : public TPanelElement {
 public:
  TAuswahlliste();

  TColor ZeichenFarbe = 0x00FF00;
  int Vorgabe = 0;
  QComboBox* Combo;
  // The chosen item, -1 none.
  int SelectedIndex = 0;
  // Called after the property dialog; the component fits its outputs to the items.
  std::function<void(TAuswahlliste*)> OnListChanged;

  int ItemCount() const;
  std::string Text() const;
  std::vector<std::string> Items() const;
  void SetItems(const std::vector<std::string>& items);
  // An index outside the items chooses none.
  void Select(int index);
  void TakeIndex();
  void SetZeichenFarbe(TColor colour);
  void HotkeyDown(THotkey* hotkey);
  // The element is as high as its list box and its frame.
  void FitHeight();

  void Paint(TCanvas& canvas) override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
  void ResetToDefault() override;
  bool GetBisteVSkalierbar() const override { return false; }
  void SetHintergrundFarbe(TColor color) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void WriteDetailHtml(TStringList& lines) override;
  void WriteImageHtml(TStringList& lines) override { WriteControlsHtml(lines); }
  void WriteControlsHtml(TStringList& lines) override;
  void WebValue(const std::string& text) override;

 private:
  void ColourCombo();
};
