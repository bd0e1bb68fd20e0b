// The Meilhaus digital I/O boards on their fake libraries: the ME-630 relays
// against the board's relay word, the ME-9x port table by board kind, the
// single-port boards' letters, directions and output enable, their dialogs,
// and the boards without their libraries.
#include <QCoreApplication>
#include <functional>
#include <QDialog>

#include "MeilhausFixtures.h"
#include "SettingsDialog.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/boards/DLL_Meilhaus.h"
#include "hardware/boards/IO_Meilhaus_8254_Counter.h"
#include "hardware/boards/IO_Meilhaus_DIO.h"
#include "hardware/boards/VendorLibraries.h"
#include "platform/IniFiles.h"
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Builds a board from its class name, so the case tables can hold plain strings. A name that is
// not listed falls through to TME1000 without an error, so a new board needs its own line here.
std::unique_ptr<TIOInterface> Make(const std::string& cls) {
  if (cls == "TME630") return std::make_unique<TME630>();
  if (cls == "TME94") return std::make_unique<TME94>();
  if (cls == "TME95") return std::make_unique<TME95>();
  if (cls == "TME96") return std::make_unique<TME96>();
  if (cls == "TME1400") return std::make_unique<TME1400>();
  if (cls == "TME8100") return std::make_unique<TME8100>();
  return std::make_unique<TME1000>();
}

// Adds typed access to the rows of an open settings dialog to the shared fixture.
class MeilhausDIO : public MeilhausTest {
 protected:
  // The cast is unchecked: E must be the editor class row i really has, and d.KonfigDlg must still
  // exist, so this belongs inside a modal script or before KonfigDlg is reset.
  template <class E>
  static E& Row(TIOInterface& d, int i) {
    return static_cast<E&>(*DialogSheet(*d.KonfigDlg).Row(i)->Editor);
  }
};

// The relay word is compared with the one the board reports. Pins 0 and 1 give 0x0003, which the
// fake already shows, so the first cycle writes nothing; pin 15 adds 0x8000, and the next cycle
// writes 8003 once.
TEST_F(MeilhausDIO, ME630WritesOnlyARelayWordTheBoardDoesNotShowAndWaitsItsPauses) {
  TME630 d;
  const TFakeVendor fake = FakeOf(ME630Binding());
  d.SimStart();
  // The reset takes the calls of the start out of the log. The answers are scripted after it, so
  // they are in place for the first cycle.
  fake.Reset();
  fake.Script("relay", 0x0003);
  fake.Script("ttl", 0x81);
  fake.Script("opto", 0x7E);
  d.Ports[0]->Pins[0]->SetLogic(true);
  d.Ports[0]->Pins[1]->SetLogic(true);
  const std::int64_t before = Clock->ElapsedNs();
  d.MachEsJetzt();
  // The pauses of one cycle add up to at least 52 ms, measured on the virtual clock of the
  // fixture.
  EXPECT_GE(Clock->ElapsedNs() - before, 52'000'000);
  EXPECT_TRUE(fake.Calls("_me630DOSetRelayWord").empty());
  EXPECT_EQ(d.Ports[1]->GetPortWord(), 0x81);
  EXPECT_EQ(d.Ports[2]->GetPortWord(), 0x7E);
  d.Ports[0]->Pins[15]->SetLogic(true);
  d.MachEsJetzt();
  EXPECT_EQ(fake.Calls("_me630DOSetRelayWord"), std::vector<std::string>{"_me630DOSetRelayWord 0 8003"});
  d.MachEsJetzt();
  EXPECT_EQ(fake.Calls("_me630DOSetRelayWord").size(), 1u);
  d.SimStop();
}

// Each kind is checked in three stages: the calls of the start, those of the first cycle, and how
// many are left in the second. TME96 mixes its ports: port 0 is written, port 1 is read with the
// me96 call and port 2 with the me94 call.
TEST_F(MeilhausDIO, ME9xKindsServeTheirPortsThroughTheTable) {
  struct TCase {
    const char* Class;
    // Counts pins, not ports: 16 means two byte-wide output ports, 8 means one.
    int Outputs;
    std::vector<std::string> Calls;  // first cycle, ports in list order
    std::vector<std::string> AtStart;
  } cases[] = {
      {"TME94", 0, {"me94DIGetByte 0 0", "me94DIGetByte 0 1", "me94DIGetByte 0 2"}, {"me94DisableInt 0"}},
      {"TME95", 16, {"me95DOSetByte 0 0 0", "me95DOSetByte 0 1 0"}, {}},
      {"TME96", 8, {"me96DOSetByte 0 0 0", "me96DIGetByte 0 1", "me94DIGetByte 0 2"}, {"me96DisableInt 0"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class);
    std::unique_ptr<TIOInterface> d = Make(c.Class);
    EXPECT_EQ(d->NumOutputs, c.Outputs);
    // FakeOf loads the binding ahead of the start, so the log can be emptied and the input bytes
    // scripted before SimStart makes its first call.
    const TFakeVendor fake = FakeOf(ME9xBinding());
    fake.Reset();
    Script(fake, "in", {0x11, 0x22, 0x14});
    d->SimStart();
    EXPECT_EQ(fake.Log(), c.AtStart);
    fake.Reset();
    const std::int64_t before = Clock->ElapsedNs();
    d->MachEsJetzt();
    EXPECT_EQ(fake.Log(), c.Calls);
    // 2 ms per port, whether it called the library or not.
    EXPECT_GE(Clock->ElapsedNs() - before, 2'000'000 * static_cast<std::int64_t>(d->Ports.size()));
    fake.Reset();
    d->MachEsJetzt();
    // Inputs are read in both cycles, while an unchanged output byte is written only in the first.
    // The second cycle therefore makes one call less per output byte: 3 - 0 for TME94, 2 - 2 for
    // TME95, 3 - 1 for TME96.
    EXPECT_EQ(Starting(fake, "me9").size(), c.Calls.size() - static_cast<std::size_t>(c.Outputs / 8));
    d->SimStop();
  }
}

// Port C has two pins, fed from bits 2 and 4 of the byte read. 0x04 and 0x10 set one of them each,
// 0x14 sets both, and 0xEB sets every bit except these two, so both pins must stay low.
TEST_F(MeilhausDIO, ME96PortCTakesBitsTwoAndFourOnly) {
  TME96 d;
  const TFakeVendor fake = FakeOf(ME9xBinding());
  d.SimStart();
  for (auto [byte, c2, c4] :
       {std::tuple{0x04, true, false}, {0x10, false, true}, {0xEB, false, false}, {0x14, true, true}}) {
    Script(fake, "in", {0, 0, byte});
    d.MachEsJetzt();
    EXPECT_EQ(d.Ports[2]->Pins[0]->GetLogic(), c2) << byte;
    EXPECT_EQ(d.Ports[2]->Pins[1]->GetLogic(), c4) << byte;
    EXPECT_EQ(d.Ports[2]->Pins[0]->ShortName, "C2");
  }
  d.SimStop();
}

// The letter counts from 0 for A. On the ME-1400 the letters tested here lie five below the
// library's port number, 3 (D) to 8 and 5 (F) to 10; on the other two boards letter and library
// port are the same.
TEST_F(MeilhausDIO, SinglePortLettersReachTheirLibraryPorts) {
  struct TCase {
    const char* Class;
    int Letter;
    const char* Start;
    const char* Read;
  } cases[] = {
      {"TME1400", 3, "me1400DIOSetPortDirection 0 8 0", "me1400DIGetByte 0 8"},
      {"TME1400", 5, "me1400DIOSetPortDirection 0 10 0", "me1400DIGetByte 0 10"},
      {"TME8100", 1, "", "me8100DIGetWord 0 1"},
      {"TME1000", 2, "me1000DIOSetPortDirection 0 2 0", "me1000DIGetLong 0 2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Read);
    // Make returns the base type and the downcast is unchecked, so the table may name only the
    // three single-port boards.
    std::unique_ptr<TMESinglePortBoard> d(static_cast<TMESinglePortBoard*>(Make(c.Class).release()));
    d->Port().SetDirection(0);
    d->Port().Relabel(c.Letter);
    // The port was changed directly, without the dialog, so the board has to rebuild its own pin
    // list before NumOutputs is read.
    d->RebuildPinList();
    const std::string x(1, static_cast<char>('A' + c.Letter));
    EXPECT_EQ(d->Port().Name.substr(d->Port().Name.size() - 6), "Port " + x);
    EXPECT_EQ(d->Port().Pins[7]->Name, "Port " + x + " Bit 7");
    EXPECT_EQ(d->NumOutputs, 0);
    d->SimStart();
    TFakeVendor log = FakeOf(std::string(c.Class) == "TME1400"   ? ME1400Binding()
                             : std::string(c.Class) == "TME8100" ? ME8100Binding()
                                                                 : me1000::Binding());
    // An empty Start means that no particular call is expected last in the log; the ME-8100 case
    // uses it.
    if (*c.Start) {
      EXPECT_EQ(log.Log().back(), c.Start);
    }
    log.Reset();
    // The values are indexed by library port: the non-zero entries stand at 1, 2, 8 and 10, the
    // ports of the four cases.
    Script(log, "in", {0, 0xFF, 0xA5, 0, 0, 0, 0, 0, 0x5A, 0, 0x3C});
    d->MachEsJetzt();
    EXPECT_EQ(log.Log(), std::vector<std::string>{c.Read});
    d->SimStop();
  }
}

// The order of the two calls keeps a new word from being driven too early or too late. Switching
// on writes the word first, so the outputs come up with it; switching off releases the outputs
// first, so the new word no longer reaches them.
TEST_F(MeilhausDIO, ME8100OutputEnableReleasesBeforeAndDrivesAfterTheWrite) {
  TME8100 d;
  const TFakeVendor fake = FakeOf(ME8100Binding());
  // The output enable follows the 16 data pins and is not part of the word.
  TPin& oe = *d.Port().Pins[16];
  EXPECT_EQ(oe.ShortName, "OE");
  d.SimStart();
  EXPECT_EQ(fake.Calls("me8100SetSinkSourceMode"), std::vector<std::string>{"me8100SetSinkSourceMode 0 0 0"});
  fake.Reset();
  // Low from the first start: nothing to release, the word is written.
  d.MachEsJetzt();
  EXPECT_EQ(fake.Log(), std::vector<std::string>{"me8100DOSetWord 0 0 0"});
  fake.Reset();
  oe.SetLogic(true);
  d.Port().Pins[3]->SetLogic(true);
  d.MachEsJetzt();
  EXPECT_EQ(fake.Log(), (std::vector<std::string>{"me8100DOSetWord 0 0 8", "me8100DIOSetTristateOFF 0 0"}));
  fake.Reset();
  oe.SetLogic(false);
  d.Port().Pins[4]->SetLogic(true);
  d.MachEsJetzt();
  // The word is logged in hexadecimal: pin 3 is still high (8) and pin 4 adds 10, which gives 18.
  EXPECT_EQ(fake.Log(), (std::vector<std::string>{"me8100DIOSetTristateON 0 0", "me8100DOSetWord 0 0 18"}));
  d.SimStop();
}

// Unlike the ME-8100, which writes its zero word in the first cycle, this board stays silent until
// a pin changes. Running two cycles each time also shows that an unchanged word is not repeated.
TEST_F(MeilhausDIO, ME1000OutputAllLowAtFirstStartWritesOnlyAfterAChange) {
  TME1000 d;
  const TFakeVendor fake = FakeOf(me1000::Binding());
  EXPECT_EQ(d.NumOutputs, 32);
  d.SimStart();
  fake.Reset();
  d.MachEsJetzt();
  d.MachEsJetzt();
  EXPECT_TRUE(fake.Calls("me1000DOSetLong").empty());
  // The top bit of the 32-bit word, which must come out as 80000000 without being lost to the
  // sign.
  d.Port().Pins[31]->SetLogic(true);
  d.MachEsJetzt();
  d.MachEsJetzt();
  EXPECT_EQ(fake.Calls("me1000DOSetLong"), std::vector<std::string>{"me1000DOSetLong 0 0 80000000"});
  d.SimStop();
}

// The board number is stored as four hexadecimal digits, 12 as 000C, and reading it back also sets
// the port's address.
TEST_F(MeilhausDIO, ME1000KeepsItsBoardUnderDevice) {
  TTempDir dir;
  TIniFile ini(dir / "HARDWARE.INI");
  TME1000 d;
  d.BaseAddress = 12;
  d.WriteSettings(ini, "S");
  EXPECT_EQ(ini.ReadString("S", "Device", ""), "000C");
  TME1000 other;
  other.ReadSettings(ini, "S");
  EXPECT_EQ(other.Port().BaseAddress, 12);
  // A number beyond the range is limited to 31, the last of the 32 boards.
  ini.WriteString("S", "Device", "FFFF");
  other.ReadSettings(ini, "S");
  EXPECT_EQ(other.BaseAddress, 31);
}

// The pins of the copy are rebuilt from the record, so their count shows that the direction
// arrived: an ME-8100 output port has 16 data pins plus OE, 17 in all.
TEST_F(MeilhausDIO, SinglePortRecordsKeepLetterDirectionAndMode) {
  TME8100 d;
  d.Port().SetDirection(1);
  d.Port().Relabel(1);
  d.Port8100().DriverMode = 1;
  TME8100 copy;
  CopyRecord(d, copy);
  EXPECT_EQ(copy.Port().Letter(), 1);
  EXPECT_EQ(copy.Port8100().DriverMode, 1);
  EXPECT_EQ(copy.Port().Pins.size(), 17u);
  TME1400 e;
  e.Port().SetDirection(0);
  e.Port().Relabel(4);
  TME1400 copy1400;
  CopyRecord(e, copy1400);
  EXPECT_EQ(copy1400.Port().Letter(), 4);
  EXPECT_EQ(copy1400.Port().Direction(), 0);
  EXPECT_EQ(copy1400.Port().Pins.size(), 8u);
}

// Row 1 selects the port, row 2 the direction and row 3 the driver mode. Port names change while
// the dialog is still open, not only after OK.
TEST_F(MeilhausDIO, ME8100DialogRelabelsAtOnceAndHidesTheModeRowForInputs) {
  TME8100 d;
  TModalScript modal;
  // Starts as true so that the check after the dialog fails if the script never gets to set it.
  bool modeShown = true;
  modal.Then([&](QDialog&) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(Row<TComboPropEditor>(d, 3).Visible());
    Row<TComboPropEditor>(d, 1).SetItemIndex(1);
    EXPECT_EQ(d.Port().Pins[0]->Name, "Port B Bit 0");
    EXPECT_EQ(d.Port().Name, "ME-8100 Port B");
    Row<TComboPropEditor>(d, 2).SetItemIndex(0);
    modeShown = Row<TComboPropEditor>(d, 3).Visible();
    return mrOk;
  });
  ASSERT_EQ(RunSettings(d), mrOk);
  EXPECT_FALSE(modeShown);
  // As an input the port loses its OE pin, so 16 of the 17 remain.
  EXPECT_EQ(d.Port().Pins.size(), 16u);
  EXPECT_EQ(d.Port().Direction(), 0);
  EXPECT_EQ(d.NumOutputs, 0);
  const TFakeVendor fake = FakeOf(ME8100Binding());
  d.SimStart();
  fake.Reset();
  d.MachEsJetzt();
  EXPECT_EQ(fake.Log(), std::vector<std::string>{"me8100DIGetWord 0 1"});
  d.SimStop();
  d.KonfigDlg.reset();
}

// The letter is applied to the pins while the dialog is open, so cancelling has to bring back the
// old pins and not merely drop the entry.
TEST_F(MeilhausDIO, ME1400DialogCancelRestoresTheLetter) {
  TME1400 d;
  TModalScript modal;
  modal.Then([&](QDialog&) {
    Row<TComboPropEditor>(d, 1).SetItemIndex(5);
    EXPECT_EQ(d.Port().Pins[0]->ShortName, "F0");
    return mrCancel;
  });
  EXPECT_EQ(RunSettings(d), mrCancel);
  // Lets events still queued by the closed dialog run before the restored pins are examined.
  QCoreApplication::processEvents();
  EXPECT_EQ(d.Port().Pins[0]->ShortName, "A0");
  EXPECT_EQ(d.Port().Direction(), 1);
  d.KonfigDlg.reset();
}

// Derives from VendorDriverTest and not from MeilhausTest, so no fake library is staged and each
// binding fails to load.
class MeilhausDIOMissing : public VendorDriverTest {
 protected:
  TVirtualClockScope Clock;
};

// Two messages are expected per board, one from the refused settings dialog and one from the
// start. The cycle after that must return at once, without a further message and without its usual
// pauses.
TEST_F(MeilhausDIOMissing, DialogsAreRefusedAndStartsNamedTheirDriver) {
  struct TCase {
    const char* Class;
    const char* Caption;
  } cases[] = {{"TME630", "ME630"},
               {"TME94", "Meilhaus ME-94"},
               {"TME95", "Meilhaus ME-95"},
               {"TME96", "Meilhaus ME-96"},
               {"TME1400", "Meilhaus ME-1400 Port"},
               {"TME8100", "Meilhaus ME-8100 Port"},
               {"TME1000", "Meilhaus ME-1000 Port"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class);
    // The fixture lives through all cases, so the messages of the board before are dropped here.
    Dialogs.Requests.clear();
    std::unique_ptr<TIOInterface> d = Make(c.Class);
    TModalScript modal;
    EXPECT_EQ(RunSettings(*d), mrCancel);
    EXPECT_TRUE(modal.Shown.empty());
    d->SimStart();
    const std::int64_t before = Clock->ElapsedNs();
    d->MachEsJetzt();
    EXPECT_EQ(Clock->ElapsedNs(), before);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{c.Caption, c.Caption}));
    d->SimStop();
    d->KonfigDlg.reset();
  }
}

}  // namespace

namespace {

class MeilhausDialogs : public MeilhausTest {};

// Row captions and list lengths are collected while the dialog is open and compared after it has
// closed; the same script also enters board 17.
TEST_F(MeilhausDialogs, EachBoardOffersItsRowsAndTakesTheBoardNumberOnOk) {
  struct TCase {
    // A factory per case, because TME8254 is not among the classes the Make function above can
    // build.
    std::function<std::unique_ptr<TIOInterface>()> Make;
    std::vector<std::string> Rows;
    std::vector<int> Counts;  // entries of each drop-down, -1 for a spin
  } cases[] = {
      {[] { return std::make_unique<TME8254>(); }, {"Typ", "Karte", "Zähler", "Modus", "Source"}, {3, 32, 30, 6, 4}},
      {[] { return std::make_unique<TME630>(); }, {"Board number"}, {-1}},
      {[] { return std::make_unique<TME96>(); }, {"Karte"}, {32}},
      {[] { return std::make_unique<TME1400>(); }, {"Karte", "Port", "Richtung"}, {32, 6, 2}},
      {[] { return std::make_unique<TME1000>(); }, {"Karte", "Port", "Richtung"}, {32, 4, 2}},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TIOInterface> d = c.Make();
    SCOPED_TRACE(d->Name);
    std::vector<std::string> rows;
    std::vector<int> counts;
    TModalScript modal;
    modal.Then([&](QDialog&) {
      TPropScrollbox& sheet = DialogSheet(*d->KonfigDlg);
      for (int i = 0; i < sheet.RowCount(); ++i) {
        rows.push_back(sheet.Row(i)->Caption);
        auto* combo = dynamic_cast<TComboPropEditor*>(sheet.Row(i)->Editor.get());
        counts.push_back(combo ? combo->ItemCount() : -1);
      }
      // The 8254 dialog has the board type in its first row, which moves the board number to the
      // second.
      const int board = rows.front() == "Typ" ? 1 : 0;
      if (auto* combo = dynamic_cast<TComboPropEditor*>(sheet.Row(board)->Editor.get()))
        combo->SetItemIndex(17);
      else
        static_cast<TSpinPropEditor&>(*sheet.Row(board)->Editor).SetValue(17);
      return mrOk;
    });
    ASSERT_EQ(RunSettings(*d), mrOk);
    EXPECT_EQ(rows, c.Rows);
    EXPECT_EQ(counts, c.Counts);
    EXPECT_EQ(d->BaseAddress, 17);
    // The number must reach the ports too, not just the board object.
    EXPECT_EQ(d->Ports.back()->BaseAddress, 17);
    d->KonfigDlg.reset();
  }
}

}  // namespace
