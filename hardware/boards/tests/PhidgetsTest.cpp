// The Phidgets kinds on the fake library: ports sized from the device's counts
// (kept to 0..64), each kind's read step and wait, the values each kind's
// sensors give, outputs sent once after a start and then on change, servo
// positions every cycle, the serial number's text, and the missing library.
#include "testsupport/hardware/VendorFixtures.h"

#include <QDialog>
#include <QLineEdit>

#include "KonfigDialog.h"
#include "TestPaths.h"
#include "hardware/boards/DLL_Phidgets.h"
#include "hardware/boards/IO_Phidgets.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/platform/TestModal.h"

namespace {

using TLines = std::vector<std::string>;

// Sets up the fake Phidget library for each test. Devices and readings are scripted by slot, and
// the drivers' calls are read back from the log as text.
class PhidgetsDevices : public VendorDriverTest {
 protected:
  // Staging comes before the load, and the handle is made last because it needs the loaded module.
  void SetUp() override {
    VendorDriverTest::SetUp();
    StageFakeVendor(FAKE_PHIDGET20);
    LoadPhidgetLibrary();
    Fake = std::make_unique<TFakeVendor>(phidgets::Binding().Module());
    Fake->Reset();
  }
  // Describes an attached device as six 32-bit integers in a fixed order. Tests script it again
  // after a Reset, before the driver uses the device.
  void Device(int slot, int kind, int serial, int outputs, int inputs, int sensors) {
    const std::int32_t v[6] = {slot, kind, serial, outputs, inputs, sensors};
    Fake->Script("device", v, sizeof v);
  }
  // Scripts one reading: "value" for a sensor, "state" for a digital input, with the index counted
  // from 0 on that device.
  void Set(const char* key, int slot, int index, int value) {
    const std::int32_t v[3] = {slot, index, value};
    Fake->Script(key, v, sizeof v);
  }
  // Pin counts in the order of the ports; for the interface kit these are outputs, inputs and
  // sensors.
  static std::vector<std::size_t> Sizes(const TIOInterface& d) {
    std::vector<std::size_t> sizes;
    for (const auto& p : d.Ports) sizes.push_back(p->Pins.size());
    return sizes;
  }
  TVirtualClockScope Clock{1'000'000};
  std::unique_ptr<TFakeVendor> Fake;
};

// Counts from the device are kept to 0 to 64 before pins are made: 100000 gives 64 and -5 gives
// none. Kinds 1 to 5 have fixed sizes and ignore what is reported, so kind 1 keeps 2 pins although
// 8 are given.
TEST_F(PhidgetsDevices, PortsAreSizedFromTheDevicesCountsWithinTheirLimits) {
  const struct {
    int Kind;
    int Outputs, Inputs, Sensors;  // as the device reports them
    std::vector<std::size_t> Sizes;
  } cases[] = {
      {0, 8, 8, 4, {8, 8, 4}},
      {0, 100000, -5, 65, {64, 0, 64}},
      {0, -2147483647, 2147483647, 0, {0, 64, 0}},
      {1, 8, 8, 8, {2}},
      {2, 0, 0, 0, {2}},
      {3, 0, 0, 0, {1}},
      {4, 0, 0, 0, {4, 4}},
      {5, 0, 0, 0, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    Fake->Reset();
    Device(0, c.Kind, 1234, c.Outputs, c.Inputs, c.Sensors);
    TPhidgets driver(c.Kind);
    driver.SizePorts();
    EXPECT_EQ(Sizes(driver), c.Sizes);
    // Serial 0 asks for any device (-1), and the probe is closed again.
    EXPECT_EQ(Fake->Log().front().substr(Fake->Log().front().size() - 3), " -1");
    EXPECT_EQ(Fake->Log().back(), "InterfaceKit_close 1");
  }
  // A device absent at sizing: an interface kit loses its pins.
  Fake->Reset();
  TPhidgets_IFK absent;
  absent.SizePorts();
  EXPECT_EQ(Sizes(absent), (std::vector<std::size_t>{0, 0, 0}));
}

// The dialog starts with serial 0. OK takes over the 77 and opens the device a single time, with
// that number, to learn its counts.
TEST_F(PhidgetsDevices, TheDialogAppliesTheSerialNumberAndSizesThePorts) {
  Device(0, 0, 77, 8, 8, 4);
  TPhidgets_IFK driver;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto edits = dialog.findChildren<QLineEdit*>();
    EXPECT_EQ(edits.size(), 1);
    if (!edits.empty()) {
      EXPECT_EQ(edits[0]->text().toStdString(), "0");
      edits[0]->setText("77");
    }
    return mrOk;
  });
  ASSERT_EQ(RunKonfigDialog(driver), mrOk);
  EXPECT_EQ(driver.BaseAddress, 77);
  EXPECT_EQ(Sizes(driver), (std::vector<std::size_t>{8, 8, 4}));
  EXPECT_EQ(Fake->Calls("InterfaceKit_open"), TLines{"InterfaceKit_open 77"});
  EXPECT_TRUE(Boxes().empty());
}

// Confirmed with OK while the device is not attached, a kind with fixed counts
// takes them all the same; the interface kit, whose counts only the device
// tells, keeps its pins.
TEST_F(PhidgetsDevices, AnOkWithoutTheDeviceGivesTheKindsFixedCountsAndKeepsTheKitsPins) {
  const struct {
    int Kind;
    std::vector<std::size_t> Sizes;
  } cases[] = {{1, {2}}, {2, {2}}, {3, {1}}, {4, {4, 4}}, {5, {1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    TPhidgets driver(c.Kind);
    TModalScript modal;
    // No device is scripted in this test, so confirming the dialog finds nothing to take counts
    // from.
    modal.Answer(mrOk);
    ASSERT_EQ(RunKonfigDialog(driver), mrOk);
    EXPECT_EQ(Sizes(driver), c.Sizes);
  }
  TPhidgets_IFK kit;
  // The sizes a new driver has from its constructor serve as the measure, since the dialog must
  // not change them.
  const std::vector<std::size_t> before = Sizes(kit);
  TModalScript modal;
  modal.Answer(mrOk);
  ASSERT_EQ(RunKonfigDialog(kit), mrOk);
  EXPECT_EQ(Sizes(kit), before);
}

// Accepted are whole numbers from 0 to 65535. A refused text leaves the old serial in place and
// shows exactly one message, also for an empty text and for "12a", which only begins as a number.
TEST_F(PhidgetsDevices, ASerialNumberTextThatIsNoNumberOrTooLargeIsRefused) {
  TPhidgets_IFK driver;
  driver.BaseAddress = 12;
  const struct {
    const char* Text;
    bool Taken;
    int Serial;
  } cases[] = {{"70000", false, 12}, {"12a", false, 12},     {"", false, 12},
               {"-1", false, 12},    {"65535", true, 65535}, {"0", true, 0}};
  // The accepted texts stand last, because they leave their own serial behind; a refused one after
  // them would no longer find the 12 it expects.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Dialogs.Requests.clear();
    EXPECT_EQ(driver.TakeSerialText(c.Text), c.Taken);
    EXPECT_EQ(driver.BaseAddress, c.Serial);
    if (c.Taken) {
      EXPECT_TRUE(Dialogs.Requests.empty());
    } else {
      ASSERT_EQ(Dialogs.Requests.size(), 1u);
      EXPECT_EQ(Dialogs.Requests[0].Text, std::string("'") + c.Text + "' is not a valid integer value");
      driver.BaseAddress = 12;
    }
  }
}

// Kinds 1, 2 and 4 hold thousandths: 1500 becomes 1.5 and 21250 becomes 21.25. Kinds 0 and 5 pass
// the number on as it is. For kind 3 the pin must stay at 0 although the device holds 7.
TEST_F(PhidgetsDevices, EachKindReadsWaitsAndSetsItsSensors) {
  const struct {
    int Kind;
    const char* Read;  // nullptr: the kind has no read call
    std::uint64_t WaitMs;
    int Stored;  // what the device holds for sensor 0
    Extended Value;
  } cases[] = {
      {0, "InterfaceKit_read 1", 50, 512, 512.0L},
      {1, "Accelerometer_read 1", 10, 1500, 1.5L},
      {2, "TemperatureSensor_read 1", 200, 21250, 21.25L},
      {3, "RFID_read 1", 50, 7, 0.0L},
      {4, nullptr, 50, 232000, 232.0L},
      {5, nullptr, 50, -40, -40.0L},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    Fake->Reset();
    Device(0, c.Kind, 5, 0, 0, 1);
    Set("value", 0, 0, c.Stored);
    TPhidgets driver(c.Kind);
    driver.SizePorts();
    driver.SimStart();
    // The sensors are on the last port of each kind, which for the servo is the second one.
    TIOPort& sensors = *driver.Ports.back();
    // Removes the calls of sizing and start from the log; device and value are then scripted anew
    // for the one cycle that is measured.
    Fake->Reset();
    Device(0, c.Kind, 5, 0, 0, 1);
    Set("value", 0, 0, c.Stored);
    const std::int64_t before = Clock->ElapsedNs();
    sensors.MachEsJetzt();
    // The call's name is cut from the expected line. Kinds without a read call look for "none",
    // which no call is named, and expect an empty list.
    EXPECT_EQ(Fake->Calls(c.Read ? std::string(c.Read).substr(0, std::string(c.Read).find(' ')) : "none"),
              c.Read ? TLines{c.Read} : TLines{});
    // The wait may exceed its set time by less than 1 ms, so a second wait in the same step would
    // be noticed.
    EXPECT_GE(Clock->ElapsedNs() - before, static_cast<std::int64_t>(c.WaitMs) * 1'000'000);
    EXPECT_LT(Clock->ElapsedNs() - before, static_cast<std::int64_t>(c.WaitMs + 1) * 1'000'000);
    EXPECT_EQ(sensors.Pins[0]->GetValue(), c.Value);
    driver.SimStop();
  }
}

TEST_F(PhidgetsDevices, OutputsGoOnceAfterTheStartThenOnChangeAndServoPositionsEveryCycle) {
  Device(0, 0, 1, 3, 2, 0);
  Set("state", 0, 1, 1);
  TPhidgets_IFK kit;
  kit.SizePorts();
  kit.Ports[0]->Pins[2]->SetLogic(true);
  kit.SimStart();
  // Serial 0 opens any device.
  EXPECT_EQ(Fake->Calls("InterfaceKit_open").back(), "InterfaceKit_open -1");
  Fake->Reset();
  Device(0, 0, 1, 3, 2, 0);
  Set("state", 0, 1, 1);
  kit.Ports[0]->MachEsJetzt();
  // The first cycle sends all three outputs, the low ones too, so that the device does not keep an
  // older state.
  EXPECT_EQ(Fake->Calls("setOutputState"),
            (TLines{"setOutputState 1 0 0", "setOutputState 1 1 0", "setOutputState 1 2 1"}));
  kit.Ports[0]->MachEsJetzt();
  // The log is not emptied between the cycles, so a count still at 3 means that the second cycle
  // sent nothing.
  EXPECT_EQ(Fake->Calls("setOutputState").size(), 3u);
  kit.Ports[0]->Pins[0]->SetLogic(true);
  kit.Ports[0]->MachEsJetzt();
  EXPECT_EQ(Fake->Calls("setOutputState").back(), "setOutputState 1 0 1");
  kit.Ports[1]->MachEsJetzt();
  EXPECT_FALSE(kit.Ports[1]->Pins[0]->GetLogic());
  EXPECT_TRUE(kit.Ports[1]->Pins[1]->GetLogic());
  kit.SimStop();
  EXPECT_EQ(Fake->Calls("InterfaceKit_close"), TLines{"InterfaceKit_close 1"});

  Fake->Reset();
  Device(0, 4, 9, 0, 0, 0);
  TPhidgets_Servo servo;
  servo.SizePorts();
  // Both 300 and -30 must arrive as they are: the driver sets no limits on a position. The second
  // pass, with an emptied log, shows that unchanged positions are sent again.
  servo.Ports[0]->Pins[0]->SetValue(300.0L);
  servo.Ports[0]->Pins[3]->SetValue(-30.0L);
  servo.SimStart();
  for (int cycle = 0; cycle < 2; ++cycle) {
    Fake->Reset();
    servo.Ports[0]->MachEsJetzt();
    EXPECT_EQ(Fake->Log(), (TLines{"setMotorPosition 1 0 300", "setMotorPosition 1 1 0", "setMotorPosition 1 2 0",
                                   "setMotorPosition 1 3 -30"}));
  }
  servo.SimStop();
}

TEST_F(PhidgetsDevices, WithoutTheLibraryTheMessageComesFromTheDialogTheStartAndTheStop) {
  // The binding and the handle are given up first, as the handle refers to the loaded module; only
  // then is the staged library taken away.
  ResetVendorBindings();
  Fake.reset();
  UnstageFakeVendor(FAKE_PHIDGET20);
  TPhidgets_TEMP driver;
  TModalScript modal;  // no dialog may be shown
  EXPECT_EQ(RunKonfigDialog(driver), mrCancel);
  EXPECT_TRUE(modal.Shown.empty());
  EXPECT_EQ(Boxes().size(), 1u);
  driver.SimStart();
  EXPECT_FALSE(driver.Running);
  // The start left Running false, so this cycle adds no message. The three boxes come from the
  // dialog, the start and the stop.
  driver.MachEsJetzt();
  driver.SimStop();
  EXPECT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes().back(), "Temp. Sensor");
}

// The record holds the pin counts 2, 3 and 1, which apply while no device answers. Reading the
// same bytes with a device attached gives 5, 6 and 7, so the device goes before the record.
TEST_F(PhidgetsDevices, AProjectReadWithoutItsDeviceKeepsItsPinsAndWithItTakesTheDevicesCounts) {
  Device(0, 0, 0, 2, 3, 1);
  TPhidgets_IFK kit;
  kit.SizePorts();
  const TBytes saved = Written([&](TStream& s, TWriter& w) { kit.writeToStream(s, w); });
  Fake->Reset();
  TPhidgets_IFK back;
  ReadBytes(saved, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(Sizes(back), (std::vector<std::size_t>{2, 3, 1}));
  Device(0, 0, 0, 5, 6, 7);
  ReadBytes(saved, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(Sizes(back), (std::vector<std::size_t>{5, 6, 7}));
}

// The text "1234" means 0x1234, which is 4660, the serial of the scripted device. Writing it back
// must give the same digits, and reading the settings already sizes the ports.
TEST_F(PhidgetsDevices, SettingsKeepTheSerialAsHexAndSizeThePorts) {
  Device(0, 0, 0x1234, 2, 3, 1);
  TPhidgets_IFK driver;
  TIniFile ini(files::ProgramDir() / "phidgets.ini");
  ini.WriteString("P", "Device", "1234");
  driver.ReadSettings(ini, "P");
  EXPECT_EQ(driver.BaseAddress, 0x1234);
  EXPECT_EQ(Sizes(driver), (std::vector<std::size_t>{2, 3, 1}));
  driver.WriteSettings(ini, "Q");
  EXPECT_EQ(ini.ReadString("Q", "Device", ""), "1234");
}

}  // namespace
