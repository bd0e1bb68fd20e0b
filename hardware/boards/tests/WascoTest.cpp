// The Wasco driver on the fake card library: one transfer per falling clock
// edge at the register table's offset, the program-wide handle table shared by
// components on one board, the pins of each function and the board list.
#include "testsupport/hardware/VendorFixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>

#include "KonfigDialog.h"
#include "TestPaths.h"
#include "hardware/boards/IO_Wasco.h"
#include "hardware/boards/VendorLibraries.h"
#include "platform/ObjectStream.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Runs the driver with the fake card library already loaded, so a test can script boards and
// registers before the first start. A test sets the function, register and board, starts the
// driver, moves the clock pin through Clock and reads the resulting transfers from the log.
class WascoDriver : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    // The handle table is not cleared when a component stops, so a test would otherwise begin with
    // the handles of the one before.
    wasco::ResetHandles();
    StageFakeVendor(FAKE_WASCO);
    LoadWascoLibrary();
    Fake = std::make_unique<TFakeVendor>(WascoBinding().Module());
    Fake->Reset();
  }
  void TearDown() override {
    wasco::ResetHandles();
    VendorDriverTest::TearDown();
  }
  // The clock is the last pin whatever the function, so back() finds it behind 8, 16 or 32 data
  // pins. One call is one step; a certain falling edge needs a call with true and then one with
  // false.
  static void Clock(TWasco& d, bool high) {
    d.Ports[0]->Pins.back()->SetLogic(high);
    d.MachEsJetzt();
  }
  static void Register(const TFakeVendor& fake, int offset, std::int32_t value) {
    // The offset and the value travel as two 32-bit integers, the eight bytes named in the Script
    // call.
    const std::int32_t v[2] = {offset, value};
    fake.Script("register", v, 8);
  }
  std::unique_ptr<TFakeVendor> Fake;
};

TEST_F(WascoDriver, ClockHeldLowTransfersOnceAtStartThenOnEachFallingEdge) {
  TWasco d;
  d.BaseAddress = 1;
  d.Port().RegisterIndex = 64;  // AD_ADSTAT
  Register(*Fake, 0x06, 0xA5);
  d.Ports[0]->Pins.back()->SetLogic(false);
  d.SimStart();
  // The start looks up the board and opens it by name but transfers nothing, even with the clock
  // already low.
  EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"getBoardInfo 1", "openBoard WITIO-1"}));
  Fake->Reset();
  Register(*Fake, 0x06, 0xA5);
  for (int i = 0; i < 3; ++i) Clock(d, false);
  EXPECT_EQ(Fake->Log(), std::vector<std::string>{"inportB 101 06"});
  EXPECT_EQ(d.Ports[0]->GetPortBits() & 0xFF, 0xA5u);
  EXPECT_FALSE(d.Ports[0]->Pins.back()->GetLogic());
  Fake->Reset();
  // Even passes set the clock high and odd ones low, so the edges fall at 1, 3, 5 and 7: four
  // transfers in eight steps.
  for (int i = 0; i < 8; ++i) Clock(d, i % 2 == 0);  // toggling every cycle
  EXPECT_EQ(Fake->Calls("inportB").size(), 4u);
  d.SimStop();
}

TEST_F(WascoDriver, FunctionsUseTheirCallAndTheRegistersOffset) {
  // Functions 0 to 2 read 8, 16 or 32 bits, and 3 to 5 write the same widths. Pins holds the
  // levels to set for writing, so 0x81 means pins 0 and 7; the read cases do not use it.
  const struct {
    int Function;
    int Register;
    std::uint32_t Pins;
    const char* Line;
  } cases[] = {{0, 60, 0x0F, "inportB 101 00"},          {1, 61, 0x0F, "inportW 101 00"},
               {2, 128, 0x0F, "inportD 101 C0"},         {3, 65, 0x81, "outportB 101 06 81"},
               {4, 106, 0x8001, "outportW 101 BE 8001"}, {5, 125, 0x80000001, "outportD 101 BC 80000001"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    wasco::ResetHandles();
    TWasco d;
    d.BaseAddress = 2;
    d.Port().SetFunction(c.Function);
    d.RebuildPinList();
    d.Port().RegisterIndex = c.Register;
    // The expected lines name handle 101 in each case, the first one the fake gives out, so the
    // fake has to start afresh before the board is opened.
    Fake->Reset();
    Register(*Fake, wasco::Registers()[static_cast<std::size_t>(c.Register)].Offset, 0x7FFFFFFF);
    d.SimStart();
    if (c.Function >= 3)
      for (int n = 0; n < 32 && n + 1 < static_cast<int>(d.Ports[0]->Pins.size()); ++n)
        d.Ports[0]->Pins[static_cast<std::size_t>(n)]->SetLogic(((c.Pins >> n) & 1u) != 0);
    Clock(d, true);
    Clock(d, false);
    // Opening the board is logged before the transfer, so only the last line is compared.
    EXPECT_EQ(Fake->Log().back(), c.Line);
    d.SimStop();
  }
  EXPECT_STREQ(wasco::Registers()[64].Name, "AD_ADSTAT");
  EXPECT_STREQ(wasco::Registers()[65].Name, "AD_STARTCH");
}

TEST_F(WascoDriver, TwoComponentsOnOneBoardShareTheOverwrittenEntry) {
  TWasco a;
  TWasco b;
  a.BaseAddress = b.BaseAddress = 1;
  a.SimStart();
  EXPECT_EQ(wasco::HandleOf(1), 0x101);
  b.SimStart();
  EXPECT_EQ(wasco::HandleOf(1), 0x102);
  Fake->Reset();
  Clock(a, true);
  Clock(a, false);
  Clock(b, true);
  Clock(b, false);
  // Component a was opened with 101 and still transfers with 102: the handle is looked up by board
  // number at the transfer and is not kept in the component.
  EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"inportB 102 00", "inportB 102 00"}));
  a.SimStop();
  b.SimStop();
  EXPECT_EQ(wasco::HandleOf(1), 0x102);  // kept for the program's life
}

TEST_F(WascoDriver, NoBoardOrNoneReportedMeansNoTransfer) {
  // 0 stands for no board chosen, and 3 is one more than the two boards the fake reports unless
  // scripted otherwise.
  for (int board : {0, 3}) {
    TWasco d;
    d.BaseAddress = static_cast<std::uint16_t>(board);
    d.SimStart();
    Clock(d, true);
    Clock(d, false);
    d.SimStop();
  }
  EXPECT_TRUE(Fake->Calls("inport").empty());
  EXPECT_TRUE(Fake->Calls("openBoard").empty());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(WascoDriver, FunctionChangeRebuildsPinsWithTheClockLastAndTheRecordKeepsIt) {
  TWasco d;
  d.Port().SetFunction(5);
  d.RebuildPinList();
  ASSERT_EQ(d.Ports[0]->Pins.size(), 33u);
  EXPECT_EQ(d.Ports[0]->Pins[31]->Name, "Write Bit31");
  // Changing the function has to shrink the pin list by itself: 8 data pins and the clock, with no
  // RebuildPinList call here.
  d.Port().SetFunction(0);
  ASSERT_EQ(d.Ports[0]->Pins.size(), 9u);
  EXPECT_EQ(d.Ports[0]->Pins[7]->ShortName, "RB7");
  EXPECT_EQ(d.Ports[0]->Pins[8]->Name, "Clock");
  EXPECT_EQ(d.Ports[0]->Pins[8]->ShortName, "|CLK");
  d.Port().SetFunction(4);
  d.Port().RegisterIndex = 100;
  TWasco copy;
  ReadBytes(Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); }),
            [&](TStream& s, TReader& r) { copy.readFromStream(s, r); });
  EXPECT_EQ(copy.Port().Function(), 4);
  EXPECT_EQ(copy.Port().RegisterIndex, 100);
  EXPECT_EQ(copy.Ports[0]->Pins.size(), 17u);
  // A record built by hand, the base part first, then function and register, in the order the
  // driver reads them. Both numbers are too large and must come back as the last valid ones, 5 and
  // 128.
  ReadBytes(Written([&](TStream& s, TWriter& w) {
              d.TIOInterface::writeToStream(s, w);
              w.WriteInteger(77);
              w.WriteInteger(500);
            }),
            [&](TStream& s, TReader& r) { copy.readFromStream(s, r); });
  EXPECT_EQ(copy.Port().Function(), 5);
  EXPECT_EQ(copy.Port().RegisterIndex, 128);
}

TEST_F(WascoDriver, BoardListStopsAtTheFirstMissingBoardAndAtTheTablesEnd) {
  // The list has one entry more than there are boards, for "Kein": two boards give 3. With 1000
  // boards it ends at 256 entries, so board numbers stay at 255 or below.
  const struct {
    int Boards;
    bool LongName;
    std::size_t Entries;
  } cases[] = {{0, false, 1}, {2, false, 3}, {1000, false, 256}, {1, true, 2}};
  for (const auto& c : cases) {
    Fake->Script("boards", c.Boards);
    Fake->Script("longname", c.LongName ? 1 : 0);
    TWasco d;
    const auto list = d.BoardList();
    ASSERT_EQ(list.size(), c.Entries);
    EXPECT_EQ(list[0], Translate("Kein"));
    if (c.LongName) {
      EXPECT_EQ(list[1].size(), 336u);
    }
  }
}

TEST_F(WascoDriver, DialogOffersBoardsFunctionsAndRegistersAndAppliesThem) {
  TWasco d;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 3);
    if (combos.size() == 3) {
      EXPECT_EQ(combos[0]->count(), 3);
      EXPECT_EQ(combos[0]->itemText(2).toStdString(), "WITIO-2");
      EXPECT_EQ(combos[2]->count(), 129);
      combos[0]->setCurrentIndex(2);
      combos[1]->setCurrentIndex(5);
      combos[2]->setCurrentIndex(7);
    }
    // Lets events queued by the changed selections run before the dialog is accepted.
    QCoreApplication::processEvents();
    return mrOk;
  });
  ASSERT_EQ(RunKonfigDialog(d), mrOk);
  EXPECT_EQ(d.BaseAddress, 2);
  EXPECT_EQ(d.Port().Function(), 5);
  EXPECT_EQ(d.Port().RegisterIndex, 7);
  EXPECT_EQ(d.Ports[0]->Pins.size(), 33u);
  EXPECT_EQ(d.PinCount(), 33);
}

// The dialog shows the stored board, or that this machine does not report it,
// and with only the register changed on OK the board stays; Cancel keeps all.
void ExpectOnlyTheRegisterChanges(TWasco& d, const std::string& boardShown) {
  d.Port().SetFunction(3);
  d.Port().RegisterIndex = 15;
  d.RebuildPinList();
  const std::uint16_t board = d.BaseAddress;
  // Cancel must come first: it expects register 15 to survive, and after OK the register would
  // already be 7.
  for (int answer : {mrCancel, mrOk}) {
    SCOPED_TRACE(answer);
    TModalScript modal;
    std::string shown;
    modal.Then([&](QDialog& dialog) {
      const auto combos = dialog.findChildren<QComboBox*>();
      // With another number of boxes the text stays empty, and the comparison after the dialog
      // fails.
      if (combos.size() == 3) {
        shown = combos[0]->currentText().toStdString();
        combos[2]->setCurrentIndex(7);
      }
      QCoreApplication::processEvents();
      return answer;
    });
    ASSERT_EQ(RunKonfigDialog(d), answer);
    EXPECT_EQ(shown, boardShown);
    EXPECT_EQ(d.BaseAddress, board);
    EXPECT_EQ(d.Port().Function(), 3);
    EXPECT_EQ(d.Port().RegisterIndex, answer == mrOk ? 7 : 15);
  }
}

TEST_F(WascoDriver, DialogKeepsTheStoredBoardWhateverTheMachineReports) {
  // The stored number must survive even when it is not in the list: with one board reported, a
  // stored 2 is shown by number with a note and is still 2 after OK.
  const struct {
    int Boards;
    std::uint16_t Stored;
    const char* Shown;
  } cases[] = {{2, 2, "WITIO-2"}, {1, 2, "Board 2 (hier nicht vorhanden)"}, {0, 1, "Board 1 (hier nicht vorhanden)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    Fake->Script("boards", c.Boards);
    TWasco d;
    d.BaseAddress = c.Stored;
    ExpectOnlyTheRegisterChanges(d, c.Shown);
  }
}

// Built on the plain vendor fixture, because the SetUp of WascoDriver would stage and load the
// very library that has to be absent.
class WascoWithoutLibrary : public VendorDriverTest {};

TEST_F(WascoWithoutLibrary, DialogKeepsTheStoredBoard) {
  UnstageFakeVendor(FAKE_WASCO);
  TWasco d;
  d.BaseAddress = 1;
  ExpectOnlyTheRegisterChanges(d, "Board 1 (hier nicht vorhanden)");
}

TEST_F(WascoWithoutLibrary, ShowsItsCaptionAndDoesNothing) {
  UnstageFakeVendor(FAKE_WASCO);
  TWasco d;
  d.BaseAddress = 1;
  EXPECT_TRUE(Boxes().empty());
  d.SimStart();
  d.MachEsJetzt();
  d.SimStop();
  // Creating the driver stays silent; the single box belongs to the run, and the step and the stop
  // add none.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Wasco"});
  EXPECT_EQ(d.BoardList().size(), 1u);
}

}  // namespace
