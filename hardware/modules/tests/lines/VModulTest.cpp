// The V-Modul boards on their own COM device against a model of their shift
// registers on the fake serial device (and one pseudo-terminal for the bytes
// of the USB clock).
#include "LinesFixtures.h"
#include "hardware/modules/IO_VModul.h"
#include "platform/SerialLine.h"

namespace lines_test {
namespace {

using Writes = std::vector<TMiniModuleModel::TWrite>;

// These drivers take their COM number from BaseAddress instead of SetComPort, so the fixture has a
// start helper of its own. Tests compare either the words the model received or the exact order of
// line calls.
class VModulTest : public LinesTest {
 protected:
  // A driver on COM 3 with the model behind its lines (and its byte clock), started.
  template <class D>
  std::unique_ptr<D> Started(TMiniModuleModel& model, int com = 3) {
    AttachLineModel(Line(), model);
    // The RS-232 boards are clocked by break pulses and the USB boards by written bytes; with both
    // attached, one helper serves either kind.
    AttachByteClock(Line(), model);
    auto d = std::make_unique<D>();
    d->BaseAddress = static_cast<std::uint16_t>(com);
    d->UpdatePorts();
    d->SimStart();
    // Drops the calls, bytes and words of the start, so that tests see only what their own steps
    // cause.
    Line().ClearLog();
    Line().TakeOut();
    model.Writes.clear();
    model.Loads = 0;
    return d;
  }
  // Keeps only the calls that move a line or send data and empties the log, so each use returns
  // what happened since the last. For Write the number is the count of bytes, not their value.
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const auto& c : Line().Calls())
      if (c.What == "Escape" || c.What == "Write") out.push_back(c.What + " " + std::to_string(c.Value));
    Line().ClearLog();
    return out;
  }
};

TEST_F(VModulTest, Rs232RelayWritesSixteenBitsOnAChange) {
  TMiniModuleModel m;
  auto d = Started<TVModul>(m);
  TIOPort& relays = *d->Ports[0];
  relays.SetPortWord(0x0001);
  relays.MachEsJetzt();
  EXPECT_TRUE(Calls().empty());  // a pattern of exactly 1 is taken as sent at the start
  relays.SetPortWord(0x8001);
  const std::int64_t before = VirtualClock->ElapsedNs();
  relays.MachEsJetzt();
  EXPECT_EQ(m.Writes, (Writes{{0x8001, 16}}));
  // RTS, Delay(5), data bit, 15 x (pulse, data bit), pulse, RTS clear, Delay(1).
  std::vector<std::string> want{"Escape 3", "Escape 5"};
  // Bit 0 has gone out before the loop; bits 1 to 15 follow, lowest first. For 0x8001 the first 14
  // rounds end in 6 (DTR off) and the last in 5 (DTR on).
  for (int i = 1; i < 16; ++i) {
    want.insert(want.end(), {"Escape 9", "Escape 8", "Escape 9"});
    want.push_back((0x8001 >> i) & 1 ? "Escape 5" : "Escape 6");
  }
  want.insert(want.end(), {"Escape 9", "Escape 8", "Escape 9", "Escape 4"});
  EXPECT_EQ(Calls(), want);
  // The waits add up to at least 5 + 16 * 4 + 1 = 70 ms of virtual time.
  EXPECT_GE(VirtualClock->ElapsedNs() - before, (5 + 16 * (1 + 3) + 1) * 1'000'000LL);
  relays.MachEsJetzt();
  EXPECT_TRUE(Calls().empty());
}

TEST_F(VModulTest, UsbRelayClocksWithZeroBytes) {
  TMiniModuleModel m;
  auto d = Started<TVModulUSB>(m);
  const auto config = Line().With([](TFakeSerialLine& l) { return l.Config; });
  EXPECT_EQ(config.BaudRate, 256000u);
  EXPECT_EQ(config.DataBits, 7);
  EXPECT_EQ(config.Parity, 0);
  EXPECT_EQ(config.StopBits, 0);
  EXPECT_NE(config.Lines, TSerialLineConfig::KeepLines);
  d->Ports[0]->SetPortWord(0xA5C3);
  d->Ports[0]->MachEsJetzt();
  EXPECT_EQ(m.Writes, (Writes{{0xA5C3, 16}}));
  // Lowest bit first: 0xA5C3 ends in binary 0011, so the data codes begin 5, 5, 6, 6. One written
  // zero byte per bit replaces the break pulse as the clock.
  std::vector<std::string> want{"Escape 3"};
  for (int i = 0; i < 16; ++i)
    want.insert(want.end(), {(0xA5C3 >> i) & 1 ? "Escape 5" : "Escape 6", "Escape 9", "Write 1"});
  want.push_back("Escape 4");
  EXPECT_EQ(Calls(), want);
  EXPECT_EQ(Line().TakeOut(), std::vector<std::uint8_t>(16, 0));
}

TEST_F(VModulTest, UsbRelayOnAPseudoTerminalSendsSixteenZeroBytes) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  MapCom(5, pty.SlavePath);
  TVModulUSB d;
  d.BaseAddress = 5;
  d.UpdatePorts();
  d.SimStart();
  ASSERT_NE(d.Device(), nullptr);
  unsigned in = 0, out = 0;
  // 256000 is not among the standard termios speeds, so the rate is read back as a plain number.
  ASSERT_EQ(serial::GetAnyBaud(pty.Slave(), in, out), 0);
  EXPECT_EQ(out, 256000u);
  d.Ports[0]->SetPortWord(0x1234);
  d.Ports[0]->MachEsJetzt();
  EXPECT_EQ(pty.Expect(16), std::vector<std::uint8_t>(16, 0));
  d.SimStop();
}

TEST_F(VModulTest, OptoReadsArePaced) {
  struct Row {
    bool usb;
    std::uint32_t startTick;
    // Milliseconds since the last read (modulo 2^32) and whether a read follows.
    std::vector<std::pair<std::int64_t, bool>> steps;
  };
  // The RS-232 board reads again only after more than 10 ms, the USB board after more than 15 ms.
  // In the last row the tick starts 16 ms before its wrap, so 20 ms after the read it is past it.
  const Row rows[] = {
      {false, 1000, {{10, false}, {11, true}}},
      {true, 1000, {{15, false}, {16, true}}},
      // The tick wraps after a read: the interval starts again at the wrapped tick.
      {true, 0xFFFFFFF0u, {{20, false}, {15, false}, {16, true}}},
  };
  for (const Row& row : rows) {
    ClearComPortTable();
    // Each row has its own clock, so time is moved through it; a wait passed to Step would move
    // the fixture's clock instead.
    TVirtualClockScope clock(1'000'000, {0, row.startTick, 0, 0});
    TMiniModuleModel m;
    m.Inputs = 0x00F0;
    std::unique_ptr<TVModul> d;
    if (row.usb) d = Started<TVModulUSB>(m);
    else d = Started<TVModul>(m);
    auto& in = static_cast<TVModulInPort&>(*d->Ports[1]);
    in.MachEsJetzt();
    ASSERT_EQ(m.Loads, 1) << row.usb;
    EXPECT_EQ(in.GetPortWord(), 0x00F0) << row.usb;
    for (const auto& [ms, reads] : row.steps) {
      const int loads = m.Loads;
      // Unsigned subtraction stays right across the wrap. Taking off the time already passed makes
      // each entry count from LastRead: after the 10 ms entry, the 11 ms entry advances by just 1
      // ms.
      const std::uint32_t since = clock->TickCount() - in.LastRead;
      clock->Advance((ms - static_cast<std::int64_t>(since)) * 1'000'000);
      in.MachEsJetzt();
      EXPECT_EQ(m.Loads > loads, reads) << row.usb << " " << ms;
    }
    d->SimStop();
  }
}

TEST_F(VModulTest, AdRangesAndAlternatingSteps) {
  struct Row {
    int range;
    std::uint16_t raw;
    double volts;
  };
  const Row rows[] = {{3, 32768, 2.5}, {5, 65535, 25.0}, {0, 0, -10.0}};
  for (const Row& row : rows) {
    ClearComPortTable();
    TVirtualClockScope clock(1'000'000);
    TVModulADModel m;
    m.Raw[0] = row.raw;
    auto d = Started<TVModulAD>(m);
    d->Range = row.range;
    // The driver has already started with its former range, so the input port is told the new one
    // as well.
    d->Input().SetRange(row.range);
    const auto step = [&](std::int64_t ms) {
      clock->Advance(ms * 1'000'000);
      d->MachEsJetzt();
    };
    step(8);
    EXPECT_TRUE(m.Writes.empty());  // not more than 8 ms since the start
    // One conversion takes two paced steps: this one sends the 8-bit request for address 1, the
    // next one loads the result.
    step(1);
    EXPECT_EQ(m.Writes, (Writes{{1, 8}}));
    EXPECT_EQ(m.Loads, 0);
    step(9);
    EXPECT_EQ(m.Loads, 1);
    // Range 3 maps 0 to 65535 onto 0 to 5 V, so 32768 gives about 2.50004 V, within the tolerance.
    EXPECT_NEAR(static_cast<double>(PinValue(*d, 0)), row.volts, 5e-4) << row.range;
    d->SimStop();
  }
}

TEST_F(VModulTest, UsbAdWithCtsAlwaysClearReadsAllOnes) {
  FakeCom(3);
  TVModulADUSB d;
  d.BaseAddress = 3;
  d.UpdatePorts();
  d.SimStart();
  // Sixteen channels at two steps each make 32; 9 ms is just over the 8 ms pace.
  for (int i = 0; i < 32; ++i) Step(d, 9);
  for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(PinRaw(d, k), 65535) << k;
}

TEST_F(VModulTest, MiniAdAlwaysRequestsAddressOne) {
  TVModulADModel m;
  m.InvertCts = true;
  m.Raw[0] = 0x1234;
  auto d = Started<TMini_AD>(m);
  for (int i = 0; i < 6; ++i) Step(*d, 9);
  // Six steps alternate between request and load, which makes three requests.
  EXPECT_EQ(m.Writes, (Writes{{1, 8}, {1, 8}, {1, 8}}));
  EXPECT_EQ(PinRaw(*d, 0), 0x1234);
}

// COM 0: nothing opened; a COM that does not open: no line call, CTS reads 0.
TEST_F(VModulTest, WithoutADevice) {
  MapCom(4, "no-such-device");
  for (int com : {0, 4}) {
    TVModul io;
    TVModulAD ad;
    TVModulADUSB adUsb;
    for (TIOInterface* d : std::initializer_list<TIOInterface*>{&io, &ad, &adUsb}) {
      d->BaseAddress = static_cast<std::uint16_t>(com);
      d->UpdatePorts();
      d->SimStart();
      // Pins start at 1 so that an untouched pin can be told from one that read 0.
      for (auto& port : d->Ports)
        for (auto& p : port->Pins) p->Value = 1.0L;
    }
    io.Ports[0]->SetPortWord(0x8001);
    for (int i = 0; i < 4; ++i)
      for (TIOInterface* d : std::initializer_list<TIOInterface*>{&io, &ad, &adUsb}) Step(*d, 20);
    if (com == 0) {
      EXPECT_EQ(io.Ports[1]->Pins[0]->Value, 1.0L);
      EXPECT_EQ(ad.Ports[0]->Pins[0]->Value, 1.0L);
      EXPECT_TRUE(TestSerialBackend().Opens.empty());
    } else {
      // With a COM number set, the drivers still read: a CTS of 0 gives 0 on the RS-232 boards,
      // while the USB converter takes it inverted and gets all ones.
      EXPECT_EQ(io.Ports[1]->GetPortWord(), 0);
      EXPECT_EQ(PinRaw(ad, 0), 0);
      EXPECT_EQ(PinRaw(adUsb, 0), 65535);
    }
  }
  EXPECT_TRUE(Line().Calls().empty());
}

TEST_F(VModulTest, AdRecordStartsWithTheRange) {
  TVModulAD d;
  d.Range = 4;
  d.BaseAddress = 2;
  const TBytes bytes = Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); });
  TVModulAD back;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.Range, 4);
  EXPECT_EQ(back.BaseAddress, 2);
  // Reading the record must also apply the range to the pins: range 4 ends at 2.5 V.
  EXPECT_EQ(back.Ports[0]->Pins[0]->High, 2.5L);
}

}  // namespace
}  // namespace lines_test
