// The converters on handshake lines against their device models: one table
// per behaviour, run on the UART registers and on the COM port object alike.
#include <cmath>

#include "LinesFixtures.h"
#include "hardware/modules/IO_LineConverters.h"

namespace lines_test {
namespace {

enum class Side { Registers, Com };

class ConverterTest : public LinesTest, public ::testing::WithParamInterface<Side> {
 protected:
  bool Twin() const { return GetParam() == Side::Com; }
  template <class R, class T>
  std::unique_ptr<TIOInterface> Make(TLineModel& model) {
    if (Twin()) return OnCom<T>(model);
    return OnRegisters<R>(model);
  }
  // Whatever the side, the line changes the model saw since the last look.
  static std::vector<std::string> Seen(TLineModel& model) { return std::exchange(model.Changes, {}); }
};

INSTANTIATE_TEST_SUITE_P(Sides, ConverterTest, ::testing::Values(Side::Registers, Side::Com),
                         [](const auto& info) { return info.param == Side::Com ? "Twin" : "Registers"; });

TEST_P(ConverterTest, Serai18ReadsTheByteMsbFirst) {
  TSerai18Model m;
  m.Value = 0xA5;
  auto d = Make<TSerai18, TSerai18_API>(m);
  const std::int64_t before = VirtualClock->ElapsedNs();
  Step(*d);
  EXPECT_EQ(PinRaw(*d, 0), 165);
  EXPECT_NEAR(static_cast<double>(PinValue(*d, 0)), 165 * 5.0 / 255, 1e-9);
  // Twin: Delay(2) per clock and Delay(5) after the read; the register side
  // times its bits with port reads only.
  const double ms = static_cast<double>(VirtualClock->ElapsedNs() - before) / 1e6;
  if (Twin()) {
    EXPECT_GE(ms, 21.0);
    EXPECT_LT(ms, 21.5);
  } else {
    EXPECT_EQ(ms, 0.0);
  }
}

TEST_P(ConverterTest, Serai610ResultsBelongToThePreviousChannel) {
  TSerai610Model m;
  m.Raw = {100, 200, 300, 400, 500, 600};
  auto d = Make<TSerai610, TSerai610_API>(m);
  PresetPins(*d, 1.0L);
  // First read fills K7 (from the conversion before), then K2..K6 follow.
  Step(*d, 3);
  EXPECT_EQ(PinRaw(*d, 5), 600);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(PinValue(*d, k), 1.0L) << k;
  for (int i = 1; i < 6; ++i) Step(*d, 3);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(PinRaw(*d, k), m.Raw[k]) << k;
  EXPECT_EQ(m.Addressed, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // Less than 3 ms later: nothing.
  Seen(m);
  Step(*d, 2);
  EXPECT_TRUE(Seen(m).empty());
  // DSR low: no pin changes and no line changes.
  m.Ready = false;
  if (Twin()) RefreshLineModel(Line(), m);
  PresetPins(*d, 1.0L);
  for (int i = 0; i < 6; ++i) Step(*d, 3);
  EXPECT_TRUE(Seen(m).empty());
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(PinValue(*d, k), 1.0L) << k;
}

TEST_P(ConverterTest, Serai812ControlBytesAndScale) {
  TSerai812Model m;
  m.Raw = {0x800, 1, 2, 3, 4, 5, 6, 0xFFF};
  auto d = Make<TSerai812, TSerai812_API>(m);
  for (int i = 0; i < 8; ++i) Step(*d, 1);
  EXPECT_EQ(m.Controls, (std::vector<std::uint8_t>{0xFE, 0xBE, 0xEE, 0xAE, 0xDE, 0x9E, 0xCE, 0x8E}));
  EXPECT_NEAR(static_cast<double>(PinValue(*d, 0)), 2.048, 1e-9);
  for (std::size_t k = 1; k < 8; ++k) EXPECT_EQ(PinRaw(*d, k), m.Raw[k]) << k;
}

TEST_P(ConverterTest, ConradReadsInvertedAndPacesItsReads) {
  TConradModel m;
  m.Raw = {10, 20, 30, 40, 50, 60, 70, 4000};
  auto d = Make<T8KanalInterface, T8KanalInterface_API>(m);
  PresetPins(*d, 1.0L);
  const std::int64_t pace = Twin() ? 2 : 3;
  Step(*d, pace);
  EXPECT_EQ(PinRaw(*d, 7), 4000);
  for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(PinValue(*d, k), 1.0L) << k;
  // Sooner than the pacing allows: no line moves.
  Seen(m);
  Step(*d, pace - 1);
  EXPECT_TRUE(Seen(m).empty());
  Step(*d, 1);
  EXPECT_EQ(PinRaw(*d, 0), 10);
  EXPECT_EQ(m.Channels, (std::vector<int>{0, 1}));
  // A CTS stuck high reads 0 on every channel.
  m.StuckHigh = true;
  PresetPins(*d, 1.0L);
  for (int i = 0; i < 8; ++i) Step(*d, pace);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(PinRaw(*d, k), 0) << k;
}

TEST_P(ConverterTest, Ads12EightConversionsPerStep) {
  TAds12Model m;
  m.Raw = {100, 200, 300, 400, 500, 600, 700, 4095};
  auto d = Make<TADS12, TADS12_API>(m);
  Step(*d);
  EXPECT_EQ(m.Controls, (std::vector<std::uint8_t>{0x8E, 0xCE, 0x9E, 0xDE, 0xAE, 0xEE, 0xBE, 0xFE}));
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(PinRaw(*d, k), m.Raw[k]) << k;
  EXPECT_FALSE(d->Ports[0]->Pins[0]->Analog);
  // A 1 in any of the last four clocks: 10.0 V.
  for (std::uint8_t tail : {1, 2, 4, 8}) {
    m.Tail = tail;
    Step(*d);
    for (std::size_t k = 0; k < 8; ++k) EXPECT_NEAR(static_cast<double>(PinValue(*d, k)), 10.0, 1e-9) << k;
  }
}

// Exact line sequences of one read, written from the module descriptions.
TEST_F(LinesTest, Serai812RegisterByteTransfer) {
  TSerai812Model m;
  auto d = OnRegisters<TSerai812>(m);
  Step(*d);
  const auto log = Space.Text();
  // Control byte 0xFE: bits 1,1,1,1,1,1,1,0 on RTS, each clocked by DTR.
  std::vector<std::string> want;
  for (int bit = 7; bit >= 0; --bit) {
    const int dd = (0xFE >> bit) & 1 ? 2 : 0;
    for (int v : {dd, dd + 1, dd}) {
      char w[16];
      std::snprintf(w, sizeof w, "w 3FC %02X", v);
      want.push_back(w);
      want.push_back("r 3F8");
      want.push_back("r 3F8");
    }
    want.push_back("r 3FE");
  }
  want.push_back("w 3FC 00");
  ASSERT_GE(log.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(want.size())), want);
  EXPECT_EQ(log.size(), 3 * want.size());
}

TEST_F(LinesTest, ConradRegisterWritesEveryChangeTenTimes) {
  TConradModel m;
  auto d = OnRegisters<T8KanalInterface>(m);
  Step(*d, 3);
  std::vector<std::string> want;
  const auto change = [&](int mcr) {
    want.push_back("r 3FC");
    char w[16];
    std::snprintf(w, sizeof w, "w 3FC %02X", mcr);
    for (int i = 0; i < 10; ++i) want.push_back(w);
  };
  const std::string word = "111101110001";  // channel 0, sent from its last character
  int mcr = 0;
  for (int i = 1; i <= 12; ++i) {
    change(mcr &= ~1);
    change(mcr = word[static_cast<std::size_t>(12 - i)] != '0' ? mcr | 2 : mcr & ~2);
    change(mcr |= 1);
    want.push_back("r 3FE");
  }
  change(mcr &= ~2);
  change(mcr |= 2);
  EXPECT_EQ(Space.Text(), want);
}

TEST_F(LinesTest, Ads12TwinStartAndRead) {
  TAds12Model m;
  auto d = OnCom<TADS12_API>(m);
  auto& port = *d->Ports[0];
  (void)port;
  Step(*d);
  const auto codes = Escapes();
  // Start on channel 0 (0x8E = 10001110): break on, RTS off, DTR off, break off
  // twice, eight data bits each with an RTS pulse, DTR off, break on.
  std::vector<int> want{8, 4, 6, 9, 9};
  for (int bit = 7; bit >= 0; --bit) {
    want.push_back((0x8E >> bit) & 1 ? 5 : 6);
    want.push_back(3);
    want.push_back(4);
  }
  want.push_back(6);
  want.push_back(8);
  // Read: DTR off, break off, sixteen RTS pulses, break on, DTR off.
  want.push_back(6);
  want.push_back(9);
  for (int n = 0; n < 16; ++n) {
    want.push_back(3);
    want.push_back(4);
  }
  want.push_back(8);
  want.push_back(6);
  ASSERT_EQ(codes.size(), 8 * want.size());
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(want.size())), want);
}

TEST_F(LinesTest, Serai812TwinSkipsWhileItsPortWaits) {
  TSerai812Model m;
  auto d = OnCom<TSerai812_API>(m);
  TIOPort& port = *d->Ports[0];
  port.InDelay = true;
  port.MachEsJetzt();
  EXPECT_TRUE(Escapes().empty());
  port.InDelay = false;
  port.MachEsJetzt();
  EXPECT_EQ(Escapes().size(), 8u * 3 + 1 + 16 * 2);
}

TEST_F(LinesTest, Ads12RegisterWithBaseZeroTouchesNoPort) {
  TAds12Model m;
  auto d = OnRegisters<TADS12>(m);
  d->BaseAddress = 0;
  d->UpdatePorts();
  Space.ClearLogs();
  Step(*d);
  EXPECT_TRUE(Space.Log.empty());
}

TEST_F(LinesTest, Ltc2400Values) {
  struct Row {
    const char* bits;  // the 32 characters as sampled, first character first
    double volts;
  };
  const auto r28 = [](const char* bits) {
    double r = 0;
    for (int i = 4; i < 32; ++i) r = r * 2 + (bits[i] == '1');
    return r;
  };
  const char* negative = "00000000000000000000000000010000";
  const char* over = "00110000000000000000000000000101";
  const char* half = "00101000000000000000000000000000";
  const Row rows[] = {
      {negative, (r28(negative) - 268435456.0) / 268435455.0 * 5.0},
      {over, (r28(over) + 268435455.0) / 268435455.0 * 5.0},
      {half, r28(half) / 268435455.0 * 5.0},
  };
  for (const Row& row : rows) {
    ClearComPortTable();
    TLtc2400Model m;
    m.Word = 0;
    for (int i = 0; i < 32; ++i) m.Word = m.Word * 2 + (row.bits[i] == '1');
    auto d = OnCom<TLTC2400>(m);
    RefreshLineModel(Line(), m);
    Step(*d);
    EXPECT_NEAR(static_cast<double>(PinValue(*d, 0)), row.volts, 1e-9) << row.bits;
  }
  EXPECT_LT(rows[0].volts, 0);
  EXPECT_GT(rows[1].volts, 5.0);
}

TEST_F(LinesTest, Ltc2400StartAndBusy) {
  TLtc2400Model m;
  m.Busy = true;
  AttachLineModel(Line(), m);
  TLTC2400 d;
  d.SetComPort(3);
  d.SimStart();
  EXPECT_EQ(Escapes(), (std::vector<int>{8, 9, 8, 3, 4}));
  EXPECT_EQ(VirtualClock->SleptMs(), 10u);
  // While the conversion runs (CTS set) nothing moves.
  m.Word = 0xFFFFFFFF;
  RefreshLineModel(Line(), m);
  d.Ports[0]->Pins[0]->Value = 1.0L;
  d.MachEsJetzt();
  EXPECT_TRUE(Escapes().empty());
  EXPECT_EQ(PinValue(d, 0), 1.0L);
}

// Twins with COM 0 or a port that does not open: no line call, pins kept.
TEST_F(LinesTest, TwinsWithoutPortLeaveEverything) {
  using Make = std::unique_ptr<TIOInterface> (*)();
  const Make makes[] = {
      [] { return std::unique_ptr<TIOInterface>(new TSerai18_API); },
      [] { return std::unique_ptr<TIOInterface>(new TSerai610_API); },
      [] { return std::unique_ptr<TIOInterface>(new TSerai812_API); },
      [] { return std::unique_ptr<TIOInterface>(new T8KanalInterface_API); },
      [] { return std::unique_ptr<TIOInterface>(new TADS12_API); },
      [] { return std::unique_ptr<TIOInterface>(new TLTC2400); },
  };
  MapCom(4, "no-such-device");
  for (const Make make : makes) {
    for (int com : {0, 4}) {
      auto d = make();
      auto& twin = static_cast<TSerialInterface&>(*d);
      twin.SetComPort(com);
      d->SimStart();
      PresetPins(*d, 1.0L);
      for (int i = 0; i < 3; ++i) Step(*d, 5);
      for (std::size_t k = 0; k < d->Ports[0]->Pins.size(); ++k)
        EXPECT_EQ(PinValue(*d, k), 1.0L) << d->Name << " COM " << com;
      d->SimStop();
    }
  }
  EXPECT_TRUE(Line().Calls().empty());
}

TEST_F(LinesTest, TwinRecordsCarryTheComByte) {
  TSerai812_API d;
  EXPECT_EQ(d.ComNumber(), 0);
  d.SetComPort(3);
  const TBytes bytes = Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); });
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), 3);
  TSerai812_API back;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.ComNumber(), 3);
}

}  // namespace
}  // namespace lines_test
