// The weather-sensor receiver: records assembled one byte per cycle, decoded
// by the kind of the driver's code, several drivers on one receiver, and
// receivers on different COM ports whose records never mix.
#include "InstrumentFixtures.h"

namespace {

using TRecord = std::vector<std::uint8_t>;

// Drives the weather sensor with eight-byte frames: start byte, code, five data bytes, end byte.
// Sensor and Feed run one driver on a fake port, while the cases with several drivers use pseudo
// terminals. A driver takes in one byte per cycle and decodes a finished frame if the code belongs
// to its kind. The assembly state outlives a driver object, so it has to be reset between rows
// that reuse a port. Captions, pin names and limits are checked without a line.
TRecord Record(std::uint8_t code, std::uint8_t d1, std::uint8_t d2, std::uint8_t d3 = 0, std::uint8_t d4 = 0,
               std::uint8_t d5 = 0) {
  return {0x02, code, d1, d2, d3, d4, d5, 0x03};
}

class WeatherReceiver : public InstrumentTest {
 protected:
  std::unique_ptr<TWettersensor> Sensor(int code) {
    // The kind is chosen and the fake port set up before SimStart, so the connection is made with
    // both in place.
    auto d = std::make_unique<TWettersensor>();
    d->SetCode(code);
    FakeCom(3);
    d->SetComPort(3);
    d->SimStart();
    return d;
  }
  // Bytes pushed, then one cycle per byte (and one more).
  void Feed(const TRecord& r, TWettersensor& d) {
    FakeCom(3).Push(r);
    // The bound is inclusive on purpose: eight bytes get nine cycles, the last one leaving room to
    // decode after the end byte was taken.
    for (std::size_t i = 0; i <= r.size(); ++i) Cycle(d);
  }
};

TEST_F(WeatherReceiver, EveryKindDecodesByItsFormula) {
  // Values are joined from seven-bit bytes. 0x01, 0x57 is 128 + 87 = 215, or 21.5 degrees; 0x7F,
  // 0x4E is 16334, and less 16384 this is -50, or -5.0. For wind, the third data byte feeds the
  // last pin and the fourth and fifth the middle one. The remote control keeps the low three bits
  // of each byte, so 0x0D gives 5 and 0x08 gives 0.
  struct TCase {
    const char* What;
    int Code;
    TRecord Bytes;
    std::vector<double> Pins;
  } cases[] = {
      {"outdoor I V1.1, address 1", 1, Record(1, 0x01, 0x57), {21.5}},
      {"outdoor I, minus", 1, Record(1, 0x7F, 0x4E), {-5.0}},
      {"outdoor I V1.2", 12, Record(12, 0x00, 0x64), {10.0}},
      {"outdoor II V1.1", 16, Record(16, 0x01, 0x57, 55), {21.5, 55}},
      {"outdoor II V1.2", 31, Record(31, 0x01, 0x57, 80), {21.5, 80}},
      {"rain V1.1: low nibble of d1", 32, Record(32, 0x72, 0x05), {2 * 128 + 5}},
      {"rain V1.2", 47, Record(47, 0x01, 0x00), {128}},
      {"wind V1.1", 48, Record(48, 0x00, 0x7B, 0x06, 0x05, 0x0E), {12.3, 5 * 128 + 14, 2}},
      {"wind V1.2", 56, Record(56, 0x00, 0x7B, 0x03, 0x7F, 0x7F), {12.3, 127 * 128 + 127, 3}},
      {"indoor V1.1", 64, Record(64, 0x01, 0x57, 40, 0x07, 0x50), {21.5, 40, 7 * 128 + 0x50}},
      {"indoor V1.2, pressure sign", 79, Record(79, 0x01, 0x57, 40, 0x47, 0x50), {21.5, 40, 7 * 128 + 0x50 - 8192}},
      {"brightness", 88, Record(88, 0x01, 0x04, 0x06), {132 * 100}},
      {"pyranometer", 111, Record(111, 0x7F, 0x7F, 0x07), {16383 * 1000}},
      {"remote control", 127, Record(127, 0x0D, 0x0E, 0x0F, 0x08, 0x09), {5, 6, 7, 0, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The rows share COM 3, and a finished record is decoded again on later cycles; without the
    // reset a new driver could start from the previous row's record.
    ResetWeatherRecordStates();
    auto d = Sensor(c.Code);
    Feed(c.Bytes, *d);
    // The sizes must agree before the loop, which uses the expected list's index on the driver's
    // pins.
    ASSERT_EQ(d->Ports[0]->Pins.size(), c.Pins.size());
    for (std::size_t i = 0; i < c.Pins.size(); ++i) EXPECT_NEAR(Pin(*d, 0, static_cast<int>(i)), c.Pins[i], 1e-9) << i;
    d->SimStop();
  }
}

TEST_F(WeatherReceiver, OnlyCompleteRecordsDecodeAgainUntilTheNextStx) {
  auto d = Sensor(1);
  TRecord noEtx = Record(1, 0x01, 0x57);
  // The last of the eight bytes is no longer the end byte, so the frame has the right length but
  // must not be decoded.
  noEtx[7] = 0x04;
  Feed(noEtx, *d);
  EXPECT_EQ(Pin(*d, 0, 0), 0.0) << "no ETX at position 8";
  TRecord shortOne = {0x02, 1, 0x01, 0x57, 0x03};
  Feed(shortOne, *d);
  EXPECT_EQ(Pin(*d, 0, 0), 0.0) << "ETX at position 5";
  Feed(Record(1, 0x01, 0x57), *d);
  EXPECT_EQ(Pin(*d, 0, 0), 21.5);
  // Clearing the pin by hand makes the repeat visible: no new byte arrives, so 21.5 can return
  // just by decoding the kept record once more.
  SetPin(*d, 0, 0, 0);
  Cycle(*d);
  EXPECT_EQ(Pin(*d, 0, 0), 21.5) << "the same record decoded again";
  SetPin(*d, 0, 0, 0);
  Push("\x02");
  Cycle(*d, 3);
  EXPECT_EQ(Pin(*d, 0, 0), 0.0) << "a new STX ends it";
  // The top bit of every byte is cleared first: 0x82 and 0x83 frame a record too.
  Feed({0x82, 0x81, 0x01, 0x57, 0x80, 0x80, 0x80, 0x83}, *d);
  EXPECT_EQ(Pin(*d, 0, 0), 21.5);
  d->SimStop();
}

TEST_F(WeatherReceiver, TwoDriversOnOneReceiverTakeOnlyTheirRecords) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  MapCom(5, pty.SlavePath);
  TWettersensor outdoor, rain;
  outdoor.SetCode(1);
  rain.SetCode(32);
  outdoor.SetComPort(5);
  rain.SetComPort(5);
  outdoor.SimStart();
  rain.SimStart();
  ASSERT_TRUE(outdoor.GetComm().Connected());
  // The third record carries code 0, which belongs to neither driver, so both pins must keep the
  // values from the first two.
  for (const TRecord& r : {Record(1, 0x01, 0x57), Record(32, 0x00, 0x09), Record(0, 0x05, 0x00)}) {
    pty.Send(r);
    // Bytes cross a pseudo terminal with a delay; starting the cycles before all eight are queued
    // could use them up on an empty line.
    ASSERT_TRUE(PollUntil([&] { return outdoor.GetComm().InQueCount() >= 8; }));
    // Both drivers run in every round, because they share one queue and one record: whichever
    // takes a byte, the other must still see the finished frame.
    for (std::size_t i = 0; i <= r.size(); ++i) {
      Cycle(outdoor);
      Cycle(rain);
    }
  }
  EXPECT_EQ(Pin(outdoor, 0, 0), 21.5);
  EXPECT_EQ(Pin(rain, 0, 0), 9.0);
  outdoor.SimStop();
  rain.SimStop();
}

TEST_F(WeatherReceiver, ReceiversOnTwoPortsInterleavedInTimeNeverMix) {
  TPty a;
  TPty b;
  ASSERT_TRUE(a.Ok() && b.Ok());
  MapCom(5, a.SlavePath);
  MapCom(6, b.SlavePath);
  TWettersensor first, second;
  first.SetCode(1);
  second.SetCode(1);
  first.SetComPort(5);
  second.SetComPort(6);
  first.SimStart();
  second.SimStart();
  ASSERT_TRUE(first.GetComm().Connected() && second.GetComm().Connected());
  const TRecord ra = Record(1, 0x01, 0x57);
  const TRecord rb = Record(1, 0x7F, 0x4E);
  // Sends the bytes from `from` up to but not including `to`, waits until they are queued and runs
  // one cycle for each, so a record can be stopped at a chosen byte.
  const auto play = [&](TPty& pty, TWettersensor& d, const TRecord& r, std::size_t from, std::size_t to) {
    pty.Send(TRecord(r.begin() + static_cast<long>(from), r.begin() + static_cast<long>(to)));
    ASSERT_TRUE(PollUntil([&] { return d.GetComm().InQueCount() >= static_cast<int>(to - from); }));
    for (std::size_t i = from; i < to; ++i) Cycle(d);
  };
  // The first record stops after four bytes and the second after five, so both are unfinished at
  // the same time. With a single assembly state the later pieces would be added to the wrong
  // record.
  play(a, first, ra, 0, 4);
  play(b, second, rb, 0, 5);
  play(a, first, ra, 4, 8);
  play(b, second, rb, 5, 8);
  // The extra cycle each driver needs to decode, as play runs no more cycles than there are bytes.
  Cycle(first);
  Cycle(second);
  EXPECT_EQ(Pin(first, 0, 0), 21.5);
  EXPECT_EQ(Pin(second, 0, 0), -5.0);
  first.SimStop();
  second.SimStop();
}

TEST_F(WeatherReceiver, CodesChoosePinsAndCaptionsByLanguage) {
  struct TCase {
    int Language;
    int Code;
    const char* Caption;
    std::vector<std::string> Names;
    std::vector<std::string> Shorts;
  } cases[] = {
      {0, 127, "Fernbedienung", {"Hauscode", "Typ", "Gruppe", "Adresse", "Befehl"}, {"C", "T", "G", "A", "B"}},
      {1, 127, "Remote control", {"ID", "Type", "Group", "Address", "Command"}, {"I", "T", "G", "A", "C"}},
      {2, 127, "Commandes", {"ID", "Type", "Groupe", "Addresse", "Commande"}, {"I", "T", "G", "A", "C"}},
      {0, 50, "Windsensor V1.1", {"Geschwindigkeit", "Richtung", "Schwankungsbreite"}, {"V", "W", "D"}},
      {1, 60, "Wind sensor V1.2", {"Velocity", "Direction", "Variation"}, {"V", "D", "R"}},
      {0, 17, "Aussensensor V1.1 mit Feuchte", {"Temperatur", "Feuchte"}, {"T", "F"}},
      {2, 75, "Capteur intérieur V1.2", {"Température", "Humidité", "Pression"}, {"T", "H", "P"}},
      {1, 90, "Luminocity sensor V1.2", {"Luminocity"}, {"L"}},
      {2, 104, "Pyranomètre V1.2", {"Radiation"}, {"P"}},
      {0, 33, "Regensensor V1.1", {"Zählerstand"}, {"Z"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Caption);
    // Set before SetCode, which builds the caption and pin names that are compared below.
    globals::LanguageIndex = c.Language;
    TWettersensor d;
    d.SetCode(c.Code);
    EXPECT_EQ(d.Code(), c.Code);
    const TIOPort& port = *d.Ports[0];
    EXPECT_EQ(port.Name, c.Caption);
    ASSERT_EQ(port.Pins.size(), c.Names.size());
    for (std::size_t i = 0; i < c.Names.size(); ++i) {
      EXPECT_EQ(port.Pins[i]->Name, c.Names[i]);
      // Shorts is read with the index of Names, so a new row needs both lists at the same length.
      EXPECT_EQ(port.Pins[i]->ShortName, c.Shorts[i]);
    }
    EXPECT_EQ(d.InputPinCount(), static_cast<int>(c.Names.size()));
  }
  globals::LanguageIndex = 0;
  TWettersensor d;
  d.SetCode(80);
  EXPECT_EQ(d.Code(), 127) << "a code of no kind is the remote control";
  EXPECT_EQ(d.Ports[0]->Pins[0]->High, 7);
  // The same object changes kind here, so its first pin must take on the temperature limits -30 to
  // 70 in place of the remote control's upper limit of 7.
  d.SetCode(1);
  EXPECT_EQ(d.Ports[0]->Pins[0]->Low, -30);
  EXPECT_EQ(d.Ports[0]->Pins[0]->High, 70);
}

}  // namespace
