// The frame splitter and the value-packet codec, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "hardware/framework/IO_NetFrames.h"

namespace {

// Checks how a byte stream is cut into frames and how value packets are laid out, decoded and
// applied. The splitter tests put bytes in through one helper and drain every complete frame
// through another, then look at what stays buffered, since a partial frame has to wait for later
// bytes. The codec tests start from fixed byte images, go on to bit-exact round trips, and then
// apply decoded packets to the slots and requests of a server and a client. Digital words come
// last, with their rounding and wrap-around.
std::vector<std::string> Frames(TFrameSplitter& s, const TFraming& f) {
  std::vector<std::string> out;
  std::string frame;
  while (s.Take(f, frame)) out.push_back(frame);
  return out;
}

void Append(TFrameSplitter& s, const std::string& bytes) {
  s.Append(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(FrameSplitter, CutsAtTheDelimiterOrTheLengthAndKeepsTheRest) {
  // Framing lists mode, delimiter and length: mode 0 cuts at the delimiter, mode 1 after the
  // length. In "AB\r\n\r\nC\r" the doubled CR LF gives an empty frame, and the last two bytes stay
  // buffered because a lone CR is not yet the delimiter.
  struct TCase {
    const char* What;
    TFraming Framing;
    std::string Bytes;
    std::vector<std::string> Frames;
    std::size_t Left;
  } cases[] = {
      {"CR", {0, "\r", 1}, "AB\rCD\rE", {"AB", "CD"}, 1},
      {"CR LF", {0, "\r\n", 1}, "AB\r\n\r\nC\r", {"AB", ""}, 2},
      {"empty delimiter", {0, "", 1}, "xyz", {"x", "y", "z"}, 0},
      {"fixed 4 of 6", {1, "\r", 4}, "ABCDEF", {"ABCD"}, 2},
      {"fixed length clamped to 1000", {1, "", 5000}, std::string(1500, 'q'), {std::string(1000, 'q')}, 500},
      {"unknown mode: no frame", {7, "\r", 1}, "AB\r", {}, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TFrameSplitter s;
    Append(s, c.Bytes);
    EXPECT_EQ(Frames(s, c.Framing), c.Frames);
    EXPECT_EQ(s.Buffered(), c.Left);
  }
}

TEST(FrameSplitter, FindsADelimiterSplitAcrossArrivals) {
  const TFraming f{0, "\r\n", 1};
  TFrameSplitter s;
  std::vector<std::string> got;
  // With one byte per arrival, the CR is in the buffer alone when the splitter is asked. It must
  // give no frame then and still recognise the pair once the LF comes.
  for (char b : std::string("AB\r\nCD\r\n")) {
    Append(s, std::string(1, b));
    for (const std::string& frame : Frames(s, f)) got.push_back(frame);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"AB", "CD"}));
}

TEST(FrameSplitter, DeliversALongRunWithoutDelimiterInPiecesOfTheLargestFrame) {
  const TFraming f{0, "\r", 1};
  TFrameSplitter s;
  Append(s, std::string(TFrameSplitter::MaxDelimitedFrame + 10, 'a') + "\r");
  const std::vector<std::string> frames = Frames(s, f);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].size(), TFrameSplitter::MaxDelimitedFrame);
  EXPECT_EQ(frames[1], std::string(10, 'a'));
}

std::string Hex(const std::array<std::uint8_t, ValuePacket::Size>& bytes) {
  std::string out;
  char buf[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    out += buf;
  }
  // Each byte leaves a space behind it; the last one goes so that the text matches the expected
  // strings.
  out.pop_back();
  return out;
}

TEST(ValuePacketCodec, LaysOutTheValueKindAndChannel) {
  // Bytes 0 to 9 hold the value as a little-endian 80-bit extended number, byte 10 the kind, byte
  // 11 the channel, and the rest are zero. For 2.5, which is 1.25 times 2, the mantissa ends in A0
  // and the exponent is 16383 + 1 = 0x4000, stored as 00 40.
  struct TCase {
    ValuePacket Packet;
    const char* Bytes;
  } cases[] = {
      {{2.5, 0, 7}, "00 00 00 00 00 00 00 A0 00 40 00 07 00 00 00 00"},
      {{1.0, 0, 0}, "00 00 00 00 00 00 00 80 FF 3F 00 00 00 00 00 00"},
      {{-0.5, 0, 255}, "00 00 00 00 00 00 00 80 FE BF 00 FF 00 00 00 00"},
      {{0.0, 1, 42}, "00 00 00 00 00 00 00 00 00 00 01 2A 00 00 00 00"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Hex(c.Packet.Encode()), c.Bytes) << c.Packet.Value;
}

TEST(ValuePacketCodec, ValuesRoundTripBitForBit) {
  using L = std::numeric_limits<double>;
  for (double v : {1.0, 3.25, -1e300, L::denorm_min(), L::min() / 4, L::infinity(), -L::infinity(), L::quiet_NaN()}) {
    const auto bytes = ValuePacket{v, 0, 9}.Encode();
    const ValuePacket back = ValuePacket::Decode(bytes.data());
    // Bits are compared because NaN is unequal even to itself.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back.Value), std::bit_cast<std::uint64_t>(v)) << v;
    EXPECT_EQ(back.Channel, 9);
  }
}

TEST(ValuePacketCodec, ServersTakeValuesAndRequestsClientsOnlyValues) {
  TValueSlots server, client;
  TRequestSet requests;
  // Kind 0 carries a value and kind 1 asks for one. The packet of kind 2 must not replace the 2.5
  // in slot 7, and the 1.5 inside a request must not reach the client's slot 8.
  const ValuePacket packets[] = {{2.5, 0, 7}, {0, 1, 3}, {0, 1, 4}, {9.0, 2, 7}, {1.5, 1, 8}};
  for (const ValuePacket& p : packets) {
    ApplyServerPacket(p, server, requests);
    ApplyClientPacket(p, client);
  }
  EXPECT_EQ(server.Get(7), 2.5);
  EXPECT_EQ(client.Get(7), 2.5);
  EXPECT_EQ(client.Get(8), 0.0);
  // Two requests that came together are both pending, each taken once.
  EXPECT_TRUE(requests.Take(3));
  EXPECT_TRUE(requests.Take(4));
  EXPECT_FALSE(requests.Take(3));
  EXPECT_TRUE(requests.Pending(8));
}

TEST(ValuePacketCodec, DigitalWordsTravelPlusATenthAndComeBackRoundedToEven) {
  EXPECT_EQ(DigitalWordValue(0), 0.1);
  // After rounding only the low sixteen bits count: 65536 becomes 0 and -1 becomes 65535. NaN and
  // values far out of range give 0.
  const std::pair<long double, std::uint16_t> cases[] = {
      {0.1L, 0}, {3.6L, 4}, {2.5L, 2}, {3.5L, 4}, {65535.1L, 65535}, {65536.0L, 0}, {-1.0L, 65535},
      {std::numeric_limits<long double>::quiet_NaN(), 0}, {1e30L, 0}};
  for (const auto& [value, word] : cases) EXPECT_EQ(WordOfValue(value), word) << static_cast<double>(value);
}

}  // namespace
