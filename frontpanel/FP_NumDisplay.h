// Panel elements that show numbers and texts: the numeric display (a value in
// fixed-width cells with its unit, scaled to an engineering prefix on request, or
// a plain aligned text), its segment-LED variant whose colour the circuit sets,
// and the text display. Also the raw font block several element records share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Format.h"
#include "core/Text.h"
#include "frontpanel/FP_Element.h"
#include "platform/Graphics.h"

class TLedLabel;
class TPropScrollbox;

// Font name (short string of 31), height (int16), style byte, colour; reading
// applies the colour only when it is not negative.
void WriteFontRecord(TWriter& writer, const TFont& font);
void ReadFontRecord(TReader& reader, TFont& font);

struct TAutoRanged {
  double Value = 0;
  std::string Unit;
};
// The value scaled into p, n, µ, m, (none), k, M or G; 1e-12 and less in magnitude is 0.
TAutoRanged ApplyAutoRange(double value, const std::string& unit);

// Where the numeric mode draws each character of `text`: cells of `cellWidth` from
// f - 3/4 cell, a "+" right-aligned in its cell, "," and "." a quarter cell in.
// The last entry is where the unit goes.
std::vector<int> NumTextPositions(std::string_view text, int frame, int cellWidth, int plusWidth);

struct TNumDirtyInput {
  std::string_view OldText, NewText, OldUnit, NewUnit;
  int CellWidth = 0, PlusWidth = 0, Frame = 0, Width = 0, Height = 0;
};
// What a display update must repaint: the bands of changed characters (or the whole
// inner area when the length changed), then the band right of the text when the
// unit changed.
std::vector<TRect> NumDisplayDirtyRects(const TNumDirtyInput& in);

class TNumDisplay : public TPanelElement {
 public:
  TNumDisplay();

  enum TAlignment : int { taLeft = 0, taRight = 1, taCenter = 2 };

  TFont Font;
  TFormat Format;
  bool AutoRange = false;
  // 0 numeric, 1 text.
  std::uint8_t DisplayMode = 0;
  int Alignment = taCenter;

  const std::string& NDEinheit() const { return unit_.Text(); }
  void SetNDEinheit(std::string_view unit);
  double NDValue() const { return value_; }
  void SetNDValue(double value);
  std::uint8_t NDFormat() const { return Format.Kind; }
  void SetNDFormat(std::uint8_t kind);
  int NDVorKomma() const { return vorKomma_; }
  void SetNDVorKomma(int value);
  int NDNachKomma() const { return nachKomma_; }
  void SetNDNachKomma(int value);
  bool NDEingeschaltet() const { return on_; }
  void SetNDEingeschaltet(bool on);
  const std::string& NDUserText() const { return userText_; }
  void SetNDUserText(const std::string& text);

  const std::string& DisplayText() const {
    SettleText();
    return displayText_;
  }
  // The unit as shown: with its prefix when AutoRange scales.
  const std::string& ShownUnit() const {
    SettleText();
    return AutoRange ? ranged_.Unit : unit_.Text();
  }
  const TAutoRanged& Ranged() const {
    SettleText();
    return ranged_;
  }
  int CellWidth() const { return cellWidth_; }

  // Makes the text of the value; `repaint`: asks to paint the characters that changed.
  void UpdateDisplay(bool repaint = true);
  void MeasureDigitCell();

  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SetHintergrundFarbe(TColor color) override;
  void SetBoundMode(TElementMode mode) override;
  void ElementResized(int, int, int, int) override { MeasureDigitCell(); }

 protected:
  // The user text, decorated by the format when the kind is unformatted.
  std::string ShownUserText() const;
  bool TextMode() const { return DisplayMode == 1 || (Format.Kind & fk::Unformatted); }
  // The LED display draws its text on its label instead.
  bool drawnBySubclass_ = false;
  // Called after every change of what is shown. A class that needs it at once
  // (its own controls show the text) sets textAtOnce_.
  virtual void DisplayChanged() {}
  bool textAtOnce_ = false;
  void AddFormatRows(TPropScrollbox& sheet, std::string& unit);

 private:
  // A new value's text is made when it is painted or asked for: a value that
  // changes in every cycle costs its text once per frame, not once per cycle.
  void SettleText() const {
    // The whole text area was asked to be painted when the value came.
    if (textPending_) const_cast<TNumDisplay*>(this)->UpdateDisplay(false);
  }
  bool textPending_ = false;
  TRawShortString<255> unit_;
  double value_ = 0;
  bool on_ = true;
  std::string userText_;
  std::string prevText_;
  std::string prevUnit_;
  std::string displayText_;
  TAutoRanged ranged_;
  int cellWidth_ = 0;
  int plusWidth_ = 0;
  int vorKomma_ = 0;
  int nachKomma_ = 0;
  TCanvas measure_;
};

class TLEDDisplay : public TNumDisplay {
 public:
  TLEDDisplay();

  std::uint8_t Red = 0, Green = 0, Blue = 0;
  TLedLabel& Label() { return *label_; }
  const TLedLabel& Label() const { return *label_; }
  // The label's text for what the display shows.
  std::string LedCaption() const;

  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SetBisteTransparent(bool flag) override;
  void SetHintergrundFarbe(TColor color) override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;

 protected:
  void DisplayChanged() override;

 private:
  void AlignLabel();
  TLedLabel* label_;
};

class TTDisplay : public TNumDisplay {
 public:
  TTDisplay();
};
