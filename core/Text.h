// Free text labels on a sheet, and the fixed-size ShortString fields that
// labels, macros and macro pins keep.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/Bauteil.h"
#include "platform/Graphics.h"

// The text a ShortString[n] field holds after `text` was assigned to it:
// characters without a Windows-1252 byte become "?", and it is cut to n bytes.
std::string ShortStringValue(std::string_view text, int n);

// A ShortString field of a raw record block. Files from older programs carry
// stale bytes behind the length byte; they are written back as they came
// while the text stays the same, and only a new text is written zero-padded.
template <int N>
class TRawShortString {
 public:
  const std::string& Text() const { return text_; }
  void SetText(std::string_view text);
  // Length byte clamped to N.
  void ReadFrom(TReader& reader);
  void WriteTo(TWriter& writer) const;

 private:
  std::string text_;
  // The bytes as last read; valid while text_ is what they decode to.
  std::array<std::uint8_t, N + 1> raw_{};
  bool rawValid_ = false;
};

struct TLabelDialog {
  std::string Caption;
  int HelpContext = 0;
  std::string Text;
  int MaxLength = 50;
  int EditWidth = 190;
  // The size row shows the font's size; name, style and colour rows edit the font.
  TFont Font;
};

namespace dialogs {

// Shows the label dialog modally and returns its modal result; on OK it
// writes the rows back into the data, on Cancel it leaves them. While none is
// installed the dialog counts as cancelled.
inline std::function<int(TLabelDialog&)> EditLabel;

}  // namespace dialogs

class TText : public TBauteil {
 public:
  TText();

  // Width and height are those of the last paint.
  int Width = 200;
  int Height = 200;
  std::function<void(TText*)> OnNeuZeichnen;
  TFont Font;

  const std::string& Text() const { return FText.Text(); }
  // Cut to 50 bytes of Windows-1252.
  void SetText(std::string_view text) { FText.SetText(text); }

  void Paint(TCanvas& canvas) override;
  // p in device pixels of the canvas.
  bool HitTest(TPoint p, const TCanvas& canvas) const;
  std::optional<TPoint> HitPinEnd(TPoint) const override { return std::nullopt; }
  void MoveBy(TPoint offset) override;
  TRect GetBounds() const override { return {X, Y, X + Width, Y + Height}; }
  // TextLabelRecord: Tag, then a raw block of 94 bytes.
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  std::string GetHint() const override;

 private:
  // Mirrors Font.Name for its stored bytes.
  TRawShortString<31> FFontName;
  TRawShortString<50> FText;
};
