/*
 * Text labels and the fixed-size string fields they are stored in. A new text is passed through
 * Windows-1252 bytes and back, so the string in memory is what the record can hold. Painting
 * measures the label and stores its width and height, which the bounds and the hit test then use.
 * Writing and reading go through the same fields in the same order, so a change to one needs the
 * same change in the other.
 */
#include "core/Text.h"

#include <algorithm>

#include "core/SheetDialogs.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/ObjectStream.h"

std::string ShortStringValue(std::string_view text, int n) {
  std::string bytes = Utf8ToCp1252(text);
  // The cut counts Windows-1252 bytes, one per character, so it cannot split a character as a cut
  // in UTF-8 could. A negative n counts as 0; cast directly it would become a huge size and cut
  // nothing.
  if (bytes.size() > static_cast<std::size_t>(std::max(n, 0))) bytes.resize(static_cast<std::size_t>(std::max(n, 0)));
  return Cp1252ToUtf8(bytes);
}

// ---- TRawShortString ----

template <int N>
void TRawShortString<N>::SetText(std::string_view text) {
  std::string value = ShortStringValue(text, N);
  // An equal text must leave rawValid_ alone, or the bytes read from the file would be lost at the
  // next write.
  if (value == text_) return;
  text_ = std::move(value);
  rawValid_ = false;
}

template <int N>
void TRawShortString<N>::ReadFrom(TReader& reader) {
  reader.Read(raw_.data(), raw_.size());
  // With N = 5 and a length byte of 9, five characters are decoded and the field is later written
  // afresh from text_.
  const std::size_t used = std::min<std::size_t>(raw_[0], N);
  text_ = Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(raw_.data() + 1), used));
  // A length beyond the field is damage, not a stale byte: it is not written back.
  rawValid_ = raw_[0] <= N;
}

template <int N>
void TRawShortString<N>::WriteTo(TWriter& writer) const {
  if (rawValid_)
    writer.Write(raw_.data(), raw_.size());
  else
    writer.WriteShortString(text_, N);
}

// The member templates are defined in this file, so a field size used elsewhere needs its line
// here or the program does not link.
template class TRawShortString<5>;
template class TRawShortString<10>;
template class TRawShortString<31>;
template class TRawShortString<50>;
template class TRawShortString<60>;
template class TRawShortString<20>;
template class TRawShortString<255>;

// ---- TText ----

TText::TText() {
  FText.SetText("Text");
  Font.Name = "Arial";
  // Size 20 at 96 dpi: a character height of 27 sheet units.
  Font.SetSize(20);
  Font.Style = 0;
  Font.Color = clr::Black;
  FFontName.SetText(Font.Name);
  HasProperties = true;
  HelpContext = 9000;
}

void TText::Paint(TCanvas& canvas) {
  canvas.Font = Font;
  canvas.Brush.Style = bsClear;
  // The text starts 10 units in, which leaves 20 of the extra 30 to its right.
  Width = canvas.TextWidth(Text()) + 30;
  Height = canvas.TextHeight(Text());
  if (Selected) {
    canvas.Pen.Width = 2;
    canvas.Pen.Color = clr::Red;
    canvas.Pen.Style = psSolid;
    canvas.Rectangle(X + 2, Y + 2, X + Width - 2, Y + Height - 2);
    canvas.Font.Color = clr::Red;
  }
  canvas.TextOut(X + 10, Y, Text());
}

bool TText::HitTest(TPoint p, const TCanvas& canvas) const {
  const TRect b = GetBounds();
  // The bounds are in sheet units and p is in device pixels, so the corners are converted before
  // the comparison.
  const TPoint tl = canvas.LPtoDP(b.TopLeft());
  const TPoint br = canvas.LPtoDP(b.BottomRight());
  return TRect(tl, br).Contains(p);
}

void TText::MoveBy(TPoint offset) {
  X += offset.X;
  Y += offset.Y;
}

void TText::WriteToStream(TStream& stream, TWriter& writer) {
  TBauteil::WriteToStream(stream, writer);
  // Font.Name can be changed directly, so the stored field catches up here. The raw block is 32 +
  // 2 + 1 + 4 + 2 + 2 + 51 = 94 bytes.
  FFontName.SetText(Font.Name);
  FFontName.WriteTo(writer);
  writer.WriteRawInt16(static_cast<std::int16_t>(Font.Height));
  writer.WriteRawUInt8(static_cast<std::uint8_t>(Font.Style & 0x0F));
  writer.WriteRawUInt32(static_cast<std::uint32_t>(Font.Color));
  // The record holds 16 bits of each coordinate; the sheet is 20000 units wide.
  writer.WriteRawInt16(static_cast<std::int16_t>(X));
  writer.WriteRawInt16(static_cast<std::int16_t>(Y));
  FText.WriteTo(writer);
}

void TText::ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) {
  TBauteil::ReadFromStream(stream, reader, version);
  FFontName.ReadFrom(reader);
  const int height = reader.ReadRawInt16();
  const std::uint8_t style = reader.ReadRawUInt8();
  const std::uint32_t color = reader.ReadRawUInt32();
  const int x = reader.ReadRawInt16();
  const int y = reader.ReadRawInt16();
  FText.ReadFrom(reader);
  // Taking the decoded name lets the next write find it unchanged and keep the bytes as read.
  Font.Name = FFontName.Text();
  Font.Height = height;
  Font.Style = style & 0x0F;
  Font.Color = static_cast<TColor>(color);
  X = x;
  Y = y;
}

int TText::EditProperties() { return dialogs::EditText ? dialogs::EditText(*this) : mrCancel; }

std::string TText::GetHint() const {
  if (Text().empty()) return "Text";
  return "Text\r\"" + Text() + "\"";
}
