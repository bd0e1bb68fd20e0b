// The generic IDS driver on the fake driver-system library: lists and rows
// built from the library's answers, the start configuration per subdevice
// type, the cycle on PCI and USB buses, the counter step, and the driver
// without its library.
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>

#include "MeilhausFixtures.h"
#include "SettingsDialog.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/boards/DLL_meIDS.h"
#include "hardware/boards/IO_Meilhaus_IDS.h"
#include "hardware/framework/DLG_PinPort.h"
#include "platform/Locale.h"
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/fakevendor/FakeMeIDSModel.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/TestModal.h"

namespace {

namespace k = meids::k;

fakeids::TSubdevice Sub(std::int32_t type, std::int32_t channels, std::int32_t caps = 0, std::int32_t subType = 0) {
  fakeids::TSubdevice s{};
  s.Type = type;
  s.SubType = subType;
  s.Channels = channels;
  s.Caps = caps;
  s.RangeCount = 4;
  const double spans[4][2] = {{-10, 10}, {0, 10}, {-5, 5}, {0, 5}};
  for (int r = 0; r < 4; ++r) s.Ranges[r] = {k::UnitVolt, spans[r][0], spans[r][1], 65535};
  return s;
}

// Model is the hardware the fake reports, D the driver under test. A test edits Model, hands it
// over with Apply, points D at a subdevice with Choose, and then reads the calls from the log.
class MeilhausIDS : public MeilhausTest {
 protected:
  // The base class stages the fake libraries, so it must run before FakeOf loads one. Both devices
  // get the same four subdevices: 0 is digital I/O, 1 analog input, 2 a counter and 3 an interrupt
  // source.
  void SetUp() override {
    MeilhausTest::SetUp();
    CreatePinPortDlg();
    Fake = std::make_unique<TFakeVendor>(FakeOf(meids::Binding()));
    Model.DeviceCount = 2;
    std::snprintf(Model.Devices[0].Name, sizeof Model.Devices[0].Name, "%s", "ME-4680");
    std::snprintf(Model.Devices[1].Name, sizeof Model.Devices[1].Name, "%s", "ME-RedLab");
    for (auto& dev : Model.Devices) {
      dev.BusType = k::BusPCI;
      dev.SubdeviceCount = 4;
      dev.Subdevices[0] = Sub(k::SubtypeDIO, 24, k::CapsByte | k::CapsWord);
      dev.Subdevices[1] = Sub(k::SubtypeAI, 16);
      dev.Subdevices[2] = Sub(k::SubtypeCounter, 3, 8 | 2, k::Counter8254);
      dev.Subdevices[3] = Sub(k::SubtypeIrq, 1);
    }
    Apply();
  }
  // Undoes SetUp in reverse order.
  void TearDown() override {
    FreePinPortDlg();
    MeilhausTest::TearDown();
  }
  // Passes the whole model to the fake. Call it after each change to Model and before the driver
  // asks the library again.
  void Apply() { Fake->Script("model", &Model, sizeof Model); }
  // The log cleared; the model stays.
  void Clear() {
    // A reset alone would not keep the scripted model, so it is handed over again right away.
    Fake->Reset();
    Apply();
  }
  // A driver on device `device` (1-based), subdevice `sub`, its pins as the dialog builds them, started.
  void Choose(int device, int sub) {
    // Devices are counted from 1 in the driver and from 0 in the model and the library. The type
    // and channel count come straight from Model, so no library call is needed here. SimStart is
    // left to the caller.
    const auto& s = Model.Devices[device - 1].Subdevices[sub];
    D.Device = device;
    D.Subdevice = sub;
    D.Port().BuildPins(s.Type, s.Channels);
    D.RebuildPinList();
  }
  // Unchecked cast as in the other dialog tests: E must match the editor of row i, and D.KonfigDlg
  // must exist.
  template <class E>
  E& Row(int i) {
    return static_cast<E&>(*DialogSheet(*D.KonfigDlg).Row(i)->Editor);
  }
  // Lists the captions of the rows shown below the device and subdevice rows, which are 0 and 1
  // and are skipped. Hidden rows keep their index, so row 8 is the clock source whatever else is
  // visible.
  std::vector<std::string> Visible() {
    std::vector<std::string> shown;
    for (int i = 2; i < DialogSheet(*D.KonfigDlg).RowCount(); ++i)
      if (Row<TComboPropEditor>(i).Visible()) shown.push_back(Row<TComboPropEditor>(i).Caption());
    return shown;
  }
  std::vector<std::string> Items(int row) {
    std::vector<std::string> items;
    for (int i = 0; i < Row<TComboPropEditor>(row).ItemCount(); ++i)
      items.push_back(Row<TComboPropEditor>(row).Combo->itemText(i).toStdString());
    return items;
  }

  fakeids::TModel Model{};
  std::unique_ptr<TFakeVendor> Fake;
  // One driver serves a whole test, so settings such as the counter clock carry over from one case
  // of a loop to the next.
  TIDSInterface D;
};

// SetUp has already loaded the binding; resetting it makes FakeOf load it afresh, and that load
// must open the driver system exactly once.
TEST_F(MeilhausIDS, BindingOpensTheDriverSystemOnce) {
  ResetVendorBindings();
  TFakeVendor fake = FakeOf(meids::Binding());
  EXPECT_EQ(fake.Calls("meOpen"), std::vector<std::string>{"meOpen 0"});
  // The size is fixed here, so adding or removing an entry of the binding means changing this
  // number too.
  EXPECT_EQ(meids::Binding().Entries().size(), 50u);
}

// Covers the step between the two ways of counting: entry 0 of the device list is NONE, so entry 2
// is the library's device 1, and it is stored as Device 2.
TEST_F(MeilhausIDS, DialogListsDevicesAndSubdevicesAndTheChoiceAddressesTheLibraryDevice) {
  Model.Devices[1].SubdeviceCount = 6;
  // A type the driver does not know. Subdevices 4 and 5 stay zeroed in the model, and all three
  // are listed as UNKNOWN.
  Model.Devices[1].Subdevices[3] = Sub(0x00180099, 0);
  Apply();
  TModalScript modal;
  std::vector<std::string> devices, subdevices;
  std::string caption;
  modal.Then([&](QDialog& dialog) {
    devices = Items(0);
    Row<TComboPropEditor>(0).SetItemIndex(2);
    subdevices = Items(1);
    Row<TComboPropEditor>(1).SetItemIndex(1);
    caption = dialog.windowTitle().toStdString();
    return mrOk;
  });
  ASSERT_EQ(RunSettings(D), mrOk);
  EXPECT_EQ(devices, (std::vector<std::string>{"NONE", "DEVICE 0: ME-4680", "DEVICE 1: ME-RedLab"}));
  EXPECT_EQ(subdevices,
            (std::vector<std::string>{"SUBDEVICE 0: DIGITAL I/O; CHANNELS: 24", "SUBDEVICE 1: ADC IN; CHANNELS: 16",
                                      "SUBDEVICE 2: COUNTER; CHANNELS: 3", "SUBDEVICE 3; UNKNOWN",
                                      "SUBDEVICE 4; UNKNOWN", "SUBDEVICE 5; UNKNOWN"}));
  EXPECT_EQ(caption, "IDS DEVICE 1: ME-RedLab");
  EXPECT_EQ(D.Device, 2);
  EXPECT_EQ(D.Subdevice, 1);
  EXPECT_EQ(D.Port().Name, "SUBDEVICE 1: ADC IN");
  EXPECT_EQ(D.Port().Pins.size(), 16u);
  EXPECT_EQ(D.Port().Pins[3]->ShortName, "AI3");
  // Removes the queries made by the dialog, so only the start and one cycle are examined.
  Clear();
  D.SimStart();
  D.MachEsJetzt();
  // Every call that names a device names the library's device 1.
  int named = 0;
  for (const std::string& line : Fake->Log()) {
    std::istringstream words(line);
    std::string call, device;
    words >> call >> device;
    // These calls do not have a device number as their first argument; meIOSingle, for example,
    // begins with the number of requests.
    if (call == "meQueryNumberDevices" || call.rfind("meUtility", 0) == 0 || call == "meIOSingle") continue;
    EXPECT_EQ(device, "1") << line;
    ++named;
  }
  // Keeps the loop from passing on a log with hardly any calls to check; the subdevice alone has
  // 16 channels.
  EXPECT_GT(named, 16);
  D.SimStop();
  D.KonfigDlg.reset();
}

// Asks for the list directly, without opening a dialog.
TEST_F(MeilhausIDS, IrqSubdeviceIsListedAsSuch) {
  D.Device = 1;
  EXPECT_EQ(D.SubdeviceItems()[3], "SUBDEVICE 3; IRQ; CHANNELS: 1");
}

// With several capabilities the smallest group wins: byte and word together give byte rows. A
// partly filled group still gets its row, so 24 channels in words make two rows, the second
// labelled 16..31. With the bit capability there are no group rows, as each pin has its own
// direction.
TEST_F(MeilhausIDS, DirectionRowsFollowTheFinestCapability) {
  struct TCase {
    std::int32_t Caps;
    int Channels;
    std::vector<std::string> Rows;
  } cases[] = {
      {k::CapsByte | k::CapsWord, 24, {"DIR  0..7", "DIR  8..15", "DIR 16..23"}},
      {k::CapsWord | k::CapsDword, 24, {"DIR  0..15", "DIR 16..31"}},
      {k::CapsWord, 16, {"DIR  0..15"}},
      {k::CapsDword, 32, {"DIR 0..31"}},
      {k::CapsBit | k::CapsByte, 8, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Caps);
    Model.Devices[0].Subdevices[0] = Sub(k::SubtypeDIO, c.Channels, c.Caps);
    Apply();
    Choose(1, 0);
    TModalScript modal;
    modal.Then([&](QDialog&) {
      EXPECT_EQ(Visible(), c.Rows);
      return mrCancel;
    });
    // The dialog steps are called one by one; getKonfigData has to fill the rows before the dialog
    // is executed. Nothing is taken over afterwards, since the script cancels.
    D.KonfigDlg = D.CreateKonfigDialog();
    D.getKonfigData();
    D.ExecuteKonfigDialog();
    D.KonfigDlg.reset();
  }
}

TEST_F(MeilhausIDS, ByteGroupDirectionsReachThePinsOnOk) {
  Choose(1, 0);
  TModalScript modal;
  modal.Then([&](QDialog&) {
    Row<TComboPropEditor>(4).SetItemIndex(1);  // DIR  8..15
    return mrOk;
  });
  ASSERT_EQ(RunSettings(D), mrOk);
  // The comparison yields 1 for pins 8 to 15 and 0 for the others, the same values Direction uses
  // for output and input.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(D.Port().Pins[static_cast<std::size_t>(i)]->Direction, i >= 8 && i < 16) << i;
  EXPECT_EQ(D.NumOutputs, 8);
  D.SimStart();
  // The third number is the channel, which here is the byte group and not the pin: group 1 is
  // configured once for each of its eight pins. The trailing space keeps longer channel numbers
  // from matching.
  EXPECT_EQ(Starting(*Fake, "meIOSingleConfig 0 0 1 ").size(), 8u);
  EXPECT_EQ(Starting(*Fake, "meIOSingleConfig 0 0 1 ")[0], "meIOSingleConfig 0 0 1 D0002 0 0 0 0 0");
  D.SimStop();
  D.KonfigDlg.reset();
}

// Pin 2 is an output before the dialog opens, is shown as an input inside it, and must be an
// output again after cancelling. Pin 5, switched to output in the dialog, must go back to input.
TEST_F(MeilhausIDS, PerBitPinsStartAsInputsAtEveryOpeningAndCancelRestoresThem) {
  Model.Devices[0].Subdevices[0] = Sub(k::SubtypeDIO, 8, k::CapsBit);
  Apply();
  Choose(1, 0);
  D.Port().Pins[2]->Direction = 1;
  D.RebuildPinList();
  TModalScript modal;
  modal.Then([&](QDialog&) {
    EXPECT_EQ(D.Port().Pins[2]->Direction, 0);
    EXPECT_TRUE(D.Port().Pins[2]->Analog);
    TPinEdit& edit = *PinPortDlg()->PinEdit;
    edit.GridClick(5);
    // The answer for the inner pin dialog has to be queued before ConfigureClick, because that
    // call opens the dialog and returns only when it is closed.
    modal.Then([](QDialog&) {
      // "Richtung": OUTPUT
      static_cast<TComboPropEditor&>(*Default_Dlg().PropScrollbox->Row(0)->Editor).SetItemIndex(1);
      return mrOk;
    });
    edit.ConfigureClick();
    EXPECT_EQ(D.Port().Pins[5]->Direction, 1);
    return mrCancel;
  });
  D.KonfigDlg = D.CreateKonfigDialog();
  D.getKonfigData();
  D.ExecuteKonfigDialog();
  // Lets events left over from the closed dialog run before the pins are compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(D.Port().Pins[2]->Direction, 1);
  EXPECT_EQ(D.Port().Pins[5]->Direction, 0);
  D.KonfigDlg.reset();
}

// Each capability bit adds one clock: 8 external, 2 the 1 MHz clock, 4 the 10 MHz clock and 1 the
// previous counter. A stored clock that is not offered is appended as a marked entry. The cases
// depend on their order: the first stores 1 MHz, which the second does not offer and so shows as
// its third item.
TEST_F(MeilhausIDS, CounterClockListFollowsTheCapabilityBitsAndShowsTheStoredClock) {
  struct TCase {
    std::int32_t Caps;
    std::vector<std::string> Items;
    std::string Shown;  // the clock stored before, chosen in the case before
    std::int32_t Chosen;  // item 1
  } cases[] = {{8 | 2, {"EXTERNAL", "INTERNAL 1MHz"}, "EXTERNAL", k::Clock1MHz},
               {4 | 1, {"INTERNAL 10MHz", "PREVIOUS", "INTERNAL 1MHz (hier nicht vorhanden)"},
                "INTERNAL 1MHz (hier nicht vorhanden)", k::ClockPrevious},
               {15, {"EXTERNAL", "INTERNAL 1MHz", "INTERNAL 10MHz", "PREVIOUS"}, "PREVIOUS", k::Clock1MHz}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Caps);
    Model.Devices[0].Subdevices[2] = Sub(k::SubtypeCounter, 3, c.Caps, k::Counter8254);
    Apply();
    Choose(1, 2);
    // Remembered to show that filling the dialog leaves the stored clock alone; only setKonfigData
    // may change it.
    const std::int32_t stored = D.CounterClock;
    std::string shown;
    TModalScript modal;
    modal.Then([&](QDialog&) {
      EXPECT_EQ(Visible(), (std::vector<std::string>{"Mode", "Clock source"}));
      EXPECT_EQ(Items(8), c.Items);
      shown = Row<TComboPropEditor>(8).Combo->currentText().toStdString();
      Row<TComboPropEditor>(8).SetItemIndex(1);
      return mrOk;
    });
    D.KonfigDlg = D.CreateKonfigDialog();
    D.getKonfigData();
    EXPECT_EQ(D.CounterClock, stored);
    D.ExecuteKonfigDialog();
    D.setKonfigData();
    D.KonfigDlg.reset();
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(D.CounterClock, c.Chosen);
  }
  Clear();
  // The mode counts from 0 and its library code from E0001, so mode 3 is sent as E0004. The 40002
  // after it is the 1 MHz clock chosen in the last case.
  D.CounterMode = 3;
  D.SimStart();
  EXPECT_EQ(Fake->Calls("meIOSingleConfig"),
            std::vector<std::string>{"meIOSingleConfig 0 2 0 E0004 40002 70001 0 0 0"});
  D.SimStop();
}

// A device or subdevice this machine does not report stays chosen through an
// OK that changes nothing, its entry marked as such.
TEST_F(MeilhausIDS, DialogKeepsAStoredDeviceTheMachineDoesNotReport) {
  // The first case names a third device where only two are reported; the second has an existing
  // device but a subdevice beyond its four. The entries show the library's number, so Device 3
  // appears as DEVICE 2.
  const struct {
    int Device, Subdevice;
    const char* DeviceShown;
    const char* SubdeviceShown;
  } cases[] = {{3, 1, "DEVICE 2 (hier nicht vorhanden)", "SUBDEVICE 1 (hier nicht vorhanden)"},
               {2, 5, "DEVICE 1: ME-RedLab", "SUBDEVICE 5 (hier nicht vorhanden)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.DeviceShown);
    D.Device = c.Device;
    D.Subdevice = c.Subdevice;
    std::string device, subdevice;
    TModalScript modal;
    modal.Then([&](QDialog&) {
      device = Row<TComboPropEditor>(0).Combo->currentText().toStdString();
      subdevice = Row<TComboPropEditor>(1).Combo->currentText().toStdString();
      return mrOk;
    });
    ASSERT_EQ(RunSettings(D), mrOk);
    EXPECT_EQ(device, c.DeviceShown);
    EXPECT_EQ(subdevice, c.SubdeviceShown);
    EXPECT_EQ(D.Device, c.Device);
    EXPECT_EQ(D.Subdevice, c.Subdevice);
  }
}

// A counter chosen in the dialog starts with the first clock its subdevice
// offers, shown and stored alike; the start configures that clock.
TEST_F(MeilhausIDS, ACounterChosenInTheDialogStartsWithTheFirstOfferedClock) {
  const struct {
    std::int32_t Caps;
    const char* Shown;
    std::int32_t Code;
  } cases[] = {{4 | 2, "INTERNAL 1MHz", k::Clock1MHz},
               {8 | 2, "EXTERNAL", k::ClockExternal},
               {4 | 1, "INTERNAL 10MHz", k::Clock10MHz}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    Model.Devices[1].Subdevices[2] = Sub(k::SubtypeCounter, 3, c.Caps, k::Counter8254);
    Apply();
    // A new driver for each case, since D would bring along the clock stored by the case before.
    TIDSInterface fresh;
    std::string shown;
    TModalScript modal;
    modal.Then([&](QDialog&) {
      // The fixture's Row reads the dialog of D, so this driver needs its own access.
      const auto row = [&](int i) -> TComboPropEditor& {
        return static_cast<TComboPropEditor&>(*DialogSheet(*fresh.KonfigDlg).Row(i)->Editor);
      };
      row(0).SetItemIndex(2);  // DEVICE 1
      row(1).SetItemIndex(2);  // the counter
      shown = row(8).Combo->currentText().toStdString();
      return mrOk;
    });
    ASSERT_EQ(RunSettings(fresh), mrOk);
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(fresh.CounterClock, c.Code);
    EXPECT_EQ(fresh.ClockRow, 0);
    Clear();
    fresh.SimStart();
    char expected[64];
    // The code is printed in hexadecimal, as the fake logs it. E0001 is mode 0, which a new driver
    // starts with.
    std::snprintf(expected, sizeof expected, "meIOSingleConfig 1 2 0 E0001 %X 70001 0 0 0",
                  static_cast<unsigned>(c.Code));
    EXPECT_EQ(Fake->Calls("meIOSingleConfig"), std::vector<std::string>{expected});
    fresh.SimStop();
  }
}

// The entry of a stored clock the subdevice does not offer, chosen again after
// another, stores that clock again: what the row shows is what is stored.
TEST_F(MeilhausIDS, TheNotOfferedClockChosenAgainIsStoredAgain) {
  // Capabilities 4 and 2 offer the two internal clocks but not the external one stored below.
  Model.Devices[0].Subdevices[2] = Sub(k::SubtypeCounter, 3, 4 | 2, k::Counter8254);
  Apply();
  Choose(1, 2);
  D.CounterClock = k::ClockExternal;
  D.ClockRow = 0;
  std::string shown;
  TModalScript modal;
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Items(8), (std::vector<std::string>{"INTERNAL 1MHz", "INTERNAL 10MHz", "EXTERNAL (hier nicht vorhanden)"}));
    Row<TComboPropEditor>(8).SetItemIndex(0);
    Row<TComboPropEditor>(8).SetItemIndex(2);
    shown = Row<TComboPropEditor>(8).Combo->currentText().toStdString();
    return mrOk;
  });
  ASSERT_EQ(RunSettings(D), mrOk);
  EXPECT_EQ(shown, "EXTERNAL (hier nicht vorhanden)");
  EXPECT_EQ(D.CounterClock, k::ClockExternal);
  // The marked entry is item 2 of the list but not one of the offered clocks, so ClockRow reads 0
  // and the clock code alone carries the choice.
  EXPECT_EQ(D.ClockRow, 0);
}

// Analog inputs of a device or subdevice this machine does not report keep
// their ranges through an OK: the library cannot describe what it does not have.
TEST_F(MeilhausIDS, AnalogInputsOfAnUnreportedSubdeviceKeepTheirRangesThroughOk) {
  // First a device that is not reported, then a reported device without such a subdevice.
  const struct {
    int Device, Subdevice;
  } cases[] = {{3, 1}, {2, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Device * 100 + c.Subdevice);
    Choose(1, 1);
    for (auto& p : D.Port().Pins) {
      p->Low = -10;
      p->High = 10;
      TIDSInterface::FullScale(*p) = 65535;
    }
    // Redirected only after Choose has built the 16 analog pins, because Choose needs a subdevice
    // that exists in the model.
    D.Device = c.Device;
    D.Subdevice = c.Subdevice;
    TModalScript modal;
    modal.Answer(mrOk);
    ASSERT_EQ(RunSettings(D), mrOk);
    for (auto& p : D.Port().Pins) {
      EXPECT_EQ(p->Low, -10);
      EXPECT_EQ(p->High, 10);
      EXPECT_EQ(TIDSInterface::FullScale(*p), 65535);
    }
    EXPECT_EQ(D.Device, c.Device);
    EXPECT_EQ(D.Subdevice, c.Subdevice);
  }
}

// A later dialog that changes only the counter mode keeps the chosen clock.
TEST_F(MeilhausIDS, ASecondDialogKeepsTheChosenClock) {
  Choose(1, 2);
  // Runs one complete settings dialog in which a single row is changed, then confirms it with OK.
  // The ASSERT leaves only this lambda, not the test.
  const auto dialog = [&](int row, int item) {
    TModalScript modal;
    modal.Then([&](QDialog&) {
      Row<TComboPropEditor>(row).SetItemIndex(item);
      return mrOk;
    });
    ASSERT_EQ(RunSettings(D), mrOk);
  };
  dialog(8, 1);  // INTERNAL 1MHz
  dialog(7, 2);  // MODE 2
  // The same choice once more, so the clock must survive a dialog that changes nothing at all.
  dialog(7, 2);
  EXPECT_EQ(D.CounterClock, k::Clock1MHz);
  EXPECT_EQ(D.ClockRow, 1);
  Clear();
  D.SimStart();
  EXPECT_EQ(Fake->Calls("meIOSingleConfig"),
            std::vector<std::string>{"meIOSingleConfig 0 2 0 E0003 40002 70001 0 0 0"});
  D.SimStop();
}

// The analog values follow from the range -10..10 with full scale 65535. Pin 1 at 5 V is 15/20 of
// it, 49151.25, sent as 49151; pin 0 at 0 V is 32767.5, sent as 32768. On the digital output the
// value 5 simply counts as high and goes out as 1. The interrupt subdevice is neither configured
// nor written.
TEST_F(MeilhausIDS, StartConfiguresEachSubdeviceTypeAndOutputsGoOutAsRequests) {
  struct TCase {
    fakeids::TSubdevice Sub;
    std::vector<std::string> Config;
    std::vector<std::string> Requests;  // first cycle, pin 1 driven to 5
  } cases[] = {
      {Sub(k::SubtypeAO, 2),
       {"meIOSingleConfig 0 3 0 0 60001 70001 80001 0 0", "meIOSingleConfig 0 3 1 0 60001 70001 80001 0 0"},
       {" request 0 3 0 F0002 32768 0 0", " request 0 3 1 F0002 49151 0 0"}},
      {Sub(k::SubtypeDO, 2, k::CapsBit | k::CapsSinkSource),
       {"meIOSingleConfig 0 3 0 D0005 0 0 0 0 0", "meIOSingleConfig 0 3 0 D0002 0 0 0 0 0",
        "meIOSingleConfig 0 3 0 D0005 0 0 0 0 0", "meIOSingleConfig 0 3 1 D0002 0 0 0 0 0"},
       {" request 0 3 0 F0002 0 0 1", " request 0 3 1 F0002 1 0 1"}},
      {Sub(k::SubtypeIrq, 1), {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sub.Type);
    Model.Devices[0].Subdevices[3] = c.Sub;
    Apply();
    Choose(1, 3);
    // The digital output case needs this set before the start: its D0005 call goes to channel 0
    // ahead of the configuration of each pin.
    D.DriverMode = 1;
    Clear();
    D.SimStart();
    EXPECT_EQ(Fake->Calls("meIOSingleConfig"), c.Config);
    // The interrupt subdevice has no second pin to drive.
    if (D.Port().Pins.size() > 1) D.Port().Pins[1]->SetValue(5);
    D.MachEsJetzt();
    // The fake logs the single requests of a meIOSingle call on lines of their own that begin with
    // a space.
    EXPECT_EQ(Starting(*Fake, " request"), c.Requests);
    D.SimStop();
  }
}

// Of the 16 channels only 0 to 7 can be differential. Pins 2 and 9 ask for the same settings; pin
// 2 is configured with 50002, pin 9 with 50001 like a pin that never asked.
TEST_F(MeilhausIDS, AnalogInputsConfigureDifferentialOnlyInTheFirstHalf) {
  Choose(1, 1);
  TPin& two = *D.Port().Pins[2];
  two.Mode1 = 1;
  TIDSInterface::RangeIndex(two) = 3;
  TPin& nine = *D.Port().Pins[9];
  nine.Mode1 = 1;
  TIDSInterface::RangeIndex(nine) = 3;
  Clear();
  D.SimStart();
  EXPECT_EQ(Starting(*Fake, "meIOSingleConfig 0 1 2 ")[0], "meIOSingleConfig 0 1 2 2 50002 70001 80001 0 0");
  EXPECT_EQ(Starting(*Fake, "meIOSingleConfig 0 1 9 ")[0], "meIOSingleConfig 0 1 9 3 50001 70001 80001 0 0");
  // The start also corrects the pin: differential pin 2 asked for range 3, 0..5 V, and gets range
  // 2, -5..5 V, with its lower limit updated to match. Pin 9 keeps range 3.
  EXPECT_EQ(TIDSInterface::RangeIndex(two), 2);
  EXPECT_EQ(two.Low, -5.0L);
  D.SimStop();
  // The pin dialog: range list with unit (with the separator set here), and no mode row in
  // the second half.
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  // Pin 2 shows the range and mode rows, pin 9 only the range.
  for (auto [index, rows] : {std::pair{2, 2}, {9, 1}}) {
    TModalScript modal;
    int shownRows = 0;
    std::string first;
    modal.Then([&](QDialog&) {
      shownRows = Default_Dlg().PropScrollbox->RowCount();
      first =
          static_cast<TComboPropEditor&>(*Default_Dlg().PropScrollbox->Row(0)->Editor).Combo->itemText(0).toStdString();
      return mrCancel;
    });
    D.ConfigurePin(*D.Port().Pins[static_cast<std::size_t>(index)]);
    EXPECT_EQ(shownRows, rows) << index;
    EXPECT_EQ(first, "-10,00V ... 10,00V");
  }
}

// On PCI the channels are read in blocks of up to 32, so 40 channels take one call of 32 and one
// of 8. On USB each channel has a call of its own with a wait of 100 microseconds, 800 for eight
// channels.
TEST_F(MeilhausIDS, BusTypeDecidesCallsPerCycleAndResultsAreConverted) {
  struct TCase {
    std::int32_t Bus;
    int Channels;
    std::vector<std::string> Calls;
    std::int64_t MinimumWaitNs;
  } cases[] = {
      {k::BusPCI, 8, {"meIOSingle 8 0"}, 0},
      {k::BusUSB, 8, std::vector<std::string>(8, "meIOSingle 1 0"), 800'000},
      {k::BusPCI, 40, {"meIOSingle 32 0", "meIOSingle 8 0"}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Channels);
    Model.Devices[0].BusType = c.Bus;
    Model.Devices[0].Subdevices[1] = Sub(k::SubtypeAI, c.Channels);
    // 49152 of 65535 on the range -10..10 is about 5.0002 V, which the tolerance of 0.001 below
    // allows for.
    Model.Devices[0].Subdevices[1].Values[3] = 49152;
    Apply();
    Choose(1, 1);
    D.SimStart();
    // Cleared after the start, so that just the calls of one cycle are counted.
    Clear();
    const std::int64_t before = Clock->ElapsedNs();
    D.MachEsJetzt();
    EXPECT_EQ(Starting(*Fake, "meIOSingle "), c.Calls);
    EXPECT_GE(Clock->ElapsedNs() - before, c.MinimumWaitNs);
    EXPECT_EQ(Fake->Calls("meUtilityDigitalToPhysical").size(), static_cast<std::size_t>(c.Channels));
    EXPECT_NEAR(static_cast<double>(D.Port().Pins[3]->GetValue()), 5.0, 0.001);
    D.SimStop();
  }
}

// Reset and load both act on the falling edge, so each needs one cycle with the pin high before
// the cycle that is examined.
TEST_F(MeilhausIDS, CounterResetWritesFullCountAndSkipsTheRead) {
  Model.Devices[0].Subdevices[2].Values[0] = 1234;
  Apply();
  Choose(1, 2);
  D.SimStart();
  auto& pins = D.Port().Pins;
  Clear();
  D.MachEsJetzt();
  EXPECT_EQ(pins[TIDSPort::CR]->GetValue(), 1234);
  pins[TIDSPort::RESET]->SetLogic(true);
  D.MachEsJetzt();
  Clear();
  pins[TIDSPort::RESET]->SetLogic(false);
  D.MachEsJetzt();
  // The only request is the write of 65535. Without the skip, a second meIOSingle for reading the
  // count would follow in the same cycle.
  EXPECT_EQ(Fake->Log(),
            (std::vector<std::string>{"meIOResetSubdevice 0 2 0", "meIOSingle 1 0", " request 0 2 0 F0002 65535 0 0"}));
  // The count written on a falling load edge: its low 16 bits; no number writes nothing.
  const struct {
    Extended Value;
    const char* Request;
  } cases[] = {{70000.4L, " request 0 2 0 F0002 4464 0 0"},
               {65535, " request 0 2 0 F0002 65535 0 0"},
               {1e300L, " request 0 2 0 F0002 65535 0 0"},
               {-1e300L, " request 0 2 0 F0002 0 0 0"},
               {kValuesWithoutInteger[0], nullptr},
               {kValuesWithoutInteger[1], nullptr},
               {kValuesWithoutInteger[2], nullptr}};
  // The value is brought to an integer first and then cut to 16 bits: 70000.4 becomes 70000, and
  // 70000 - 65536 leaves 4464. Values far out of range end at 65535 or 0. For the last three there
  // is no integer, so no request may appear.
  for (const auto& c : cases) {
    pins[TIDSPort::CW]->SetValue(c.Value);
    pins[TIDSPort::LOAD]->SetLogic(true);
    D.MachEsJetzt();
    Clear();
    pins[TIDSPort::LOAD]->SetLogic(false);
    D.MachEsJetzt();
    const std::vector<std::string> expected = c.Request ? std::vector<std::string>{c.Request} : std::vector<std::string>{};
    EXPECT_EQ(Starting(*Fake, " request"), expected) << static_cast<double>(c.Value);
  }
  D.SimStop();
}

// Copies the driver through its record. Values outside the permitted ones are replaced on the way:
// clock 1 comes back as the 1 MHz code and driver mode 9 as 2, while valid directions pass
// unchanged. The 24 pins show that the port followed the settings correctly.
TEST_F(MeilhausIDS, RecordKeepsTheSettingsBeforeThePortAndClampsThem) {
  Choose(2, 0);
  D.Directions = {1, 0, 1, 0};
  D.CounterClock = 1;
  D.DriverMode = 9;
  TIDSInterface copy;
  CopyRecord(D, copy);
  EXPECT_EQ(copy.Device, 2);
  EXPECT_EQ(copy.Directions, (std::array<std::int32_t, 4>{1, 0, 1, 0}));
  EXPECT_EQ(copy.CounterClock, k::Clock1MHz);
  EXPECT_EQ(copy.DriverMode, 2);
  EXPECT_EQ(copy.Port().Pins.size(), 24u);
  // A device beyond the library's list counts as none: no call in the cycle.
  D.Device = 7;
  CopyRecord(D, copy);
  copy.SimStart();
  Clear();
  copy.MachEsJetzt();
  EXPECT_TRUE(Fake->Log().empty());
  copy.SimStop();
}

// Without the Meilhaus fixture no fake is staged, so the library cannot be loaded.
class MeilhausIDSMissing : public VendorDriverTest {};

// Goes through the dialog steps and the start by hand. Three messages in all are expected, each
// naming the library, and no dialog may open.
TEST_F(MeilhausIDSMissing, EveryBindStepNamesTheLibraryAndNothingIsShown) {
  TIDSInterface d;
  TModalScript modal;
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
  // The rows are built from the library's answers, so without it the sheet stays empty.
  EXPECT_EQ(DialogSheet(*d.KonfigDlg).RowCount(), 0);
  EXPECT_EQ(d.ExecuteKonfigDialog(), mrCancel);
  EXPECT_TRUE(modal.Shown.empty());
  d.SimStart();
  d.MachEsJetzt();
  const std::string c = "Meilhaus IDS (meIDSmain.dll)";
  EXPECT_EQ(Boxes(), (std::vector<std::string>{c, c, c}));
  d.SimStop();
  d.KonfigDlg.reset();
}

// Saves a picture of the dialog with its three byte rows. The subdevice is set up again here, so
// the picture keeps its content if the fixture's default changes.
TEST_F(MeilhausIDS, ScreenshotOfTheDirectionRowsByByte) {
  Model.Devices[0].Subdevices[0] = Sub(k::SubtypeDIO, 24, k::CapsByte | k::CapsWord);
  Apply();
  Choose(1, 0);
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    EXPECT_TRUE(SaveScreenshot(dialog, "ids-dialog-dio.png"));
    return mrCancel;
  });
  D.KonfigDlg = D.CreateKonfigDialog();
  D.getKonfigData();
  D.ExecuteKonfigDialog();
  D.KonfigDlg.reset();
}

}  // namespace
