// The command-byte serial modules against the fake serial device: relay-card
// frames and when they are sent, the CompuLAB and SIOS request cycles with
// their outputs interleaved, the H-TRONIC answer assembled over steps.
#include "SerialIoFixtures.h"

namespace {

class SerialIoCommand : public SerialIoTest {
 protected:
  TVirtualClockScope clock_{1'000'000};
};

TEST_F(SerialIoCommand, RelayCardsSendOnlyChangedCardsAfterTheInitialiseFrame) {
  Line();
  TSerRelais d;
  d.SetKartenAnz(3);
  d.SetComPort(3);
  d.SimStart();
  EXPECT_EQ(Out(), (TByteVec{0x01, 0x01, 0x00, 0x00}));
  // All relays off: nothing, as every card's last byte is 0 from its creation.
  d.MachEsJetzt();
  EXPECT_TRUE(Out().empty());
  const std::uint64_t slept = clock_->SleptMs();
  SetPins(*d.Ports[1], 0x81);
  d.MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{0x03, 0x02, 0x81, 0x80}));
  EXPECT_EQ(clock_->SleptMs() - slept, 10u);
  EXPECT_EQ(Line().Config.BaudRate, 19200);
  d.MachEsJetzt();
  EXPECT_TRUE(Out().empty());
  SetPins(*d.Ports[1], 0x00);
  SetPins(*d.Ports[2], 0x01);
  d.MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{0x03, 0x02, 0x00, 0x01, 0x03, 0x03, 0x01, 0x01}));
  // A new start sends the initialise frame, and nothing for cards already sent.
  d.SimStop();
  d.SimStart();
  d.MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{0x01, 0x01, 0x00, 0x00}));
  EXPECT_EQ(d.Ports[1]->Name, "Relaiskarte 2");
  EXPECT_EQ(d.Ports[1]->Pins[2]->ShortName, "2K3");
  EXPECT_EQ(d.Ports[1]->Pins[2]->Name, "Relais 3");
}

TEST_F(SerialIoCommand, RelayCardCountIsClampedFromSettingAndRecord) {
  const struct {
    int Asked, Cards;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {3, 3}, {60, 60}, {61, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Asked);
    TSerRelais set;
    set.SetKartenAnz(c.Asked);
    EXPECT_EQ(set.KartenAnz(), c.Cards);
    EXPECT_EQ(set.Ports.size(), static_cast<std::size_t>(c.Cards));
    EXPECT_EQ(set.PinCount(), 8 * c.Cards);
    // A record: the count, the port record, the COM number.
    TSerRelais source;
    source.SetKartenAnz(c.Cards);
    source.SetComPort(4);
    TBytes bytes = Written([&](TStream& s, TWriter& w) { source.writeToStream(s, w); });
    ASSERT_EQ(TBytes(bytes.begin(), bytes.begin() + Int(c.Cards).size()), Int(c.Cards));
    const TBytes tail = Int(4);
    ASSERT_EQ(TBytes(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(Int(c.Cards).size()));
    const TBytes asked = Int(c.Asked);
    bytes.insert(bytes.begin(), asked.begin(), asked.end());
    TSerRelais read;
    ReadBytes(bytes, [&](TStream& s, TReader& r) { read.readFromStream(s, r); });
    EXPECT_EQ(read.KartenAnz(), c.Cards);
    EXPECT_EQ(read.ComNumber(), 4);
  }
}

TEST_F(SerialIoCommand, CompuLabInterleavesOutputsWithDigitalAndAnalogRequests) {
  auto d = Started<TCompuLab>();
  Out();
  SetPins(d->OutPort(), 0x5A);
  d->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{'H', 0x5A, 0x40}));
  // Pending: nothing new goes out until the answer.
  d->MachEsJetzt();
  EXPECT_TRUE(Out().empty());
  Answer({0x3C});
  d->MachEsJetzt();
  EXPECT_EQ(d->InPort().GetPortWord(), 0x3C);
  EXPECT_EQ(d->Phase, 2);
  // The first analog answer after creation is input B, the next input A.
  const struct {
    TByteVec Sent;
    std::uint8_t Answer;
    std::size_t Pin;
  } analog[] = {{{'H', 0x5A, ':'}, 0xFF, 1}, {{'H', 0x5A, '<'}, 0x33, 0}};
  for (const auto& a : analog) {
    Out();
    d->MachEsJetzt();
    EXPECT_EQ(Out(), a.Sent);
    Answer({a.Answer});
    d->MachEsJetzt();
    EXPECT_NEAR(static_cast<double>(d->AnalogPort().Pins[a.Pin]->Value), a.Answer * 5.0 / 255, 1e-12);
    EXPECT_TRUE(Out().empty());
    d->MachEsJetzt();
    EXPECT_EQ(Out(), (TByteVec{'H', 0x5A, 0x40}));
    Answer({0x00});
    d->MachEsJetzt();
  }
  // The toggle is not reset by a start.
  d->AnalogPort().Toggle = 1;
  d->SimStop();
  d->SimStart();
  EXPECT_EQ(d->AnalogPort().Toggle, 1);
  EXPECT_EQ(d->Phase, 1);
  EXPECT_FALSE(d->InPort().Pending);
}

TEST_F(SerialIoCommand, SiosAlternatesOutputsAndReadsChannelsInOrder) {
  auto d = Started<TSios>();
  Out();
  SetPins(d->OutPort(), 0x0F);
  d->AnalogOutPort().Pins[0]->SetRaw(0x11);
  d->AnalogOutPort().Pins[1]->SetRaw(0x22);
  // A module that answers one step after the request: the output ports take
  // turns at each request (digital, then analog B first, then A), and an output
  // whose turn comes while an input is pending is skipped.
  const struct {
    TByteVec Sent;
    std::uint8_t Answer;
  } cycles[] = {
      {{0x10, 0x0F, 0x20}, 0x81}, {{'A', 0x22, '0'}, 0xFF},  {{0x10, 0x0F, 0x20}, 0x00},
      {{0x40, 0x11, '1'}, 0x80},  {{0x10, 0x0F, 0x20}, 0x00}, {{'A', 0x22, '2'}, 0xFF},
      {{0x10, 0x0F, 0x20}, 0x00}, {{0x40, 0x11, '3'}, 0xFF},
  };
  for (const auto& c : cycles) {
    SCOPED_TRACE(::testing::PrintToString(c.Sent));
    d->MachEsJetzt();
    EXPECT_EQ(Out(), c.Sent);
    d->MachEsJetzt();
    Answer({c.Answer});
    d->MachEsJetzt();
    EXPECT_TRUE(Out().empty());
  }
  EXPECT_EQ(d->InPort().GetPortWord(), 0x00);
  const TIOPort& a = d->AnalogPort();
  EXPECT_DOUBLE_EQ(static_cast<double>(a.Pins[0]->Value), 5.0);
  EXPECT_NEAR(static_cast<double>(a.Pins[1]->Value), 0x80 * 5.0 / 255, 1e-12);
  EXPECT_DOUBLE_EQ(static_cast<double>(a.Pins[2]->Value), 2.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(a.Pins[3]->Value), 2.5);
  // The channel is not reset by a start; the reset sends the three zero frames.
  d->AnalogPort().Channel = 2;
  d->Reset();
  EXPECT_EQ(Out(), (TByteVec{0x10, 0x00, 0x40, 0x00, 'A', 0x00}));
  d->SimStop();
  d->SimStart();
  EXPECT_EQ(d->AnalogPort().Channel, 2);
  EXPECT_EQ(d->Phase, 2);
  EXPECT_EQ(d->NextOutput, 0);
}

TEST_F(SerialIoCommand, HTronicPurgesStaleInputAndDecodesSeventeenBytes) {
  Line();
  Answer({0x11, 0x22, 0x33});
  auto d = Started<THTronic_USB_Modul>();
  EXPECT_EQ(Line().With([](TFakeSerialLine& l) { return l.In.size(); }), 0u);
  THTronic_USB_ModulAInPort& p = d->AnalogPort();
  d->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{'s', '9'}));
  // Eight (high, low) pairs; the high byte's upper six bits are ignored; byte 17 unused.
  const TByteVec answer{0xFF, 0xFF, 0x00, 0x01, 0x02, 0x00, 0xFC, 0x10, 0x01, 0xFF, 0x00, 0x00, 0x03, 0xFE, 0x80, 0x80, 0x99};
  const int raw[8] = {1023, 1, 512, 16, 511, 0, 1022, 128};
  Answer(TByteVec(answer.begin(), answer.begin() + 5));
  d->MachEsJetzt();
  EXPECT_TRUE(p.Pending);
  EXPECT_TRUE(Out().empty());
  Answer(TByteVec(answer.begin() + 5, answer.end()));
  d->MachEsJetzt();
  EXPECT_FALSE(p.Pending);
  for (int ch = 0; ch < 8; ++ch) EXPECT_NEAR(static_cast<double>(p.Pins[static_cast<std::size_t>(ch)]->Value), raw[ch] * 2.047 / 1023, 1e-12) << ch;
  d->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{'s', '9'}));
}

}  // namespace
