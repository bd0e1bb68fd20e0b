// The maker's boards on their fake libraries: the calls each port step makes,
// outputs written only on change (with the remembered values a run starts
// from), the card arithmetic of the printer-port card and its 500 ms gate,
// the grant of its printer port, and the extended board's library freed at
// every stop.
#include "SettingsDialog.h"
#include "testsupport/hardware/RecordCopy.h"
#include "testsupport/hardware/VendorFixtures.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "TestPaths.h"
#include "hardware/boards/DLL_Velleman_K8055d.h"
#include "hardware/boards/DLL_Velleman_K8061.h"
#include "hardware/boards/DLL_Velleman_K8D.h"
#include "hardware/boards/IO_Velleman.h"
#include "hardware/framework/IO_PortAccess.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/platform/FakePortIo.h"
#include "testsupport/platform/TestModal.h"

namespace {

using TLines = std::vector<std::string>;

// Drives a board against a fake vendor library and compares the log of calls it leaves. A test
// stages the library, starts the board so that the library gets loaded, wraps the loaded module in
// a TFakeVendor, and then judges each step by what that step added to the log. Time is virtual and
// is moved on through Clock.
class VellemanBoards : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    // Port access is program-wide (DirectPortAccess, portio::IsGranted), so it is reset before and
    // after a test; a grant left over could satisfy the next test's check.
    ResetPortAccess();
    // OrderLog returns the whole file, so lines of an earlier run would break the comparison.
    // Removing a file that does not exist is no error.
    std::filesystem::remove(files::ProgramDir() / "fakevendor-order.log");
  }
  void TearDown() override {
    ResetPortAccess();
    VendorDriverTest::TearDown();
  }
  // The calls of one driver step (the fake's model stays as scripted).
  TLines Step(TIOInterface& driver, const TFakeVendor& fake) {
    // The log keeps growing from the start of the board, so the length before the step marks where
    // its own calls begin. The log must not be reset during the step, or this offset would lie
    // past its end.
    const std::size_t before = fake.Log().size();
    driver.MachEsJetzt();
    const TLines log = fake.Log();
    return TLines(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
  }
  // The lines of `lines` that are calls of `call`.
  static TLines Only(const TLines& lines, const std::string& call) {
    TLines out;
    // A match must end the line or be followed by a space: "ReadCounter" finds "ReadCounter 1",
    // but "OutputAll" does not find "OutputAllAnalog 255 0".
    for (const std::string& l : lines)
      if (l.rfind(call, 0) == 0 && (l.size() == call.size() || l[call.size()] == ' ')) out.push_back(l);
    return out;
  }
  // Both indexes count from zero and are not checked, so a test must know the board's port layout.
  static TPin& PinOf(TIOInterface& d, int port, int pin) {
    return *d.Ports[static_cast<std::size_t>(port)]->Pins[static_cast<std::size_t>(pin)];
  }
  // Gives an empty list when no library has written the file yet.
  static TLines OrderLog() {
    TLines lines;
    std::ifstream in(files::ProgramDir() / "fakevendor-order.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Advance takes nanoseconds: the 500 ms gate is passed with 500'000'000.
  TVirtualClockScope Clock{1'000'000};
};

TEST_F(VellemanBoards, K8055StepReadsAndSendsInPortOrder) {
  StageFakeVendor(FAKE_K8055);
  TK8055 board;
  board.BaseAddress = 2;
  board.SimStart();
  TFakeVendor fake(k8055::Binding().Module());
  // The wrapper is made after the start and still sees OpenDevice, because the log is kept on the
  // library's side and not in the TFakeVendor object.
  EXPECT_EQ(fake.Log(), TLines{"OpenDevice 2"});
  // Two little-endian 32-bit words: 0x00010033 and 0x000000FF. The bit above the low sixteen in
  // the first word must not reach the pin, which reads 0x33.
  fake.Script("analog", std::vector<std::uint8_t>{0x33, 0, 1, 0, 0xFF, 0, 0, 0});
  fake.Script("counters", std::vector<std::uint8_t>{7, 0, 0, 0, 9, 0, 0, 0});
  PinOf(board, 2, 0).SetValue(5.0L);  // raw 255
  PinOf(board, 3, 0).SetLogic(true);
  // Pins 0 and 7 give 1 + 128 = 129 in the WriteAllDigital call below.
  PinOf(board, 3, 7).SetLogic(true);
  PinOf(board, 5, 1).SetLogic(true);  // reset 2 high: only counter 1 resets
  // The order counts as much as the calls: inputs are read before outputs are sent, and a counter
  // is read before it is reset, so the count of 7 still arrives although counter 1 is reset in the
  // same step.
  EXPECT_EQ(Step(board, fake), (TLines{"ReadAllAnalog", "ReadAllDigital", "OutputAllAnalog 255 0",
                                       "WriteAllDigital 129", "ReadCounter 1", "ReadCounter 2", "ResetCounter 1"}));
  EXPECT_EQ(PinOf(board, 0, 0).GetRaw(), 0x33);  // the low 16 bits only
  EXPECT_EQ(PinOf(board, 0, 1).GetRaw(), 255);
  EXPECT_EQ(PinOf(board, 4, 0).GetValue(), 7.0L);
  EXPECT_EQ(PinOf(board, 4, 1).GetValue(), 9.0L);
  // Nothing changed: only the reads.
  EXPECT_EQ(Step(board, fake), (TLines{"ReadAllAnalog", "ReadAllDigital", "ReadCounter 1", "ReadCounter 2"}));
  board.SimStop();
  EXPECT_EQ(fake.Calls("CloseDevice").size(), 1u);
}

TEST_F(VellemanBoards, K8055DigitalInputsTakeBitsZeroToFour) {
  StageFakeVendor(FAKE_K8055);
  TK8055 board;
  board.SimStart();
  TFakeVendor fake(k8055::Binding().Module());
  // Bits above the fifth must be ignored: 0x35 is 11 0101 in binary and leaves 1 0101, which is
  // 0x15, while 0xFFE0 has none of the five low bits set and gives 0.
  const struct {
    std::int32_t Word;
    int Pins;  // DI1..DI5 as bits
  } cases[] = {{0x1F, 0x1F}, {0xFFE0, 0}, {0x35, 0x15}, {-1, 0x1F}};
  for (const auto& c : cases) {
    fake.Script("digital", c.Word);
    Step(board, fake);
    int pins = 0;
    for (int k = 0; k < 5; ++k) pins |= PinOf(board, 1, k).GetLogic() << k;
    EXPECT_EQ(pins, c.Pins) << c.Word;
  }
  board.SimStop();
}

TEST_F(VellemanBoards, K8055CountsComeBackAsTheLibrarysSigned32BitResults) {
  StageFakeVendor(FAKE_K8055);
  TK8055 board;
  // Both reset pins are high before the start, so that no ResetCounter call mixes with the counts.
  PinOf(board, 5, 0).SetLogic(true);  // no resets
  PinOf(board, 5, 1).SetLogic(true);
  board.SimStart();
  TFakeVendor fake(k8055::Binding().Module());
  // The values show a wrong width or sign: cut to 16 bits, 65535 would turn into -1 or -70000 lose
  // its high part, and read as unsigned, -70000 would come out as 4294897296.
  const std::int32_t counts[] = {
      0, 65535, -1, -70000, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
  for (const std::int32_t count : counts) {
    std::vector<std::uint8_t> bytes(8);
    // The second counter stays at 3, so a swap of the two halves would show.
    const std::int32_t pair[2] = {count, 3};
    std::memcpy(bytes.data(), pair, sizeof pair);
    fake.Script("counters", bytes);
    Step(board, fake);
    EXPECT_EQ(PinOf(board, 4, 0).GetValue(), static_cast<Extended>(count));
    EXPECT_EQ(PinOf(board, 4, 1).GetValue(), 3.0L);
  }
  board.SimStop();
}

TEST_F(VellemanBoards, K8055CounterResetHeldLowResetsOnceUntilHighThenLow) {
  StageFakeVendor(FAKE_K8055);
  TK8055 board;
  PinOf(board, 5, 0).SetLogic(false);
  PinOf(board, 5, 1).SetLogic(true);
  board.SimStart();
  TFakeVendor fake(k8055::Binding().Module());
  // The first low step resets at once, since no low level was seen before it. Staying low does
  // nothing more, going high only arms the pin again, and the fifth step, low after high, resets a
  // second time.
  const struct {
    bool Level;
    std::size_t Resets;
  } steps[] = {{false, 1}, {false, 0}, {true, 0}, {true, 0}, {false, 1}, {false, 0}};
  for (const auto& s : steps) {
    PinOf(board, 5, 0).SetLogic(s.Level);
    const TLines step = Step(board, fake);
    EXPECT_EQ(Only(step, "ResetCounter").size(), s.Resets);
    // Pin 1 of the port stays high throughout, so a reset of counter 2 would mean the two pins'
    // levels are mixed up.
    EXPECT_TRUE(Only(step, "ResetCounter 2").empty());
  }
  board.SimStop();
}

TEST_F(VellemanBoards, K8061OpensEightTimesAndSendsAllEightOnAnyChange) {
  StageFakeVendor(FAKE_K8061);
  TK8061 board;
  board.BaseAddress = 5;
  board.SimStart();
  TFakeVendor fake(k8061::Binding().Module());
  // The start makes eight open calls although the board stands for the single card address 5.
  EXPECT_EQ(fake.Calls("OpenDevice").size(), 8u);
  // The first step sends every output, zeros too.
  TLines first = Step(board, fake);
  // The remembered values must differ from zero at the start of a run; otherwise outputs left at
  // zero would not be sent, and the card could keep older levels.
  EXPECT_EQ(first, (TLines{"ReadAllAnalog 5", "ReadAllDigital 5", "OutputAllAnalog 5 0 0 0 0 0 0 0 0",
                           "OutputAllDigital 5 0", "OutputPWM 5 0"}));
  EXPECT_EQ(Step(board, fake), (TLines{"ReadAllAnalog 5", "ReadAllDigital 5"}));
  // Full scale on the seventh channel is sent as 255, with the seven unchanged channels alongside
  // it. The digital outputs did not change, so OutputAllDigital is missing from the expected
  // calls: the output groups are compared separately.
  PinOf(board, 2, 6).SetValue(10.0L);
  PinOf(board, 4, 0).SetRaw(512);
  EXPECT_EQ(Step(board, fake),
            (TLines{"ReadAllAnalog 5", "ReadAllDigital 5", "OutputAllAnalog 5 0 0 0 0 0 0 255 0", "OutputPWM 5 512"}));
  board.SimStop();
}

TEST_F(VellemanBoards, K8061PulseWidthSendsTheRawValueThroughTheRawStep) {
  StageFakeVendor(FAKE_K8061);
  TK8061 board;
  board.SimStart();
  TFakeVendor fake(k8061::Binding().Module());
  // Takes the sends a first step makes in any case, so that what follows comes from the changes of
  // the pin.
  Step(board, fake);
  // Each value must differ from the one before it, because an unchanged one is not sent. Zero
  // therefore stands last: placed first, it would equal what the step above already sent. 25
  // percent is 255.75 steps and rounds up to 256.
  const struct {
    Extended Percent;
    const char* Sent;
  } cases[] = {{50, "OutputPWM 0 511"},  // 511.4999... through the step of 100/1023
               {25, "OutputPWM 0 256"},
               {100, "OutputPWM 0 1023"},
               {0, "OutputPWM 0 0"}};
  for (const auto& c : cases) {
    PinOf(board, 4, 0).SetValue(c.Percent);
    EXPECT_EQ(Only(Step(board, fake), "OutputPWM"), TLines{c.Sent}) << static_cast<double>(c.Percent);
  }
  board.SimStop();
}

TEST_F(VellemanBoards, K8061LibraryIsFreedAtEveryStopAndLoadedAtTheNextStart) {
  StageFakeVendor(FAKE_K8061);
  TK8061 board;
  // The second run proves that a freed library is loaded again; the log must then hold two
  // complete load and unload pairs.
  for (int run = 0; run < 2; ++run) {
    board.SimStart();
    EXPECT_TRUE(k8061::Binding().Loaded());
    board.SimStop();
    EXPECT_FALSE(k8061::Binding().Loaded());
  }
  EXPECT_EQ(OrderLog(), (TLines{"load k8061", "unload k8061", "load k8061", "unload k8061"}));
}

TEST_F(VellemanBoards, WithoutTheirLibrariesTheBoardsCallNothingAndSayNothing) {
  TK8055 k8055;
  TK8061 k8061;
  TK8000 k8000;
  for (TIOInterface* board : std::initializer_list<TIOInterface*>{&k8055, &k8061, &k8000}) {
    board->SimStart();
    for (int i = 0; i < 3; ++i) {
      // 600 ms is longer than the printer-port card's gate, so that card too gets past its time
      // check in each of the three steps.
      Clock->Advance(600'000'000);
      board->MachEsJetzt();
    }
    board->SimStop();
  }
  EXPECT_TRUE(Dialogs.Requests.empty());
}

TEST_F(VellemanBoards, K8055AndK8061KeepCardAddressesWithinTheirRange) {
  TIniFile ini(files::ProgramDir() / "velleman.ini");
  ini.WriteString("A", "Device", "00FF");
  TK8055 k8055;
  TK8061 k8061;
  k8055.ReadSettings(ini, "A");
  k8061.ReadSettings(ini, "A");
  // Hex FF is out of range for both boards and comes back as the highest address of each, 3 and 7.
  EXPECT_EQ(k8055.BaseAddress, 3);
  EXPECT_EQ(k8061.BaseAddress, 7);
  k8061.BaseAddress = 6;
  k8061.WriteSettings(ini, "B");
  EXPECT_EQ(ini.ReadString("B", "Device", ""), "0006");
  EXPECT_EQ(ini.ReadString("B", "Name", ""), "Velleman K8061");
}

// Tests of the printer-port card, whose steps do I/O only once the gate has opened; they go
// through Gated where the calls matter, since a plain Step right after the start returns an empty
// list.
class K8000Card : public VellemanBoards {
 protected:
  void SetUp() override {
    VellemanBoards::SetUp();
    StageFakeVendor(FAKE_K8D);
  }
  // The next step after the gate opened.
  TLines Gated(TIOInterface& driver, const TFakeVendor& fake) {
    Clock->Advance(500'000'000);
    return Step(driver, fake);
  }
};

TEST_F(K8000Card, CardNumberChoosesChannelsAndChips) {
  // With card number c the chips are 2c and 2c+1, the AD channels start at 4c+1, the DAC channels
  // at 8c+1, and the DA channel is c+1. Card 2 thus gives chips 4 and 5, AD 9 to 12, DAC 17 to 24
  // and DA 3.
  const struct {
    int Card;
    TLines Calls;
  } cases[] = {
      {0,
       {"IOoutput 0 1", "ReadIOchip 0", "ReadIOchip 1", "ReadADchannel 1", "ReadADchannel 2", "ReadADchannel 3",
        "ReadADchannel 4", "OutputDACchannel 1 63", "OutputDACchannel 8 63", "OutputDAchannel 1 255"}},
      {2,
       {"IOoutput 4 1", "ReadIOchip 4", "ReadIOchip 5", "ReadADchannel 9", "ReadADchannel 10", "ReadADchannel 11",
        "ReadADchannel 12", "OutputDACchannel 17 63", "OutputDACchannel 24 63", "OutputDAchannel 3 255"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Card);
    TK8000 card;
    // The low hex digit is the printer port index, here 1, and the card number sits above it: card
    // 2 gives 33, or 0x21.
    card.BaseAddress = static_cast<std::uint16_t>(1 + 16 * c.Card);
    card.UpdatePorts();
    PinOf(card, 0, 0).SetLogic(true);  // low byte 1, high byte 0: both differ from FFFF
    PinOf(card, 3, 0).SetValue(10.0L);
    PinOf(card, 3, 7).SetValue(10.0L);
    // Pin 8 is the single DA output with a range of 0 to 255, so 2.55 is sent as 255; the eight
    // DAC pins before it end at 63.
    PinOf(card, 3, 8).SetValue(2.55L);
    card.SimStart();
    TFakeVendor fake(k8d::Binding().Module());
    EXPECT_EQ(fake.Log(), (TLines{"Start_K8000", "SelectI2CprinterPort 2", "ConfigAllIOasOutput"}));
    TLines calls = Gated(card, fake);
    // The write of the zero high byte is taken out because the table leaves it out; for card 2
    // that line is "IOoutput 5 0".
    std::erase_if(calls,
                  [&](const std::string& l) { return l == "IOoutput " + std::to_string(c.Card * 2 + 1) + " 0"; });
    EXPECT_EQ(calls, c.Calls);
    card.SimStop();
    EXPECT_EQ(fake.Calls("Stop_K8000").size(), 1u);
    // The log outlives the card object, and the next pass compares it from its first line.
    fake.Reset();
  }
}

TEST_F(K8000Card, OutputsAreWrittenByteByByteOnlyWhenChanged) {
  const struct {
    // Read from the first row of a run only; later rows repeat it.
    int HighPins;  // channels 1..n high at the start
    std::vector<std::pair<int, bool>> Changes;
    // Remembered outputs begin as FFFF. Channel 9 going low turns the high byte into 255 - 2 = 253
    // on chip 1, and channel 0 going low turns the low byte into 254 on chip 0.
    TLines Writes;
  } steps[][4] = {
      // All sixteen high at the first step: neither byte is written until something changes.
      {{16, {}, {}}, {16, {}, {}}, {16, {{9, false}}, {"IOoutput 1 253"}}, {16, {{0, false}}, {"IOoutput 0 254"}}},
      // The low byte all high, the high byte not: only the high byte goes out.
      {{8, {}, {"IOoutput 1 0"}},
       {8, {}, {}},
       {8, {{9, true}}, {"IOoutput 1 2"}},
       {8, {{0, false}}, {"IOoutput 0 254"}}},
  };
  for (const auto& run : steps) {
    SCOPED_TRACE(run[0].HighPins);
    // A new card for each run, since the remembered bytes belong to the card object.
    TK8000 card;
    for (int k = 0; k < run[0].HighPins; ++k) PinOf(card, 0, k).SetLogic(true);
    card.SimStart();
    TFakeVendor fake(k8d::Binding().Module());
    for (const auto& s : run) {
      for (auto [pin, level] : s.Changes) PinOf(card, 0, pin).SetLogic(level);
      EXPECT_EQ(Only(Gated(card, fake), "IOoutput"), s.Writes);
    }
    card.SimStop();
  }
}

TEST_F(K8000Card, AnalogOutputsRememberZeroFromCreationAcrossStarts) {
  TK8000 card;
  PinOf(card, 3, 1).SetValue(10.0L);
  card.SimStart();
  TFakeVendor fake(k8d::Binding().Module());
  // Raw 0 on the others is not written at the first start.
  const TLines first = Gated(card, fake);
  EXPECT_EQ(Only(first, "OutputDACchannel"), TLines{"OutputDACchannel 2 63"});
  EXPECT_TRUE(Only(first, "OutputDAchannel").empty());
  card.SimStop();
  // Not reset at the next start: the unchanged output is not written again.
  card.SimStart();
  // The card object remembers 63 for channel 2 from the first run. Code that cleared the
  // remembered values in SimStart would write the channel again here.
  EXPECT_TRUE(Only(Gated(card, fake), "OutputDACchannel").empty());
  card.SimStop();
}

TEST_F(K8000Card, IoRunsAtMostEvery500Milliseconds) {
  TK8000 card;
  card.SimStart();
  TFakeVendor fake(k8d::Binding().Module());
  // Waits add up until I/O runs, then count anew: 499 + 1 reaches 500, and so does 250 + 250. The
  // first entry shows that the start itself does not open the gate.
  const struct {
    std::int64_t AdvanceMs;
    bool Io;
  } steps[] = {{0, false}, {499, false}, {1, true}, {250, false}, {250, true}, {5000, true}};
  for (const auto& s : steps) {
    Clock->Advance(s.AdvanceMs * 1'000'000);
    // An empty step can stand for a closed gate because an open one reads the chips and AD
    // channels even when no output changed.
    EXPECT_EQ(!Step(card, fake).empty(), s.Io) << s.AdvanceMs;
  }
  card.SimStop();
}

TEST_F(K8000Card, LptIndexChoosesThePortGrantedAndSelected) {
  const struct {
    int Lpt;
    std::uint16_t Granted;  // 0: none
    // The library numbers the ports differently from the index: 0, 1 and 2 become 1, 2 and 0. A
    // null pointer means that no port may be selected.
    const char* Select;
  } cases[] = {{0, 0x378, "SelectI2CprinterPort 1"},
               {1, 0x278, "SelectI2CprinterPort 2"},
               {2, 0x3BC, "SelectI2CprinterPort 0"},
               {3, 0, nullptr},
               {15, 0, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lpt);
    ResetPortAccess();
    // The map records calls across cases, so without this the writes of a granted port would show
    // up in the cases that expect none.
    TestPortMap().Reset();
    TK8000 card;
    card.BaseAddress = static_cast<std::uint16_t>(c.Lpt);
    card.SimStart();
    TFakeVendor fake(k8d::Binding().Module());
    EXPECT_EQ(fake.Calls("SelectI2CprinterPort"), c.Select ? TLines{c.Select} : TLines{});
    std::vector<std::uint32_t> written;
    for (const auto& call : TestPortMap().Calls)
      if (call.Kind == TFakePortMap::TCall::Set) written.push_back(call.Index);
    if (c.Granted) {
      // The grant must cover four addresses in a row from the base, for example 0x378 to 0x37B.
      for (int k = 0; k < 4; ++k) EXPECT_TRUE(portio::IsGranted(static_cast<std::uint16_t>(c.Granted + k)));
      EXPECT_FALSE(written.empty());
    } else {
      // Nothing granted in the map, and no direct access.
      EXPECT_TRUE(written.empty());
      EXPECT_FALSE(DirectPortAccess);
    }
    card.SimStop();
    fake.Reset();
  }
}

TEST_F(K8000Card, K8000NKeepsItsCardInTheFirstInputPinsRecord) {
  TK8000N card;
  card.BaseAddress = 0x2F8;
  card.CardField() = 2;
  card.UpdatePorts();
  TK8000N back;
  // Only the copied record carries the card number over; nothing sets it on the second object.
  CopyRecord(card, back);
  EXPECT_EQ(back.CardField(), 2);
  EXPECT_EQ(back.BaseAddress, 0x2F8);
  back.SimStart();
  TFakeVendor fake(k8d::Binding().Module());
  // This variant hands the library the port address itself, not an index; 0x2F8 is 760 in decimal.
  EXPECT_EQ(fake.Calls("SetI2CprinterPortAddress"), TLines{"SetI2CprinterPortAddress 760"});
  for (const auto& p : back.Ports) EXPECT_EQ(dynamic_cast<TK8000N_Port&>(*p).Card(), 2);
  EXPECT_EQ(Only(Gated(back, fake), "ReadIOchip"), (TLines{"ReadIOchip 4", "ReadIOchip 5"}));
  back.SimStop();
}

TEST_F(K8000Card, K8000NDialogTakesTheHexAddressAndTheCard) {
  TK8000N card;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    const auto edits = dialog.findChildren<QLineEdit*>();
    EXPECT_EQ(combos.size(), 1);
    EXPECT_EQ(edits.size(), 1);
    // The count is checked again before indexing, so a changed dialog ends in a failed expectation
    // and not in a read past the list.
    if (combos.size() == 1) {
      EXPECT_EQ(combos[0]->count(), 4);
      combos[0]->setCurrentIndex(2);
    }
    if (edits.size() == 1) {
      EXPECT_EQ(edits[0]->maxLength(), 4);
      // Lower case on purpose: the text must be read as hexadecimal in either case.
      edits[0]->setText("2f8");
    }
    return mrOk;
  });
  ASSERT_EQ(RunSettings(card), mrOk);
  card.KonfigDlg.reset();
  EXPECT_EQ(card.BaseAddress, 0x2F8);
  EXPECT_EQ(card.CardField(), 2);
  // The test does not call UpdatePorts, so accepting the dialog must itself pass the card on to
  // the ports.
  for (const auto& p : card.Ports) EXPECT_EQ(dynamic_cast<TK8000N_Port&>(*p).Card(), 2);
}

TEST_F(K8000Card, SettingsKeepTheDeviceAsTwoHexDigits) {
  TIniFile ini(files::ProgramDir() / "k8000.ini");
  TK8000 card;
  card.BaseAddress = 0x21;
  card.WriteSettings(ini, "K");
  EXPECT_EQ(ini.ReadString("K", "Device", ""), "21");
  ini.WriteString("K", "Device", "F3");
  card.ReadSettings(ini, "K");
  // F3 splits into its digits: the low one is port index 3, and the high one, F, comes back as
  // card 3.
  EXPECT_EQ(card.LptIndex(), 3);
  EXPECT_EQ(card.Card(), 3);
}

}  // namespace
