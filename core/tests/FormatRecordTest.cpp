// Stored forms of number formats and hot keys, byte for byte, and help pages.
#include <gtest/gtest.h>

#include <vector>

#include "core/Colors.h"
#include "core/DataFiles.h"
#include "core/Format.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "testsupport/platform/FileBytes.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"

namespace {

// Copies the stream's whole memory whatever the current position is, so it can be called right
// after writing, without a seek.
std::vector<std::uint8_t> Bytes(TMemoryStream& m) { return {m.Memory(), m.Memory() + m.Size()}; }

TEST(FormatRecord, WritesTypedValuesInOrder) {
  TFormat f;
  f.Kind = fk::Fixed | fk::NoLeadingZeros | 0x80;  // the eighth bit is not stored
  f.Digits = 3;
  f.Decimals = 2;
  f.PlusSign = true;
  f.Prefix = "U=";
  f.Suffix = " V";
  // The inner block ends the writer's life before the bytes are compared, so nothing it does on
  // destruction can come too late.
  TMemoryStream m;
  {
    TWriter w(m);
    f.WriteToStream(w);
  }
  // Each value is a type byte followed by its data: 2 announces a one-byte integer, 9 and 8 stand
  // alone for true and false, and 6 is followed by a length and the characters, so "U=" becomes 6,
  // 2, 'U', '='.
  const std::vector<std::uint8_t> expected = {
      2, 1, 2, 3, 2, 2,                        // version 1, digits, decimals
      9, 9, 8, 8, 8, 8, 8,                     // kind bits 0..6
      9,                                       // plus sign
      6, 2, 'U', '=', 6, 2, ' ', 'V'};         // prefix, suffix
  EXPECT_EQ(Bytes(m), expected);
}

TEST(FormatRecord, ReadKeepsTheEighthBit) {
  TFormat f;
  f.Kind = fk::Hex | fk::Fixed;
  f.Digits = 12;
  f.Decimals = 0;
  f.Prefix = "Temperatur ä: ";
  TMemoryStream m;
  {
    TWriter w(m);
    f.WriteToStream(w);
  }
  m.Seek(0, soFromBeginning);
  TFormat g;
  // The target starts with two bits set that the record does not hold as true. Reading must clear
  // Binary, which is stored as false, and leave 0x80 alone, which is not stored at all.
  g.Kind = 0x80 | fk::Binary;
  TReader r(m);
  g.ReadFromStream(r);
  EXPECT_EQ(g.Kind, 0x80 | fk::Hex | fk::Fixed);
  // The eighth bit is masked off so that the whole formats can be compared, prefix and decimals
  // included.
  g.Kind &= 0x7F;
  EXPECT_EQ(g, f);
}

TEST(FormatRecord, TruncatedRecordThrows) {
  TFormat f;
  TMemoryStream m;
  {
    TWriter w(m);
    f.WriteToStream(w);
  }
  // The last field can no longer be read in full, and the reader must throw rather than leave a
  // half-filled format unnoticed.
  m.SetSize(m.Size() - 3);
  m.Seek(0, soFromBeginning);
  TReader r(m);
  TFormat g;
  EXPECT_THROW(g.ReadFromStream(r), EReadError);
}

TEST(HotkeyRecord, WritesKeyShiftCtrlAltAction) {
  THotkey h;
  h.KeyCode = 'Q';
  h.Modifiers = ss::Ctrl | ss::Alt;
  h.ActionIndex = 300;
  TMemoryStream m;
  {
    TWriter w(m);
    h.WriteToStream(w);
  }
  // 'Q' fits one byte and gets type 2. The action 300 does not, so it gets type 3 and two bytes,
  // low one first: 0x2C + 0x01 * 256 = 300.
  EXPECT_EQ(Bytes(m), (std::vector<std::uint8_t>{2, 'Q', 8, 9, 9, 3, 0x2C, 0x01}));
  m.Seek(0, soFromBeginning);
  THotkey g;
  // Shift is stored as false and must go.
  g.Modifiers = ss::Shift | 0x40;  // bits beyond the three modifiers survive
  TReader r(m);
  g.ReadFromStream(r);
  EXPECT_EQ(g.KeyCode, 'Q');
  EXPECT_EQ(g.Modifiers, ss::Ctrl | ss::Alt | 0x40);
  EXPECT_EQ(g.ActionIndex, 300);
}

TEST(HotkeyRecord, StoredKeyCodeIsKept) {
  struct Case {
    std::int32_t stored;
    std::uint16_t key;
  };
  // Escape is not in the key list but a stored one still matches its key; no 16-bit code is no key.
  for (const Case& c : {Case{0x1B, 0x1B}, Case{0xFFFF, 0xFFFF}, Case{0x10000, 0}, Case{-1, 0}}) {
    TMemoryStream m;
    {
      TWriter w(m);
      // The record is written by hand in the order key, shift, ctrl, alt, action, because a 16-bit
      // key code could not carry 0x10000 or -1 into the stream.
      w.WriteInteger(c.stored);
      w.WriteBoolean(false);
      w.WriteBoolean(false);
      w.WriteBoolean(false);
      w.WriteInteger(1);
    }
    m.Seek(0, soFromBeginning);
    THotkey h;
    TReader r(m);
    h.ReadFromStream(r);
    EXPECT_EQ(h.KeyCode, c.key) << c.stored;
    // The action is still read correctly after a key that was turned into 0.
    EXPECT_EQ(h.ActionIndex, 1);
  }
}

TEST(Help, OpensThePageOfTheContextWhenPresent) {
  const TTempDir dir;
  WriteBytes(dir / "help" / "18110.html", "<html></html>");
  globals::ProgramDir = dir.Path();
  TRecordingShell shell;
  ShowHelpContext(18110);
  // There is no page 4711 in the folder, so this call must leave no trace in the shell's list.
  ShowHelpContext(4711);
  ASSERT_EQ(shell.Calls.size(), 1u);
  EXPECT_EQ(shell.Calls[0].Target, (dir / "help" / "18110.html").string());
}

}  // namespace

#include "platform/Graphics.h"

namespace {

TEST(Gradient, HorizontalRunsFromFirstToSecondColour) {
  TBitmap bmp(110, 10);
  TCanvas& c = bmp.Canvas();
  c.Brush.Color = clr::Lime;
  // The span is 100 pixels wide, and the pixel at offset n gets n/100 of the way. Offset 50 gives
  // (100, 50, 25); the last one, 99, gives (198, 99, 49), as 49.5 loses its fraction. The second
  // colour itself is never reached.
  EXPECT_TRUE(GradientFillRect(c, TRect(5, 2, 105, 8), RGBColor(0, 0, 0), RGBColor(200, 100, 50), true, true));
  EXPECT_EQ(c.Pixels(5, 2), RGBColor(0, 0, 0));
  EXPECT_EQ(c.Pixels(55, 5), RGBColor(100, 50, 25));
  EXPECT_EQ(c.Pixels(104, 7), RGBColor(198, 99, 49));
  EXPECT_EQ(c.Pixels(105, 5), clr::White);  // right and bottom edges stay outside
  EXPECT_EQ(c.Pixels(50, 8), clr::White);
  EXPECT_EQ(c.Pixels(4, 5), clr::White);
  EXPECT_EQ(c.Brush.Color, clr::Lime);  // the caller's brush is kept
}

TEST(Gradient, VerticalAndSystemColours) {
  TBitmap bmp(4, 256);
  TCanvas& c = bmp.Canvas();
  GradientFillRect(c, TRect(0, 0, 4, 256), clr::White, clr::BtnFace, false, true);
  EXPECT_EQ(c.Pixels(2, 0), clr::White);
  EXPECT_EQ(c.Pixels(2, 128), RGBColor(246, 244, 236));  // half way to #ECE9D8
  // The fraction is cut from the change, not from the result: red falls from 255 to 236, half of
  // -19 is -9.5, cut to -9, which gives 246.
  EXPECT_EQ(c.Pixels(2, 255), RGBColor(237, 234, 217));
}

TEST(Gradient, WithoutGradientFillsSolid) {
  TBitmap bmp(10, 10);
  TCanvas& c = bmp.Canvas();
  GradientFillRect(c, TRect(0, 0, 10, 10), clr::Red, clr::Blue, true, false);
  EXPECT_EQ(c.Pixels(0, 0), clr::Red);
  EXPECT_EQ(c.Pixels(9, 9), clr::Red);
  // Unlike the gradient, the solid fill leaves its colour in the caller's brush.
  EXPECT_EQ(c.Brush.Color, clr::Red);
  EXPECT_TRUE(GradientFillRect(c, TRect(5, 5, 5, 9), clr::Red, clr::Blue, true, true));  // empty: nothing
}

}  // namespace
