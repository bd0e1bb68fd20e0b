// Readings of the text-line meters, the handheld meters and the balance
// through the real reception path: chunks on the fake device, the receive
// event on the main thread, the completion (or the polling watchdog) fired by
// the test. Then the request timing, the STX framing and its bound, the polled
// records and their purge.
#include "testsupport/hardware/MeterFixtures.h"

#include <random>

namespace {

// Drives each meter type with sample bytes through a fake serial line and checks the channels, the
// error pin and the display text that come out. Meters fed by the receive event get their bytes
// through Receive, polled ones through Poll or a filled device queue, and the test moves the clock
// by hand. A driver is started first, then fed, checked and stopped; within a test, values carry
// over from one reading to the next. Several expectations rest on that, as a rejected reading has
// to leave the earlier value standing.
class MeterFrames : public MeterTest {};

struct TFrameCase {
  const char* What;
  int Type;
  // Needed where a row must show that an overload or a broken line keeps the old value: with 1.5
  // read first, a channel still at 1.5 afterwards was kept and not merely never set.
  std::string_view Before;  // a reading first (empty: none)
  std::string_view First;
  // Second argument of Receive, the part that comes with the completion after First has been taken
  // as the first chunk.
  std::string_view Rest;
  // Pairs of pin number and expected value. The error pin follows the last channel, so it is 2 for
  // a meter with one channel and 5 for the four-line Metex.
  std::vector<TMeterPin> Expect;
  const char* Text;  // the display text (nullptr: not looked at)
};

TEST_F(MeterFrames, ReadingsDecodeThroughTheReceptionCycle) {
  // Each line is 14 bytes, 56 in all. The cut at 40 falls inside the third line (bytes 28 to 41),
  // so that row proves the parts are joined again. The cut at 42 leaves three whole lines, which
  // is still no reading, and the channels stay 0.
  const std::string lines56 = std::string("DC  1.000   V\r") + "AC  2.500  mA\r" + "OH  3.000    \r" + "FR  4.000 kHz\r";
  // The manometer rows carry the number of decimals in their seventh character: 2 with 00000125
  // gives 1.25 mbar on channel 2 and 125 on channel 1, a factor of 100. In the balance rows the
  // "g" makes the difference: with it channel 2 goes to 5, without it the weight is shown but
  // channel 2 stays 0.
  const TFrameCase cases[] = {
      {"Metex", 0, "", "DC -1.234  mV\r", "", {{1, -0.001234}, {2, 0}, {0, 0}}, "DC -1.234  mV\r"},
      {"Metex overload", 0, "DC  1.500   V\r", "DC   O.L    V\r", "", {{2, 5.0}, {1, 1.5}, {0, 5.0}}, nullptr},
      {"Metex temperature", 0, "", "TE   23.0   C\r", "", {{1, 23.0}}, "TE   23.0  \xB0" "C\r"},
      {"Metex, four lines, a blank unit", 1, "", std::string_view(lines56).substr(0, 40),
       std::string_view(lines56).substr(40), {{1, 1.0}, {2, 0.0025}, {3, 0.003}, {4, 4000}, {5, 0}}, nullptr},
      {"Metex, a line short", 1, "", std::string_view(lines56).substr(0, 42), "", {{1, 0}, {2, 0}}, nullptr},
      {"VC 6x0 frequency", 7, "", "DC  1.234  Hz\r", "", {{1, 1234}}, "DC  1.234 kHz\r"},
      {"VC 6x0 generator", 7, "", "FG  1.234  Hz\r", "", {{1, 1.234}}, nullptr},
      {"Protek", 2, "", "DC -1.234 mV\r", "", {{1, -0.001234}, {2, 0}}, "-1.234 mV"},
      {"Protek overload", 2, "DC 1.5 V\r", "DC O.L mV\r", "", {{1, 1.5}, {2, 5.0}}, nullptr},
      {"VC 350", 6, "", "  -1.234mV \r", "", {{1, -0.001234}, {2, 0}}, "  -1.234mV "},
      {"VC 350 overload", 6, "  -1.234mV \r", "   OL   mV \r", "", {{2, 5.0}, {1, -0.001234}}, nullptr},
      {"VC 350 bad number", 8, "  -1.234mV \r", "  -1.2x4mV \r", "", {{1, -0.001234}, {2, 0}}, nullptr},
      {"LX 1108 over", 22, "", "ABCD5x0xxxx\x18\x18\x18\x18\r", "", {{2, 5.0}, {1, 0}, {3, 0}, {4, 5.0}}, nullptr},
      {"LX 1108 lux", 22, "", "ABCD5x1xxxx1234\r", "", {{1, 123.4}, {2, 0}, {4, 5.0}}, "123.4 Lux"},
      {"LX 1108 foot-candles", 22, "", "ABCD0x8xxxx0012\r", "", {{1, 1200}, {4, 0}}, "001200 Fc"},
      {"manometer", 34, "", "M10860200000125\r", "", {{2, 1.25}, {1, 125}}, "1.250 mbar"},
      {"manometer, unknown code", 34, "", "M10990200000125\r", "", {{2, 0}, {1, 0}}, nullptr},
      {"balance, unsteady", 12, "", "-     12.5    ", "\r\n", {{1, -12.5}, {2, 0}}, nullptr},
      {"balance, steady", 12, "", "+     12.5 g  \r\n", "", {{1, 12.5}, {2, 5.0}}, nullptr},
      {"thermometer, no unit in part two", 18, "  23.4 C   25.1 C\r", "  24.0 C   26.0 X\r", "",
       {{1, 24.0}, {2, 25.1}}, nullptr},
      {"hygrometer", 10, "", " 23.4C  45.6%\r", "", {{1, 45.6}, {2, 23.4}}, nullptr},
      {"anemometer", 9, "", "  1.25k  3.50 \r", "", {{1, 3.5}, {2, 1250}}, nullptr},
      {"manometer 82", 17, "", "P= 1013.2 hPa\r", "", {{1, 1013.2}}, nullptr},
  };
  for (const TFrameCase& c : cases) {
    SCOPED_TRACE(c.What);
    // A new driver for each row, so that no value or half-filled buffer leaks into the next one.
    auto d = Started(c.Type);
    if (!c.Before.empty()) Receive(*d, c.Before);
    Receive(*d, c.First, c.Rest);
    ExpectReading(*d, c.Expect, c.Text);
    d->SimStop();
    // The fake line outlives the row's driver, so its log is emptied before the next row.
    Line().ClearLog();
  }
}

TEST_F(MeterFrames, ME32AsksAgainFourHundredMillisecondsAfterAReading) {
  auto d = Started(4);
  EXPECT_EQ(Written(), "") << "not at once on opening";
  Timers.Advance(400);
  // Written() hands over only what was sent since the last call, which is why the same "D" is not
  // seen again after the reading below.
  EXPECT_EQ(Written(), "D");
  Receive(*d, "DC  1.500   V\r");
  EXPECT_EQ(Channel(*d, 1), 1.5);
  EXPECT_EQ(Written(), "") << "not at once after the reading";
  // 399 ms and then 1 ms pin the delay to exactly 400, counted from the reading and not from the
  // previous request.
  Timers.Advance(399);
  EXPECT_EQ(Written(), "");
  Timers.Advance(1);
  EXPECT_EQ(Written(), "D");
  d->SimStop();
}

TEST_F(MeterFrames, VC350AsksWithItsTwoBytesEveryThreeHundredMilliseconds) {
  // The two types differ only in the second request byte, 0xFF against 0x0D.
  for (const auto& [type, request] : {std::pair{6, std::string("\xE0\xFF")}, std::pair{8, std::string("\xE0\x0D")}}) {
    auto d = Started(type);
    Timers.Advance(300);
    EXPECT_EQ(Written(), request) << type;
    d->SimStop();
  }
}

TEST_F(MeterFrames, GdmDecodesTheFrameBetweenTheLastTwoStx) {
  auto d = Started(3);
  const auto& meter = static_cast<TRowMeter&>(*d->Meter());
  EXPECT_EQ(Written(), "") << "it never asks";
  // The last two STX enclose "DC 1.234   V   5.678  mA", so "junk" is dropped. The text from the
  // final STX on stays, since that byte can open the next frame. The literal is split because
  // "\x02DC" would be read as one long hex escape.
  Poll(*d, "\x02junk\x02" "DC 1.234   V   5.678  mA\x02tail");
  EXPECT_EQ(Channel(*d, 1), 1.234);
  EXPECT_DOUBLE_EQ(Channel(*d, 2), 0.005678);
  EXPECT_EQ(meter.Accumulation(), "\x02tail");
  EXPECT_EQ(meter.DisplayText.Get(), "1.234 V");
  EXPECT_EQ(Error(*d), 0.0);
  // About a second without bytes raises "Error"; the values stay.
  Timers.Advance(1000);
  EXPECT_EQ(Error(*d), 0.0);
  // Brackets the limit: the pin is still low 1000 ms after the poll and high at 1020.
  Timers.Advance(20);
  EXPECT_EQ(Error(*d), 5.0);
  EXPECT_EQ(Channel(*d, 1), 1.234);
  d->SimStop();
}

TEST_F(MeterFrames, GdmKeepsItsAccumulationBoundedUnderGarbage) {
  auto d = Started(19);
  const auto& meter = static_cast<TRowMeter&>(*d->Meter());
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(52);
  TByteVec garbage(1 << 20);
  // Values run from 1 to 255: no zero byte, but STX turns up by chance now and then.
  for (auto& b : garbage) b = static_cast<std::uint8_t>(random() % 255 + 1);
  Line().Push(garbage);
  std::size_t largest = 0;
  while (Line().With([](TFakeSerialLine& l) { return !l.In.empty(); })) {
    Timers.Advance(10);
    // Measured after every 10 ms step, because a peak in the middle of the megabyte would not show
    // in the final size.
    largest = std::max(largest, meter.Accumulation().size());
  }
  EXPECT_LE(largest, TRowMeter::kMaxAccumulation);
  // The text may grow to the bound plus one read before it is cut, and a string that doubles its
  // storage can then hold twice that much.
  EXPECT_LE(meter.Accumulation().capacity(), 2 * (TRowMeter::kMaxAccumulation + TRowMeter::kMaxPollRead));
  d->SimStop();
}

// An 11-byte record of the polled meters.
std::string Record(char range, std::string_view digits, char function, char flags, std::string_view end = "xxxx") {
  // One range character, four digits, function, flags and four closing characters: Record('1',
  // "1234", ';', '0') gives "11234;0xxxx".
  return std::string(1, range) + std::string(digits) + function + flags + std::string(end);
}

TEST_F(MeterFrames, BenningRecordsArePolledWithSevenBitsAndTwentyMisses) {
  auto d = Started(26);
  std::string high = Record('1', "1234", ';', '0');
  // Sets the top bit of every byte. The record must still read 12.34, so the decoder has to ignore
  // that bit.
  for (char& c : high) c = static_cast<char>(c | 0x80);
  const std::pair<std::string, double> records[] = {
      {high, 12.34},
      {Record('1', "1234", ';', '4'), -12.34},
      {Record('4', "0050", ';', '0'), 0.005},
      {Record('1', "12a4", ';', '0'), 0.005},  // not four digits: dropped
      {Record('2', "0700", '=', '0'), 0.007},
      {Record('3', "0470", '3', '0'), 47000},
      {Record('1', "0007", '5', '0'), 7},
      {Record('1', "0008", '?', '0'), 8},
  };
  // The order of the rows matters: the dropped "12a4" expects 0.005 because the row before it left
  // that value.
  for (const auto& [record, value] : records) {
    Poll(*d, record);
    EXPECT_NEAR(Channel(*d, 1), value, 1e-12) << record;
    EXPECT_EQ(Error(*d), 0.0);
  }
  EXPECT_EQ(d->Meter()->DisplayText.Get(), "8.000 ??");
  // Two records in one poll: the later one wins, 2345 times 100 for range 3.
  Poll(*d, Record('3', "1234", '3', '0') + Record('3', "2345", '3', '0'));
  EXPECT_EQ(Channel(*d, 1), 234500);
  EXPECT_EQ(d->Meter()->DisplayText.Get(), "234.500 KOhm");
  Poll(*d, Record('6', "1234", '3', '0'));
  EXPECT_EQ(d->Meter()->DisplayText.Get(), "123,400,000.000 Ohm");
  // Polls come every 300 ms, so 5700 ms make 19 misses and the value is still held. The twentieth
  // raises the error and zeroes the channel in the same step.
  Timers.Advance(19 * 300);
  EXPECT_EQ(Error(*d), 0.0) << "19 misses";
  EXPECT_EQ(Channel(*d, 1), 123400000);
  Timers.Advance(300);
  EXPECT_EQ(Error(*d), 5.0) << "20 misses";
  EXPECT_EQ(Channel(*d, 1), 0);
  d->SimStop();
}

TEST_F(MeterFrames, DpmPurgesARecordWithoutLineEnd) {
  auto d = Started(25);
  Poll(*d, "60012?000\r\n");
  EXPECT_EQ(Channel(*d, 1), 1200000) << "range 6 of amperes";
  EXPECT_EQ(d->Meter()->DisplayText.Get(), " 0012 A");
  // Counted beforehand, so that only a purge caused by the next record is measured.
  const int purges = Line().CountOf("Purge");
  // The first 11 bytes end in "xx" where CR LF belongs. The purge takes the trailing "123" along
  // as well, otherwise it would shift the next record, which has to decode to -34 below.
  Poll(*d, "40034;400xx123");
  EXPECT_EQ(Line().CountOf("Purge"), purges + 1);
  EXPECT_EQ(d->Meter()->Buffer(), "");
  EXPECT_EQ(Channel(*d, 1), 1200000);
  Poll(*d, "40034;400\r\n");
  EXPECT_EQ(Channel(*d, 1), -34);
  d->SimStop();
}

TEST_F(MeterFrames, VC6x5ReadsItsOwnLines) {
  auto d = Started(13);
  const std::pair<std::string, double> lines[] = {{"DC 1.234 V\r\n", 1.234}, {"DC+1.234 mV\r\n", 0.001234},
                                                  {"0123456789012345 V\r\n", 0.001234}};
  for (const auto& [line, value] : lines) {
    Line().Push(Bytes(line));
    // Waits until the device queue and the meter's buffer are both empty. The third line expects
    // the value of the second, so a check made too early would pass without the line having been
    // read.
    PollUntil([&] { return d->Meter()->Buffer().empty() && !Line().With([](TFakeSerialLine& l) { return !l.In.empty(); }); });
    EXPECT_DOUBLE_EQ(Channel(*d, 1), value) << line;
  }
  EXPECT_EQ(d->Meter()->DisplayText.Get(), "DC+1.234 mV");
  d->SimStop();
}

}  // namespace
