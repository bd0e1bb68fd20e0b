// The meters whose frames carry digit codes, LCD segments or BCD digits: the
// reference frames straight through the decoders and again through the real
// reception path (chunks split at random places inside the completion
// window), then the point, unit and prefix tables from frames built byte by
// byte, and each protocol's own rules.
#include "testsupport/hardware/MeterFixtures.h"

#include <cstring>
#include <random>
#include <sstream>

#include "hardware/meters/MM_DigitFrames.h"
#include "hardware/meters/MM_SegmentFrames.h"
#include "platform/Locale.h"

namespace {

using TExpectChannel = TMeterPin;

// "31 32 0A": the bytes of the hex pairs.
std::string Hex(std::string_view text) {
  // The pairs are split at white space, so the order in the text is the order of the bytes. Values
  // from 80 up turn negative where char is signed, which does not matter: the bit pattern is kept.
  std::istringstream in{std::string(text)};
  std::string out, pair;
  while (in >> pair) out += static_cast<char>(std::stoi(pair, nullptr, 16));
  return out;
}

// Decodes with a state made for this one call, so no earlier frame has any influence. A type
// without a row is reported as a failure and gives an empty reading, which lets the calling test
// go on instead of following a null pointer.
TFrameReading DecodeOnce(int type, std::string_view bytes) {
  TFrameState state;
  const TFrameRow* row = FrameRow(type);
  EXPECT_NE(row, nullptr) << type;
  return row ? DecodeFrame(*row, bytes, state) : TFrameReading{};
}

// Pins the separators for each test: the expected texts are written with a decimal point and no
// thousands separator, and would not match under a user locale with a comma.
class ByteFrameMeters : public MeterTest {
 protected:
  void SetUp() override {
    MeterTest::SetUp();
    userlocale::Override fixed;
    fixed.decimalSeparator = ".";
    userlocale::SetOverride(fixed);
    userlocale::SetThousandsOverride("");
  }
  // The overrides live outside the fixture, so both are taken back here; otherwise they would
  // still be in force after the test.
  void TearDown() override {
    userlocale::SetOverride(std::nullopt);
    userlocale::SetThousandsOverride(std::nullopt);
    MeterTest::TearDown();
  }
};

// One frame with the channels and the text it must give. Channel 0 is no measuring channel: it
// stands for the Error pin, 5.0 when set and 0 when clear.
struct TByteCase {
  const char* What;
  int Type;
  std::string Bytes;
  std::vector<TExpectChannel> Expect;  // channel 0: "Error"
  const char* Text;                   // nullptr: not looked at
};

// The high half of each byte is its place in the frame, 1 to E, and the low half is the data. A
// test that changes a byte must leave the high half as it is.
const std::string kVC8x0 = Hex("14 20 35 4D 5B 61 7F 82 97 A0 B0 C0 D4 E8");
const std::string kDT4000 = Hex("10 20 35 45 5B 69 7F 82 97 A0 B0 C0 D4 E0");
// The digits are read backwards from the low half of byte 4: 1 and 2 from 21, then 3 and 4 from
// 43, which makes 1234. Byte 2 places the point: 02 gives 1.234, while 14 in the negative frame
// gives -12.34.
const std::string kMS1280 = Hex("00 01 02 43 21 00 00 00 00");

// Takes the string by value, so the reference constants stay unchanged. The position must lie
// inside the frame.
std::string With(std::string s, std::size_t at, char byte) {
  s[at] = byte;
  return s;
}

// A VC 9x0 frame has five digits, then range, function, a 30 and the status. The first one has the
// digits 12349, range 2 and function 4: this function shows four digits, so the 9 is dropped, and
// point 1 with kilo gives 1.234 kOhm, 1234 on the channel. A status of 34 instead of 30 sets the
// minus.
std::vector<TByteCase> ReferenceFrames() {
  std::string vc8x0Blank = kVC8x0;
  // The low halves become 0 while the place halves 2 and 3 stay right. A digit blanked like this
  // is expected to read as overload: value 0 and Error 5.
  vc8x0Blank[1] = 0x20;
  vc8x0Blank[2] = 0x30;
  // The degree sign is the single byte B0. Its literal is split before the C because a hex escape
  // takes in the hex digits that follow, and C is one. The first UT70D frame has an extra E2 in
  // front which the decoder has to skip; both show 1234 from the four digits after byte 5 of the
  // frame proper.
  return {
      {"VC 9x0 resistance", 21, Hex("31 32 33 34 39 32 34 30 30"), {{1, 1234}, {0, 0}}, " 1.234 kOhm"},
      {"VC 9x0 millivolt", 21, Hex("31 32 33 34 35 30 33 30 30"), {{1, 0.12345}}, " 123.45 mV"},
      {"VC 9x0 overload", 21, Hex("30 3A 30 30 30 31 31 30 30"), {{1, 0}, {0, 5.0}}, " O.L V"},
      {"VC 9x0 minus", 21, Hex("31 32 33 34 39 32 34 30 34"), {{1, -1234}}, "-1.234 kOhm"},
      {"VC 820", 14, kVC8x0, {{1, 1.234}, {0, 0}}, "DC  1.234 V"},
      {"VC 820 blank digit", 14, vc8x0Blank, {{1, 0}, {0, 5.0}}, nullptr},
      {"VC 820 temperature", 14, With(kVC8x0, 13, '\xE1'), {{1, 1.234}}, " 1.234 \xB0" "C"},
      {"VC 820 percent", 14, With(kVC8x0, 10, '\xB4'), {{1, 1.234}}, "DC  1.234 %"},
      {"DT 4000 ZC", 20, kDT4000, {{1, 12.34}, {0, 0}}, "12.340 V"},
      {"DT 4000 ZC mid-frame start", 20, Hex("5B 69") + kDT4000, {{1, 12.34}}, "12.340 V"},
      {"MS-1280", 23, kMS1280, {{1, 1.234}, {2, 0}, {3, 0}}, "1.234 V"},
      {"MS-1280 negative, second display", 23, Hex("00 01 14 43 21 08 07 65 00"), {{1, -12.34}, {2, 567.0}}, "-12.34 V"},
      {"UT70D after 0xE2", 28, Hex("E2 80 D8 80 80 80 30 31 32 33 34 80 80"), {{1, 1.234}, {2, 0}}, " 1.234 V"},
      {"UT70D with zero bytes", 28, Hex("00 D8 00 00 00 00 01 02 03 04 00 00"), {{1, 1.234}, {2, 0}}, " 1.234 V"},
  };
}

// Feeds each frame to the decoder alone, with no line, timer or meter in between, so a failure
// here points at the decoding and not at the reception.
TEST_F(ByteFrameMeters, ReferenceFramesDecodeDirectly) {
  for (const TByteCase& c : ReferenceFrames()) {
    SCOPED_TRACE(c.What);
    const TFrameReading r = DecodeOnce(c.Type, c.Bytes);
    ASSERT_TRUE(r.Decoded);
    for (const TExpectChannel& e : c.Expect) {
      if (e.Channel == 0) {
        // A bare reading has no Error pin. The overload text takes its place: O.L counts as the
        // 5.0 expected on the pin.
        EXPECT_EQ(r.Text.find("O.L") != std::string::npos ? 5.0 : 0.0, e.Value) << "Error";
      } else {
        // The tolerance is relative above 1 and a fixed 1e-9 below it: about 1.2e-6 for 1234, but
        // 1e-9 for 0.12345.
        EXPECT_NEAR(r.Get(e.Channel), e.Value, 1e-9 * std::max(1.0, std::abs(e.Value))) << "channel " << e.Channel;
      }
    }
    if (c.Text) {
      EXPECT_EQ(r.Text, c.Text);
    }
  }
}

// Each frame goes through a started driver in two chunks. Stopping the driver and clearing the log
// after each case keeps one meter's traffic out of the next case.
TEST_F(ByteFrameMeters, ReferenceFramesDecodeThroughTheReceptionPath) {
  // The fixed seed makes the random cuts the same in each run, so a failure can be repeated.
  std::mt19937 random(53);
  for (const TByteCase& c : ReferenceFrames()) {
    SCOPED_TRACE(c.What);
    auto d = Started(c.Type);
    // Gives 1 to size - 1, so neither chunk is empty: a frame of nine bytes is cut after 1 to 8 of
    // them.
    const std::size_t cut = 1 + random() % (c.Bytes.size() - 1);
    const std::string_view bytes(c.Bytes);
    if (FrameRow(c.Type)->Receive == TFrameReceive::Positioned) {
      // Decoded in the receive event itself, whatever the chunks.
      Line().Push(Bytes(bytes.substr(0, cut)));
      Line().Push(Bytes(bytes.substr(cut)));
      // There is no window to wait for here. A display text that is no longer empty is the sign
      // that the frame has been decoded.
      ASSERT_TRUE(PollUntil([&] { return !d->Meter()->DisplayText.Get().empty(); }));
    } else {
      // Both chunks belong to one reading; a decoder that took the first one alone would find an
      // incomplete frame.
      Receive(*d, bytes.substr(0, cut), bytes.substr(cut));
    }
    ExpectReading(*d, c.Expect, c.Text);
    d->SimStop();
    Line().ClearLog();
  }
}

// Three steps on the same driver, each building on the one before: a good reading, an overload
// that leaves the value standing, and 18 bytes at once, twice the nine of a frame, which are
// thrown away as a whole.
TEST_F(ByteFrameMeters, MS1280OverloadKeepsTheValueAndALongBufferIsPurged) {
  auto d = Started(23);
  Receive(*d, std::string_view(kMS1280).substr(0, 4), std::string_view(kMS1280).substr(4));
  EXPECT_EQ(Channel(*d, 1), 1.234);
  EXPECT_EQ(Written(), "D") << "asks after each reading";
  // Byte 2 goes from 02 to 22: the low half with the point stays, and the added bit marks the
  // overload.
  const std::string over = With(kMS1280, 2, '\x22');
  Receive(*d, over);
  EXPECT_EQ(Channel(*d, 3), 5.0);
  EXPECT_EQ(Channel(*d, 1), 1.234) << "unchanged";
  EXPECT_EQ(d->Meter()->DisplayText.Get(), "O.L V");
  // Only the difference is checked, since the log may already hold purges from the start of the
  // driver.
  const int purges = Line().CountOf("Purge");
  Receive(*d, kMS1280, kMS1280);
  EXPECT_EQ(Line().CountOf("Purge"), purges + 1);
  EXPECT_EQ(d->Meter()->DisplayText.Get(), "----");
  EXPECT_EQ(d->Meter()->Buffer(), "");
  EXPECT_EQ(Channel(*d, 1), 1.234) << "nothing decoded";
  EXPECT_EQ(Error(*d), 5.0) << "reception cleared";
  d->SimStop();
}

// ---- frames built byte by byte as the meters send them ----

std::string VC9x0Frame(int f, int r, bool minus = false, std::string_view digits = "11111") {
  // Nine bytes: the digits at 0 to 4, the range at 5, the function at 6 and the status at 8, where
  // 4 is the minus. Range and function go into the low half of their byte, so they must lie
  // between 0 and 15.
  return std::string(digits) + static_cast<char>(0x30 | r) + static_cast<char>(0x30 | f) + "0" +
         static_cast<char>(minus ? 0x34 : 0x30);
}
std::string UT803Frame(char f, int r, int status = 0, std::string_view digits = "1111") {
  // Nine bytes, the range first: four digits follow, then the function character at 5 and the
  // status at 6. With the temperature function, status 8 selects Celsius and 0 Fahrenheit.
  return static_cast<char>(0x30 | r) + std::string(digits) + f + static_cast<char>(0x30 | status) + "\r\n";
}
std::string UT70BFrame(char f, int r, int status = 0, std::string_view digits = "1111") {
  // Twelve bytes. The head is that of the UT803 frame, but four zeros follow the status and a CR
  // alone ends it.
  return static_cast<char>('0' + r) + std::string(digits) + f + static_cast<char>(0x30 | status) + "0000\r";
}
std::string UT61EFrame(char f, int r, int status = 0, int byte10 = 0, std::string_view digits = "11111") {
  // Fourteen bytes: range, five digits, function at 6, status at 7 and CR LF at 12 and 13. In the
  // status, 4 is the minus and 8 is percent; a 1 in byte 10 makes the reading a frequency.
  return static_cast<char>('0' + r) + std::string(digits) + f + static_cast<char>(0x30 | status) + "00" +
         static_cast<char>(0x30 | byte10) + "0\r\n";
}
std::string VC870Frame(char f, int r, bool alt, bool second = false, int status = 0,
                       std::string_view main = "11111", std::string_view other = "22222") {
  // Twenty-three bytes: the main digits stand at 3 to 7, those of the second display at 8 to 12
  // and its flag at 20. The string around the second character is needed, because two chars would
  // be added as numbers instead of being joined.
  return f + std::string(1, static_cast<char>(0x30 | alt)) + static_cast<char>('0' + r) + std::string(main) +
         std::string(other) + "00" + static_cast<char>(0x30 | status) + "0000" +
         static_cast<char>(0x30 | static_cast<int>(second)) + "\r\n";
}
// Bytes 7..10 carry the unit and prefix bits.
std::string VC850Frame(int pointCode, int b7, int b8, int b9, int b10, bool minus = false) {
  // Twelve bytes: byte 0 is 30 for minus and 32 otherwise, the digits are fixed at 1111, and the
  // point code stands at 6.
  return std::string(1, static_cast<char>(minus ? 0x30 : 0x32)) + "1111" + "0" +
         static_cast<char>(0x30 | pointCode) + static_cast<char>(b7) + static_cast<char>(b8) +
         static_cast<char>(b9) + static_cast<char>(b10) + "\r";
}
std::string UT70DFrame(int f, int r, int status = 0, std::string_view digits = "11111") {
  // Twelve bytes: function at 1, range at 2, status at 4, digits at 5 to 9. A digit is sent as its
  // low half alone, so ':' becomes 0A, which the overload case makes use of.
  std::string s = {'\x80', static_cast<char>(f), static_cast<char>(r), '\x80', static_cast<char>(status)};
  for (char c : digits) s += static_cast<char>(c & 0x0F);
  return s + "\x80\x80";
}

// Digits before the point of a reading's text; -1 when the meter shows a blank instead.
int PointIn(const std::string& text) {
  // The search starts at 1 because place 0 holds the sign or a blank. In " 1.234 V" the first
  // character that is no digit is the point at 2, so one digit stands before it; a point directly
  // at 1 gives 0.
  const std::size_t k = text.find_first_not_of("0123456789", 1);
  return k != std::string::npos && text[k] == '.' ? static_cast<int>(k - 1) : -1;
}
std::string UnitIn(const std::string& text) {
  // For " 1.234 kOhm" this gives what follows the last blank. A text that ends in a blank has an
  // empty unit.
  const std::size_t blank = text.rfind(' ');
  return blank == std::string::npos ? std::string() : text.substr(blank + 1);
}

// Decodes the same frame three times with one state and returns the last reading. The VC 870 drops
// a frame for each change of function, range or second display; the frames passed in here leave
// the second display off, so the first two calls use up the drops. The type must have a row,
// because the pointer is not tested.
TFrameReading DecodeSettled(int type, const std::string& frame) {
  TFrameState state;
  const TFrameRow& row = *FrameRow(type);
  DecodeFrame(row, frame, state);
  DecodeFrame(row, frame, state);
  return DecodeFrame(row, frame, state);
}

// One row covers functions that share their points. A digit in Points is the number of digits
// before the point and may be larger than what the meter can show; the test then limits it or
// expects a blank, depending on the type.
struct TPointTable {
  int Type;
  const char* Functions;  // each character one function code
  const char* Points;     // by range 0..7, "x": range + 1
  // Goes into the frame's alternate flag, which the VC 870 frame has.
  bool Alt = false;
};

// Builds a frame of ones for each listed function at ranges 0 to 7 and looks for the point in the
// text. A point past the last digit is treated in two ways: the VC 9x0 shows it behind the digits,
// the other types in the table show a blank.
TEST_F(ByteFrameMeters, PointPositionsFollowTheTablesOfEveryMeter) {
  // clang-format off
  const TPointTable tables[] = {
    {21, "\x00\x01\x02\x0F", "01234567"}, {21, "\x03", "3456789:"}, {21, "\x04", "03123127"},
    {21, "\x05", "02312312"}, {21, "\x06\x0D\x0E", "44444444"}, {21, "\x07", "34234567"},
    {21, "\x08", "23234567"}, {21, "\x09", "22222222"}, {21, "\x0A", "33333333"}, {21, "\x0B", "11111111"},
    {21, "\x0C", "23123123"},
    {27, "1", "11111111"}, {27, "2", "4231234x"}, {27, "3", "312312xx"}, {27, "45>", "44444444"},
    {27, "6", "1231231x"}, {27, "9", "22222222"}, {27, ";", "xxxx3xxx"}, {27, "=", "34xxxxxx"},
    {27, "?", "23xxxxxx"}, {27, "07A", "xxxxxxxx"},
    {29, "1", "11111111"}, {29, "2", "12312322"}, {29, "3", "31231222"}, {29, "4", "44444444"},
    {29, "6", "12312312"}, {29, "9", "23222222"}, {29, ";", "31234222"}, {29, "=", "34222222"},
    {29, "05?", "22222222"},
    {33, "0?", "23222222"}, {33, "1", "11111111"}, {33, "2", "34323123"}, {33, "3", "31231232"},
    {33, "4", "44444444"}, {33, "5", "33333333"}, {33, "6", "23123123"}, {33, ";", "12343222"},
    {33, "=", "34222222"}, {33, "79", "22222222"},
    {30, "0", "12342222"}, {30, "1", "33333333"}, {30, "1", "44444444", true}, {30, "2", "31342322"},
    {30, "2", "33333333", true}, {30, "3", "23123422"}, {30, "4", "11111111"}, {30, "5", "23123123"},
    {30, "5", "00000000", true}, {30, "6", "34222222"}, {30, "7", "23222222"}, {30, "9", "44444444"},
    {30, "9", "22222222", true}, {30, "8A", "22222222"},
  };
  // clang-format on
  for (const TPointTable& t : tables) {
    // The first string begins with a zero byte, where strlen would return 0 and the row would be
    // skipped unnoticed. Its length of 4 is therefore given by hand.
    const std::size_t n = t.Type == 21 && t.Functions[0] == 0 ? 4 : std::strlen(t.Functions);
    for (std::size_t i = 0; i < n; ++i) {
      const char f = t.Functions[i];
      for (int r = 0; r < 8; ++r) {
        SCOPED_TRACE(testing::Message() << "type " << t.Type << " function " << int(f) << " range " << r
                                        << (t.Alt ? " alt" : ""));
        // An 'x' at range 6 gives 7. The ':' comes after '9' in ASCII and so gives 10, which
        // carries the row 3 to 9 on to range 7.
        int p = t.Points[r] == 'x' ? r + 1 : t.Points[r] - '0';
        std::string frame;
        switch (t.Type) {
          // Functions 4 and 10 show four digits, the others five. Function 4 at range 7 has a 7 in
          // the table and is expected at 4.
          case 21: frame = VC9x0Frame(f, r); p = std::min(p, f == 4 || f == 10 ? 4 : 5); break;
          // Four digits leave room for the points 1 to 3. Function '2' at range 0 has a 4 in the
          // table, so a blank is expected.
          case 27: frame = UT803Frame(f, r); if (p >= 4) p = -1; break;
          case 29: frame = UT70BFrame(f, r); if (p >= 4) p = -1; break;
          // This frame has five digits: a point of 4 still shows, as with function '4', and 5 or
          // more gives a blank.
          case 33: frame = UT61EFrame(f, r); if (p >= 5) p = -1; break;
          case 30: frame = VC870Frame(f, r, t.Alt); if (p >= 5) p = -1; break;
          default: FAIL();
        }
        const TFrameReading reading = DecodeSettled(t.Type, frame);
        ASSERT_TRUE(reading.Decoded);
        EXPECT_EQ(PointIn(reading.Text), p) << reading.Text;
      }
    }
  }
  // Ranges beyond the table: the range itself, three more for millivolts, the constant rows stay.
  for (int r = 8; r < 16; ++r) {
    // Points of 8 to 15 would lie past the five digits and are brought back to 5.
    EXPECT_EQ(PointIn(DecodeOnce(21, VC9x0Frame(1, r, false, "11111")).Text), 5) << "at the end";
    EXPECT_EQ(PointIn(DecodeOnce(21, VC9x0Frame(0, r, false, "11111")).Text), 5);
    // Functions 9 and 11 have the same point in each range, so a range above 7 changes nothing.
    EXPECT_EQ(PointIn(DecodeOnce(21, VC9x0Frame(9, r)).Text), 2) << r;
    EXPECT_EQ(PointIn(DecodeOnce(21, VC9x0Frame(11, r)).Text), 1) << r;
    EXPECT_EQ(PointIn(DecodeOnce(27, UT803Frame('=', r)).Text), -1) << "x beyond the table";
  }
  // One meter takes the point from three bits.
  for (const auto& [code, p] : {std::pair{1, 1}, {2, 2}, {4, 3}, {0, -1}, {3, -1}, {7, -1}})
    EXPECT_EQ(PointIn(DecodeOnce(31, VC850Frame(code, 0x01, 0, 0, 0)).Text), p) << code;
}

// The value is in the base unit while the text keeps the prefix, so a wrong prefix factor shows
// even when the unit text is right.
struct TUnitCase {
  const char* What;
  int Type;
  std::string Frame;
  const char* Unit;
  double Value;  // channel 1
};

// Function 5 of the VC 9x0 at range 1 has point 2 and nano: 12345 becomes 12.345 nF, 12.345e-9 on
// the channel. A status can overrule the point of the table: function '3' of the UT61E at range 2
// has point 2, yet with percent it reads 1111.1. In the VC 850 case with several unit bits, the
// Celsius bit in byte 9 wins over the bits in bytes 7 and 10, so the order is not that of the
// bytes.
TEST_F(ByteFrameMeters, UnitsAndPrefixesFollowFunctionRangeAndStatus) {
  const TUnitCase cases[] = {
      {"VC 9x0 capacitance n", 21, VC9x0Frame(5, 1, false, "12345"), "nF", 12.345e-9},
      {"VC 9x0 capacitance m", 21, VC9x0Frame(5, 7, false, "12345"), "mF", 12.345e-3},
      {"VC 9x0 MHz", 21, VC9x0Frame(12, 6, false, "12345"), "MHz", 12.345e6},
      {"VC 9x0 microampere", 21, VC9x0Frame(7, 0, false, "12345"), "uA", 123.45e-6},
      {"VC 9x0 unknown function", 21, VC9x0Frame(0, 0, false, "12345"), "", 0.12345},
      {"UT803 Celsius", 27, UT803Frame('4', 0, 8), "\xB0" "C", 1111},
      {"UT803 Fahrenheit", 27, UT803Frame('4', 0, 0), "\xB0" "F", 1111},
      {"UT803 megohm", 27, UT803Frame('3', 4), "MOhm", 1.111e6},
      {"UT803 millivolt range 4", 27, UT803Frame(';', 4), "mV", 111.1e-3},
      {"UT70B Celsius", 29, UT70BFrame('4', 0, 8), "\xB0" "C", 1111},
      {"UT70B Fahrenheit", 29, UT70BFrame('4', 0, 0), "\xB0" "F", 1111},
      {"UT70B nanofarad", 29, UT70BFrame('6', 1), "nF", 11.11e-9},
      {"UT61E percent", 33, UT61EFrame('3', 2, 8), "%", 1111.1},
      {"UT61E frequency bit", 33, UT61EFrame('1', 3, 0, 1), "kHz", 11.111e3},
      {"UT61E milliampere function", 33, UT61EFrame('?', 0), "mA", 11.111e-3},
      {"VC 850: the last unit bit wins", 31, VC850Frame(1, 0x01, 0, 0x02, 0x40), "\xB0" "C", 1.111},
      {"VC 850 microampere", 31, VC850Frame(2, 0, 0, 0x80, 0x40), "\xB5" "A", 11.11e-6},
      {"VC 850 nano with percent", 31, VC850Frame(4, 0, 0x02, 0, 0x04), "nF", 111.1e-9},
      {"VC 850 minus", 31, VC850Frame(1, 0x01, 0, 0, 0, true), "V", -1.111},
      {"VC 870 millivolt", 30, VC870Frame('1', 0, false), "mV", 111.11e-3},
      {"VC 870 degree", 30, VC870Frame('1', 0, true), "\xB0", 1111.1},
      {"VC 870 kilohm", 30, VC870Frame('2', 2, false), "kOhm", 111.11e3},
      {"UT70D milliampere", 28, UT70DFrame(176, 138), "mA", 111.1e-3},
      {"UT70D siemens", 28, UT70DFrame(224, 178), "nS", 11.11e-9},
      {"UT70D percent", 28, UT70DFrame(216, 157), "%", 1.111},
      {"UT70D kilohm", 28, UT70DFrame(224, 138 | 0x40), "kOhm", 1.111e3},
  };
  for (const TUnitCase& c : cases) {
    SCOPED_TRACE(c.What);
    // A single decode would not do: the VC 870 cases could end on a dropped frame.
    const TFrameReading r = DecodeSettled(c.Type, c.Frame);
    ASSERT_TRUE(r.Decoded);
    EXPECT_EQ(UnitIn(r.Text), c.Unit) << r.Text;
    // For small values the fixed 1e-9 applies. With 12.345e-9 that still tells nano from its
    // neighbours micro and pico.
    EXPECT_NEAR(r.Get(1), c.Value, 1e-9 * std::max(1.0, std::abs(c.Value))) << r.Text;
  }
}

// A range code means nothing without its function: 138 puts the point after two digits for
// function 168, after three for 176 and after one for 224. The expected points are therefore
// listed by pairs.
TEST_F(ByteFrameMeters, UT70DPointsByFunctionAndRangeCode) {
  struct TCase {
    int Function, Range, Point;  // -1: a blank instead of the point
  };
  const TCase cases[] = {
      {168, 130, 1}, {169, 130, 1}, {168, 138, 2}, {176, 138, 3}, {177, 138, 3}, {232, 138, 3}, {232, 130, 2},
      {216, 128, 1}, {216, 250, 1}, {224, 130, 3}, {224, 154, 3}, {224, 138, 1}, {224, 162, 1}, {224, 170, 2},
      {225, 128, 1}, {225, 152, 1}, {225, 144, 3}, {225, 168, 3}, {240, 130, 1}, {240, 146, 3}, {240, 154, -1},
      {248, 130, 3}, {248, 154, 3}, {248, 138, 1}, {248, 162, -1}, {200, 130, 2},
      {240, 130 | 0x40, 1},  // bit 6 of the range byte does not count
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PointIn(DecodeOnce(28, UT70DFrame(c.Function, c.Range)).Text), c.Point) << c.Function << " " << c.Range;
}

// Status 4 switches to another set of points, and the digit at byte 5, which is passed over in the
// other mode, becomes the first of five.
TEST_F(ByteFrameMeters, UT70DFrequencyModeReadsFiveDigitsWithItsOwnPoints) {
  constexpr int kFrequency = 4;
  const std::pair<int, int> ranges[] = {{140, 3}, {164, 3}, {148, 1}, {172, 1}, {156, 2}};
  for (const auto& [range, p] : ranges) {
    const TFrameReading r = DecodeOnce(28, UT70DFrame(240, range, kFrequency, "12345"));
    EXPECT_EQ(PointIn(r.Text), p) << range;
    // The character right after the sign place has to be a digit already, with no blank in front
    // of it.
    EXPECT_EQ(r.Text.substr(1, 6).find_first_of("12345"), 0u) << "digits from byte 5: " << r.Text;
  }
  // Range 148 puts the point after the first digit and adds kilo: 12345 reads as 1.2345 kHz.
  EXPECT_EQ(DecodeOnce(28, UT70DFrame(240, 148, kFrequency, "12345")).Get(1), 1.2345e3);
  // Overload: the text by the first digit, the channel by its bit.
  const TFrameReading over = DecodeOnce(28, UT70DFrame(216, 128, 8, "1:111"));
  // The ':' arrives as 0A in byte 6, the first digit shown in this mode; the 1 in byte 5 is passed
  // over. Status 8 sets channel 2.
  EXPECT_EQ(over.Text, " O.L V");
  EXPECT_EQ(over.Get(2), 5.0);
}

// One state runs through the whole test, so the order of the frames matters: how many are dropped
// depends on what came before.
TEST_F(ByteFrameMeters, VC870DropsOneFrameForEachChangeAndShowsItsSecondDisplay) {
  const TFrameRow& row = *FrameRow(30);
  TFrameState state;
  const std::string volts = VC870Frame('0', 1, false, false, 0, "12345");
  // Function, range and second display all new: three frames go.
  const std::string both = VC870Frame('9', 2, false, true, 0, "12345", "50000");
  // These two bring the new state to the function and range of the volts frame; the third one has
  // to decode.
  for (const std::string* f : {&volts, &volts}) DecodeFrame(row, *f, state);
  ASSERT_TRUE(DecodeFrame(row, volts, state).Decoded);
  // Compared with the volts frame, function '9' for '0', range 2 for 1 and the second display
  // switched on make three changes.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(DecodeFrame(row, both, state).Decoded) << i;
  TFrameReading r = DecodeFrame(row, both, state);
  ASSERT_TRUE(r.Decoded);
  EXPECT_NEAR(r.Get(2), 5000, 1e-9) << "point 4, Hz without prefix";
  // Only the function changes (to "9" alternate, same range and flag): one frame goes.
  const std::string alt = VC870Frame('8', 2, true, true, 0, "12345", "50000");
  EXPECT_FALSE(DecodeFrame(row, alt, state).Decoded);
  r = DecodeFrame(row, alt, state);
  ASSERT_TRUE(r.Decoded);
  // Function '8' has its point after two digits and the second display follows it, so the same
  // 50000 that was 5000.0 before is now 50.000.
  EXPECT_NEAR(r.Get(2), 50.000, 1e-9) << "the main point and unit";
  const std::string noSecond = VC870Frame('8', 2, true, false, 0, "12345", "50000");
  DecodeFrame(row, noSecond, state);
  r = DecodeFrame(row, noSecond, state);
  // The frame still carries 50000, but with its flag off channel 2 goes to 0. The mark at index 1
  // of Written belongs to channel 2 and tells a written 0 from a channel left alone.
  EXPECT_EQ(r.Get(2), 0.0);
  EXPECT_TRUE(r.Written[1]);
}

// Several frames can arrive in one reading. The newest whole one counts, those before it are
// skipped, and a started one waits in the buffer for its rest.
TEST_F(ByteFrameMeters, UT61ETakesTheLastWholeFrameAndKeepsTheRest) {
  const std::string first = UT61EFrame('1', 0, 0, 0, "12345"), second = UT61EFrame('1', 0, 4, 0, "54321");
  const std::string buffered = first + second + first.substr(0, 2);
  ASSERT_EQ(buffered.size(), 30u);
  const TFrameReading direct = DecodeOnce(33, buffered);
  EXPECT_DOUBLE_EQ(direct.Get(1), -5.4321);
  // Drop is the number of bytes done with, here 2 x 14, so the last two of the 30 survive.
  EXPECT_EQ(direct.Drop, 28u);
  auto d = Started(33);
  // The cut at 17 falls three bytes into the second frame.
  Receive(*d, std::string_view(buffered).substr(0, 17), std::string_view(buffered).substr(17));
  EXPECT_DOUBLE_EQ(Channel(*d, 1), -5.4321);
  EXPECT_EQ(d->Meter()->Buffer(), first.substr(0, 2)) << "kept for the next reading";
  // The next chunk is appended to what was kept.
  Receive(*d, std::string_view(first).substr(2), "");
  // The two bytes kept and these twelve make up one frame of 14.
  EXPECT_DOUBLE_EQ(Channel(*d, 1), 1.2345);
  d->SimStop();
}

// A run that starts while the meter is in the middle of a frame, or a byte the
// line gains or loses, must not put the 14-byte framing out of step for good:
// the frames end with CR LF, and the next whole frame reads right again.
TEST_F(ByteFrameMeters, UT61EFindsItsFramesAgainAfterAByteTooManyOrTooFew) {
  // Three different values show which frame was read: 5.4321 would come from the broken one,
  // 1.2345 from the first whole one and -2.2222 from the one after it.
  const std::string before = UT61EFrame('1', 0, 0, 0, "54321"), volts = UT61EFrame('1', 0, 0, 0, "12345"),
                    next = UT61EFrame('1', 0, 4, 0, "22222");
  struct TCase {
    const char* What;
    std::string Garbled;
  };
  // These put 5, 15, 13 and 2 bytes before the good frame. None is a multiple of 14, so counting
  // in steps of 14 from the start of the buffer would miss it. The last case holds a CR without
  // its LF, which must not pass for the end of a frame.
  const TCase cases[] = {
      {"the run starts inside a frame", before.substr(9)},
      {"a stray byte after a frame", before + "\x55"},
      {"a frame that lost a byte", before.substr(0, 5) + before.substr(6)},
      {"two stray bytes before a frame", "\x31\x0D"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto d = Started(33);
    Receive(*d, c.Garbled + volts);
    EXPECT_DOUBLE_EQ(Channel(*d, 1), 1.2345);
    EXPECT_EQ(Error(*d), 0.0);
    EXPECT_EQ(d->Meter()->Buffer(), "") << "nothing of the broken frame is kept";
    // And it stays in step: the following frames read on their own.
    Receive(*d, next.substr(0, 6), next.substr(6));
    EXPECT_DOUBLE_EQ(Channel(*d, 1), -2.2222);
    d->SimStop();
  }
}

// A reading of the hex-text meter: segment bits counted from the least
// significant bit of byte 0, each byte sent as low then high hex digit.
std::string HC608Reading(std::string_view digits, int pointBit, std::initializer_list<int> bits) {
  // Sixteen bytes, all bits clear. Bits are numbered from 1: bit 114 lies in byte 113 / 8 = 14 at
  // place 113 % 8 = 1.
  std::string frame(16, '\0');
  const auto set = [&frame](int n) { frame[static_cast<std::size_t>((n - 1) / 8)] |= static_cast<char>(1 << ((n - 1) % 8)); };
  // Segment patterns of the digits 0 to 9, from a = 1 and b = 2 up to g = 64. The characters of
  // digits become indexes into this table, so they must be '0' to '9'.
  static constexpr int kCodes[] = {63, 6, 91, 79, 102, 109, 125, 39, 127, 111};
  // The first of the seven bits of each digit. The bit that follows them is the point after that
  // digit: 45 + 7 = 52 for the first, 53 + 7 = 60 for the second.
  static constexpr int kStarts[] = {45, 53, 61, 89, 97};
  // Segment weights in the order the bits follow: a, f, e, d, b, g, c.
  static constexpr int kOrder[] = {1, 32, 16, 8, 2, 64, 4};
  // The digit 1 has pattern 6, segments b and c, at places 4 and 6 of the order; as first digit it
  // sets bits 49 and 51. Digits past the fifth are ignored.
  for (std::size_t k = 0; k < digits.size() && k < 5; ++k)
    for (int s = 0; s < 7; ++s)
      if (kCodes[digits[k] - '0'] & kOrder[s]) set(kStarts[k] + s);
  if (pointBit) set(pointBit);
  for (int b : bits) set(b);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "[";
  for (char c : frame) {
    // The low half goes first, so 5B is sent as "B5".
    text += kHex[static_cast<unsigned char>(c) & 0x0F];
    // The cast has to come before the shift: a negative char would give a negative index.
    text += kHex[static_cast<unsigned char>(c) >> 4];
  }
  return text + "]";
}

// A closing bracket ends a reading, whatever chunks it came in. A change of the point costs one
// reading, so each new range is sent twice before channel 1 follows.
TEST_F(ByteFrameMeters, HC608SkipsTheFirstReadingAfterAPointChangeAndStaysBounded) {
  auto d = Started(15);
  const auto& meter = static_cast<TFrameMeter&>(*d->Meter());
  const std::string volts = HC608Reading("12345", 52, {114});
  // Waits until the input has been taken off the line and the collected text has the expected
  // length. The length alone would not do: with nothing left over it is 0 even before the chunk is
  // read. A failed ASSERT here leaves the lambda, not the test.
  const auto arrive = [&](const std::string& text, std::size_t left = 0) {
    Line().Push(Bytes(text));
    ASSERT_TRUE(PollUntil([&] {
      return !Line().With([](TFakeSerialLine& l) { return !l.In.empty(); }) && meter.HexText().size() == left;
    }));
  };
  arrive(volts);
  EXPECT_EQ(Channel(*d, 1), 0) << "the point moved from none to 1: skipped";
  arrive(volts);
  EXPECT_DOUBLE_EQ(Channel(*d, 1), 1.2345);
  EXPECT_EQ(meter.DisplayText.Get(), "1.2345 V");
  const std::string millivolts = HC608Reading("12345", 60, {114, 119});
  arrive(millivolts);
  EXPECT_DOUBLE_EQ(Channel(*d, 1), 1.2345) << "range change: skipped";
  // Ten characters without a closing bracket must be kept until the rest comes.
  arrive(millivolts.substr(0, 10), 10);
  arrive(millivolts.substr(10));
  EXPECT_DOUBLE_EQ(Channel(*d, 1), 0.012345) << "split reading";
  // Its watchdog does not run: the last reading stays when the data stop.
  Timers.Advance(10'000);
  EXPECT_DOUBLE_EQ(Channel(*d, 1), 0.012345);
  EXPECT_EQ(Error(*d), 0.0);
  // A stream that never closes a reading keeps only the newest characters.
  std::string endless(10'000, 'A');
  Line().Push(Bytes(endless));
  ASSERT_TRUE(PollUntil([&] { return !Line().With([](TFakeSerialLine& l) { return !l.In.empty(); }); }));
  EXPECT_LE(meter.HexText().size(), TFrameMeter::kMaxHexText);
  d->SimStop();
}

// The highest segment bit it reads is bit 120, in byte 14: a reading of 15
// bytes (30 hex digits) holds all of it.
TEST_F(ByteFrameMeters, HC608ReadsAReadingOfFifteenBytes) {
  auto d = Started(15);
  const auto& meter = static_cast<TFrameMeter&>(*d->Meter());
  const std::string full = HC608Reading("12345", 52, {114});
  // The opening bracket, 30 digits and a new closing bracket. The digits end at bit 103 and the
  // unit is bit 114, so cutting off byte 15 loses nothing that was set.
  const std::string fifteen = full.substr(0, 1 + 2 * 15) + "]";
  for (int i = 0; i < 2; ++i) {
    Line().Push(Bytes(fifteen));
    ASSERT_TRUE(PollUntil([&] {
      return !Line().With([](TFakeSerialLine& l) { return !l.In.empty(); }) && meter.HexText().empty();
    }));
  }
  EXPECT_DOUBLE_EQ(Channel(*d, 1), 1.2345) << "the second reading, after the skip of the first";
  EXPECT_EQ(meter.DisplayText.Get(), "1.2345 V");
  d->SimStop();
}

// Arriving bytes are just collected; the tick every 300 ms decodes them. A tick counts as empty
// when nothing new has come, even while the start of a frame is waiting in the buffer.
TEST_F(ByteFrameMeters, VA18BDecodesInItsWatchdogAndGivesUpAfterTenEmptyTicks) {
  auto d = Started(24);
  // First a byte with place 5, which cannot begin a frame, then a whole frame, then the first five
  // bytes of another.
  Line().Push(Bytes("\x5B" + kDT4000 + kDT4000.substr(0, 5)));
  EXPECT_EQ(Channel(*d, 1), 0) << "nothing before the tick";
  Timers.Advance(300);
  EXPECT_DOUBLE_EQ(Channel(*d, 1), 12.34);
  EXPECT_EQ(d->Meter()->Buffer(), kDT4000.substr(0, 5)) << "a started frame waits";
  EXPECT_EQ(Error(*d), 0.0);
  Timers.Advance(9 * 300);
  EXPECT_DOUBLE_EQ(Channel(*d, 1), 12.34) << "nine empty ticks";
  EXPECT_EQ(Error(*d), 0.0);
  Timers.Advance(300);
  EXPECT_EQ(Channel(*d, 1), 0) << "the tenth";
  EXPECT_EQ(Error(*d), 5.0);
  d->SimStop();
}

// The texts have three decimals in each case. With -999 the sign must not count as a digit of the
// group, or a separator would follow it directly.
TEST_F(ByteFrameMeters, NibbleReadingsUseTheUsersSeparators) {
  userlocale::Override german;
  german.decimalSeparator = ",";
  userlocale::SetOverride(german);
  userlocale::SetThousandsOverride(".");
  EXPECT_EQ(NibbleReadingText(1234.5), "1.234,500");
  EXPECT_EQ(NibbleReadingText(-999.0), "-999,000");
  EXPECT_EQ(NibbleReadingText(-1234567.0), "-1.234.567,000");
  // An empty override means no separator at all, unlike std::nullopt, which removes the override.
  userlocale::SetThousandsOverride("");
  EXPECT_EQ(userlocale::ThousandsSeparator(), "");
}

// The line settings, request and kind of reception that a frame type must come with.
struct TLineCase {
  int Type;
  TBaudRate Baud;
  TDataBits Data;
  TParity Parity;
  int Channels;
  std::string_view Request;
  TFrameReceive Receive;
};

TEST_F(ByteFrameMeters, EveryFrameTypeGetsItsProtocolLineAndReception) {
  using namespace rowline;
  using R = TFrameReceive;
  const TLineCase cases[] = {
      {21, Bd2400, D8, PN, 1, "", R::Cycle},        {27, Bd19200, D7, PO, 2, "", R::Cycle},
      {32, Bd19200, D7, PN, 2, "", R::Cycle},       {29, Bd2400, D7, PO, 2, "", R::Cycle},
      {33, Bd19200, D7, PO, 2, "", R::Append},      {31, Bd2400, D8, PO, 2, "", R::Cycle},
      {30, Bd9600, D8, PN, 3, "", R::Cycle},        {28, Bd9600, D8, PN, 2, "\x89", R::Cycle},
      {14, Bd2400, D8, PN, 1, "", R::Cycle},        {20, Bd2400, D8, PN, 1, "", R::Positioned},
      {24, Bd2400, D8, PN, 1, "", R::Polled},       {15, Bd9600, D7, PN, 1, "", R::HexText},
      {23, Bd9600, D8, PN, 3, "D", R::Completion},
  };
  for (const TLineCase& c : cases) {
    SCOPED_TRACE(c.Type);
    TMeterPtr meter = TDMMInterface::CreateMultimeter(c.Type);
    // Gives null if the type is served by a class other than the frame meter.
    auto* frames = dynamic_cast<TFrameMeter*>(meter.get());
    ASSERT_NE(frames, nullptr);
    const TMeterRow& line = frames->Frames().Line;
    EXPECT_STREQ(line.ClassName, ProtocolClassOfType(c.Type));
    EXPECT_EQ(line.Baud, c.Baud);
    EXPECT_EQ(line.Data, c.Data);
    EXPECT_EQ(line.Parity, c.Parity);
    EXPECT_EQ(line.Stop, rowline::S1);
    EXPECT_EQ(meter->KanalAnz(), c.Channels);
    EXPECT_EQ(line.Request, c.Request);
    EXPECT_EQ(frames->Frames().Receive, c.Receive);
    // Overrange is the last channel, which is why an overload shows on channel 2 of a meter with
    // two channels and on channel 3 of the MS-1280.
    if (c.Channels > 1) {
      EXPECT_EQ(meter->ChannelNames.back(), "Overrange");
    }
  }
  EXPECT_EQ(TDMMInterface::CreateMultimeter(20)->Watchdog.Interval(), 3000);
  // The test of the VA 18B above moves the time in steps of 300 and counts ten ticks, so it
  // depends on this interval.
  EXPECT_EQ(TDMMInterface::CreateMultimeter(24)->Watchdog.Interval(), 300);
  TMeterPtr hexText = TDMMInterface::CreateMultimeter(15);
  EXPECT_FALSE(hexText->Watchdog.Enabled());
  EXPECT_FALSE(hexText->Completion.Enabled());
}

// The two meters differ in who speaks first: nothing may be written to the UT61E, while the UT70D
// gets its request byte after the reading.
TEST_F(ByteFrameMeters, UT61ERaisesDtrAndLowersRtsAndTheUT70DAsks) {
  auto d = Started(33);
  EXPECT_TRUE(Line().With([](TFakeSerialLine& l) { return l.Dtr; })) << "the cable takes its power from DTR";
  EXPECT_FALSE(Line().With([](TFakeSerialLine& l) { return l.Rts; }));
  EXPECT_EQ(Written(), "");
  d->SimStop();
  auto e = Started(28);
  Receive(*e, Hex("80 D8 80 80 80 30 31 32 33 34 80 80"));
  EXPECT_EQ(Written(), "\x89") << "asks after the reading";
  e->SimStop();
}

}  // namespace
