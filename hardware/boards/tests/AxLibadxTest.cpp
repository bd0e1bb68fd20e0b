// The shared LibadX controls: one per device name, counted over the users of
// a run; the iM-AD25a's scans and the single-function LibadX component.
#include "FakeMembers.h"
#include "hardware/boards/AX_Controls.h"
#include "hardware/boards/IO_LibadX.h"
#include "platform/Clock.h"
#include "testsupport/hardware/HwFixtures.h"

namespace {

using namespace fakeax;

// Runs the LibadX drivers against a fake control and checks what they send and what reaches their
// pins. A driver's start goes through the shared manager, which creates the control with the
// factory registered in the fixture or reuses the one already held under that name. The scans then
// call the control; the fake answers from this model, while the shared state logs each call by
// dispid. A test sets the model or the pins, runs cycles and compares the log, the pins and the
// manager's entries. The manager outlives a single test, so the fixture empties it before and
// after.
struct TLibadxModel {
  bool OpenAnswer = true;
  // One reading for every channel; 1.5 is exact in a float, so tests may compare the pin for
  // equality.
  float Analog = 1.5f;
  std::int32_t Word = 0;
  // Names in the order of the open calls; a device opened twice is listed twice.
  std::vector<std::u16string> Opened;
};

// Keeps the model by reference, so a value changed between two cycles shows in the next reading.
// The model must therefore outlive the control.
class TFakeLibadx : public TFakeControl {
 public:
  TFakeLibadx(std::shared_ptr<TFakeState> state, TLibadxModel& model)
      : TFakeControl(std::move(state), LibadxMembers()), model_(model) {}

 private:
  // Dispids not listed get an empty result, which is enough for the writing calls: tests look at
  // those in the log only.
  TVariant Answer(std::int32_t dispid, TInvokeKind, std::span<TVariant> args) override {
    if (dispid == 1) {
      model_.Opened.push_back(args[0].Text);
      return TVariant::Boolean(model_.OpenAnswer);
    }
    if (dispid == 15) return TVariant::Single(model_.Analog);
    if (dispid == 17) return TVariant::Int(model_.Word);
    return {};
  }
  TLibadxModel& model_;
};

class ActiveXLibadx : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    // Entries left under the same name would be reused instead of created, and the counts would be
    // wrong.
    LibadxManager().Clear();
    State = std::make_shared<TFakeState>();
    // All controls made here share one State, so Created and Released count over every device
    // name.
    activex::RegisterControl(TLIBADX::ClassIdText,
                             [this](void*) { return std::make_unique<TFakeLibadx>(State, Model); });
  }
  void TearDown() override {
    // Drops controls still held after a failed assertion while Model, which they refer to, still
    // exists.
    LibadxManager().Clear();
    HwTest::TearDown();
  }
  // `lib` set to "DigitalOut [2]" on the shared control; its one pin.
  static TPin& DigitalOutOnIndex2(TBMC_LIBADX& lib) {
    lib.OpenText = "usbbase";
    lib.DlgFunction = 3;
    lib.IndexText = "2";
    lib.RangeLineText = "0";
    // The dialog fields take effect here, so the pin is fetched only afterwards.
    lib.setKonfigData();
    return *lib.LibPort().Pins[0];
  }
  TControlScope Controls;
  // The 25 ms waits of the scans pass on this clock, and tests can advance it by hand.
  TVirtualClockScope VirtualClock;
  TRecordingDialogs Dialogs;
  std::shared_ptr<TFakeState> State;
  TLibadxModel Model;
};

// The module puts "im:" before its address to form the device name, so equal addresses give one
// entry. The second start only raises the count, without a second open.
TEST_F(ActiveXLibadx, TwoModulesOnOneAddressShareOneControl) {
  TBMC_AD25A a, b;
  a.Address = b.Address = "10.0.0.7";
  a.SimStart();
  b.SimStart();
  ASSERT_EQ(LibadxManager().Devices().size(), 1u);
  EXPECT_EQ(LibadxManager().Devices()[0]->Count, 2);
  EXPECT_EQ(State->Created, 1);
  EXPECT_EQ(Model.Opened, (std::vector<std::u16string>{u"im:10.0.0.7"}));
  a.SimStop();
  // Dispid 2 is the close call. The count goes from 2 to 1 here, and only the step to 0 closes,
  // releases and removes the entry.
  EXPECT_EQ(State->Calls(2).size(), 0u) << "the first stop leaves it open";
  EXPECT_EQ(State->Released, 0);
  b.SimStop();
  EXPECT_EQ(State->Calls(2).size(), 1u);
  EXPECT_EQ(State->Released, 1);
  EXPECT_TRUE(LibadxManager().Devices().empty());
}

TEST_F(ActiveXLibadx, ModuleAndLibadxComponentShareByName) {
  TBMC_AD25A module;
  module.Address = "192.168.1.5";
  TBMC_LIBADX lib;
  // The component takes the full device name, so the prefix has to be written out to match the
  // module's.
  lib.OpenText = "im:192.168.1.5";
  module.SimStart();
  lib.SimStart();
  EXPECT_EQ(State->Created, 1);
  EXPECT_EQ(LibadxManager().Devices()[0]->Count, 2);
  lib.SimStop();
  module.SimStop();
  EXPECT_EQ(State->Released, 1);
}

TEST_F(ActiveXLibadx, NamesAreComparedWithCase) {
  TLibadxManager& m = LibadxManager();
  m.Acquire("usbbase");
  m.Acquire("USBBASE");
  EXPECT_EQ(State->Created, 2);
  // Releasing a name that has no entry must leave the others alone.
  m.Release("nothing");
  EXPECT_EQ(m.Devices().size(), 2u);
  m.Release("usbbase");
  m.Release("USBBASE");
  EXPECT_TRUE(m.Devices().empty());
}

// The entry is counted even though its control is null, so that the stop finds it and removes it
// like any other.
TEST_F(ActiveXLibadx, WithoutControlTheEntryStaysAndTheDriverIdles) {
  activex::ClearControls();
  TBMC_AD25A module;
  module.SimStart();
  ASSERT_EQ(LibadxManager().Devices().size(), 1u);
  EXPECT_EQ(LibadxManager().Devices()[0]->Control, nullptr);
  for (int n = 0; n < 3; ++n) module.MachEsJetzt();
  module.SimStop();
  EXPECT_TRUE(LibadxManager().Devices().empty());
  EXPECT_TRUE(Dialogs.Requests.empty());
}

TEST_F(ActiveXLibadx, ModuleScansEvery101stCycleAndStopsWithTheRun) {
  TBMC_AD25A module;
  module.Range = 0;
  module.UpdatePorts();
  module.SimStart();
  std::vector<int> scans;
  // 203 cycles are just enough for three scans: 1, 1 + 101 and 1 + 202.
  for (int cycle = 1; cycle <= 203; ++cycle) {
    const std::size_t before = State->Calls(15).size();
    const std::int64_t t0 = VirtualClock->ElapsedNs();
    module.MachEsJetzt();
    if (State->Calls(15).size() > before) {
      scans.push_back(cycle);
      EXPECT_EQ(State->Calls(15).size() - before, 16u);
      // 16 channels at 25 ms make 400 ms, given here in nanoseconds.
      EXPECT_GE(VirtualClock->ElapsedNs() - t0, 400'000'000) << "25 ms after each channel";
    }
  }
  EXPECT_EQ(scans, (std::vector<int>{1, 102, 203}));
  // Channels are sent counting from 1, pins count from 0; the second argument is the range.
  EXPECT_EQ(State->Calls(15)[0].Args, (std::vector<double>{1, 0}));
  EXPECT_EQ(module.Ports[0]->Pins[15]->GetValue(), 1.5L);
  module.SimStop();
  // The countdown goes on across a start.
  module.SimStart();
  // The last scan was in cycle 203, so a restart does not bring the next one forward.
  const std::size_t before = State->Calls(15).size();
  module.MachEsJetzt();
  EXPECT_EQ(State->Calls(15).size(), before);
  module.SimStop();
}

TEST_F(ActiveXLibadx, DigitalOutWritesRoundedValueOnChangeAndAfterStart) {
  TBMC_LIBADX lib;
  TPin& pin = DigitalOutOnIndex2(lib);
  pin.SetValue(3.4L);
  // Cycles that scan: the first, then every 101st.
  const auto scan = [&] {
    // 101 cycles hold exactly one scan, wherever the countdown stands.
    for (int n = 0; n < 101; ++n) lib.MachEsJetzt();
  };
  lib.SimStart();
  EXPECT_EQ(Model.Opened.size(), 2u) << "the manager opens, and the driver again";
  State->Log.clear();
  scan();
  ASSERT_EQ(State->Calls(18).size(), 1u);
  // Index 2 comes first, then 3.4 rounded to 3.
  EXPECT_EQ(State->Calls(18)[0].Args, (std::vector<double>{2, 3}));
  scan();
  // The pin is unchanged, so this scan sends nothing.
  EXPECT_EQ(State->Calls(18).size(), 1u);
  pin.SetValue(4.6L);
  scan();
  ASSERT_EQ(State->Calls(18).size(), 2u);
  EXPECT_EQ(State->Calls(18)[1].Args, (std::vector<double>{2, 5}));
  lib.SimStop();
  // The pin still holds 4.6, so a further write shows that the start forgot the last value sent.
  lib.SimStart();
  State->Log.clear();
  scan();
  EXPECT_EQ(State->Calls(18).size(), 1u) << "the first cycle after a start writes";
  lib.SimStop();
}

TEST_F(ActiveXLibadx, DigitalOutRoundsHalfToEvenWithinThirtyTwoBits) {
  TBMC_LIBADX lib;
  TPin& pin = DigitalOutOnIndex2(lib);
  lib.SimStart();
  // Halves go to the even neighbour (2.5 to 2, 3.5 to 4), and values beyond 32 bits stop at the
  // nearest limit. Each expected number differs from the one before, because an unchanged output
  // is not written; keep that when adding cases.
  const struct {
    Extended Value;
    double Written;
  } cases[] = {{2.5L, 2},
               {3.5L, 4},
               {-2.5L, -2},
               {1e12L, 2147483647.0},
               {-1e12L, -2147483648.0},
               {1e300L, 2147483647.0},
               {-1e300L, -2147483648.0},
               {2147483647.0L, 2147483647.0},
               {-2147483648.0L, -2147483648.0}};
  for (const auto& c : cases) {
    pin.SetValue(c.Value);
    State->Log.clear();
    for (int n = 0; n < 101; ++n) lib.MachEsJetzt();
    ASSERT_EQ(State->Calls(18).size(), 1u) << static_cast<double>(c.Value);
    EXPECT_EQ(State->Calls(18)[0].Args, (std::vector<double>{2, c.Written})) << static_cast<double>(c.Value);
  }
  lib.SimStop();
}

TEST_F(ActiveXLibadx, ValueWithoutAnIntegerWritesNothingAndZeroesThePin) {
  // Digital output and direction: the two functions that send a pin value as an integer.
  for (const int function : {3, 6}) {
    for (const Extended bad : kValuesWithoutInteger) {
      SCOPED_TRACE(testing::Message() << "function " << function << ", value " << static_cast<double>(bad));
      // A new component scans in its first cycle, so one call is enough below to reach the bad
      // value.
      TBMC_LIBADX lib;
      DigitalOutOnIndex2(lib);
      // Replaces the function set by the helper, so the pin is taken from the port again.
      lib.LibPort().SetFunction(function);
      TPin& out = *lib.LibPort().Pins[0];
      lib.SimStart();
      out.SetValue(bad);
      State->Log.clear();
      lib.MachEsJetzt();
      EXPECT_TRUE(State->Log.empty());
      EXPECT_EQ(out.GetValue(), 0);
      // A number again goes out at the next scan.
      out.SetValue(7);
      for (int n = 0; n < 101; ++n) lib.MachEsJetzt();
      // Function 3 writes through dispid 18, function 6 through 21, both with index and value.
      const std::int32_t dispid = function == 3 ? 18 : 21;
      ASSERT_EQ(State->Calls(dispid).size(), 1u);
      EXPECT_EQ(State->Calls(dispid)[0].Args, (std::vector<double>{2, 7}));
      lib.SimStop();
    }
  }
}

TEST_F(ActiveXLibadx, FailedCallZeroesThePinAndOpenFalseLeavesItIdle) {
  TBMC_LIBADX lib;
  lib.OpenText = "usbbase";
  lib.SimStart();
  lib.MachEsJetzt();
  EXPECT_EQ(lib.LibPort().Pins[0]->GetValue(), 1.5L);
  State->Fail = true;
  // The first cycle has scanned, so the next scan is the last of these 101; its failure puts 0 on
  // the pin instead of keeping 1.5.
  for (int n = 0; n < 101; ++n) lib.MachEsJetzt();
  EXPECT_EQ(lib.LibPort().Pins[0]->GetValue(), 0);
  State->Fail = false;
  lib.SimStop();
  EXPECT_TRUE(LibadxManager().Devices().empty());

  Model.OpenAnswer = false;
  lib.SimStart();
  State->Log.clear();
  // Two full periods, so an idle driver lets two scans go by without a call.
  for (int n = 0; n < 202; ++n) lib.MachEsJetzt();
  EXPECT_TRUE(State->Log.empty());
  lib.SimStop();
  EXPECT_TRUE(LibadxManager().Devices().empty()) << "its reference is released at stop";
}

TEST_F(ActiveXLibadx, RecordsKeepTheirFieldsWithinTheLists) {
  TBMC_LIBADX lib;
  lib.OpenText = "im:1.2.3.4";
  lib.DlgFunction = 5;
  lib.IndexText = "3";
  lib.RangeLineText = "7";
  lib.setKonfigData();
  const TBytes bytes = Written([&](TStream& s, TWriter& w) { lib.writeToStream(s, w); });
  TBMC_LIBADX back;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.OpenText, "im:1.2.3.4");
  EXPECT_EQ(back.LibPort().Function, 5);
  EXPECT_EQ(back.LibPort().RangeLine, 7);
  // Equal bytes also cover the index, which is not compared by itself.
  EXPECT_EQ(Written([&](TStream& s, TWriter& w) { back.writeToStream(s, w); }), bytes);

  TBMC_AD25A module;
  module.Address = "10.1.1.1";
  TBytes m = Written([&](TStream& s, TWriter& w) { module.writeToStream(s, w); });
  // The range is the last value of the module's record. It is cut off at the width of Int(1) and
  // replaced by 9, which is read as 1.
  m.resize(m.size() - Int(1).size());
  Append(m, Int(9));
  TBMC_AD25A moduleBack;
  ReadBytes(m, [&](TStream& s, TReader& r) { moduleBack.readFromStream(s, r); });
  EXPECT_EQ(moduleBack.Address, "10.1.1.1");
  EXPECT_EQ(moduleBack.Range, 1);
}

TEST_F(ActiveXLibadx, AutoRangeStepsDownAtOnceAndClimbsOneStepPerReading) {
  TAD16f d;
  d.getKonfigData();
  EXPECT_EQ(d.OpenText, "usbbase");
  auto& ain = static_cast<bmcdevice::TAinPort&>(*d.Ports[0]);
  ain.Pins[4]->Used = true;
  d.SimStart();
  ASSERT_TRUE(d.Opened());
  // With 0.3 on the pin beforehand, the first read goes out in range 0.
  ain.Pins[4]->SetValue(0.3L);
  State->Log.clear();
  // Unconnected channels are passed over in one call each, without waiting.
  for (int n = 0; n < 4; ++n) ain.MachEsJetzt();
  EXPECT_TRUE(State->Log.empty());
  EXPECT_EQ(ain.Position, 4);
  Model.Analog = 0.3f;
  VirtualClock->Advance(51'000'000);
  ain.MachEsJetzt();
  ASSERT_EQ(State->Calls(15).size(), 1u);
  // Pin 4 is channel 5 for the control.
  EXPECT_EQ(State->Calls(15)[0].Args, (std::vector<double>{5, 0}));
  EXPECT_EQ(ain.Codes[4], 0);
  // Back to the same channel, without going round the others.
  ain.Position = 4;
  // The fake gives 7 in whatever range it is asked, so the port climbs through 0, 1, 2 and 3 with
  // four reads in a single call.
  Model.Analog = 7;
  State->Log.clear();
  VirtualClock->Advance(51'000'000);
  ain.MachEsJetzt();
  const auto reads = State->Calls(15);
  ASSERT_EQ(reads.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(reads[static_cast<std::size_t>(k)].Args[1], k);
  EXPECT_EQ(ain.Codes[4], 3);
  EXPECT_EQ(ain.Pins[4]->GetValue(), 7);
  d.SimStop();
}

TEST_F(ActiveXLibadx, DeviceOutputsAndInputsEvery50Ms) {
  TAD16f d;
  d.OpenText = "usbbase";
  d.Ports[1]->Pins[0]->SetValue(2.5L);
  d.Ports[3]->Pins[2]->SetLogic(true);
  d.SimStart();
  Model.Analog = 0;
  State->Log.clear();
  // 51 ms, just past the 50 ms interval, so this cycle is due.
  VirtualClock->Advance(51'000'000);
  d.MachEsJetzt();
  EXPECT_EQ(State->Calls(16).size(), 2u) << "both outputs after a start";
  EXPECT_EQ(State->Calls(19).size(), 4u);
  EXPECT_EQ(State->Calls(20).size(), 4u);
  State->Log.clear();
  VirtualClock->Advance(51'000'000);
  d.MachEsJetzt();
  // The inputs may be read again, but outputs with unchanged values are not repeated.
  EXPECT_TRUE(State->Calls(16).empty());
  EXPECT_TRUE(State->Calls(20).empty());
  d.SimStop();
  EXPECT_TRUE(LibadxManager().Devices().empty());
}

}  // namespace
