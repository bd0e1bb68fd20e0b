// The meters whose frames carry digit codes, LCD segments or BCD digits: the
// reference frames straight through the decoders and again through the real
// reception path (chunks split at random places inside the completion
// window), then the point, unit and prefix tables from frames built byte by
// byte, and each protocol's own rules.
#include "MeterFixtures.h"

#include <random>
#include <sstream>

#include "hardware/meters/MM_DigitFrames.h"
#include "hardware/meters/MM_SegmentFrames.h"
#include "platform/Locale.h"

namespace {

struct TExpectChannel {
  int Channel;  // from 1; 0 for the "Error" pin
  double Value;
};

// "31 32 0A": the bytes of the hex pairs.
std::string Hex(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string out, pair;
  while (in >> pair) out += static_cast<char>(std::stoi(pair, nullptr, 16));
  return out;
}

TFrameReading DecodeOnce(int type, std::string_view bytes) {
  TFrameState state;
  const TFrameRow* row = FrameRow(type);
  EXPECT_NE(row, nullptr) << type;
  return row ? DecodeFrame(*row, bytes, state) : TFrameReading{};
}

class ByteFrameMeters : public MeterTest {
 protected:
  void SetUp() override {
    MeterTest::SetUp();
    userlocale::Override fixed;
    fixed.decimalSeparator = ".";
    fixed.thousandsSeparator = "";
    userlocale::SetOverride(fixed);
  }
  void TearDown() override {
    userlocale::SetOverride(std::nullopt);
    MeterTest::TearDown();
  }
};

struct TByteCase {
  const char* What;
  int Type;
  std::string Bytes;
  std::vector<TExpectChannel> Expect;  // channel 0: "Error"
  const char* Text;                   // nullptr: not looked at
};

const std::string kVC8x0 = Hex("14 20 35 4D 5B 61 7F 82 97 A0 B0 C0 D4 E8");
const std::string kDT4000 = Hex("10 20 35 45 5B 69 7F 82 97 A0 B0 C0 D4 E0");
const std::string kMS1280 = Hex("00 01 02 43 21 00 00 00 00");

std::string With(std::string s, std::size_t at, char byte) {
  s[at] = byte;
  return s;
}

std::vector<TByteCase> ReferenceFrames() {
  std::string vc8x0Blank = kVC8x0;
  vc8x0Blank[1] = 0x20;
  vc8x0Blank[2] = 0x30;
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
      {"UT70D after 0xE2", 28, Hex("E2 80 D8 80 80 80 30 31 32 33 34 80 80"), {{1, 1.234}, {2, 0}}, " 1.234 V"},
  };
}

TEST_F(ByteFrameMeters, ReferenceFramesDecodeDirectly) {
  for (const TByteCase& c : ReferenceFrames()) {
    SCOPED_TRACE(c.What);
    const TFrameReading r = DecodeOnce(c.Type, c.Bytes);
    ASSERT_TRUE(r.Decoded);
    for (const TExpectChannel& e : c.Expect) {
      if (e.Channel == 0) {
        EXPECT_EQ(r.Text.find("O.L") != std::string::npos ? 5.0 : 0.0, e.Value) << "Error";
      } else {
        EXPECT_NEAR(r.Get(e.Channel), e.Value, 1e-9 * std::max(1.0, std::abs(e.Value))) << "channel " << e.Channel;
      }
    }
    if (c.Text) EXPECT_EQ(r.Text, c.Text);
  }
}

TEST_F(ByteFrameMeters, ReferenceFramesDecodeThroughTheReceptionPath) {
  std::mt19937 random(53);
  for (const TByteCase& c : ReferenceFrames()) {
    SCOPED_TRACE(c.What);
    auto d = Started(c.Type);
    const std::size_t cut = 1 + random() % (c.Bytes.size() - 1);
    const std::string_view bytes(c.Bytes);
    if (FrameRow(c.Type)->Receive == TFrameReceive::Positioned) {
      // Decoded in the receive event itself, whatever the chunks.
      Line().Push(Bytes(bytes.substr(0, cut)));
      Line().Push(Bytes(bytes.substr(cut)));
      ASSERT_TRUE(PollUntil([&] { return !d->Meter()->DisplayText.Get().empty(); }));
    } else {
      Receive(*d, bytes.substr(0, cut), bytes.substr(cut));
    }
    for (const TExpectChannel& e : c.Expect) {
      if (e.Channel == 0) {
        EXPECT_EQ(Error(*d), e.Value) << "Error";
      } else {
        EXPECT_NEAR(Channel(*d, e.Channel), e.Value, 1e-9 * std::max(1.0, std::abs(e.Value))) << "channel " << e.Channel;
      }
    }
    if (c.Text) EXPECT_EQ(d->Meter()->DisplayText.Get(), c.Text);
    d->SimStop();
    Line().ClearLog();
  }
}

TEST_F(ByteFrameMeters, MS1280OverloadKeepsTheValueAndALongBufferIsPurged) {
  auto d = Started(23);
  Receive(*d, std::string_view(kMS1280).substr(0, 4), std::string_view(kMS1280).substr(4));
  EXPECT_EQ(Channel(*d, 1), 1.234);
  EXPECT_EQ(Written(), "D") << "asks after each reading";
  const std::string over = With(kMS1280, 2, '\x22');
  Receive(*d, over);
  EXPECT_EQ(Channel(*d, 3), 5.0);
  EXPECT_EQ(Channel(*d, 1), 1.234) << "unchanged";
  EXPECT_EQ(d->Meter()->DisplayText.Get(), "O.L V");
  const int purges = Line().CountOf("Purge");
  Receive(*d, kMS1280, kMS1280);
  EXPECT_EQ(Line().CountOf("Purge"), purges + 1);
  EXPECT_EQ(d->Meter()->DisplayText.Get(), "----");
  EXPECT_EQ(d->Meter()->Buffer(), "");
  EXPECT_EQ(Channel(*d, 1), 1.234) << "nothing decoded";
  EXPECT_EQ(Error(*d), 5.0) << "reception cleared";
  d->SimStop();
}

}  // namespace
