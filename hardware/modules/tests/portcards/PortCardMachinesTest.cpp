// The converters' state machines read every channel from the simulated cards;
// records keep what the cards need (types before their ports); program-wide
// and address-guard rules; the cards without port access.
#include "PortCardsFixtures.h"

#include <algorithm>

#include "core/CircuitBuilder.h"
#include "core/Platine.h"
#include "hardware/framework/IO_PortAccess.h"
#include "testsupport/platform/FakePortIo.h"
#include "testsupport/platform/TestDialogs.h"

namespace portcards_test {
namespace {

class PortCardMachines : public PortCardTest {};

// One channel takes three steps (select, start, read), so 48 steps serve the 16 channels once. The
// raw values 5, 105 .. 1505 differ per channel, so a result stored at the wrong pin shows up.
TEST_F(PortCardMachines, AD12LCReadsEveryChannelInThreeStepsAndKeepsItsChannelOverAStop) {
  TAD12LCModel& card = Space.Add<TAD12LCModel>(0x300);
  for (std::size_t i = 0; i < 16; ++i) card.Raw[i] = static_cast<std::uint16_t>(100 * i + 5);
  card.BusyReads = 0;
  auto d = Started<TAD12LC>(0x300);
  for (int step = 0; step < 48; ++step) d->MachEsJetzt();
  EXPECT_EQ(card.Conversions, 16);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(d->Analog().Pins[i]->GetRaw(), 100 * static_cast<int>(i) + 5) << i;
  EXPECT_EQ(d->Analog().Channel, 0) << "channel 1 first, channel 0 last";

  // A busy converter holds the machine: the result is read by the first step that finds it ready.
  card.BusyReads = 2;
  d->MachEsJetzt();
  d->MachEsJetzt();
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }), (std::vector<std::string>{"r 302", "r 300"}));
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }), (std::vector<std::string>{"r 302", "r 300"}));
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }), (std::vector<std::string>{"r 302", "r 306", "r 307", "r 300"}));

  // Stopped after selecting channel 2 and starting it: the next run selects channel 3.
  d->MachEsJetzt();
  d->MachEsJetzt();
  d->SimStop();
  d->SimStart();
  // The channel number advances with the selection and not with the result, so the unfinished
  // conversion of channel 2 is dropped and not repeated. The select write is the second access of
  // the step, hence index 1.
  const auto step = Traffic([&] { d->MachEsJetzt(); });
  EXPECT_EQ(step[1], "w 301 03");
  d->SimStop();
}

using TLines = std::vector<std::string>;

// The driver repeats each write to this card six times, so the expected logs are built from blocks
// of six equal lines.
void Six(TLines& log, const char* access) { log.insert(log.end(), 6, access); }

TEST_F(PortCardMachines, ADGVTShiftsSixteenBitsOutMostSignificantFirst) {
  TADGVTModel& card = Space.Add<TADGVTModel>(0x300);
  // The cast wraps the larger sums to 16 bits: i = 15 gives 0x8001 + 0xE1FF = 0x16200, stored as
  // 0x6200. Channel 0 has both its first and its last bit set, which covers the two ends of the
  // shift.
  for (std::size_t i = 0; i < 16; ++i) card.Raw[i] = static_cast<std::uint16_t>(0x8001 + 0x0F11 * i);
  auto d = Started<TADGVT>(0x300);
  TLines select{"r 300"}, start{"r 300"}, read{"r 300"};
  Six(select, "w 300 01");
  for (const char* lines : {"w 301 00", "w 301 02", "w 301 00"}) Six(start, lines);
  for (const char* lines : {"w 301 01", "w 301 03", "w 301 01"}) Six(read, lines);
  // For one bit, 301 goes to 03, the data is read once from 300 while that value stands, and 301
  // returns to 01. That makes 13 accesses per bit, and 1 + 18 + 16 * 13 = 227 for the whole read
  // step. A read moved behind the second block would fail the comparison.
  for (int bit = 0; bit < 16; ++bit) {
    Six(read, "w 301 03");
    read.push_back("r 300");
    Six(read, "w 301 01");
  }
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }), select);
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }), start);
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }), read);
  // Three steps have already run for the traffic checks, so the loop starts at 3 to end the round
  // of 48 exactly.
  for (int step = 3; step < 48; ++step) d->MachEsJetzt();
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(d->Input().Pins[i]->GetRaw(), card.Raw[i]) << i;

  // Raw 0 and 65535 are the two ends of range 0 and must give the same voltage with opposite
  // signs, 10/3 V either way.
  d->Input().SetRange(0);
  TPin& k1 = *d->Input().Pins[0];
  k1.SetRaw(0);
  EXPECT_DOUBLE_EQ(static_cast<double>(k1.GetValue()), -3.3333333333333335);
  k1.SetRaw(65535);
  EXPECT_DOUBLE_EQ(static_cast<double>(k1.GetValue()), 3.3333333333333335);
  d->SimStop();

  // An address below the card area gets no ports, and the request has to say so with a nonzero
  // result, because 0 stands for success.
  TADGVT unplaced;
  unplaced.BaseAddress = 0x40;
  EXPECT_NE(unplaced.RequestPortAccess(), 0) << "nothing granted is no success";
}

TEST_F(PortCardMachines, PCIAnalogReadsEveryChannelAndRunsTheCircuitWhileSettling) {
  TPCIAnalogModel& card = Space.Add<TPCIAnalogModel>(0xD000);
  for (std::size_t i = 0; i < 16; ++i) card.Raw[i] = static_cast<std::uint16_t>(0x0101 * i + 7);
  card.DigitalIn = true;
  auto d = Started<TPCIAnalogkarte>(0xD000);
  int circuitSteps = 0;
  // Waiting for the input to settle calls this hook, which moves the virtual clock on by a cycle
  // so that the wait can end. A wait occurs once per selected channel, hence 16 calls in 48 steps.
  d->Ports[0]->OnWait = [&] {
    ++circuitSteps;
    VirtualClock->AdvanceCycle();
  };
  d->Ports[2]->Pins[0]->SetValue(5.0L);
  const TLines first = Traffic([&] { d->MachEsJetzt(); });
  EXPECT_EQ(TLines(first.begin(), first.begin() + 2), (TLines{"r D001", "w D004 01"}));
  EXPECT_EQ(circuitSteps, 1) << "0.05 ms settling, one circuit step of 0.1 ms";
  // After the converter's own part the same step serves the other ports. The eight writes from
  // D020 to D03C are four pairs of 00 and 08, and D010 receives 01 for the 5 V put on the first
  // pin of Ports[2].
  EXPECT_EQ(TLines(first.begin() + 2, first.end()),
            (TLines{"w D020 00", "w D024 08", "w D028 00", "w D02C 08", "w D030 00", "w D034 08", "w D038 00",
                    "w D03C 08", "r D01D", "w D010 01", "r D011"}));
  const TLines second = Traffic([&] { d->MachEsJetzt(); });
  EXPECT_EQ(TLines(second.begin(), second.begin() + 3), (TLines{"r D001", "w D000 01", "w D000 00"}));
  const TLines third = Traffic([&] { d->MachEsJetzt(); });
  // The result arrives in two reads of D000, with 01 written before the first and 03 before the
  // second; the order decides which part is read.
  EXPECT_EQ(TLines(third.begin(), third.begin() + 5), (TLines{"r D001", "w D000 01", "r D000", "w D000 03", "r D000"}));
  for (int step = 3; step < 48; ++step) d->MachEsJetzt();
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(d->Ports[0]->Pins[i]->GetRaw(), card.Raw[i]) << i;
  EXPECT_EQ(circuitSteps, 16);
  EXPECT_EQ(d->Ports[3]->Pins[0]->GetValue(), 5.0L);
  EXPECT_EQ(card.DigitalOut, 1);
  d->SimStop();
}

TEST_F(PortCardMachines, PCIAnalogRecordsCarryTypeAndRangeBeforeTheirPorts) {
  TPCIAnalogkarte adgvt;
  adgvt.TypeValue = 3;
  adgvt.RangeValue = 4;
  adgvt.setKonfigData();
  const TBytes bytes = RecordOf(adgvt);
  // The record opens with a 2 before each number, so byte 1 is the type and byte 3 the range. The
  // type has to come before the ports because the reader builds them from it: type 3 has one port,
  // while a new card starts as type 1 with four.
  ASSERT_EQ(TBytes(bytes.begin(), bytes.begin() + 4), (TBytes{2, 3, 2, 4}));
  auto read = ReadBack<TPCIAnalogkarte>(bytes);
  ASSERT_EQ(read->Ports.size(), 1u);
  EXPECT_EQ(static_cast<TADInPort&>(*read->Ports[0]).SettlingTime, 0.3);
  EXPECT_EQ(read->NumOutputs, 0);
  EXPECT_EQ(read->Ports[0]->Pins[0]->High, 2.5L) << "range 4 applied";
  EXPECT_EQ(RecordOf(*read), bytes);

  // A type no card has fails the record before anything of the driver changes.
  TBytes bad = bytes;
  bad[1] = 7;
  TPCIAnalogkarte target;
  TMemoryStream s;
  s.WriteBuffer(bad.data(), static_cast<std::int64_t>(bad.size()));
  // Writing leaves the stream at its end, so it is rewound before the reader starts.
  s.SetPosition(0);
  TReader r(s);
  EXPECT_THROW(target.readFromStream(s, r), EReadError);
  EXPECT_EQ(target.Ports.size(), 4u);
  EXPECT_EQ(target.CardType, 1);
}

TEST_F(PortCardMachines, AnUnknownPCIAnalogTypeFailsTheLoadAndKeepsWhatWasReadBefore) {
  TPlatine sheet;
  PlaceComponent(sheet, "TOpto3", 300, 300);
  TIOBauteil* pci = PlaceComponent(sheet, "TPCIAnalogkarte", 900, 300);
  auto& driver = static_cast<TPCIAnalogkarte&>(*static_cast<TBTHardware*>(pci)->Driver);
  // A range of 5 makes the driver's bytes easier to tell apart in the sheet's stream when the
  // marker is searched below.
  driver.Range = 5;
  TMemoryStream out;
  {
    TWriter w(out);
    sheet.WriteObjects(out, w, false);
  }
  TBytes bytes(out.Memory(), out.Memory() + out.Size());
  const std::string name = driver.Name + "^1";
  // The marker is the start of the driver's record: type 1, range 5, then a string given by its
  // tag 6, a length byte and the text. The length is cut to one byte, so the name must stay
  // shorter than 256 characters.
  TBytes marker{2, 1, 2, 5, 6, static_cast<std::uint8_t>(name.size())};
  marker.insert(marker.end(), name.begin(), name.end());
  const auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
  // Without a match the write to at[1] would go past the end of the buffer, so the test stops
  // here.
  ASSERT_NE(at, bytes.end());
  at[1] = 7;
  TPlatine loaded;
  TMemoryStream in;
  in.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  in.SetPosition(0);
  TReader r(in);
  EXPECT_THROW(loaded.ReadObjects(in, r, 44), EReadError);
  std::vector<std::string> drivers;
  // The opto card was placed first and is read whole before the exception; the PCI card whose type
  // failed must not be left among the objects.
  for (TBauteil* o : loaded.Objects)
    if (auto* h = dynamic_cast<TBTHardware*>(o)) drivers.push_back(h->Driver->ClassName());
  EXPECT_EQ(drivers, std::vector<std::string>{"TOpto3"});
}

TEST_F(PortCardMachines, PCIDigitalRecordsBuildTheirTypesPortsBeforeReadingThem) {
  TPCIDigitalkarte ttl;
  ttl.CardType = 3;
  // CardType is set directly here and not through the dialog values, so the ports have to be
  // rebuilt by hand before a pin of the new type is named.
  ttl.BuildPorts();
  ttl.Ports[1]->Pins[0]->Name = "Pump";
  const TBytes bytes = RecordOf(ttl);
  auto read = ReadBack<TPCIDigitalkarte>(bytes);
  ASSERT_EQ(read->Ports.size(), 2u);
  EXPECT_NE(dynamic_cast<TTTL16InPort*>(read->Ports[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<TTTL16OutPort*>(read->Ports[1].get()), nullptr);
  EXPECT_EQ(read->NumOutputs, 16);
  // Ports[0] holds inputs, so output number 0 is the first pin of Ports[1], the one named above.
  EXPECT_EQ(read->GetOutputPinName(0), "Pump");
  EXPECT_EQ(read->Ports[0]->Name, "16 TTL-Eingänge");

  TBytes bad = bytes;
  bad[1] = 5;
  EXPECT_THROW(ReadBack<TPCIDigitalkarte>(bad), EReadError);
}

TEST_F(PortCardMachines, RecordsOfTheOtherCardsReadBackToTheSameBytes) {
  TAD12LC ad12;
  ad12.AddressText = "0300";
  ad12.AnalogValue = 1;
  ad12.DigitalValue = 1;
  ad12.setKonfigData();
  TADGVT gvt;
  gvt.RangeValue = 1;
  gvt.setKonfigData();
  TDAC416 dac;
  dac.ModeValue = 0;
  dac.SpanValue = 1;
  dac.setKonfigData();
  TCounter1 counter;
  counter.OscillatorValue = 0;
  counter.setKonfigData();
  TADA162 ada;
  ada.ResolutionValue = 4;
  ada.setKonfigData();
  T8255Interface chip;
  chip.DirectionValues = {0, 1, 0, 1};
  chip.setKonfigData();

  auto ad12Read = ReadBack<TAD12LC>(RecordOf(ad12));
  // Equal bytes show that the stored fields came back. The control word, pin limits and captions
  // checked besides are derived from those fields while reading, and a byte comparison could miss
  // them.
  EXPECT_EQ(RecordOf(*ad12Read), RecordOf(ad12));
  EXPECT_EQ(ad12Read->ControlWord, 0x88);
  EXPECT_FALSE(ad12Read->Analog().Unipolar);
  EXPECT_EQ(ad12Read->Digital().Name, "IO-Port");
  EXPECT_EQ(RecordOf(*ReadBack<TADGVT>(RecordOf(gvt))), RecordOf(gvt));
  auto dacRead = ReadBack<TDAC416>(RecordOf(dac));
  EXPECT_EQ(dacRead->Outputs().Pins[0]->Low, 0.0L);
  EXPECT_EQ(dacRead->Outputs().Pins[0]->High, 5.0L);
  EXPECT_EQ(ReadBack<TCounter1>(RecordOf(counter))->Oscillator, 0);
  auto adaRead = ReadBack<TADA162>(RecordOf(ada));
  EXPECT_EQ(adaRead->Inputs().Resolution, 4);
  for (const auto& p : adaRead->Inputs().Pins) EXPECT_EQ(p->RawMax, 4095);
  auto chipRead = ReadBack<T8255Interface>(RecordOf(chip));
  // Directions {0, 1, 0, 1} make A and the lower half of C inputs, so bits 0x10 and 0x01 join the
  // mode bit 0x80.
  EXPECT_EQ(chipRead->ControlWord, 0x80 | 0x10 | 0x01);
  EXPECT_EQ(chipRead->Ports[0]->Name, "8255 Port A als Eingang") << "captions follow the stored directions";
  EXPECT_EQ(chipRead->Ports[1]->Name, "8255 Port B als Ausgang");
  EXPECT_EQ(chipRead->Ports[2]->Name, "8255 Port C als Eingang (Bit 0..3)");
}

TEST_F(PortCardMachines, ADA8CardsShareOneControlImage) {
  Space.Add<TADA8Model>(0x300);
  Space.Add<TADA8Model>(0x310);
  auto first = Started<TADA8>(0x300);
  auto second = Started<TADA8>(0x310);
  // The ports are stepped singly, not through their cards, so that one known change of the shared
  // image lies between the checks. Each card writes the image to its own register at base + 3,
  // here 303 and 313.
  first->Ports[0]->MachEsJetzt();
  EXPECT_EQ(ADA8ControlImage, 0x40);
  const TLines traffic = Traffic([&] { second->Ports[1]->MachEsJetzt(); });
  EXPECT_EQ(traffic[0], "w 313 40") << "the strobe the first card set";
  EXPECT_EQ(Traffic([&] { first->Ports[0]->MachEsJetzt(); }), (TLines{"w 303 38"}));
}

TEST_F(PortCardMachines, ADA162ResolutionSetsTheRawMaximumOfAllEightInputs) {
  // Index n gives 2^(16 - n) - 1, so 4 gives 2^12 - 1 = 4095. Indexes outside 0 to 7 fall back to
  // the smallest maximum, 511.
  const std::pair<int, int> cases[] = {{0, 65535}, {1, 32767}, {2, 16383}, {3, 8191},
                                       {4, 4095},  {5, 2047},  {6, 1023},  {7, 511}, {9, 511}, {-1, 511}};
  TADA162 d;
  for (const auto& [index, rawMax] : cases) {
    SCOPED_TRACE(index);
    d.ResolutionValue = index;
    d.AddressText = "0300";
    d.setKonfigData();
    ASSERT_EQ(d.Inputs().Pins.size(), 8u);
    for (const auto& p : d.Inputs().Pins) {
      EXPECT_EQ(p->RawMax, rawMax);
      EXPECT_EQ(p->RawMin, 0);
    }
  }
}

TEST_F(PortCardMachines, ADA162SignedValuesPassAMedianFilterWhole) {
  TADA162Model& card = Space.Add<TADA162Model>(0x300);
  // At resolution 4 the raw maximum is 4095, so -4095 is negative full scale, -2 V. The filter
  // must keep the sign: the result has to be -2 V from the first conversion, before its window of
  // three is full, and stay there.
  card.Value[0] = -4095;
  auto d = Started<TADA162>(0x300);
  d->Inputs().SetResolution(4);
  TPin& ad0 = *d->Inputs().Pins[0];
  ad0.SetFilterLength(3);
  for (int conversion = 1; conversion <= 3; ++conversion) {
    for (int step = 0; step < 16; ++step) d->Inputs().MachEsJetzt();
    EXPECT_EQ(ad0.GetValue(), -2.0L) << "conversion " << conversion;
  }
  d->SimStop();
}

TEST_F(PortCardMachines, PIO32InfoListsItsFourAddresses) {
  TPIO32 d;
  d.BaseAddress = 0x300;
  d.BuildInfo();
  ASSERT_EQ(d.InfoLines.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d.InfoLines[i], "ELV-PIO32-Karte: $030" + std::to_string(i));
  // The second call must replace the four lines and not add to them; 0xFE lies below the card
  // addresses and leaves one line saying there are none.
  d.BaseAddress = 0xFE;
  d.BuildInfo();
  ASSERT_EQ(d.InfoLines.Count(), 1);
  EXPECT_EQ(d.InfoLines[0], "ELV-PIO32-Karte: keine");
}

// Below the card addresses lie the PC's own interrupt, DMA and timer ports.
TEST_F(PortCardMachines, NoCardBelowTheCardAddressesIsEverTouched) {
  const std::pair<const char*, std::uint16_t> cases[] = {
      {"TADA8", 0x0040},   {"TADA162", 0x0040}, {"TCounter1", 0x0080}, {"T8255Interface", 0x0040},
      {"TAD12LC", 0x0040}, {"TPIO32", 0x0040},  {"TOpto3", 0x0040},    {"TPCIAnalogkarte", 0x0040}};
  for (const auto& [cls, base] : cases) {
    SCOPED_TRACE(cls);
    // Space is emptied for each card so that accesses of an earlier one cannot count here. The
    // models sit at 0 and 4, where register offsets used without a base address would land.
    Space.Reset();
    Space.Add<TADA8Model>(0x0000);
    Space.Add<TCounterCardModel>(0x0004);
    // CreateObject hands over an owning pointer to a base class; release and the cast move that
    // ownership into a pointer of the driver type.
    auto d = std::unique_ptr<TIOInterface>(static_cast<TIOInterface*>(ClassRegistry().CreateObject(cls).release()));
    d->BaseAddress = base;
    d->UpdatePorts();
    d->SimStart();
    for (int i = 0; i < 4; ++i) d->MachEsJetzt();
    d->SimStop();
    EXPECT_TRUE(Space.Log.empty()) << testing::PrintToString(Space.Text());
  }
}

// Each card asks for its own registers and no more: a range too short leaves
// registers the steps use without direct access, one too long opens ports of
// other devices. The printer-device relay card asks for none.
TEST_F(PortCardMachines, EveryCardIsGrantedExactlyItsRegisterRange) {
  // The number is the last register offset, inclusive: 3 stands for the four ports 300 to 303.
  // With -1 the loop that builds the expected list does not run, so the list stays empty.
  const std::pair<const char*, int> cases[] = {
      {"T8255Interface", 3}, {"TAD12LC", 7},   {"TADGVT", 1},       {"TDAC4", 8},         {"TPCIAnalogkarte", 60},
      {"TDAC416", 80},       {"TOpto3", 6},    {"TPCIDigitalkarte", 5}, {"TCounter1", 255}, {"TPIO32", 4},
      {"TADA8", 6},          {"TADA162", 6},   {"TELVAnalyser", 3}, {"TCSI7001", 3},      {"TWatchdogRel", 3},
      {"TLCD", 3},           {"TSerai18", 6},  {"TSerai610", 6},    {"TSerai812", 6},     {"T8KanalInterface", 6},
      {"TADS12", 8},         {"TRelaiskarte", -1}};
  // In the port map a cleared bit means granted. Port 0x300 is bit 0 of byte 96. The scan covers
  // the whole 64K port range, so a port opened outside the card's registers is found too.
  const auto granted = [] {
    std::vector<int> ports;
    for (int p = 0; p < 0x10000; ++p)
      if (!(TestPortMap().Map[static_cast<std::size_t>(p / 8)] & (1 << (p % 8)))) ports.push_back(p);
    return ports;
  };
  for (const auto& [cls, n] : cases) {
    SCOPED_TRACE(cls);
    auto d = std::unique_ptr<TIOInterface>(static_cast<TIOInterface*>(ClassRegistry().CreateObject(cls).release()));
    d->BaseAddress = 0x300;
    d->UpdatePorts();
    // The map is reset for each card, otherwise the ports granted to the previous one would still
    // be listed.
    TestPortMap().Reset();
    NT40().OpenDevice();
    EXPECT_EQ(d->RequestPortAccess(), 0);
    NT40().CloseDevice();
    std::vector<int> want;
    for (int k = 0; k <= n; ++k) want.push_back(0x300 + k);
    EXPECT_EQ(granted(), want);
  }
}

TEST_F(PortCardMachines, WithoutPortAccessReadsGiveThreeWritesAreLostAndOneWarningPerRun) {
  // Both ways to the ports are closed: no port library is set and the grant fails.
  SetPortLibraryIo(nullptr);
  TestPortGrant().Succeeds = false;
  TRecordingDialogs dialogs;
  TRecordingShell shell;
  Space.Add<T8255Model>(0x300);
  TAD12LC kolter;
  kolter.BaseAddress = 0x300;
  kolter.UpdatePorts();
  TCounter1 counter;
  T8255Interface chip;
  chip.BaseAddress = 0x310;
  chip.UpdatePorts();
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    kolter.SimStart();
    counter.SimStart();
    chip.SimStart();
    EXPECT_FALSE(DirectPortAccess);
    EXPECT_EQ(ReadPortByte(0x300), 3);
    for (int i = 0; i < 3; ++i) {
      kolter.MachEsJetzt();
      counter.MachEsJetzt();
      chip.MachEsJetzt();
    }
    // Every read gives 3, the sign register too.
    EXPECT_EQ(counter.Ports[0]->Pins[0]->GetValue(), -(3.0L + 3 * 256 + 3 * 65536));
    // Three cards start in each run, yet the number of messages equals the run number: the warning
    // comes once per run and again after a restart.
    ASSERT_EQ(dialogs.Requests.size(), static_cast<std::size_t>(run));
    EXPECT_EQ(dialogs.Requests.back().Text, "Port access failed!");
    chip.SimStop();
    counter.SimStop();
    kolter.SimStop();
  }
  // The model at 0x300 would have logged accesses of the card placed there, so an empty log shows
  // that the writes did not get through.
  EXPECT_TRUE(Space.Log.empty());
  EXPECT_TRUE(shell.Calls.empty()) << "no web page opens";
}

}  // namespace
}  // namespace portcards_test
