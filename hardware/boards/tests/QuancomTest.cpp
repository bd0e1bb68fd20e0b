// The Quancom drivers on the fake card library: the module's type in its
// record, relays switched off before the card closes, each kind's function
// choosing call and pins, first writes of a run, rounding of D/A counts, and
// what happens without a card or a library.
#include "SettingsDialog.h"
#include "testsupport/hardware/VendorFixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>

#include <limits>

#include "TestPaths.h"
#include "hardware/boards/IO_Quancom.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Puts the drivers on the staged fake library, steps them by hand and compares the calls the fake
// logged, so the order and number of library calls are checked, not only the pin states.
class QuancomDriver : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    // Staging comes before loading so that the load binds the fake, and the fake's handle can only
    // be made once the binding has a module.
    StageFakeVendor(FAKE_QLIB32);
    LoadQLIB32Library();
    Fake = std::make_unique<TFakeVendor>(qlib::Binding().Module());
    Fake->Reset();
  }
  void Run(TIOInterface& driver, int cycles) {
    for (int i = 0; i < cycles; ++i) driver.MachEsJetzt();
  }
  // Bit i goes to pin i, and bits beyond the last pin are dropped: 0x05 on eight pins sets pins 0
  // and 2 high and the other six low. A port may have at most 64 pins, or the shift would leave
  // the word.
  static void SetBits(TIOPort& port, std::uint64_t bits) {
    for (std::size_t i = 0; i < port.Pins.size(); ++i) port.Pins[i]->SetLogic(((bits >> i) & 1u) != 0);
  }
  static std::uint64_t Bits(const TIOPort& port) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < port.Pins.size(); ++i)
      if (port.Pins[i]->GetLogic()) bits |= std::uint64_t{1} << i;
    return bits;
  }

  TVirtualClockScope Clock;
  std::unique_ptr<TFakeVendor> Fake;
};

// The record holds type * 256 + device: type 2 with device 3 is stored as 0x0203.
TEST_F(QuancomDriver, ModuleTypeTravelsInTheRecordsAddressHighByte) {
  TQuancom_USBREL8 driver;
  driver.SetModuleType(2);
  driver.BaseAddress = 3;
  const TBytes bytes = Written([&](TStream& s, TWriter& w) { driver.writeToStream(s, w); });
  // Writing must not leave the combined number behind in the driver, which still has to open
  // device 3.
  EXPECT_EQ(driver.BaseAddress, 3);
  // A plain port reads the address without splitting it, so it shows the number as stored.
  TIOPort probe;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { probe.readFromStream(s, r); });
  EXPECT_EQ(probe.BaseAddress, 0x0203);

  TQuancom_USBREL8 copy;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { copy.readFromStream(s, r); });
  EXPECT_EQ(copy.ModuleType(), 2);
  EXPECT_EQ(copy.BaseAddress, 3);
  ASSERT_EQ(copy.Ports[0]->Pins.size(), 8u);
  EXPECT_EQ(copy.Ports[0]->Pins[0]->Name, "Opto IN1");
  EXPECT_EQ(copy.Ports[0]->Pins[7]->Name, "Opto IN8");
  EXPECT_EQ(copy.Ports[0]->Pins[7]->ShortName, "IN8");
  EXPECT_TRUE(copy.Ports[0]->IsInput);

  copy.SimStart();
  // Type 2 opens card id 65, and the device is the 3 alone, without the type in its high byte.
  EXPECT_EQ(Fake->Log().front(), "OpenCard 65 3");
  copy.SimStop();

  TTempDir dir;
  TIniFile ini(dir.Path() / "HARDWARE.INI");
  // The settings section gets the device only; the type is not mixed into it as it is in the
  // record.
  copy.WriteSettings(ini, "Q");
  EXPECT_EQ(ini.ReadString("Q", "Device", ""), "0003");
}

TEST_F(QuancomDriver, ModuleOpensItsTypesCardIdAndSwitchesRelaysOffBeforeClosing) {
  const struct {
    int Type;
    int Id;
  } cases[] = {{0, 64}, {1, 67}, {2, 65}, {3, 68}};
  for (const auto& c : cases) {
    TQuancom_USBREL8 driver;
    driver.SetModuleType(c.Type);
    driver.BaseAddress = 1;
    Fake->Reset();
    driver.SimStart();
    EXPECT_EQ(Fake->Log().front(), "OpenCard " + std::to_string(c.Id) + " 1");
    driver.SimStop();
  }
  TQuancom_USBREL8 driver;
  driver.SimStart();
  const std::string h = "1400";  // the fake's handle of card id 64, device 0
  SetBits(*driver.Ports[0], 0x05);
  Run(driver, 3);
  // Clears the writes made while running, so that the log holds just what the stop itself calls.
  Fake->Reset();
  driver.SimStop();
  // The relays still stood at 5, so the zero is written by the stop, and it has to go out while
  // the handle is still open.
  EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"WriteDO8 " + h + " 0 0 0", "CloseCard " + h}));
  EXPECT_EQ(driver.Handle, 0);
}

TEST_F(QuancomDriver, OptoModuleReadsItsInputsEachStep) {
  TQuancom_USBREL8 driver;
  driver.SetModuleType(3);
  driver.SimStart();
  // 0xA5 is 1010 0101 in binary, so pins 0, 2, 5 and 7 are to read high.
  const std::int64_t inputs = 0xA5;
  Fake->Script("inputs", &inputs, 8);
  Run(driver, 2);
  EXPECT_EQ(Bits(*driver.Ports[0]), 0xA5u);
  // Inputs are fetched in every step, changed or not: two steps, two calls.
  EXPECT_EQ(Fake->Calls("ReadDI8").size(), 2u);
  driver.SimStop();
}

TEST_F(QuancomDriver, ReadKindsCallTheirFunctionAndSetPinsFromItsResult) {
  const struct {
    int Function;
    const char* Call;
    std::size_t Pins;
    std::uint64_t Expected;
  } cases[] = {{0, "ReadDI1", 1, 0x1},
               {1, "ReadDI8", 8, 0x81},
               {2, "ReadDI16", 16, 0x8181},
               {3, "ReadDI32", 32, 0x80008181},
               {4, "ReadDI64", 64, 0x8000000180008181}};
  // The top bit of each width is set (bits 0, 7, 15, 31 and 63), so a result cut too short or a
  // wrongly extended sign shows up in the pins. The 16-bit call, for one, keeps 0x8181 of this
  // value.
  const std::int64_t inputs = static_cast<std::int64_t>(0x8000000180008181ULL);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Call);
    TQuancom_ReadDI driver;
    driver.SetFunction(c.Function);
    ASSERT_EQ(driver.Ports[0]->Pins.size(), c.Pins);
    EXPECT_EQ(driver.Ports[0]->Pins.back()->Name, "DIN" + std::to_string(c.Pins));
    driver.CardId = 5;
    driver.DeviceNumber = 2;
    static_cast<TQuancomPort&>(*driver.Ports[0]).Channel = 7;
    static_cast<TQuancomPort&>(*driver.Ports[0]).Mode = 9;
    Fake->Reset();
    Fake->Script("inputs", &inputs, 8);
    driver.SimStart();
    Run(driver, 1);
    // The log shows the handle in hex: card id 5 and device 2 give 1052, as id 64 and device 0
    // give 1400. Channel and mode follow it.
    EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"OpenCard 5 2", std::string(c.Call) + " 1052 7 9"}));
    EXPECT_EQ(Bits(*driver.Ports[0]), c.Expected);
    driver.SimStop();
  }
  TQuancom_ReadAD ad;
  Fake->Script("count", 3071);
  ad.SimStart();
  Run(ad, 1);
  // The converter's count reaches the pin as it is, without scaling.
  EXPECT_EQ(ad.Ports[0]->Pins[0]->GetValue(), 3071.0L);
  ad.SimStop();
}

TEST_F(QuancomDriver, WriteDOWritesOnChangeAndAlwaysAtTheFirstStepOfARun) {
  TQuancom_WriteDO driver;
  driver.SetFunction(4);
  ASSERT_EQ(driver.Ports[0]->Pins.size(), 64u);
  EXPECT_EQ(driver.Ports[0]->Pins[32]->ShortName, "DO33");
  // The first run ends with all pins low and a zero written. The second run must write that same
  // zero again, which shows that the last written value is not carried over from one run to the
  // next.
  for (int run = 0; run < 2; ++run) {
    Fake->Reset();
    driver.SimStart();
    Run(driver, 2);  // all low: written once all the same
    SetBits(*driver.Ports[0], 0x8000000100000002ULL);
    Run(driver, 2);
    SetBits(*driver.Ports[0], 0);
    Run(driver, 1);
    // Five steps give three writes, one for each new pattern; the steps with unchanged pins add
    // none.
    EXPECT_EQ(Fake->Calls("WriteDO64"),
              (std::vector<std::string>{"WriteDO64 1000 0 0 0", "WriteDO64 1000 0 8000000100000002 0",
                                        "WriteDO64 1000 0 0 0"}));
    driver.SimStop();
  }
  const struct {
    int Function;
    const char* Line;
  } widths[] = {{0, "WriteDO1 1000 0 1 0"},
                {1, "WriteDO8 1000 0 FF 0"},
                {2, "WriteDO16 1000 0 FFFF 0"},
                {3, "WriteDO32 1000 0 FFFFFFFF 0"}};
  for (const auto& w : widths) {
    driver.SetFunction(w.Function);
    // Only the pins the chosen function has are set, so eight pins give FF and sixteen give FFFF.
    SetBits(*driver.Ports[0], ~std::uint64_t{0});
    Fake->Reset();
    driver.SimStart();
    Run(driver, 2);
    EXPECT_EQ(Fake->Log().back(), w.Line);
    // The two lines are the opening and a single write, although two steps were run.
    EXPECT_EQ(Fake->Log().size(), 2u);
    driver.SimStop();
  }
}

TEST_F(QuancomDriver, WriteDARoundsHalvesToEvenAndLatchesWithItsSecondFunction) {
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values outside 32 bits are
  // held to the nearest limit: 1e12 becomes 2147483647. Function 1 adds the latch call after the
  // write.
  const struct {
    int Function;
    Extended Value;
    std::vector<std::string> Calls;
  } cases[] = {{0, 2.5L, {"WriteDA 1000 0 2 0"}},
               {0, 3.5L, {"WriteDA 1000 0 4 0"}},
               {0, -1.6L, {"WriteDA 1000 0 -2 0"}},
               {1, 1e12L, {"WriteDA 1000 0 2147483647 0", "LatchDA 1000"}},
               {0, -1e12L, {"WriteDA 1000 0 -2147483648 0"}},
               // No integer: nothing is written, not even the first write of the run.
               {0, kValuesWithoutInteger[0], {}},
               {1, kValuesWithoutInteger[1], {}},
               {0, kValuesWithoutInteger[2], {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.Value));
    TQuancom_WriteDA driver;
    driver.SetFunction(c.Function);
    driver.Ports[0]->Pins[0]->SetValue(c.Value);
    driver.SimStart();
    // Clears the opening call, so that the expected lists hold only what the three steps write.
    Fake->Reset();
    Run(driver, 3);
    EXPECT_EQ(Fake->Log(), c.Calls);
    driver.SimStop();
  }
  // Between numbers the count the card holds stays; the next number goes out.
  TQuancom_WriteDA driver;
  driver.SetFunction(1);
  TPin& pin = *driver.Ports[0]->Pins[0];
  pin.SetValue(7);
  driver.SimStart();
  Run(driver, 1);
  Fake->Reset();
  for (const Extended bad : kValuesWithoutInteger) {
    pin.SetValue(bad);
    Run(driver, 2);
  }
  pin.SetValue(9);
  Run(driver, 2);
  // The values without an integer leave no line, and the 9 is written and latched once in two
  // steps.
  EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"WriteDA 1000 0 9 0", "LatchDA 1000"}));
  driver.SimStop();
}

TEST_F(QuancomDriver, NoCardMeansNoCallsAndReservedIdsStillReachTheLibrary) {
  EXPECT_EQ(qlib::CardTypeList().size(), 256u);
  EXPECT_EQ(qlib::CardTypeList()[0], "0 = PAR8DA");
  EXPECT_EQ(qlib::CardTypeList()[113], "113 = PCIEXPPROTO1");
  EXPECT_EQ(qlib::CardTypeList()[114], "114 = RESERVED");
  EXPECT_EQ(qlib::CardTypeList()[255], "255 = RESERVED");
  TQuancom_WriteDO driver;
  driver.CardId = 200;
  driver.DeviceNumber = 15;
  // A result of 0 from the open call stands for a card that is not there.
  Fake->Script("open", 0);
  driver.SimStart();
  SetBits(*driver.Ports[0], 0xFF);
  Run(driver, 5);
  driver.SimStop();
  // Without a handle neither the five steps nor the stop may call the library, so not even a close
  // is logged.
  EXPECT_EQ(Fake->Log(), std::vector<std::string>{"OpenCard 200 15"});
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(QuancomDriver, KindsRecordsKeepTheirFieldsWithinTheDialogsRanges) {
  const struct {
    int Card, Device, Function, Channel, Mode;
    int ExpCard, ExpDevice, ExpFunction, ExpChannel, ExpMode;
    std::size_t Pins;
  } cases[] = {{113, 4, 3, 12, 200, 113, 4, 3, 12, 200, 32}, {900, -3, 7, 300, -1, 255, 0, 0, 255, 0, 1}};
  for (const auto& c : cases) {
    TQuancom_ReadDI driver;
    TQuancom_ReadDI copy;
    // Written by hand, so that values the dialogs never give can be stored.
    const TBytes record = Written([&](TStream& s, TWriter& w) {
      // The qualified call writes the base part alone; the five integers after it must keep the
      // order in which the driver reads them.
      driver.TIOInterface::writeToStream(s, w);
      w.WriteInteger(c.Card);
      w.WriteInteger(c.Device);
      w.WriteInteger(c.Function);
      w.WriteInteger(c.Channel);
      w.WriteInteger(c.Mode);
    });
    ReadBytes(record, [&](TStream& s, TReader& r) { copy.readFromStream(s, r); });
    EXPECT_EQ(copy.CardId, c.ExpCard);
    EXPECT_EQ(copy.DeviceNumber, c.ExpDevice);
    EXPECT_EQ(copy.Function(), c.ExpFunction);
    EXPECT_EQ(static_cast<TQuancomPort&>(*copy.Ports[0]).Channel, c.ExpChannel);
    EXPECT_EQ(static_cast<TQuancomPort&>(*copy.Ports[0]).Mode, c.ExpMode);
    EXPECT_EQ(copy.Ports[0]->Pins.size(), c.Pins);
  }
  TQuancom_WriteDA da;
  da.DeviceNumber = 11;
  TTempDir dir;
  TIniFile ini(dir.Path() / "HARDWARE.INI");
  da.WriteSettings(ini, "S");
  EXPECT_EQ(ini.ReadString("S", "Device", ""), "000B");
  ini.WriteString("S", "Device", "00ff");
  da.ReadSettings(ini, "S");
  // 00ff is 255, which is held to 15, the last device the dialog offers.
  EXPECT_EQ(da.DeviceNumber, 15);
}

class QuancomWithoutLibrary : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    // Must run before a test creates a driver, since the constructors already try to bind the
    // library.
    UnstageFakeVendor(FAKE_QLIB32);
  }
};

TEST_F(QuancomWithoutLibrary, ShowsItsCaptionAndRunsWithoutCalls) {
  TQuancom_USBREL8 module;
  TQuancom_WriteDA kind;
  EXPECT_TRUE(Boxes().empty());  // the constructors bind silently
  module.SimStart();
  kind.SimStart();
  module.MachEsJetzt();
  kind.MachEsJetzt();
  module.SimStop();
  kind.SimStop();
  // Each driver reports the absent library once under its own caption; the steps and stops add no
  // further box.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Quancom", "QLIB"}));
  EXPECT_EQ(module.Handle, 0);
  EXPECT_EQ(kind.Handle, 0);
}

TEST_F(QuancomDriver, KindsDialogOffersCardIdsDevicesAndAppliesTheFunction) {
  TQuancom_ReadDI driver;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 3);
    // A failed EXPECT does not end the function, so this check keeps the indexing below within the
    // list.
    if (combos.size() == 3) {
      // The boxes come in the order function, card id, device.
      EXPECT_EQ(combos[0]->count(), 5);
      EXPECT_EQ(combos[1]->count(), 256);
      EXPECT_EQ(combos[2]->count(), 16);
      EXPECT_EQ(combos[2]->itemText(15).toStdString(), "Device #15");
      combos[0]->setCurrentIndex(2);
      combos[1]->setCurrentIndex(64);
      combos[2]->setCurrentIndex(3);
    }
    QCoreApplication::processEvents();
    return mrOk;
  });
  ASSERT_EQ(RunSettings(driver), mrOk);
  // RunSettings leaves the dialog with the driver; the values checked next must stand without it.
  driver.KonfigDlg.reset();
  EXPECT_EQ(driver.Function(), 2);
  EXPECT_EQ(driver.Ports[0]->Pins.size(), 16u);
  EXPECT_EQ(driver.CardId, 64);
  EXPECT_EQ(driver.DeviceNumber, 3);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(QuancomDriver, ScreenshotOfTheKindsDialogWithACardId) {
  TQuancom_ReadDI driver;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    if (combos.size() == 3) {
      combos[0]->setCurrentIndex(2);
      combos[1]->setCurrentIndex(64);
      combos[2]->setCurrentIndex(3);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(dialog, "quancom-cardid-dialog.png"));
    // With this answer RunSettings does not apply the dialog's values, so the choices above serve
    // the picture only.
    return mrCancel;
  });
  RunSettings(driver);
  driver.KonfigDlg.reset();
}

}  // namespace
