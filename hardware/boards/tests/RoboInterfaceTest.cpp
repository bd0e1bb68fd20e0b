// The ROBO Interface on the fake library: the start and stop sequences, the
// renamed entry points bound under their other names, the transfer area read
// and written at its offsets while the fake's own thread changes it, the
// dialog's interface list, and the driver inert without the library.
#include "testsupport/hardware/VendorFixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>

#include <limits>

#include "KonfigDialog.h"
#include "TestPaths.h"
#include "hardware/boards/IO_RoboInterface.h"
#include "testsupport/hardware/HwFixtures.h"
#include "platform/Clock.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/TestModal.h"

namespace {

class RoboInterfaceDriver : public VendorDriverTest {
 protected:
  void Stage(const char* fake) {
    StageFakeVendor(fake);
    ASSERT_TRUE(LoadFTLibLibrary());
    Fake = std::make_unique<TFakeVendor>(ftlib::Binding().Module());
    Fake->Reset();
  }
  void TearDown() override {
    if (Fake) Fake->Reset();  // the fake's thread ends before the library is freed
    VendorDriverTest::TearDown();
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const std::string& line : Fake->Log())
      if (line.rfind("GetNum", 0) && line.rfind("GetAnz", 0)) out.push_back(line);
    return out;
  }
  TPin& Pin(TRoboInterface& d, int port, int pin) { return *d.Ports[port]->Pins[static_cast<std::size_t>(pin)]; }
  std::unique_ptr<TFakeVendor> Fake;
};

TEST_F(RoboInterfaceDriver, StartsAndStopsInItsSequenceUnderEitherNames) {
  struct TCase {
    const char* Fake;
    const char* Distance;
    const char* Count;
  } cases[] = {{FAKE_FTLIB, "SetDistanceSensorMode", "GetAnzFtUsbDevice"},
               {FAKE_FTLIB_OTHERNAMES, "SetFtDistanceSensorMode", "GetNumFtUsbDevice"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Distance);
    ResetVendorBindings();
    Stage(c.Fake);
    Fake->Script("count", 2);
    TRoboInterface driver;
    driver.BaseAddress = 2;
    Fake->Reset();
    Fake->Script("count", 2);
    driver.SimStart();
    ASSERT_TRUE(driver.Opened());
    EXPECT_TRUE(driver.Running);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"InitFtLib", "InitFtUsbDeviceList", "GetFtUsbDeviceHandle 1",
                                        "OpenFtUsbDevice 1", std::string(c.Distance) + " 1 1 20 20 500 500 2 2",
                                        "StartFtTransferArea 1 0", "GetFtTransferAreaAddress 1"}));
    Fake->Reset();
    Fake->Script("count", 2);
    driver.SimStop();
    EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"StopFtTransferArea 1", "CloseFtDevice 1"}));
    // The dialog's list counts the interfaces under whichever name the library has.
    Fake->Reset();
    Fake->Script("count", 2);
    TModalScript modal;
    modal.Then([](QDialog& dialog) {
      const auto combos = dialog.findChildren<QComboBox*>();
      EXPECT_EQ(combos.size(), 1);
      if (combos.size() == 1) {
        EXPECT_EQ(combos[0]->count(), 3);
        EXPECT_EQ(combos[0]->itemText(2).toStdString(), "Interface #2-ROBO I/O Extension");
        EXPECT_EQ(combos[0]->currentIndex(), 2);
      }
      QCoreApplication::processEvents();
      return mrOk;
    });
    EXPECT_EQ(RunKonfigDialog(driver), mrOk);
    EXPECT_EQ(Fake->Calls(c.Count).size(), 1u);
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(RoboInterfaceDriver, ADeviceThatDoesNotOpenLeavesTheDriverStopped) {
  Stage(FAKE_FTLIB);
  struct TCase {
    std::uint16_t Device;
    std::int32_t OpenResult;
  } cases[] = {{0, 0}, {2, 0}, {1, 5}};
  for (const TCase& c : cases) {
    Fake->Script("openresult", c.OpenResult);
    TRoboInterface driver;
    driver.BaseAddress = c.Device;
    driver.SimStart();
    EXPECT_FALSE(driver.Opened()) << c.Device;
    EXPECT_FALSE(driver.Running);
    EXPECT_TRUE(Fake->Calls("StartFtTransferArea").empty());
    driver.MachEsJetzt();
    driver.SimStop();
    EXPECT_TRUE(Fake->Calls("CloseFtDevice").empty());
  }
}

// The rows of the test data, cycled many times while the fake's thread keeps
// changing the extension inputs and the timers.
TEST_F(RoboInterfaceDriver, TheTransferAreaIsReadAndWrittenAtItsOffsets) {
  Stage(FAKE_FTLIB);
  Fake->Script("churn", 1);
  TRoboInterface driver;
  driver.BaseAddress = 1;
  driver.SimStart();
  ASSERT_TRUE(driver.Opened());
  auto* area = static_cast<std::uint8_t*>(
      ftlib::GetFtTransferAreaAddress.Call(nullptr, ftlib::GetFtUsbDeviceHandle.Call(nullptr, 0)));
  ASSERT_NE(area, nullptr);
  // What only the driver and the test touch: E1..E8, IR, A1 and AX.
  std::atomic_ref<std::uint8_t>(area[0]).store(0x81, std::memory_order_relaxed);
  std::atomic_ref<std::uint8_t>(area[14]).store(0xFF, std::memory_order_relaxed);
  std::atomic_ref<std::uint16_t>(*reinterpret_cast<std::uint16_t*>(area + 0x10)).store(1023);
  std::atomic_ref<std::uint16_t>(*reinterpret_cast<std::uint16_t*>(area + 0x14)).store(1023);
  std::atomic_ref<std::uint16_t>(*reinterpret_cast<std::uint16_t*>(area + 0x16)).store(512);
  // Ports: 0..3 inputs, 4..7 outputs, 8 analog, 9 IR, 10 PWM, 11 timers.
  struct TPwm {
    int Pin;
    Extended Value;
    std::uint8_t Byte;
  } pwm[] = {{0, 50, 4},       {1, 100, 7},      {2, -3, 0},        {3, 150, 7},        {4, 10, 1},
             {31, 71.5L, 5},    {8, 1e300L, 7},   {9, -1e300L, 0},
             {6, std::numeric_limits<Extended>::infinity(), 7}, {7, -std::numeric_limits<Extended>::infinity(), 0},
             // No number: the byte the device has stays.
             {5, std::numeric_limits<Extended>::quiet_NaN(), 3}};
  for (const TPwm& p : pwm) {
    std::atomic_ref<std::uint8_t>(area[80 + p.Pin]).store(3, std::memory_order_relaxed);
    Pin(driver, 10, p.Pin).SetValue(p.Value);
  }
  Pin(driver, 4, 2).SetLogic(true);  // O3
  Pin(driver, 7, 7).SetLogic(true);  // O32
  for (int cycle = 0; cycle < 200; ++cycle) driver.MachEsJetzt();
  EXPECT_EQ(std::atomic_ref<std::uint8_t>(area[64]).load(), 0x04);
  EXPECT_EQ(std::atomic_ref<std::uint8_t>(area[67]).load(), 0x80);
  for (const TPwm& p : pwm) EXPECT_EQ(std::atomic_ref<std::uint8_t>(area[80 + p.Pin]).load(), p.Byte) << p.Value;
  EXPECT_EQ(driver.Ports[0]->GetPortWord(), 0x81);
  EXPECT_EQ(driver.Ports[9]->GetPortWord(), 0x1F);
  EXPECT_EQ(Pin(driver, 8, 0).GetValue(), 1023.0L);                              // AX
  EXPECT_NEAR(static_cast<double>(Pin(driver, 8, 2).GetValue()), 10.0, 1e-12);   // A1
  EXPECT_NEAR(static_cast<double>(Pin(driver, 8, 3).GetValue()), 5.005, 0.001);  // A2, 512 of 1023
  driver.SimStop();
  EXPECT_EQ(Fake->Calls("StopFtTransferArea").size(), 1u);
  // After the stop the area is the library's: the driver's cycle no longer touches it.
  std::atomic_ref<std::uint8_t>(area[0]).store(0x00);
  driver.MachEsJetzt();
  EXPECT_EQ(driver.Ports[0]->GetPortWord(), 0x81);
}

class RoboInterfaceWithoutLibrary : public VendorDriverTest {};

TEST_F(RoboInterfaceWithoutLibrary, NoDialogAndNoStart) {
  UnstageFakeVendor(FAKE_FTLIB);
  TRoboInterface driver;
  driver.BaseAddress = 1;
  EXPECT_EQ(RunKonfigDialog(driver), 2);  // refused without being shown
  driver.SimStart();
  EXPECT_FALSE(driver.Running);
  driver.MachEsJetzt();
  driver.SimStop();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"ROBO Interface", "ROBO Interface"}));
}

TEST_F(RoboInterfaceDriver, ScreenshotOfTheDialogWithTwoInterfaces) {
  ResetVendorBindings();
  Stage(FAKE_FTLIB);
  Fake->Script("count", 2);
  TRoboInterface driver;
  driver.BaseAddress = 2;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(dialog, "robo-interface-dialog.png"));
    return mrCancel;
  });
  RunKonfigDialog(driver);
}

}  // namespace
