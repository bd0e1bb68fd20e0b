// The register traffic of every card driver, access by access, against models
// of the cards: what a start programs, what one step writes and reads, and the
// pins that follow from what the card answered.
#include "PortCardsFixtures.h"

namespace portcards_test {
namespace {

using TLines = std::vector<std::string>;

// Runs port-card drivers against simulated cards and compares their port accesses, in order, with
// short text lines. There r is a byte read, w a byte write and W a word write, followed by the hex
// address and, for writes, the value. Started drops the log of the start, so tests of the start
// itself call SimStart inside Traffic. A step may depend on earlier ones through a channel or
// phase the driver keeps, so call order matters.
class PortCardTraffic : public PortCardTest {};

// In the mode word 80 is the set-mode flag, and 10, 08, 02 and 01 make A, upper C, B and lower C
// inputs. All four together give 9B; 8A means a new driver has upper C and B as inputs.
TEST_F(PortCardTraffic, Chip8255StartProgramsTheModeWordOfItsDirections) {
  struct TCase {
    const char* What;
    std::array<int, 4> Directions;  // -1: as created; 0 input, 1 output for A, B, C lower, C upper
    const char* Written;
  } cases[] = {{"as created", {-1, -1, -1, -1}, "w 303 8A"},
               {"all inputs", {0, 0, 0, 0}, "w 303 9B"},
               {"all outputs", {1, 1, 1, 1}, "w 303 80"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Space.Reset();
    T8255Model& chip = Space.Add<T8255Model>(0x300);
    T8255Interface d;
    if (c.Directions[0] >= 0) {
      d.AddressText = "0300";
      for (std::size_t i = 0; i < 4; ++i) d.DirectionValues[i] = c.Directions[i];
      d.setKonfigData();
    } else {
      d.BaseAddress = 0x300;
      d.UpdatePorts();
    }
    EXPECT_EQ(Traffic([&] { d.SimStart(); }), TLines{c.Written});
    EXPECT_EQ(chip.Mode, d.ControlWord);
    d.SimStop();
  }
}

TEST_F(PortCardTraffic, Chip8255DrivesPortCBitByBitAndReadsItsUpperHalf) {
  T8255Model& chip = Space.Add<T8255Model>(0x300);
  auto d = Started<T8255Interface>(0x300);
  TIOPort& low = *d->Ports[2];
  // 2.5 still counts as low and 3.0 as high, so the latch ends with bits 0 and 3 set, 09.
  const Extended values[] = {5.0L, 0.0L, 2.5L, 3.0L};
  for (std::size_t i = 0; i < 4; ++i) low.Pins[i]->SetValue(values[i]);
  EXPECT_EQ(Traffic([&] { low.MachEsJetzt(); }), (TLines{"w 303 01", "w 303 02", "w 303 04", "w 303 07"}));
  EXPECT_EQ(chip.Latch[2] & 0x0F, 0x09);

  chip.Lines[2] = 0xA0;
  TIOPort& high = *d->Ports[3];
  EXPECT_EQ(Traffic([&] { high.MachEsJetzt(); }), TLines{"r 302"});
  EXPECT_EQ(PinValues(high), (std::vector<Extended>{0.0L, 5.0L, 0.0L, 5.0L}));

  // One whole step: A written, B read, then the halves of C.
  chip.Lines[1] = 0x81;
  d->Ports[0]->Pins[7]->SetValue(5.0L);
  const TLines step = Traffic([&] { d->MachEsJetzt(); });
  EXPECT_EQ(TLines(step.begin(), step.begin() + 2), (TLines{"w 300 80", "r 301"}));
  EXPECT_EQ(step.size(), 2u + 4u + 1u);
  EXPECT_EQ(d->Ports[1]->Pins[0]->GetValue(), 5.0L);
  EXPECT_EQ(d->Ports[1]->Pins[7]->GetValue(), 5.0L);
}

// Base 0 must keep the driver off the ports even though a chip would answer there. The pin is set
// first so that the reset has something to clear.
TEST_F(PortCardTraffic, Chip8255AtBaseZeroWritesNothingAndItsPortsStayIdle) {
  Space.Add<T8255Model>(0x0);
  T8255Interface d;
  d.Ports[0]->Pins[0]->SetValue(5.0L);
  const TLines traffic = Traffic([&] {
    d.SimStart();
    for (int i = 0; i < 3; ++i) d.MachEsJetzt();
  });
  EXPECT_TRUE(traffic.empty());
  EXPECT_EQ(d.Ports[0]->Pins[0]->GetValue(), 0.0L) << "the reset still sets every pin to 0";
  d.SimStop();
}

TEST_F(PortCardTraffic, BaseAddressTextKeepsItsLastFourHexDigits) {
  const std::pair<const char*, std::uint16_t> cases[] = {{"37f", 0x037F}, {"0x37F", 0x037F}, {"12345", 0x2345}};
  for (const auto& [text, address] : cases) {
    SCOPED_TRACE(text);
    T8255Interface chip;
    chip.AddressText = text;
    chip.DirectionValues = {1, 0, 1, 0};
    chip.setKonfigData();
    EXPECT_EQ(chip.BaseAddress, address);
    // The upper half of C holds base plus 3, the control register, although its reads go to base
    // plus 2.
    EXPECT_EQ(chip.Ports[3]->BaseAddress, address + 3);
    TOpto3 opto;
    opto.AddressText = text;
    opto.setKonfigData();
    EXPECT_EQ(opto.Ports[1]->BaseAddress, address);
  }
}

// One conversion takes three steps: a write to 301 selects channel 1, a read of 304 starts it, and
// 306 and 307 deliver the value. The reads of 302 and 300 frame each step whatever the phase.
TEST_F(PortCardTraffic, AD12LCSelectsStartsAndReadsInThreeSteps) {
  TAD12LCModel& card = Space.Add<TAD12LCModel>(0x300);
  card.Raw[1] = 4095;
  TAD12LC d;
  d.BaseAddress = 0x300;
  d.UpdatePorts();
  EXPECT_EQ(Traffic([&] { d.SimStart(); }), TLines{"w 303 98"});
  EXPECT_EQ(Traffic([&] { d.MachEsJetzt(); }), (TLines{"r 302", "w 301 01", "r 300"}));
  EXPECT_EQ(Traffic([&] { d.MachEsJetzt(); }), (TLines{"r 302", "r 304", "r 300"}));
  EXPECT_EQ(Traffic([&] { d.MachEsJetzt(); }), (TLines{"r 302", "r 306", "r 307", "r 300"}));
  EXPECT_EQ(d.Analog().Pins[1]->GetValue(), 5.0L);
  d.Analog().SetUnipolar(false);
  d.Analog().Pins[1]->SetRaw(4095);
  EXPECT_EQ(d.Analog().Pins[1]->GetValue(), 2.5L);
  d.SimStop();
}

// Outputs at 0 V are the middle of the 12-bit range, 2048 or 0800. All four words must precede the
// read of 300, which makes the card take them over together.
TEST_F(PortCardTraffic, DAC4WritesEveryChannelThenTakesThemOver) {
  TDacLatchModel& card = Space.Add<TDacLatchModel>(0x300, 8, 2, 0, -1);
  auto d = Started<TDAC4>(0x300);
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }),
            (TLines{"W 300 0800", "W 302 0800", "W 304 0800", "W 306 0800", "r 300"}));
  EXPECT_EQ(card.Outputs, (std::array<std::uint16_t, 4>{2048, 2048, 2048, 2048}));
  EXPECT_EQ(card.TakeOvers, 1);
}

TEST_F(PortCardTraffic, PCIDACRangesAndTakeOver) {
  TDacLatchModel& card = Space.Add<TDacLatchModel>(0xD000, 0x40, 4, -1, 0x38);
  auto d = Started<TDAC416>(0xD000);
  TIOPort& out = d->Outputs();
  d->Outputs().Unipolar = true;
  d->Outputs().SetRange(2);
  out.Pins[0]->SetRaw(65535);
  EXPECT_EQ(out.Pins[0]->GetValue(), 10.0L);
  out.Pins[1]->SetRaw(0);
  EXPECT_EQ(out.Pins[1]->GetValue(), 0.0L);
  d->Outputs().Unipolar = false;
  d->Outputs().SetRange(0);
  out.Pins[2]->SetRaw(0);
  EXPECT_EQ(out.Pins[2]->GetValue(), -2.5L);
  // From -2.5 to 2.5 V, 1.25 V lies at three quarters: 0.75 * 65535 = 49151.25, written as BFFF.
  // Pin 0 was left at the top of the former range and goes out as FFFF. The take-over write to
  // D038 has to follow all four words.
  out.Pins[1]->SetValue(1.25L);
  out.Pins[3]->SetValue(2.5L);
  d->Ports[1]->Pins[1]->SetValue(5.0L);
  const TLines step = Traffic([&] { d->MachEsJetzt(); });
  EXPECT_EQ(step, (TLines{"W D000 FFFF", "W D004 BFFF", "W D008 0000", "W D00C FFFF", "w D038 00", "w D03C 02"}));
  EXPECT_EQ(card.Outputs[3], 0xFFFF);
  EXPECT_EQ(card.Other[0x3C], 0x02);
  // Above the grantable ports every access went through the port library.
  for (const TPortLogEntry& e : Space.Log) EXPECT_EQ(e.Path, TPortPath::Library);
}

// The pins must show the lines as they are, although the card delivers them inverted: 00FE leaves
// pin 0 low and pins 1 to 7 high. One strobe to 304 precedes the output word, another serves both
// input bytes.
TEST_F(PortCardTraffic, Opto3InputsAreInvertedAndEveryAccessIsStrobed) {
  TDigitalCardModel& card = Space.Add<TDigitalCardModel>(0x300, 6, 2, 2, 0, 2, true);
  card.Lines = 0x00FE;
  auto d = Started<TOpto3>(0x300);
  d->Ports[0]->Pins[15]->SetValue(5.0L);
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }), (TLines{"w 304 00", "W 302 8000", "w 304 00", "r 300", "r 301"}));
  const std::vector<Extended> in = PinValues(*d->Ports[1]);
  EXPECT_EQ(d->Ports[1]->Pins[0]->ShortName, "OI0");
  EXPECT_EQ(in[0], 0.0L);
  for (std::size_t i = 1; i < 8; ++i) EXPECT_EQ(in[i], 5.0L) << i;
  for (std::size_t i = 8; i < 16; ++i) EXPECT_EQ(in[i], 0.0L) << i;
  EXPECT_EQ(card.Outputs, 0x8000u);
}

TEST_F(PortCardTraffic, PCIDigitalWritesItsOutputWordAndReadsItsInputs) {
  struct TCase {
    int Type;
    std::vector<int> High;  // output pins set
    std::uint32_t Lines;
    const char* Written;
    std::vector<std::string> Read;
    int FirstInputHigh;  // the first input pin that reads 5.0, -1: none
  } cases[] = {{0, {0, 7}, 0, "W E000 0081", {}, -1},
               {1, {0, 15}, 0, "W E000 8001", {}, -1},
               {2, {1}, 0x0100, "W E000 0002", {"r E004", "r E005"}, 8},
               {3, {2}, 0x0004, "W E000 0004", {"r E004", "r E005"}, 2},
               {4, {3}, 0x0008, "W E000 0008", {"r E004", "r E005"}, 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    Space.Reset();
    Space.Add<TDigitalCardModel>(0xE000, 6, 0, 2, 4, 2, c.Type == 2 || c.Type == 4).Lines = c.Lines;
    TPCIDigitalkarte d;
    d.CardType = c.Type;
    // The ports depend on CardType, so they are built after it is set and before UpdatePorts hands
    // them the address.
    d.BuildPorts();
    d.BaseAddress = 0xE000;
    d.UpdatePorts();
    d.SimStart();
    TIOPort* out = nullptr;
    TIOPort* in = nullptr;
    for (auto& p : d.Ports) (p->IsInput ? in : out) = p.get();
    ASSERT_NE(out, nullptr);
    for (int k : c.High) out->Pins[static_cast<std::size_t>(k)]->SetValue(5.0L);
    TLines expected{c.Written};
    // The ports act in list order, so the input reads come before the output word when the input
    // port is first, otherwise after it.
    if (in && in == d.Ports[0].get()) expected.insert(expected.begin(), c.Read.begin(), c.Read.end());
    if (in && in != d.Ports[0].get()) expected.insert(expected.end(), c.Read.begin(), c.Read.end());
    EXPECT_EQ(Traffic([&] { d.MachEsJetzt(); }), expected);
    if (in) {
      for (std::size_t i = 0; i < in->Pins.size(); ++i)
        EXPECT_EQ(in->Pins[i]->GetValue(), static_cast<int>(i) == c.FirstInputHigh ? 5.0L : 0.0L) << i;
    }
    d.SimStop();
  }
}

TEST_F(PortCardTraffic, CounterCardClearsAndSelectsItsClockAtStartAndReadsSignedCounts) {
  TCounterCardModel& card = Space.Add<TCounterCardModel>(0xC000);
  card.Counts = {0, 0, 0};
  TCounter1 d;
  EXPECT_EQ(Traffic([&] { d.SimStart(); }), (TLines{"w C0F8 03", "w C000 00", "w C020 00", "w C040 00"}));
  EXPECT_EQ(card.Clock, 3);
  // The counts are set after the start, which clears the counters. 197121 has the bytes 3, 2 and
  // 1, so a swapped byte would show, and its negative checks the sign.
  card.Counts = {3 * 65536 + 2 * 256 + 1, -(3 * 65536 + 2 * 256 + 1), 7};
  d.Ports[1]->Pins[2]->SetValue(5.0L);
  const TLines step = Traffic([&] { d.MachEsJetzt(); });
  EXPECT_EQ(TLines(step.begin(), step.begin() + 5), (TLines{"r C000", "r C004", "r C008", "r C00C", "r C010"}));
  EXPECT_EQ(step.back(), "w C0FC 04");
  EXPECT_EQ(PinValues(*d.Ports[0]), (std::vector<Extended>{197121.0L, -197121.0L, 7.0L}));
  for (const TPortLogEntry& e : Space.Log) EXPECT_EQ(e.Path, TPortPath::Library);
  d.SimStop();
}

TEST_F(PortCardTraffic, PIO32WritesTwoWordsAndReadsFourBytes) {
  TDigitalCardModel& card = Space.Add<TDigitalCardModel>(0x300, 4, 0, 4, 0, 4, false);
  // Bits 24 and 31 are the ends of the fourth input byte and must reach 3E15 and 3E22 alone.
  card.Lines = 0x81000000;
  auto d = Started<TPIO32>(0x300);
  TIOPort& out = *d->Ports[0];
  ASSERT_EQ(out.Pins[16]->Name, "Bu 2 - Pin 2");
  out.Pins[16]->SetValue(5.0L);
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }), (TLines{"W 300 0000", "W 302 0001", "r 300", "r 301", "r 302", "r 303"}));
  for (const auto& p : d->Ports[1]->Pins)
    EXPECT_EQ(p->GetValue(), p->ShortName == "3E15" || p->ShortName == "3E22" ? 5.0L : 0.0L) << p->ShortName;
  for (const TPortLogEntry& e : Space.Log) EXPECT_EQ(e.Path, TPortPath::Direct);
}

// One output takes two steps: the first writes control 40 twice and then the data, 80 for 1.28 V;
// the second takes the 40 away again.
TEST_F(PortCardTraffic, ADA8UpdatesOneOutputEverySecondStepAndReadsEightInputs) {
  TADA8Model& card = Space.Add<TADA8Model>(0x300);
  card.Raw = {10, 11, 12, 13, 14, 15, 16, 17};
  auto d = Started<TADA8>(0x300);
  TIOPort& out = *d->Ports[0];
  out.Pins[0]->SetValue(1.28L);
  EXPECT_EQ(Traffic([&] { out.MachEsJetzt(); }), (TLines{"w 303 40", "w 303 40", "w 302 80"}));
  EXPECT_EQ(Traffic([&] { out.MachEsJetzt(); }), TLines{"w 303 00"});
  EXPECT_EQ(card.Outputs[0], 0x80);

  auto& in = static_cast<TADA8AInPort&>(*d->Ports[1]);
  // The channel sits in bits 3 to 5 of the control byte, the other bits come from the shared
  // image. With the image at FF, channel 5 (101) gives EF and channel 6 (110) gives F7. Starting
  // at 5 shows that the round wraps and still fills all eight pins.
  in.Channel = 5;
  ADA8ControlImage = 0xFF;
  const TLines read = Traffic([&] { in.MachEsJetzt(); });
  ASSERT_EQ(read.size(), 24u);
  EXPECT_EQ(TLines(read.begin(), read.begin() + 3), (TLines{"w 303 EF", "w 300 00", "r 300"}));
  EXPECT_EQ(read[3], "w 303 F7");
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(in.Pins[i]->GetRaw(), 10 + static_cast<int>(i)) << i;
}

// In the status, 04 marks a positive value and 02 over-range. On over-range, as with 5000, the
// data bytes are not read and the pin gets the end of the range, 2.0 V.
TEST_F(PortCardTraffic, ADA162ReadsSignAndOverRangeFromItsStatus) {
  struct TCase {
    int Resolution;
    std::int32_t Value;  // what the card converts on channel 0
    std::uint8_t Status;
    Extended Volts;
  } cases[] = {{4, 4095, 0x05, 2.0L}, {4, -4095, 0x01, -2.0L}, {4, 5000, 0x07, 2.0L}, {0, 65535, 0x05, 0.0L}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    Space.Reset();
    Space.Add<TADA162Model>(0x300).Value[0] = c.Value;
    auto d = Started<TADA162>(0x300);
    TADA162AInPort& in = d->Inputs();
    in.SetResolution(c.Resolution);
    char select[16], next[16];
    // The select byte has the resolution in its upper half and the channel in its lower:
    // resolution 4 gives 40, then 41 for channel 1.
    std::snprintf(select, sizeof select, "w 300 %02X", c.Resolution * 16);
    std::snprintf(next, sizeof next, "w 300 %02X", c.Resolution * 16 + 1);
    EXPECT_EQ(Traffic([&] { in.MachEsJetzt(); }), TLines{select});
    const TLines bytes = c.Status & 0x02 ? TLines{"r 302", next} : TLines{"r 302", "r 301", "r 300", next};
    EXPECT_EQ(Traffic([&] { in.MachEsJetzt(); }), bytes);
    EXPECT_EQ(Space.Log[0].Value, c.Status);
    EXPECT_EQ(in.Pins[0]->GetValue(), c.Volts);
    EXPECT_EQ(in.Channel, 1);
    d->SimStop();
  }
}

// The first byte holds the channel above the top four bits of the 12-bit value, the second the
// other eight. 2.0 V on channel 0 is FFF, sent as 0F and FF; -2.0 V on channel 1 is 000, sent as
// 10 and 00.
TEST_F(PortCardTraffic, ADA162WritesOneOutputChannelPerStep) {
  TADA162Model& card = Space.Add<TADA162Model>(0x300);
  auto d = Started<TADA162>(0x300);
  TIOPort& out = *d->Ports[0];
  out.Pins[0]->SetValue(2.0L);
  out.Pins[1]->SetValue(-2.0L);
  EXPECT_EQ(Traffic([&] { out.MachEsJetzt(); }), (TLines{"w 302 0F", "w 301 FF"}));
  EXPECT_EQ(Traffic([&] { out.MachEsJetzt(); }), (TLines{"w 302 10", "w 301 00"}));
  EXPECT_EQ(card.Outputs[0], 4095);
  EXPECT_EQ(card.Outputs[1], 0);
}

}  // namespace
}  // namespace portcards_test
