// The joystick and game-pad drivers on the fake backend and the virtual
// clock: which number runs, the axes, hat and buttons on the pins, the 25 ms
// poll interval over a wrapping tick count, and the dialog's device list.
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/hardware/HwFixtures.h"

#include <QFrame>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/framework/IO_Joyst.h"
#include "platform/Clock.h"
#include "testsupport/hardware/RecordCopy.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/FakeDevices.h"

namespace {

// Tests set the state of a fake device, start a driver on a joystick number, let the virtual clock
// run with Cycles and read the result from the pins with Pin. Numbers count from 1, so number 1 is
// the fake's device 0.
class JoystickDrivers : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  // 10 ms per cycle, from 16 ms before the tick count wraps.
  TVirtualClockScope clock_{10'000'000, {0, 0xFFFFFFF0u, 0, 0}};

  void Cycles(TIOInterface& d, int n) {
    for (int i = 0; i < n; ++i) {
      // The clock moves before the driver runs, so the first cycle after the start already sees 10
      // ms gone.
      clock_->AdvanceCycle();
      d.MachEsJetzt();
    }
  }
  static void Start(TIOInterface& d, int number) {
    d.BaseAddress = static_cast<std::uint16_t>(number);
    d.UpdatePorts();
    d.SimStart();
  }
  static Extended Pin(TIOInterface& d, int port, int pin) {
    return d.Ports[static_cast<std::size_t>(port)]->Pins[static_cast<std::size_t>(pin)]->GetValue();
  }
};

TEST_F(JoystickDrivers, NumberDecidesWhetherThePortsRun) {
  TestJoystick().Device(0).State.X = 0;
  TestJoystick().Device(0).State.Buttons = 1;
  const struct {
    int Number;
    bool Runs;
  } cases[] = {{0, false}, {1, true}, {2, false}};
  // Number 0 means no joystick, 1 is the device set up above, and 2 has no device behind it. In
  // both cases without a device the pins stay at 0.
  for (const auto& c : cases) {
    TJoystick d;
    Start(d, c.Number);
    // Five cycles are 50 ms, longer than the poll interval, so a running port has been polled.
    Cycles(d, 5);
    EXPECT_EQ(Pin(d, 0, 0), c.Runs ? -100.0L : 0.0L) << c.Number;
    EXPECT_EQ(Pin(d, 1, 0), c.Runs ? 5.0L : 0.0L) << c.Number;
    d.SimStop();
  }
}

TEST_F(JoystickDrivers, AxesMapOntoPlusMinus100WithYUp) {
  TFakeJoystickState& js = TestJoystick().Device(0);
  TJoystick d;
  Start(d, 1);
  const struct {
    std::uint16_t X, Y, Z;
    Extended PinX, PinY, PinZ;
  } cases[] = {
      {TJoystickState::Centre, TJoystickState::Centre, TJoystickState::Centre, 0, 0, 0},
      {0, 0, 65535, -100, 100, 100},
      {65535, 65535, 0, 100, -100, -100},
  };
  // Y alone is turned round: raw 0 gives +100 for Y but -100 for X and Z.
  for (const auto& c : cases) {
    js.State.X = c.X;
    js.State.Y = c.Y;
    js.State.Z = c.Z;
    // Three cycles make 30 ms, enough for one poll to fetch the new state.
    Cycles(d, 3);
    // One raw step is 200 / 65535, about 0.003, and the middle of the range falls between two raw
    // values, so the centre can't be expected to be exactly 0.
    EXPECT_NEAR(static_cast<double>(Pin(d, 0, 0)), static_cast<double>(c.PinX), 0.01);
    EXPECT_NEAR(static_cast<double>(Pin(d, 0, 1)), static_cast<double>(c.PinY), 0.01);
    EXPECT_NEAR(static_cast<double>(Pin(d, 0, 2)), static_cast<double>(c.PinZ), 0.01);
  }
  d.SimStop();
}

TEST_F(JoystickDrivers, PollsAtMostEvery25MsOverAWrappingTick) {
  TFakeJoystickState& js = TestJoystick().Device(0);
  TGamePad d;
  Start(d, 1);
  // Polls made while starting are taken off, so that the table counts from the first cycle.
  const int atStart = js.Polls;
  // With 10 ms per cycle, 25 ms are first exceeded at 30 ms, so polls fall in cycles 3, 6 and 9.
  // The tick count goes from 0xFFFFFFF0 through 0xFFFFFFFA to 4 and then 14, so it wraps before
  // the first poll is due, and the elapsed time must still come out as 30.
  const int expected[] = {0, 0, 3, 3, 3, 6, 6, 6, 9};  // three ports, one poll each when due
  for (int polls : expected) {
    Cycles(d, 1);
    EXPECT_EQ(js.Polls - atStart, polls) << GetTickCount();
  }
  d.SimStop();
}

TEST_F(JoystickDrivers, GamePadHatAndButtons) {
  TFakeJoystickState& js = TestJoystick().Device(0);
  TGamePad d;
  Start(d, 1);
  const struct {
    std::uint32_t Pov;
    bool Left, Right, Up, Down;
    Extended Angle;
  } cases[] = {
      {4500, false, false, false, false, 45},   {0, false, false, true, false, 0},
      {9000, false, true, false, false, 90},    {18000, false, false, false, true, 180},
      {27000, true, false, false, false, 270},  {65535, false, false, false, false, 655.35L},
  };
  js.State.Buttons = 0b101;  // buttons 1 and 3
  for (const auto& c : cases) {
    js.State.Pov = c.Pov;
    Cycles(d, 3);
    // The direction pins are digital, and 2.5 lies halfway between low at 0 and high at 5.
    EXPECT_EQ(Pin(d, 1, 0) > 2.5L, c.Left) << c.Pov;
    EXPECT_EQ(Pin(d, 1, 1) > 2.5L, c.Right) << c.Pov;
    EXPECT_EQ(Pin(d, 1, 2) > 2.5L, c.Up) << c.Pov;
    EXPECT_EQ(Pin(d, 1, 3) > 2.5L, c.Down) << c.Pov;
    EXPECT_NEAR(static_cast<double>(Pin(d, 1, 4)), static_cast<double>(c.Angle), 1e-9) << c.Pov;
  }
  EXPECT_EQ(Pin(d, 2, 0), 5.0L);
  d.SimStop();
}

TEST_F(JoystickDrivers, FailingQueryLeavesThePins) {
  TFakeJoystickState& js = TestJoystick().Device(0);
  js.State.X = 0;
  TJoystick d;
  Start(d, 1);
  Cycles(d, 3);
  js.Fails = true;
  // Moved to the other end while queries fail. If the new state were used in spite of the failure,
  // the pin would jump to +100. Six cycles are time enough for two polls.
  js.State.X = 65535;
  Cycles(d, 6);
  EXPECT_EQ(Pin(d, 0, 0), -100.0L);
  d.SimStop();
}

TEST_F(JoystickDrivers, DialogListsTheAnsweringDevicesAndKeepsTheStoredNumber) {
  TestJoystick().Device(0);
  TestJoystick().Device(2);  // device 1 does not answer
  // What is stored is the joystick's number, not the place in the list: item 2 of the first case
  // is "Joystick #3" and gives 3. In the second case the absent number 2 is added in its place by
  // number, and with nothing picked it survives OK.
  const struct {
    int Stored;
    std::vector<std::string> Names;
    std::string Shown;
    int Chosen;  // item picked in the dialog
    int Number;  // what OK stores
  } cases[] = {
      {0, {"Kein", "Joystick #1", "Joystick #3"}, "Kein", 2, 3},
      {2,
       {"Kein", "Joystick #1", "Joystick #2 (hier nicht vorhanden)", "Joystick #3"},
       "Joystick #2 (hier nicht vorhanden)",
       -1,
       2},
      {3, {"Kein", "Joystick #1", "Joystick #3"}, "Joystick #3", 0, 0},
  };
  for (const auto& c : cases) {
    TGamePad d;
    d.BaseAddress = static_cast<std::uint16_t>(c.Stored);
    // The dialog must exist before getKonfigData can fill it.
    d.KonfigDlg = d.CreateKonfigDialog();
    d.getKonfigData();
    EXPECT_EQ(d.JoystickNames, c.Names);
    auto& combo = static_cast<TComboPropEditor&>(*DialogSheet(*d.KonfigDlg).Row(0)->Editor);
    EXPECT_EQ(combo.Text(), c.Shown);
    if (c.Chosen >= 0) combo.SetItemIndex(c.Chosen);
    // Carries the editor's choice into the sheet's data, which setKonfigData then takes over.
    // Without this step the pick would not arrive in BaseAddress.
    DialogSheet(*d.KonfigDlg).WriteBack();
    d.setKonfigData();
    EXPECT_EQ(d.BaseAddress, c.Number) << c.Stored;
    d.KonfigDlg.reset();
  }
}

TEST_F(JoystickDrivers, SettingsAndRecords) {
  TGamePad d;
  d.BaseAddress = 4;
  TGamePad back;
  CopyRecord(d, back);
  EXPECT_EQ(back.BaseAddress, 4);
  // Reading a record must bring the address to the ports as well, not just to the driver.
  EXPECT_EQ(back.Ports[1]->BaseAddress, 4);
  EXPECT_EQ(back.PinCount(), 12);
  EXPECT_EQ(back.NumOutputs, 0);
}

TEST_F(JoystickDrivers, ScreenshotOfTheDialogWithTheThirdJoystickChosen) {
  TestJoystick().Device(0);
  TestJoystick().Device(2);
  TGamePad d;
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
  // Device 1 doesn't answer, so the list is "Kein", #1 and #3, and item 2 is the third joystick.
  static_cast<TComboPropEditor&>(*DialogSheet(*d.KonfigDlg).Row(0)->Editor).SetItemIndex(2);
  d.KonfigDlg->FitToRows();
  EXPECT_TRUE(SaveScreenshot(DialogWindow(*d.KonfigDlg), "gamepad-dialog.png"));
  d.KonfigDlg.reset();
}

}  // namespace
