// The BMC PC16/PC20 on a fake control: what a start sends, the port calls,
// device number 0, the dialog's texts and the record.
#include "FakeMembers.h"
#include "hardware/boards/AX_Controls.h"
#include "hardware/boards/IO_BMC.h"
#include "platform/Clock.h"
#include "testsupport/hardware/HwFixtures.h"

namespace {

using namespace fakeax;

// Checks the PC20 driver by the calls it makes on a fake control and by the values that reach its
// pins. The fixture registers the factory first and then builds the driver, which gets its control
// during construction. A start sends the settings, each cycle reads and writes the ports, and the
// fake logs the calls and answers reads from this model. Tests clear the log after the start when
// only the cycle matters.
struct TPc20Model {
  // One place more than the 16 channels, so a channel number counted from 1 is the index.
  double Analog[17] = {};
  std::int32_t Lines[33] = {};
};

class TFakePc20 : public TFakeControl {
 public:
  TFakePc20(std::shared_ptr<TFakeState> state, TPc20Model& model)
      : TFakeControl(std::move(state), Pc20Members()), model_(model) {}

 private:
  TVariant Answer(std::int32_t dispid, TInvokeKind kind, std::span<TVariant> args) override {
    if (dispid == 3) return TVariant::Double(model_.Analog[std::clamp(args[0].AsInt(), 0, 16)]);
    if (dispid == 5 && kind == TInvokeKind::PropertyGet)
      return TVariant::Int(model_.Lines[std::clamp(args[0].AsInt(), 0, 32)]);
    return {};
  }
  TPc20Model& model_;
};

class ActiveXPc20 : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    State = std::make_shared<TFakeState>();
    activex::RegisterControl(TPC20::ClassIdText, [this](void*) { return std::make_unique<TFakePc20>(State, Model); });
    // Must follow the registration, or the driver would be built without a control.
    Driver = std::make_unique<TBMC_PC20>();
  }
  TControlScope Controls;
  TVirtualClockScope VirtualClock;
  TRecordingDialogs Dialogs;
  std::shared_ptr<TFakeState> State;
  TPc20Model Model;
  // Declared last and so destroyed first, while Model, which the fake refers to, still exists.
  std::unique_ptr<TBMC_PC20> Driver;
};

TEST_F(ActiveXPc20, StartSendsCardRangeAndDirections) {
  EXPECT_TRUE(State->Log.empty()) << "nothing is set at creation";
  Driver->DeviceText = "7";
  Driver->Range = 2;
  Driver->DlgDirection[1] = 1;
  Driver->setKonfigData();
  Driver->SimStart();
  // The whole log is compared, so the order counts as well: device, range, then the four
  // directions in dispids 6 to 9. DlgDirection[1] shows up as the 1 in dispid 7.
  const std::vector<TCall> expected = {{2, TInvokeKind::PropertyPut, {7}}, {10, TInvokeKind::PropertyPut, {2}},
                                       {6, TInvokeKind::PropertyPut, {0}}, {7, TInvokeKind::PropertyPut, {1}},
                                       {8, TInvokeKind::PropertyPut, {0}}, {9, TInvokeKind::PropertyPut, {0}}};
  EXPECT_EQ(State->Log, expected);
  Driver->SimStop();
}

TEST_F(ActiveXPc20, DeviceZeroSendsNothingAtStartButPortsCall) {
  Driver->SimStart();
  EXPECT_TRUE(State->Log.empty());
  Driver->MachEsJetzt();
  // A cycle makes 16 analog reads, 2 analog writes and, with all four digital ports as inputs, 32
  // line reads.
  EXPECT_EQ(State->Calls(3).size(), 16u);
  EXPECT_EQ(State->Calls(4).size(), 2u);
  EXPECT_EQ(State->Calls(5).size(), 32u);
  Driver->SimStop();
}

TEST_F(ActiveXPc20, PortsReadAndWriteTheirLines) {
  Driver->BaseAddress = 1;
  Driver->Ports[3]->SetIsInput(false);
  Driver->UpdatePorts();
  Driver->RebuildPinList();
  Model.Analog[1] = 3.25;
  Model.Analog[16] = 9.5;
  Model.Lines[2] = 1;
  Model.Lines[25] = 7;
  Driver->SimStart();
  Driver->Ports[1]->Pins[1]->SetValue(4.5L);
  Driver->Ports[3]->Pins[0]->SetLogic(true);
  State->Log.clear();
  Driver->MachEsJetzt();
  EXPECT_EQ(Driver->Ports[0]->Pins[0]->GetValue(), 3.25L);
  EXPECT_EQ(Driver->Ports[0]->Pins[15]->GetValue(), 9.5L);
  EXPECT_EQ(Driver->Ports[2]->GetPortWord(), 0x02);
  EXPECT_EQ(Driver->Ports[5]->GetPortWord(), 0x01);
  EXPECT_EQ(State->Calls(4)[1].Args, (std::vector<double>{2, 4.5}));
  std::vector<TCall> lineWrites;
  for (const TCall& c : State->Calls(5))
    if (c.Kind == TInvokeKind::PropertyPut) lineWrites.push_back(c);
  ASSERT_EQ(lineWrites.size(), 8u);
  EXPECT_EQ(lineWrites[0].Args, (std::vector<double>{9, 1}));
  EXPECT_EQ(lineWrites[1].Args, (std::vector<double>{10, 0}));
  Driver->SimStop();
}

TEST_F(ActiveXPc20, InvalidDeviceTextKeepsTheNumberSilently) {
  struct {
    const char* Text;
    // One driver runs through all cases, so their order matters: "x1" and the empty text must
    // leave the 12 set before them.
    std::uint16_t Device;
  } cases[] = {{"12", 12}, {"x1", 12}, {"", 12}, {"3", 3}};
  for (const auto& c : cases) {
    Driver->DeviceText = c.Text;
    Driver->setKonfigData();
    EXPECT_EQ(Driver->BaseAddress, c.Device) << c.Text;
  }
  EXPECT_TRUE(Dialogs.Requests.empty());
}

TEST_F(ActiveXPc20, RecordKeepsRangeAndDirectionsWithinTheLists) {
  Driver->Range = 3;
  Driver->Ports[4]->SetIsInput(false);
  Driver->RebuildPinList();
  const TBytes bytes = Written([&](TStream& s, TWriter& w) { Driver->writeToStream(s, w); });
  TBMC_PC20 back;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.Range, 3);
  EXPECT_FALSE(back.Ports[4]->IsInput);
  EXPECT_EQ(Written([&](TStream& s, TWriter& w) { back.writeToStream(s, w); }), bytes);
  // A stored range outside the list is kept to it.
  TBytes bad = bytes;
  const TBytes tail = Concat({Int(3), Bool(true), Bool(true), Bool(false), Bool(true)});
  // Makes sure the record ends with the range and the four input flags before that end is cut off
  // and rebuilt with 40 as the range.
  ASSERT_TRUE(std::equal(tail.begin(), tail.end(), bad.end() - static_cast<std::ptrdiff_t>(tail.size())));
  bad.resize(bad.size() - tail.size());
  Append(bad, Concat({Int(40), Bool(true), Bool(true), Bool(false), Bool(true)}));
  ReadBytes(bad, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.Range, 3);
}

TEST_F(ActiveXPc20, WithoutControlMessageThenDialog) {
  activex::ClearControls();
  // Built after the factories are gone, so it has no control, unlike the fixture's driver.
  TBMC_PC20 d;
  EXPECT_FALSE(d.HasControl());
  d.ExecuteKonfigDialog();
  EXPECT_EQ(Dialogs.Requests.size(), 1u);
  // A number other than 0 would send settings at the start; without a control, start, cycle and
  // stop must simply pass.
  d.BaseAddress = 2;
  d.SimStart();
  d.MachEsJetzt();
  d.SimStop();
}

}  // namespace
