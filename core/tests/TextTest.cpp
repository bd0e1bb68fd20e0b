// Text labels: their raw record, hint, bounds and hit test.
#include <gtest/gtest.h>

#include "core/Globals.h"
#include "platform/Dialogs.h"
#include "testsupport/core/StreamFixtures.h"
#include "testsupport/platform/FieldLength.h"

namespace {

// Takes a bare record as RecordOf gives it, without the class name that a sheet writes before it.
std::unique_ptr<TText> Read(const TBytes& bytes) {
  TMemoryStream m;
  m.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  m.SetPosition(0);
  auto t = std::make_unique<TText>();
  TReader r(m);
  t->ReadFromStream(m, r, 44);
  return t;
}

// Tag 0, then the 94 raw bytes.
TBytes LabelRecord(const std::string& font, std::int16_t height, std::uint8_t style, std::uint32_t color,
                   std::int16_t x, std::int16_t y, std::uint8_t textLength, const std::string& textBytes) {
  TBytes b = {0x02, 0x00, FieldLength(font, 31)};
  b.insert(b.end(), font.begin(), font.end());
  // The font name has 32 bytes, its length byte and 31 characters, padded with zeros. With the two
  // tag bytes before it the field ends at 34.
  b.resize(2 + 32, 0);
  auto le = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Cast to 16 bits before it is widened, so a negative height keeps its two low bytes: -27 is
  // 0xFFE5 and is stored as E5 FF.
  le(static_cast<std::uint16_t>(height), 2);
  b.push_back(style);
  le(color, 4);
  le(static_cast<std::uint16_t>(x), 2);
  le(static_cast<std::uint16_t>(y), 2);
  b.push_back(textLength);
  // The text's room is 50 bytes, whatever its length byte says.
  FieldLength(textBytes, 50);
  const std::size_t start = b.size();
  b.insert(b.end(), textBytes.begin(), textBytes.end());
  // Padding is counted from the start of the text. The parts add up to 32 + 2 + 1 + 4 + 2 + 2 + 1
  // + 50 = 94 bytes behind the tag.
  b.resize(start + 50, 0);
  return b;
}

TEST(TextLabel, DefaultLabelRecord) {
  TText t;
  t.X = -5;
  t.Y = 30000;
  TBytes expected = {0x02, 0x00, 0x05, 0x41, 0x72, 0x69, 0x61, 0x6C};
  // The 8 bytes so far and 26 zeros reach the end of the font name at 34.
  expected.resize(expected.size() + 26, 0);
  // E5 FF is the height -27, FB FF is X = -5 and 30 75 is Y = 30000 (0x7530). 04 is the length of
  // "Text", whose field is filled with 46 zeros afterwards.
  for (std::uint8_t b : {0xE5, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFB, 0xFF, 0x30, 0x75, 0x04, 0x54, 0x65, 0x78, 0x74})
    expected.push_back(b);
  expected.resize(expected.size() + 46, 0);
  const TBytes bytes = RecordOf(t);
  ASSERT_EQ(bytes.size(), 2u + 94u);
  EXPECT_EQ(bytes, expected);

  auto read = Read(bytes);
  EXPECT_EQ(read->X, -5);
  EXPECT_EQ(read->Y, 30000);
  EXPECT_EQ(read->Font.Height, -27);
  EXPECT_EQ(read->Font.Name, "Arial");
  EXPECT_EQ(read->Text(), "Text");
  EXPECT_EQ(RecordOf(*read), bytes);
}

TEST(TextLabel, FieldsReadAsStored) {
  auto t = Read(LabelRecord("Courier New", 40, fsBold | fsUnderline, 0x00FF8000, 1200, -40, 3, "Pu\xE9"));
  EXPECT_EQ(t->Font.Name, "Courier New");
  EXPECT_EQ(t->Font.Height, 40);
  EXPECT_EQ(t->Font.Style, static_cast<TFontStyles>(fsBold | fsUnderline));
  EXPECT_EQ(t->Font.Color, static_cast<TColor>(0x00FF8000));
  EXPECT_EQ(t->X, 1200);
  EXPECT_EQ(t->Y, -40);
  // The record holds one byte, E9, for the last character; Text() gives it back as UTF-8.
  EXPECT_EQ(t->Text(), "Pu\u00E9");
}

TEST(TextLabel, OverlongLengthBytesAreClampedToTheFields) {
  const std::string fifty(50, 'x');
  std::string font(31, 'F');
  TBytes bytes = LabelRecord(font, -27, 0, 0, 0, 0, 200, fifty);
  bytes[2] = 200;  // font name length beyond its 31 bytes
  auto t = Read(bytes);
  EXPECT_EQ(t->Text(), fifty);
  // The name stops at its 31 characters and does not run on into the height behind it.
  EXPECT_EQ(t->Font.Name, font);
  // Written back with lengths that fit.
  const TBytes again = RecordOf(*t);
  EXPECT_EQ(again[2], 31);
  // The text's length byte lies behind the tag, the font name and 11 bytes of height, style,
  // colour and position.
  EXPECT_EQ(again[2 + 32 + 11], 50);
}

TEST(TextLabel, StaleBytesBehindTheTextSurviveUntilItIsEdited) {
  std::string stale = "Hi";
  // The length 9 is given because the piece starts with a NUL, at which a plain literal would end.
  stale += std::string("\0garbage\x7F", 9);
  const TBytes bytes = LabelRecord("Arial", -27, 0, 0, 0, 0, 2, stale);
  auto t = Read(bytes);
  EXPECT_EQ(t->Text(), "Hi");
  EXPECT_EQ(RecordOf(*t), bytes);
  t->SetText("Hi");
  EXPECT_EQ(RecordOf(*t), bytes) << "the same text keeps its bytes";
  t->SetText("Ho");
  // "Ho" is as long as "Hi", yet the bytes behind it are now zero: a changed text clears its whole
  // field.
  EXPECT_EQ(RecordOf(*t), LabelRecord("Arial", -27, 0, 0, 0, 0, 2, "Ho"));
}

TEST(TextLabel, CharactersWithoutAWindowsByteBecomeQuestionMarks) {
  TText t;
  t.SetText("\u03A9 = 5 \u00B0C");
  EXPECT_EQ(t.Text(), "? = 5 \u00B0C");
  const TBytes bytes = RecordOf(t);
  const std::size_t text = 2 + 32 + 11;
  EXPECT_EQ(bytes[text], 8);
  EXPECT_EQ(bytes[text + 1], '?');
  // The degree sign is the seventh of the eight characters, and the length byte stands before the
  // first.
  EXPECT_EQ(bytes[text + 7], 0xB0);
  t.SetText(std::string(60, 'a'));
  EXPECT_EQ(t.Text(), std::string(50, 'a'));
}

// Without the dialog library nothing is shown and nothing changes.
TEST(TextLabel, WithoutItsDialogEditingChangesNothing) {
  TText t;
  t.SetText("Motor");
  t.Font.Height = -27;
  int repaints = 0;
  t.OnNeuZeichnen = [&](TText*) { ++repaints; };
  EXPECT_EQ(t.EditProperties(), mrCancel);
  EXPECT_EQ(t.Text(), "Motor");
  EXPECT_EQ(t.Font.Height, -27);
  EXPECT_EQ(repaints, 0);
}

TEST(TextLabel, Hint) {
  TText t;
  EXPECT_EQ(t.GetHint(), "Text\r\"Text\"");
  t.SetText("");
  // An empty text leaves out the second line together with its quotes.
  EXPECT_EQ(t.GetHint(), "Text");
}

TEST(TextLabel, BoundsFollowTheLastPaint) {
  TText t;
  t.X = 100;
  t.Y = 200;
  // Before the first paint there is no measured size, and the bounds are 200 by 200.
  EXPECT_EQ(t.GetBounds(), TRect(100, 200, 300, 400));
  TRecordingCanvas canvas(2000, 2000);
  t.Selected = true;
  t.Paint(canvas);
  const int width = canvas.TextWidth("Text") + 30;
  EXPECT_EQ(t.Width, width);
  EXPECT_EQ(t.GetBounds(), TRect(100, 200, 100 + width, 200 + t.Height));
  const auto texts = canvas.CallsNamed("TextOut");
  ASSERT_EQ(texts.size(), 1u);
  // The text starts 10 to the right of X, within the 30 that the width adds to it.
  EXPECT_EQ(texts[0].Args, (std::vector<int>{110, 200}));
  EXPECT_EQ(texts[0].Font.Color, clr::Red);
  EXPECT_TRUE(t.HitTest({100, 200}, canvas));
  // The right edge no longer belongs to the label.
  EXPECT_FALSE(t.HitTest({100 + width, 200}, canvas));
  canvas.SetMapMode(mmAnisotropic);
  canvas.SetWindowExt(2, 2);
  canvas.SetViewportExt(1, 1);
  // Two logical units now make one device unit, so the device point (50, 100) is the label's
  // corner at (100, 200).
  EXPECT_TRUE(t.HitTest({50, 100}, canvas));
  EXPECT_FALSE(t.HitTest({100, 200}, canvas) && t.Height < 200);
}

TEST(TextLabel, ReadThroughTheSheetGetsTheRepaintHandler) {
  // This is a plain TEST without the StreamTest fixture, so it registers the classes itself.
  RegisterStreamTestClasses();
  TPlatine sheet;
  auto label = std::make_unique<TText>();
  label->X = 40;
  sheet.Add(std::move(label));
  const TBytes bytes = WriteSheet(sheet);
  // 2 bytes for the count, 7 for the name, 2 for the tag and 94 raw bytes: 105 in all, with no
  // panel flag behind a label.
  EXPECT_EQ(bytes.size(), 2 + NameBytes("TText").size() + 2 + 94);
  TPlatine read;
  ReadSheet(read, bytes);
  auto* t = dynamic_cast<TText*>(read.Objects.front());
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->Selected);
  EXPECT_TRUE(static_cast<bool>(t->OnNeuZeichnen));
  EXPECT_EQ(t->X, 40);
}

}  // namespace
