/*
 * Checks when a THotkey fires and how typed text becomes bytes. The hotkey tests set a key and
 * modifiers, feed KeyDown and KeyUp, and count the callbacks through a Counter; Pressed carries
 * the state from one call to the next, so the order of the calls matters. The parser tests run a
 * table of texts through ParseByteSequence, then check the hex and decimal helpers on their own.
 */
#include <gtest/gtest.h>

#include "core/ByteSequence.h"
#include "core/Hotkey.h"

namespace {

constexpr std::uint16_t kA = 'A';

struct Counter {
  int down = 0, up = 0;
  // Both callbacks capture this, so the Counter must outlive any key call made on h.
  void Attach(THotkey& h) {
    h.OnKeyDown = [this](THotkey*) { ++down; };
    h.OnKeyUp = [this](THotkey*) { ++up; };
  }
};

TEST(Hotkey, CtrlAFiresOnExactlyCtrlA) {
  THotkey h;
  Counter c;
  c.Attach(h);
  h.KeyCode = kA;
  h.Modifiers = ss::Ctrl;
  h.KeyDown(kA, 0);
  h.KeyDown(kA, ss::Ctrl | ss::Shift);
  h.KeyDown(kA, ss::Ctrl | ss::Left);  // a mouse button is held
  h.KeyDown('B', ss::Ctrl);
  EXPECT_EQ(c.down, 0);
  EXPECT_FALSE(h.Pressed);
  h.KeyDown(kA, ss::Ctrl);
  EXPECT_EQ(c.down, 1);
  EXPECT_TRUE(h.Pressed);
  h.KeyDown(kA, ss::Ctrl);  // auto-repeat without a key-up
  EXPECT_EQ(c.down, 1);
  h.KeyUp('B');
  EXPECT_TRUE(h.Pressed);
  h.KeyUp(kA);  // whatever the modifiers are by now
  EXPECT_EQ(c.up, 1);
  EXPECT_FALSE(h.Pressed);
  // Pressed is already false, so a second key-up is not counted.
  h.KeyUp(kA);
  EXPECT_EQ(c.up, 1);
  h.KeyDown(kA, ss::Ctrl);
  EXPECT_EQ(c.down, 2);
}

TEST(Hotkey, WithoutKeyNeverFires) {
  THotkey h;
  Counter c;
  c.Attach(h);
  h.KeyDown(0, 0);
  h.KeyUp(0);
  EXPECT_EQ(c.down + c.up, 0);
  EXPECT_EQ(h.ActionIndex, 0);
  EXPECT_FALSE(h.Pressed);
}

TEST(Hotkey, KeyListAndIndices) {
  const auto& list = HotkeyKeyList();
  ASSERT_EQ(list.size(), 38u);
  EXPECT_EQ(list[1], " < 0 >");
  EXPECT_EQ(list[10], " < 9 >");
  EXPECT_EQ(list[11], " < A >");
  EXPECT_EQ(list[36], " < Z >");
  EXPECT_EQ(list[37], "<SPC>");
  // Index 0 means no key; 1 to 10 are the digits, 11 to 36 the letters and 37 the blank, so each
  // index must survive the way to a key code and back.
  for (int i = 1; i <= 37; ++i) EXPECT_EQ(KeyCodeToIndex(IndexToKeyCode(i)), i);
  EXPECT_EQ(IndexToKeyCode(-1), 0);
  EXPECT_EQ(IndexToKeyCode(0), 0);
  EXPECT_EQ(IndexToKeyCode(38), 0);
  EXPECT_EQ(KeyCodeToIndex(0), 0);
  EXPECT_EQ(KeyCodeToIndex('a'), 0);
  EXPECT_EQ(KeyCodeToIndex(32), 37);
  EXPECT_EQ(IndexToKeyCode(11), 'A');
  EXPECT_EQ(IndexToKeyCode(1), '0');
}

struct BytesCase {
  const char* text;
  std::vector<std::uint8_t> bytes;
};

void PrintTo(const BytesCase& c, std::ostream* os) { *os << '[' << c.text << ']'; }

class ParseBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(ParseBytes, Gives) { EXPECT_EQ(ParseByteSequence(GetParam().text), GetParam().bytes) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseBytes,
    ::testing::Values(BytesCase{"$0D $0A", {0x0D, 0x0A}}, BytesCase{"\"OK\" 13", {0x4F, 0x4B, 0x0D}},
                      BytesCase{"$1234", {0x12}}, BytesCase{"$41\"B\"", {0x41}},  // "$" runs to the blank
                      BytesCase{"", {}}, BytesCase{"   ", {}}, BytesCase{"$", {0}}, BytesCase{"300", {0}},
                      BytesCase{"2.5", {25}}, BytesCase{"\"\"", {}}, BytesCase{"\"a b\"", {'a', ' ', 'b'}},
                      BytesCase{"\"AB 13", {'A', 'B', ' ', '1', '3'}},  // an unclosed quote takes the rest
                      BytesCase{"1\"x\"", {1}}, BytesCase{"\"x\"\"y\"", {'x', 'y'}},
                      BytesCase{"$zz $0f", {0, 0x0F}}, BytesCase{"  7   8 ", {7, 8}},
                      // one byte per character: Windows-1252, "?" where it has none
                      BytesCase{"\"\xC3\xA4\xE2\x82\xAC\"", {0xE4, 0x80}}, BytesCase{"\"\xE2\x86\x92\"", {'?'}},
                      BytesCase{"\"\xFF\"", {'?'}}));

TEST(ByteValues, HexToWordTakesTheLastFourCharacters) {
  struct Case {
    const char* text;
    std::uint16_t word;
  };
  // A character that is no hex digit counts as 0 but keeps its place: "1G" is 1 * 16 + 0 = 16.
  for (const Case& c : {Case{"", 0}, Case{"ff", 255}, Case{"1G", 16}, Case{"ABCDE", 0xBCDE}, Case{"12345", 0x2345},
                        Case{"FFFF", 0xFFFF}, Case{"x-1", 1}})
    EXPECT_EQ(HexToWord(c.text), c.word) << c.text;
}

TEST(ByteValues, HexAndDecimal) {
  // Here other characters are skipped and the first two hex digits count, so "x1y2z3" gives 0x12.
  EXPECT_EQ(HexByteValue("x1y2z3"), 0x12);
  EXPECT_EQ(HexByteValue("f"), 15);
  EXPECT_EQ(HexByteValue("gh"), 0);
  // The point is dropped and the digits join to 25; a number above 255 gives 0.
  EXPECT_EQ(DecimalByteValue("2.5"), 25);
  EXPECT_EQ(DecimalByteValue("255"), 255);
  EXPECT_EQ(DecimalByteValue("256"), 0);
  EXPECT_EQ(DecimalByteValue("99999999999999999999"), 0);
  EXPECT_EQ(DecimalByteValue("abc"), 0);
  EXPECT_EQ(HighNibble(0xA5), 0xA);
  EXPECT_EQ(LowNibble(0xA5), 0x5);
}

}  // namespace
