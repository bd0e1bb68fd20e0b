// The ME-4600 driver on its fake board library: analog input codes per pin,
// clamped analog outputs written on change, digital ports by direction, the
// dialog rebuilding pins while open, and the driver without its library.
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QSpinBox>

#include "MeilhausFixtures.h"
#include "SettingsDialog.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/boards/IO_Meilhaus_ME4600.h"
#include "hardware/boards/VendorLibraries.h"
#include "hardware/framework/DLG_PinPort.h"
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Fake begins as an empty handle and gets its real one in SetUp, after the base SetUp has run, so
// nothing may use it earlier.
class ME4600Driver : public MeilhausTest {
 protected:
  void SetUp() override {
    MeilhausTest::SetUp();
    Fake = FakeOf(ME4000Binding());
  }
  // Starts the driver and then drops the calls recorded on the way, so a test counts only what its
  // cycles cause. A test that checks calls made during the start has to use Driver.SimStart
  // directly.
  void Start() {
    Driver.SimStart();
    Fake.Reset();
  }
  TME4600 Driver;
  TFakeVendor Fake{nullptr};
};

TEST_F(ME4600Driver, AnalogInputCodesComeFromThePinSettingsAtStart) {
  struct TCase {
    int Range, Bipolar, Differential;
    const char* Call;
    const char* Info;
  } cases[] = {
      {0, 0, 0, "me4000AISingle 0 1 20204 20301 20401 0 0", "2.5 Volt, unipolar, single-ended"},
      {1, 0, 0, "me4000AISingle 0 1 20203 20301 20401 0 0", "10 Volt, unipolar, single-ended"},
      {0, 1, 1, "me4000AISingle 0 1 20202 20302 20401 0 0", "2.5 Volt, bipolar, differential"},
      {1, 1, 1, "me4000AISingle 0 1 20201 20302 20401 0 0", "10 Volt, bipolar, differential"},
  };
  // The library is expected to get its codes in hex: 20201 in the call is the 0x00020201 that
  // RangeCode gives for 10 Volt bipolar, and 20302 is the ModeCode for differential. The pin is
  // changed before each Start, and the SimStop at the end of the pass lets the next case start
  // afresh.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Call);
    TPin& pin = *Driver.AIn().Pins[1];
    pin.Extra[0] = c.Range;
    pin.Mode2 = static_cast<std::uint8_t>(c.Bipolar);
    pin.Mode1 = static_cast<std::uint8_t>(c.Differential);
    Start();
    // One scripted reading per channel, in thousandths of a volt: 2500 on channel 1 must arrive as
    // 2.5 and 9999 on channel 3 as 9.999.
    Script(Fake, "ai", {100, 2500, 7, 9999});
    const std::int64_t before = Clock->ElapsedNs();
    Cycles(Driver);
    EXPECT_EQ(Clock->ElapsedNs(), before);  // no wait between channels
    EXPECT_EQ(Fake.Calls("me4000AISingle").size(), 4u);
    EXPECT_EQ(Fake.Calls("me4000AISingle")[1], c.Call);
    EXPECT_EQ(TME4600AInPort::InfoLine(pin), c.Info);
    EXPECT_EQ(pin.GetValue(), 2.5L);
    // 9.999 has no exact binary form, so the expected value is a double widened to Extended; the
    // literal 9.999L could differ in the last bits and fail the comparison.
    EXPECT_EQ(Driver.AIn().Pins[3]->GetValue(), static_cast<Extended>(9.999));
    Driver.SimStop();
  }
}

TEST_F(ME4600Driver, AnalogOutputsAreClampedAndWrittenOnlyOnChange) {
  struct TCase {
    Extended Driven, Kept;
    const char* Converted;
  } cases[] = {{12.5L, 10.0L, "me4000AOVoltToDigit 10.000"},
               {-20.0L, -10.0L, "me4000AOVoltToDigit -10.000"},
               {3.25L, 3.25L, "me4000AOVoltToDigit 3.250"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Converted);
    TPin& pin = *Driver.Ports[TME4600::AOUT]->Pins[2];
    Start();
    pin.SetValue(c.Driven);
    Cycles(Driver);
    // Every channel goes out in the first cycle.
    EXPECT_EQ(Fake.Calls("me4000AOSingle").size(), 4u);
    // The conversions come in channel order, so index 2 belongs to the pin driven here.
    EXPECT_EQ(Fake.Calls("me4000AOVoltToDigit")[2], c.Converted);
    EXPECT_EQ(pin.GetValue(), c.Kept);
    // Clearing the record here makes the next check cover three cycles with unchanged pins, in
    // which not even a conversion may be called.
    Fake.Reset();
    Cycles(Driver, 3);
    EXPECT_TRUE(Starting(Fake, "me4000AO").empty());
    pin.SetValue(c.Driven);  // the circuit keeps driving the value the pin was clamped from
    Cycles(Driver);
    // The pin holds the clamped value, so driving 12.5 again differs from the stored 10.0 and
    // costs one write, for this channel alone. With 3.25 the driven and kept values agree and
    // nothing is written.
    EXPECT_EQ(Fake.Calls("me4000AOSingle").size(), c.Driven == c.Kept ? 0u : 1u);
    Driver.SimStop();
  }
}

TEST_F(ME4600Driver, ChannelCountStaysWithinOneToThirtyTwo) {
  // Typed counts are forced into range: 0 becomes 1, 40 becomes 32, and 7 stays.
  for (auto [typed, kept] : {std::pair{0, 1}, {40, 32}, {7, 7}}) {
    Driver.AIn().SetChannelCount(typed);
    EXPECT_EQ(Driver.AIn().Pins.size(), static_cast<std::size_t>(kept)) << typed;
  }
  // A record with more pins than the board has channels.
  TME4600 big;
  for (int n = 0; n < 8; ++n) big.AIn().AddPin("x", "x", 0, 1, true);
  big.AIn().SetChannelCount(32);
  // This pin comes on top of the 32 set just before, so the record carries 33. The copy must drop
  // the surplus one and end with AD31 instead of x.
  big.AIn().AddPin("x", "x", 0, 1, true);
  CopyRecord(big, Driver);
  EXPECT_EQ(Driver.AIn().Pins.size(), 32u);
  EXPECT_EQ(Driver.AIn().Pins.back()->ShortName, "AD31");
}

TEST_F(ME4600Driver, DigitalPortsAreConfiguredAtStartAndServedByDirection) {
  Driver.DPort(1).SetDirection(1);
  Driver.DPort(3).SetDirection(1);
  Driver.RebuildPinList();
  // Four analog outputs plus two output ports of eight bits each.
  EXPECT_EQ(Driver.NumOutputs, 4 + 16);
  EXPECT_EQ(Driver.DPort(1).Name, "Port B (Ausgang)");
  EXPECT_EQ(Driver.DPort(1).Pins[0]->Name, "Port B - Bit0");
  // SimStart is called directly because Start would throw away the configuration calls checked
  // next. In those calls the input ports 0 and 2 get 40201, the output ports 1 and 3 get 40202.
  Driver.SimStart();
  EXPECT_EQ(Fake.Calls("me4000DIOConfig"),
            (std::vector<std::string>{"me4000DIOConfig 0 0 40201", "me4000DIOConfig 0 1 40202",
                                      "me4000DIOConfig 0 2 40201", "me4000DIOConfig 0 3 40202"}));
  Fake.Reset();
  // The values are indexed by port number; the 0 in the middle stands for port B, which is an
  // output here.
  Script(Fake, "in", {0xA5, 0, 0x3C});
  Cycles(Driver, 2);
  // Outputs all low at the first start: nothing written.
  EXPECT_TRUE(Fake.Calls("me4000DIOSetByte").empty());
  EXPECT_EQ(Driver.DPort(0).GetPortWord(), 0xA5);
  EXPECT_EQ(Driver.DPort(2).GetPortWord(), 0x3C);
  // Bit 6 alone gives the port word 1 << 6 = 64. Two cycles run, yet one write is expected, since
  // the second finds the word unchanged.
  Driver.DPort(3).Pins[6]->SetLogic(true);
  Cycles(Driver, 2);
  EXPECT_EQ(Fake.Calls("me4000DIOSetByte"), std::vector<std::string>{"me4000DIOSetByte 0 3 64"});
  // The last word outlives a stop: the next run writes nothing new.
  Driver.SimStop();
  // Unlike the analog outputs, which all go out again in the first cycle after every start, the
  // digital word is compared with the one from the previous run.
  Start();
  Cycles(Driver);
  EXPECT_TRUE(Fake.Calls("me4000DIOSetByte").empty());
}

TEST_F(ME4600Driver, PortDirectionsAndPinSettingsTravelInTheRecord) {
  Driver.DPort(2).SetDirection(1);
  TPin& pin = *Driver.AIn().Pins[0];
  pin.Extra[0] = 1;
  pin.Mode1 = 1;
  pin.Mode2 = 1;
  Driver.BaseAddress = 5;
  TME4600 copy;
  CopyRecord(Driver, copy);
  EXPECT_EQ(copy.DPort(2).Direction(), 1);
  EXPECT_EQ(copy.DPort(2).Name, "Port C (Ausgang)");
  EXPECT_EQ(TME4600AInPort::InfoLine(*copy.AIn().Pins[0]), "10 Volt, bipolar, differential");
  EXPECT_EQ(copy.BaseAddress, 5);
  // Board numbers count from 0, and the dialog lists 32 boards, so 77 is cut to 31, the last valid
  // one.
  Driver.BaseAddress = 77;
  CopyRecord(Driver, copy);
  EXPECT_EQ(copy.BaseAddress, 31);
}

// Built on VendorDriverTest instead of MeilhausTest: the test below relies on the binding being
// unloaded at its beginning and stages the library itself.
class MeilhausMissing : public VendorDriverTest {
 protected:
  TVirtualClockScope Clock;
};

TEST_F(MeilhausMissing, ME4600ShowsItsDialogAnywayAndItsPortsStayIdle) {
  TME4600 lonely;
  EXPECT_FALSE(ME4000Binding().Loaded());
  lonely.SimStart();
  lonely.MachEsJetzt();
  // No step is scripted, so the dialog is expected to end with mrCancel; Shown proves that it did
  // open without the library.
  TModalScript modal;
  EXPECT_EQ(RunSettings(lonely), mrCancel);
  EXPECT_EQ(modal.Shown.size(), 1u);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"ME4600", "ME4600"}));
  lonely.SimStop();
  // The library copied into place while the program runs: the next start binds it.
  std::istringstream fakes(FAKE_ME_BOARDS);
  std::string first;
  // FAKE_ME_BOARDS is a list separated by colons. Its first entry has to be the library that
  // ME4000Binding looks for, or the Loaded check after the next start fails.
  std::getline(fakes, first, ':');
  StageFakeVendor(first);
  lonely.SimStart();
  EXPECT_TRUE(ME4000Binding().Loaded());
  // Boxes keeps collecting through the test, so a count still at two means the successful start
  // added no message.
  EXPECT_EQ(Boxes().size(), 2u);
  lonely.SimStop();
  UnstageFakeVendor(first);
}

class ME4600Dialog : public MeilhausTest {
 protected:
  void SetUp() override {
    MeilhausTest::SetUp();
    CreatePinPortDlg();
  }
  void TearDown() override {
    FreePinPortDlg();
    MeilhausTest::TearDown();
  }
  // Returns the editor in row i of the open settings dialog. The cast is unchecked: the caller
  // must name the editor type that row really has, and KonfigDlg must exist. Row 0 is the board,
  // row 2 the channel count, and the direction of digital port n sits in row 4 + n, for example 5
  // for port B and 7 for port D.
  template <class E>
  static E& Row(TIOInterface& d, int i) {
    return static_cast<E&>(*DialogSheet(*d.KonfigDlg).Row(i)->Editor);
  }
};

TEST_F(ME4600Dialog, RowsRebuildPinsWhileOpenAndCancelRestoresThem) {
  TME4600 d;
  TModalScript modal;
  // This step runs while the dialog is open, so its checks show that edits reach the driver at
  // once, before any OK. The checks after RunSettings then show that cancelling takes them back.
  modal.Then([&](QDialog&) {
    QCoreApplication::processEvents();
    EXPECT_EQ(Row<TComboPropEditor>(d, 0).ItemCount(), 32);
    EXPECT_EQ(Row<TComboPropEditor>(d, 0).Combo->itemText(31).toStdString(), "Karte #32");
    Row<TSpinPropEditor>(d, 2).SetValue(9);
    Row<TComboPropEditor>(d, 5).SetItemIndex(1);
    EXPECT_EQ(d.AIn().Pins.size(), 9u);
    EXPECT_EQ(d.DPort(1).Name, "Port B (Ausgang)");
    EXPECT_EQ(d.NumOutputs, 4 + 8);
    return mrCancel;
  });
  EXPECT_EQ(RunSettings(d), mrCancel);
  QCoreApplication::processEvents();
  EXPECT_EQ(d.AIn().Pins.size(), 4u);
  EXPECT_EQ(d.DPort(1).Direction(), 0);
  EXPECT_EQ(d.NumOutputs, 4);

  modal.Then([&](QDialog&) {
    // The list index is the board number itself: index 3 gives BaseAddress 3, which must also
    // reach the ports.
    Row<TComboPropEditor>(d, 0).SetItemIndex(3);
    Row<TSpinPropEditor>(d, 2).SetValue(6);
    Row<TComboPropEditor>(d, 7).SetItemIndex(1);
    return mrOk;
  });
  ASSERT_EQ(RunSettings(d), mrOk);
  EXPECT_EQ(d.BaseAddress, 3);
  EXPECT_EQ(d.Ports.back()->BaseAddress, 3);
  EXPECT_EQ(d.AIn().Pins.size(), 6u);
  EXPECT_EQ(d.DPort(3).Direction(), 1);
  d.KonfigDlg.reset();
}

TEST_F(ME4600Dialog, PinDialogStoresRangePolarityAndModeAndTheInfoLineFollows) {
  TME4600 d;
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
  TPinEdit& edit = *PinPortDlg()->PinEdit;
  // Selects pin 1, the one whose settings are read back below.
  edit.GridClick(1);
  EXPECT_EQ(edit.InfoLine(), "2.5 Volt, unipolar, single-ended");
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 3);
    // Every combo gets the same index, so the test does not depend on the order in which
    // findChildren returns them.
    for (QComboBox* c : combos) c->setCurrentIndex(1);
    return mrOk;
  });
  edit.ConfigureClick();
  const TPin& pin = *d.AIn().Pins[1];
  EXPECT_EQ(TME4600AInPort::RangeCode(pin), 0x00020201);
  EXPECT_EQ(TME4600AInPort::ModeCode(pin), 0x00020302);
  EXPECT_EQ(edit.InfoLine(), "10 Volt, bipolar, differential");
  d.KonfigDlg.reset();
}

TEST_F(ME4600Dialog, ScreenshotWithNineInputsAndPortBOut) {
  TME4600 d;
  TModalScript modal;
  // The picture has to be taken inside the step, while the dialog is still open with the edited
  // rows.
  modal.Then([&](QDialog& dialog) {
    QCoreApplication::processEvents();
    Row<TSpinPropEditor>(d, 2).SetValue(9);
    Row<TComboPropEditor>(d, 5).SetItemIndex(1);
    EXPECT_TRUE(SaveScreenshot(dialog, "me4600-dialog.png"));
    return mrCancel;
  });
  RunSettings(d);
  QCoreApplication::processEvents();
  d.KonfigDlg.reset();
}

}  // namespace
