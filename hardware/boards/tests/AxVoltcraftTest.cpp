// The Voltcraft AD-USB drivers on fake controls and on the program's factory,
// which creates none: the calls in each cycle, start and stop, a failing call,
// the dialog without a control, the settings and the record.
#include <filesystem>

#include "FakeMembers.h"
#include "hardware/boards/AX_Controls.h"
#include "hardware/boards/IO_VoltcraftADUSB.h"
#include "hardware/boards/Vendor.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/platform/TempDir.h"

namespace {

using namespace fakeax;

// The model: eight input voltages, the digital input word, what was written.
struct TVoltcraftModel {
  // Different values for each channel, so a mixed-up channel number shows on the pins.
  double Analog[8] = {0.5, -1, 2, 3, 4, 5, 6, -7.5};
  // Wider than the port's eight pins, so a test can set bits that must not arrive.
  std::int16_t DigitalIn = 0;
  bool OpenAnswer = true;
};

// Serves both drivers: which dispid opens, reads or writes comes from the id table. The table is
// static and the model belongs to the fixture, so references are enough.
class TFakeVoltcraft : public TFakeControl {
 public:
  TFakeVoltcraft(std::shared_ptr<TFakeState> state, const TVoltcraftIds& ids, TVoltcraftModel& model)
      : TFakeControl(std::move(state), VoltcraftMembers(ids)), ids_(ids), model_(model) {}

 private:
  // The first argument of an analog call is the device number, the second the channel from 0 to 7.
  // Writes get an empty result and are checked in the log.
  TVariant Answer(std::int32_t dispid, TInvokeKind kind, std::span<TVariant> args) override {
    if (dispid == ids_.Open) return TVariant::Boolean(model_.OpenAnswer);
    if (dispid == ids_.Analog && kind == TInvokeKind::PropertyGet)
      return TVariant::Double(model_.Analog[std::clamp(args[1].AsInt(), 0, 7)]);
    if (dispid == ids_.Digital && kind == TInvokeKind::PropertyGet) return TVariant::Short(model_.DigitalIn);
    return {};
  }
  const TVoltcraftIds& ids_;
  TVoltcraftModel& model_;
};

// Pairs a driver with the id table of its control, so each test runs unchanged for both.
struct TKind {
  const char* Name;
  const TVoltcraftIds* Ids;
  std::unique_ptr<TVoltcraftADUSB> (*Make)();
};

const TKind kKinds[] = {
    {"AD-USB 3", &TAD_USB2XX::Ids, [] { return std::unique_ptr<TVoltcraftADUSB>(new TVoltcraft_AD_USB3); }},
    {"AD-USB 4", &TAD_USB::Ids, [] { return std::unique_ptr<TVoltcraftADUSB>(new TVoltcraft_AD_USB4); }},
};

class ActiveXVoltcraft : public HwTest, public ::testing::WithParamInterface<TKind> {
 protected:
  // The factory is registered under the class id of the kind being tested before the driver is
  // made, because the driver looks for its control when it is built. The captured ids refer to
  // static data and stay valid for later calls.
  void SetUp() override {
    HwTest::SetUp();
    State = std::make_shared<TFakeState>();
    const TVoltcraftIds& ids = *GetParam().Ids;
    activex::RegisterControl(ids.ClassId, [this, &ids](void* owner) {
      State->Owner = owner;
      return std::make_unique<TFakeVoltcraft>(State, ids, Model);
    });
    Driver = GetParam().Make();
  }
  const TVoltcraftIds& Ids() const { return *GetParam().Ids; }
  TPin& Pin(int port, int pin) {
    return *Driver->Ports[static_cast<std::size_t>(port)]->Pins[static_cast<std::size_t>(pin)];
  }

  TControlScope Controls;
  TVirtualClockScope VirtualClock;
  TRecordingDialogs Dialogs;
  std::shared_ptr<TFakeState> State;
  TVoltcraftModel Model;
  // Destroyed before Model, to which its fake control refers.
  std::unique_ptr<TVoltcraftADUSB> Driver;
};

TEST_P(ActiveXVoltcraft, DeviceNumberGoesToSettingsAndToOpen) {
  Driver->BaseAddress = 3;
  TTempDir dir;
  {
    // Writing and reading use separate objects, so the number has to pass through the file.
    TIniFile ini(dir / "hw.ini");
    Driver->WriteSettings(ini, "HW1");
    EXPECT_EQ(ini.ReadString("HW1", "Device", ""), "0003");
  }
  auto other = GetParam().Make();
  {
    TIniFile ini(dir / "hw.ini");
    other->ReadSettings(ini, "HW1");
  }
  EXPECT_EQ(other->BaseAddress, 3);
  State->Log.clear();
  other->SimStart();
  ASSERT_EQ(State->Log.size(), 1u);
  // The open call is the only one a start makes, with the device number as its argument.
  EXPECT_EQ(State->Log[0], (TCall{Ids().Open, TInvokeKind::Method, {3}}));
  EXPECT_TRUE(other->DeviceOpen());
  other->SimStop();
}

TEST_P(ActiveXVoltcraft, FourCyclesServeTheFourPortsInTurn) {
  Driver->BaseAddress = 5;
  Driver->UpdatePorts();
  Driver->SimStart();
  Pin(1, 0).SetValue(1.25L);
  Pin(1, 1).SetValue(-2.5L);
  Pin(3, 0).SetLogic(true);
  Pin(3, 7).SetLogic(true);
  // Nine bits are set; the port keeps the lower eight, hence 0xFF below.
  Model.DigitalIn = 0x1FF;
  struct TStep {
    std::int32_t Dispid;
    TInvokeKind Kind;
    std::size_t Calls;
    double WaitMs;
  } steps[] = {{Ids().Analog, TInvokeKind::PropertyGet, 8, 24},
               {Ids().Analog, TInvokeKind::PropertyPut, 2, 6},
               {Ids().Digital, TInvokeKind::PropertyGet, 1, 3},
               {Ids().Digital, TInvokeKind::PropertyPut, 1, 3},
               {Ids().Analog, TInvokeKind::PropertyGet, 8, 24}};
  for (const TStep& s : steps) {
    State->Log.clear();
    const std::int64_t before = VirtualClock->ElapsedNs();
    Driver->MachEsJetzt();
    ASSERT_EQ(State->Log.size(), s.Calls);
    for (const TCall& c : State->Log) {
      EXPECT_EQ(c.Dispid, s.Dispid);
      EXPECT_EQ(c.Kind, s.Kind);
      EXPECT_EQ(c.Args[0], 5);
    }
    // Every control access is followed by its wait.
    EXPECT_GE(VirtualClock->ElapsedNs() - before, static_cast<std::int64_t>(s.WaitMs * 1e6));
  }
  for (int ch = 0; ch < 8; ++ch) EXPECT_DOUBLE_EQ(static_cast<double>(Pin(0, ch).GetValue()), Model.Analog[ch]);
  EXPECT_EQ(Driver->Ports[2]->GetPortWord(), 0xFF);
  Driver->SimStop();
}

TEST_P(ActiveXVoltcraft, WrittenValuesAreThePins) {
  Driver->SimStart();
  Pin(1, 0).SetValue(1.25L);
  Pin(1, 1).SetValue(-2.5L);
  Pin(3, 0).SetLogic(true);
  Pin(3, 7).SetLogic(true);
  for (int n = 0; n < 4; ++n) Driver->MachEsJetzt();
  const auto analog = State->Calls(Ids().Analog);
  ASSERT_EQ(analog.size(), 10u);
  // Eight channel reads come first in the log, so the writes are entries 8 and 9: device 0,
  // channel, voltage.
  EXPECT_EQ(analog[8].Args, (std::vector<double>{0, 0, 1.25}));
  EXPECT_EQ(analog[9].Args, (std::vector<double>{0, 1, -2.5}));
  const auto digital = State->Calls(Ids().Digital);
  ASSERT_EQ(digital.size(), 2u);
  // Entry 0 is the read of the inputs. Pins 0 and 7 give 1 + 128 = 0x81.
  EXPECT_EQ(digital[1].Args, (std::vector<double>{0, 0x81}));
  Driver->SimStop();
}

TEST_P(ActiveXVoltcraft, StopClosesOnlyWhatWasOpenedAndHasAClose) {
  struct TCase {
    bool OpenAnswer;
    // A close id of zero means the control has no such call, so a stop makes none even after a
    // successful open.
    std::size_t CallsAtStop;
  } cases[] = {{true, Ids().Close ? 1u : 0u}, {false, 0u}};
  // The same driver goes through both cases, so the refused open also shows that nothing of the
  // earlier open is left.
  for (const TCase& c : cases) {
    Model.OpenAnswer = c.OpenAnswer;
    Driver->SimStart();
    EXPECT_EQ(Driver->DeviceOpen(), c.OpenAnswer);
    // An unopened device makes no call in its cycles.
    if (!c.OpenAnswer) {
      State->Log.clear();
      Driver->MachEsJetzt();
      EXPECT_TRUE(State->Log.empty());
    }
    State->Log.clear();
    Driver->SimStop();
    EXPECT_EQ(State->Log.size(), c.CallsAtStop) << c.OpenAnswer;
    if (c.CallsAtStop) {
      EXPECT_EQ(State->Log[0], (TCall{Ids().Close, TInvokeKind::Method, {}}));
    }
  }
}

TEST_P(ActiveXVoltcraft, AFailedCallEndsTheCycleAndLeavesThePins) {
  Driver->SimStart();
  Driver->MachEsJetzt();
  const Extended before = Pin(0, 0).GetValue();
  // Completes the round, so the next cycle reads the analog inputs again and meets the failure.
  for (int n = 0; n < 3; ++n) Driver->MachEsJetzt();
  State->Fail = true;
  Model.Analog[0] = 9;
  EXPECT_NO_THROW(Driver->MachEsJetzt());
  // The pin keeps its last reading of 0.5; neither the new 9 nor a zero replaces it.
  EXPECT_EQ(Pin(0, 0).GetValue(), before);
  State->Fail = false;
  State->Log.clear();
  Driver->MachEsJetzt();
  // Two writes mean the analog outputs: the failed port is not tried again but waits for the next
  // round.
  EXPECT_EQ(State->Calls(Ids().Analog).size(), 2u) << "the round goes on with the next port";
  Driver->SimStop();
}

TEST_P(ActiveXVoltcraft, RoundRestartsAtEveryStart) {
  Driver->SimStart();
  Driver->MachEsJetzt();
  Driver->MachEsJetzt();
  Driver->SimStop();
  Driver->SimStart();
  // Two cycles had moved the round on to port 2.
  EXPECT_EQ(Driver->NextPort(), 0);
  Driver->SimStop();
}

// Test names allow only letters, digits and underscores, so the names in kKinds cannot be used;
// having a close call tells the two apart.
INSTANTIATE_TEST_SUITE_P(Both, ActiveXVoltcraft, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.Ids->Close ? "USB3" : "USB4"); });

// With the program's factory no control exists.
class ActiveXVoltcraftAbsent : public HwTest {
 protected:
  TControlScope Controls;
  TRecordingDialogs Dialogs;
};

TEST_F(ActiveXVoltcraftAbsent, DialogRefusedStartIdleRecordKept) {
  for (const TKind& k : kKinds) {
    auto d = k.Make();
    EXPECT_FALSE(d->HasControl());
    Dialogs.Requests.clear();
    // Without a control the dialog answers with cancel after exactly one message.
    EXPECT_EQ(d->ExecuteKonfigDialog(), mrCancel) << k.Name;
    ASSERT_EQ(Dialogs.Requests.size(), 1u) << k.Name;
    d->SimStart();
    EXPECT_FALSE(d->DeviceOpen());
    d->MachEsJetzt();
    d->SimStop();
    d->BaseAddress = 77;
    d->UpdatePorts();
    const TBytes bytes = Written([&](TStream& s, TWriter& w) { d->writeToStream(s, w); });
    auto back = k.Make();
    ReadBytes(bytes, [&](TStream& s, TReader& r) { back->readFromStream(s, r); });
    EXPECT_EQ(back->BaseAddress, 77);
    const TBytes again = Written([&](TStream& s, TWriter& w) { back->writeToStream(s, w); });
    // The sizes must agree before the loop, which indexes both records and names the first byte
    // that differs.
    ASSERT_EQ(again.size(), bytes.size()) << k.Name;
    for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(again[i], bytes[i]) << k.Name << " at " << i;
    // 8 analog inputs, 2 analog outputs and twice 8 digital lines.
    EXPECT_EQ(back->PinCount(), 26);
  }
}

TEST_F(ActiveXVoltcraftAbsent, StoredDeviceNumberKeptToTheSpin) {
  auto d = kKinds[0].Make();
  // Above the limit on purpose; reading the record brings it down to MaxDevice instead of
  // rejecting it.
  d->BaseAddress = 300;
  const TBytes bytes = Written([&](TStream& s, TWriter& w) { d->writeToStream(s, w); });
  auto back = kKinds[0].Make();
  ReadBytes(bytes, [&](TStream& s, TReader& r) { back->readFromStream(s, r); });
  EXPECT_EQ(back->BaseAddress, TVoltcraftADUSB::MaxDevice);
}

}  // namespace
