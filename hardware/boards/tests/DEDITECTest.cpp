// The DEDITEC drivers on the fake module library: the program-wide round robin,
// each kind's calls and clamping, the time-out keep-alive, its dialog row and
// the records.
#include "testsupport/hardware/VendorFixtures.h"

#include <limits>

#include <QDialog>
#include <QSpinBox>

#include "KonfigDialog.h"
#include "TestPaths.h"
#include "hardware/boards/IO_DEDITEC.h"
#include "platform/Clock.h"
#include "platform/ObjectStream.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/platform/TestModal.h"

namespace {

// The round robin is shared by the whole program, so it is emptied before and after each test;
// otherwise a driver left from one test would take turns in the next. The library is loaded before
// the fake is attached to its module.
class DEDITECDriver : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    ResetDEDITECRoundRobin();
    StageFakeVendor(FAKE_DELIB);
    LoadDelibLibrary();
    Fake = std::make_unique<TFakeVendor>(delib::Binding().Module());
    Fake->Reset();
  }
  void TearDown() override {
    ResetDEDITECRoundRobin();
    VendorDriverTest::TearDown();
  }
  TVirtualClockScope Clock;
  std::unique_ptr<TFakeVendor> Fake;
};

TEST_F(DEDITECDriver, CallsServeTheStartedDriversInTurnWhoeverMakesThem) {
  TDEDITEC_ReadDI a, b, c;
  int number = 0;
  // In these tests the fake's handles show which module was opened: id 1 with numbers 0, 1 and 2
  // gives 101, 102 and 103.
  for (TDEDITECInterface* d : {&a, &b, &c}) {
    d->ModuleId = 1;
    d->ModuleNumber = number++;
    d->SimStart();
  }
  Fake->Reset();
  // The caller just moves the queue on; the driver at its front is the one served. The calls come
  // from b, b, a, c, c, a, yet the handles run 101, 102, 103 and again 101, 102, 103.
  for (TDEDITECInterface* caller : {&b, &b, &a, &c, &c, &a}) caller->MachEsJetzt();
  EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"DIGet8 101 0", "DIGet8 102 0", "DIGet8 103 0", "DIGet8 101 0",
                                                   "DIGet8 102 0", "DIGet8 103 0"}));
  // While the last served driver's port waits, no call goes out and no turn passes.
  c.Ports[0]->InDelay = true;
  a.MachEsJetzt();
  c.Ports[0]->InDelay = false;
  EXPECT_EQ(Fake->Log().size(), 6u);
  EXPECT_EQ(DEDITECRoundRobin().back(), &c);
  // One stop empties the whole queue, not just b's place, so the step a makes next finds nobody to
  // serve.
  b.SimStop();
  EXPECT_TRUE(DEDITECRoundRobin().empty());
  a.MachEsJetzt();
  EXPECT_EQ(Fake->Calls("DIGet8").size(), 6u);
  a.SimStop();
  c.SimStop();
}

TEST_F(DEDITECDriver, ModuleIdNoneIsNeverOpenedAndModesFollowTheStart) {
  // Keeps the module id it was created with, which stands for no module: start, step and stop must
  // all leave the log empty.
  TDEDITEC_WriteDA none;
  none.ModuleNumber = 4;
  none.SimStart();
  none.MachEsJetzt();
  none.SimStop();
  EXPECT_TRUE(Fake->Log().empty());
  // Range is an index that the driver translates to the library's mode code, logged in hex: 7
  // gives 81 for the output, 4 gives 41 and 10 gives 84 for the input.
  const struct {
    bool Analog;
    int Range;
    const char* Mode;
  } cases[] = {{true, 7, "DASetMode 202 3 81"}, {false, 4, "ADSetMode 202 3 41"}, {false, 10, "ADSetMode 202 3 84"}};
  for (const auto& c : cases) {
    std::unique_ptr<TDEDITECInterface> d;
    if (c.Analog) {
      auto da = std::make_unique<TDEDITEC_WriteDA>();
      // Range belongs to the concrete port type, so it is set before the driver is moved into the
      // base pointer, through a cast of the common port.
      static_cast<TDEDITEC_DAPort&>(da->DPort()).Range = c.Range;
      d = std::move(da);
    } else {
      auto ad = std::make_unique<TDEDITEC_ReadAD>();
      static_cast<TDEDITEC_ADPort&>(ad->DPort()).Range = c.Range;
      d = std::move(ad);
    }
    d->ModuleId = 2;
    d->ModuleNumber = 1;
    d->DPort().Channel = 3;
    Fake->Reset();
    d->SimStart();
    // The mode must follow the open directly, since it needs the handle the open returned: id 2
    // with number 1 gives 202, and channel 3 comes after it.
    EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"OpenModule 2 1", c.Mode}));
    d->SimStop();
  }
  // An index just above the highest one used in the table yields code 0.
  EXPECT_EQ(delib::ModeCode(11), 0u);
}

TEST_F(DEDITECDriver, AnalogOutputsRoundClampAndWriteOnChange) {
  // Counts round halves to even, so 2.5 gives 2 and 3.5 gives 4. Voltages are held to the range:
  // 2.0 rises to 4 in range 7, and -12 stops at -10 in range 3. An unchanged value is written once
  // however many steps follow, except a limited current: 30 goes out as 20 in all three steps.
  // Function 9 makes no call.
  const struct {
    int Function;
    int Range;
    Extended Value;
    int Steps;
    std::vector<std::string> Calls;
  } cases[] = {{0, 0, 2.5L, 3, {"DASet 101 0 2"}},
               {0, 0, 3.5L, 2, {"DASet 101 0 4"}},
               {1, 7, 2.0L, 3, {"DASetVolt 101 0 4"}},
               {1, 3, -12.0L, 2, {"DASetVolt 101 0 -10"}},
               {2, 7, 30.0L, 3, {"DASetmA 101 0 20", "DASetmA 101 0 20", "DASetmA 101 0 20"}},
               {2, 7, 12.0L, 3, {"DASetmA 101 0 12"}},
               {3, 0, 65.0L, 2, {"DASetMode 101 0 41"}},
               {9, 0, 1.0L, 2, {}},
               {0, 0, -1e12L, 2, {"DASet 101 0 80000000"}},
               {3, 0, 1e12L, 2, {"DASetMode 101 0 7FFFFFFF"}},
               // No integer: no count and no mode is written, not even the first write of the run.
               {0, 0, kValuesWithoutInteger[0], 2, {}},
               {0, 0, kValuesWithoutInteger[1], 2, {}},
               {0, 0, kValuesWithoutInteger[2], 2, {}},
               {3, 0, kValuesWithoutInteger[0], 2, {}},
               {3, 0, kValuesWithoutInteger[1], 2, {}},
               {3, 0, kValuesWithoutInteger[2], 2, {}},
               {1, 0, std::numeric_limits<Extended>::quiet_NaN(), 2, {"DASetVolt 101 0 0"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Function << ", " << static_cast<double>(c.Value));
    // Each row builds a new driver, and an empty queue makes it the one served by every step.
    ResetDEDITECRoundRobin();
    TDEDITEC_WriteDA d;
    d.ModuleId = 1;
    d.SetFunction(c.Function);
    // Must hold before Pins[0] is used below.
    ASSERT_EQ(d.Ports[0]->Pins.size(), 1u);
    static_cast<TDEDITEC_DAPort&>(d.DPort()).Range = c.Range;
    d.SimStart();
    d.Ports[0]->Pins[0]->SetValue(c.Value);
    // Drops the open and mode calls of the start, so the log holds what the steps wrote.
    Fake->Reset();
    for (int i = 0; i < c.Steps; ++i) d.MachEsJetzt();
    EXPECT_EQ(Fake->Log(), c.Calls);
    d.SimStop();
  }
}

TEST_F(DEDITECDriver, DigitalKindsMapBitsAndWriteOnChange) {
  TDEDITEC_ReadDI in;
  in.ModuleId = 1;
  in.SetFunction(4);
  ASSERT_EQ(in.Ports[0]->Pins.size(), 32u);
  // The highest and the lowest bit are set, so both ends of the 32 pins are checked. The script
  // takes a signed word, hence the cast.
  Fake->Script("inputs", static_cast<std::int32_t>(0x80000001));
  in.SimStart();
  in.MachEsJetzt();
  EXPECT_EQ(Fake->Log().back(), "DOReadback32 101 0");
  EXPECT_EQ(in.Ports[0]->GetPortBits(), 0x80000001u);
  in.SimStop();

  TDEDITEC_WriteDO out;
  out.ModuleId = 1;
  out.SetFunction(2);
  out.SimStart();
  Fake->Reset();
  out.MachEsJetzt();  // the first step writes
  // Pin 15 is the top bit of the 16-bit write and appears as 8000. The third step finds nothing
  // changed and writes nothing.
  out.Ports[0]->Pins[15]->SetLogic(true);
  out.MachEsJetzt();
  out.MachEsJetzt();
  EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"DOSet16 101 0 0", "DOSet16 101 0 8000"}));
  out.SimStop();
}

TEST_F(DEDITECDriver, TimeoutIsKeptAliveEveryHalfTimeout) {
  TDEDITEC_Timeout d;
  d.ModuleId = 1;
  // With a timeout of 10 s the command is due again after 5 s. The start passes the 10 to the
  // library and then sends the command for a low pin.
  d.TPort().Timeout = 10;
  d.SimStart();
  EXPECT_EQ(Fake->Log(),
            (std::vector<std::string>{"OpenModule 1 0", "SpecialCommand 101 2 1 10 0", "SpecialCommand 101 2 3 0 0"}));
  d.Ports[0]->Pins[0]->SetLogic(true);
  Fake->Reset();
  const auto step = [&](std::int64_t ms) {
    // The clock advances in nanoseconds, so milliseconds are multiplied by a million.
    Clock->Advance(ms * 1'000'000);
    d.MachEsJetzt();
  };
  // The first step sends command 2 at once because the level changed. At 4.9 s after it nothing is
  // due, and at 5.1 s the command is repeated. The low pin then goes through the same pattern with
  // command 3, which makes four calls.
  step(1);
  step(4'900);
  step(200);
  d.Ports[0]->Pins[0]->SetLogic(false);
  step(1);
  step(4'900);
  step(200);
  EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"SpecialCommand 101 2 2 0 0", "SpecialCommand 101 2 2 0 0",
                                                   "SpecialCommand 101 2 3 0 0", "SpecialCommand 101 2 3 0 0"}));
  d.SimStop();
}

TEST_F(DEDITECDriver, TimeoutAsCreatedRepeatsItsCommandEveryStep) {
  TDEDITEC_Timeout d;
  d.ModuleId = 1;
  d.SimStart();
  // Entry 0 is the open. The timeout passed here is 0, so half of it is 0 as well and the command
  // is due again in each later step.
  EXPECT_EQ(Fake->Log()[1], "SpecialCommand 101 2 1 0 0");
  Fake->Reset();
  Clock->Advance(1'000'000);  // a step in the start's own millisecond repeats nothing
  for (int i = 0; i < 3; ++i) d.MachEsJetzt();
  EXPECT_EQ(Fake->Calls("SpecialCommand 101 2 3").size(), 3u);
  d.SimStop();
}

TEST_F(DEDITECDriver, TheTimeoutRowKeepsWhatItShows) {
  // A stored 0 cannot be shown by the row, which starts at 1. OK therefore stores the 1 that was
  // on display, even if the user touched nothing, while Cancel leaves the 0 alone.
  const struct {
    const char* Name;
    int Stored;
    int Chosen;  // 0: the row left as shown
    int Answer;
    int Shown, Kept;
  } cases[] = {{"new component, OK", 0, 0, mrOk, 1, 1},          {"new component, 1 s chosen", 0, 1, mrOk, 1, 1},
               {"new component, 20 s chosen", 0, 20, mrOk, 1, 20}, {"stored 7 s, OK", 7, 0, mrOk, 7, 7},
               {"stored 7 s, 1 s chosen", 7, 1, mrOk, 7, 1},       {"new component, Cancel", 0, 20, mrCancel, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDEDITEC_Timeout d;
    d.TPort().Timeout = c.Stored;
    // Stays at -1 if no matching row is found, so a missing row fails the comparison below.
    int shown = -1;
    TModalScript user;
    user.Then([&](QDialog& dialog) {
      for (QSpinBox* spin : dialog.findChildren<QSpinBox*>()) {
        // The dialog has other spin boxes; the timeout row is recognised by its upper limit.
        if (spin->maximum() != 30000) continue;
        shown = spin->value();
        if (c.Chosen != 0) spin->setValue(c.Chosen);
      }
      return c.Answer;
    });
    ASSERT_EQ(RunKonfigDialog(d), c.Answer);
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(d.TPort().Timeout, c.Kept);
  }
}

TEST_F(DEDITECDriver, RecordsKeepTheirFieldsAndStoredFunctionsTheDialogLacks) {
  TDEDITEC_WriteDA da;
  da.ModuleId = 5;
  da.ModuleNumber = 7;
  da.SetFunction(2);
  da.DPort().Channel = 9;
  static_cast<TDEDITEC_DAPort&>(da.DPort()).Range = 7;
  TDEDITEC_WriteDA daCopy;
  ReadBytes(Written([&](TStream& s, TWriter& w) { da.writeToStream(s, w); }),
            [&](TStream& s, TReader& r) { daCopy.readFromStream(s, r); });
  EXPECT_EQ(daCopy.ModuleId, 5);
  EXPECT_EQ(daCopy.ModuleNumber, 7);
  EXPECT_EQ(daCopy.Function(), 2);
  EXPECT_EQ(daCopy.DPort().Channel, 9);
  EXPECT_EQ(static_cast<TDEDITEC_DAPort&>(daCopy.DPort()).Range, 7);

  // Function 4 still builds pins for both kinds, 32 for inputs and 64 for outputs. Numbers beyond
  // the known ones, such as 5 and 255, must give a port without pins.
  const struct {
    int Function;
    std::size_t DIPins, DOPins;
  } stored[] = {{4, 32, 64}, {5, 0, 0}, {255, 0, 0}};
  for (const auto& s : stored) {
    TDEDITEC_ReadDI di;
    TDEDITEC_WriteDO dout;
    di.SetFunction(s.Function);
    dout.SetFunction(s.Function);
    EXPECT_EQ(di.Ports[0]->Pins.size(), s.DIPins);
    EXPECT_EQ(dout.Ports[0]->Pins.size(), s.DOPins);
  }
  TDEDITEC_Timeout t;
  t.TPort().Timeout = 10;
  t.ModuleId = 40;
  TDEDITEC_Timeout tCopy;
  ReadBytes(Written([&](TStream& s, TWriter& w) { t.writeToStream(s, w); }),
            [&](TStream& s, TReader& r) { tCopy.readFromStream(s, r); });
  EXPECT_EQ(tCopy.TPort().Timeout, 10);
  // The stored 40 is held to 32, the last index of the list of 33 interfaces checked below.
  EXPECT_EQ(tCopy.ModuleId, 32);
  EXPECT_EQ(delib::InterfaceList().size(), 33u);
  EXPECT_EQ(delib::InterfaceList()[18], "18 = USB-TTL-32/64");
}

class DEDITECWithoutLibrary : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    ResetDEDITECRoundRobin();
    UnstageFakeVendor(FAKE_DELIB);
  }
  void TearDown() override {
    ResetDEDITECRoundRobin();
    VendorDriverTest::TearDown();
  }
};

TEST_F(DEDITECWithoutLibrary, DriversStillTakeTheirTurnsAndMakeNoCall) {
  TDEDITEC_ReadDI a;
  TDEDITEC_WriteDO b;
  // Both get a real module id, so that their starts do try to reach the library.
  a.ModuleId = b.ModuleId = 1;
  EXPECT_TRUE(Boxes().empty());
  a.SimStart();
  b.SimStart();
  // The box appears once per started driver, and creating the drivers showed none.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"DELIB", "DELIB"}));
  // Asking an empty queue for its back element is undefined, hence ASSERT before the steps.
  ASSERT_EQ(DEDITECRoundRobin().size(), 2u);
  a.MachEsJetzt();
  EXPECT_EQ(DEDITECRoundRobin().back(), &a);
  // The caller is a again, but the turn belongs to b, just as with the library present.
  a.MachEsJetzt();
  EXPECT_EQ(DEDITECRoundRobin().back(), &b);
  EXPECT_EQ(a.Handle, 0u);
  a.SimStop();
  b.SimStop();
}

}  // namespace
