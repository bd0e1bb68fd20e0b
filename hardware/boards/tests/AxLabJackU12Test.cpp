// The LabJack U12 on a fake control: the 100 ms gate, the order and the
// words of an exchange, differential pairs, packing at start, the record of
// older projects, and the driver with no control.
#include "FakeControls.h"
#include "hardware/boards/AX_Controls.h"
#include "hardware/boards/IO_LabJack_U12.h"
#include "platform/Clock.h"
#include "testsupport/hardware/HwFixtures.h"

namespace {

using namespace fakeax;

// Single holds channels 0 to 7 and Pair the differential channels 8 to 11. The twelve voltages all
// differ, so a reading that reaches the wrong pin is noticed.
struct TU12Model {
  float Single[8] = {0.25f, 1, 2, 3, 4, 5, 6, 7};
  float Pair[4] = {-1.5f, -2.5f, -3.5f, -4.5f};
  std::int32_t DInputs = 0, IoInputs = 0;
  double Count = 0;
};

// Packs four numbers below 16 into one word, as the fake's sample call reads them.
std::int32_t Packed(int a, int b, int c, int d) { return a | b << 4 | c << 8 | d << 12; }

class TFakeU12 : public TFakeControl {
 public:
  TFakeU12(std::shared_ptr<TFakeState> state, TU12Model& model)
      : TFakeControl(std::move(state), Members()), model_(model) {}

 private:
  // The argument types the fake accepts for pack (2), sample (1) and update (6). The positions
  // matter, because Answer and the tests address arguments by index.
  static std::map<std::pair<std::int32_t, TInvokeKind>, TSignature> Members() {
    const auto I4 = TVarType::I4, R4 = TVarType::R4;
    std::map<std::pair<std::int32_t, TInvokeKind>, TSignature> m;
    m[{1, TInvokeKind::Method}] = {TInvokeKind::Method, {I4, I4, I4, I4, I4, I4, I4, I4, I4, I4, R4, R4, R4, R4}};
    m[{2, TInvokeKind::Method}] = {TInvokeKind::Method, {I4, I4, I4, I4}};
    m[{6, TInvokeKind::Method}] = {TInvokeKind::Method, {I4, I4, I4, I4, I4, I4, I4, I4, TVarType::R8, R4, R4}};
    return m;
  }
  // Results travel back through the arguments with Store, and the return value stays 0. Dispatch 2
  // alone returns its result, the packed word.
  TVariant Answer(std::int32_t dispid, TInvokeKind, std::span<TVariant> args) override {
    if (dispid == 2) return TVariant::Int(Packed(args[0].AsInt(), args[1].AsInt(), args[2].AsInt(), args[3].AsInt()));
    if (dispid == 1) {
      const std::int32_t channels = args[6].AsInt();
      for (int k = 0; k < 4; ++k) {
        // Each channel takes four bits, lowest first. In 0xBA98, which packs 8, 9, 10 and 11, k =
        // 1 gives 9 and thus Pair[1], -2.5.
        const int ch = (channels >> (4 * k)) & 15;
        args[static_cast<std::size_t>(10 + k)].Store(ch < 8 ? model_.Single[ch] : model_.Pair[(ch - 8) & 3]);
      }
    }
    if (dispid == 6) {
      // Arguments 4 and 5 work both ways: they bring the output states in and carry the input
      // states out.
      args[4].Store(model_.DInputs);
      args[5].Store(model_.IoInputs);
      args[8].Store(model_.Count);
    }
    return TVariant::Int(0);
  }
  TU12Model& model_;
};

class ActiveXU12 : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    // The clock is set up before the driver is made, and TearDown drops them in reverse, so the
    // driver never outlives its clock.
    Clock.emplace(50'000'000);
    State = std::make_shared<TFakeState>();
    activex::RegisterControl(TLjackuwx::ClassIdText,
                             [this](void*) { return std::make_unique<TFakeU12>(State, Model); });
    Driver = std::make_unique<TLabJack_U12>();
  }
  void TearDown() override {
    Driver.reset();
    Clock.reset();
    HwTest::TearDown();
  }
  TPin& Pin(TU12Role port, int pin) { return *Driver->U12Port(port).Pins[static_cast<std::size_t>(pin)]; }
  // Moves the clock on and runs a cycle; true when it made an exchange.
  bool Cycle(std::int64_t ms) {
    (*Clock)->Advance(ms * 1'000'000);
    // An exchange makes one update call, so a higher count of dispatch 6 shows that the gate let
    // this cycle through.
    const std::size_t before = State->Calls(6).size();
    Driver->MachEsJetzt();
    return State->Calls(6).size() > before;
  }
  // Starts, then makes one exchange and keeps its calls only.
  void Exchange() {
    // The log is cleared after the start to drop the packing calls, and 101 ms is just enough to
    // pass the gate. Stopping the driver is left to the caller.
    Driver->SimStart();
    State->Log.clear();
    ASSERT_TRUE(Cycle(101));
  }

  TControlScope Controls;
  std::optional<TVirtualClockScope> Clock;
  TRecordingDialogs Dialogs;
  std::shared_ptr<TFakeState> State;
  TU12Model Model;
  std::unique_ptr<TLabJack_U12> Driver;
};

// The gate needs more than 100 ms: after two steps of 50 it is still shut, and the third, at 150,
// opens it. The second start lies 64 ms before the tick counter wraps, and the pattern must stay
// the same across the wrap.
TEST_F(ActiveXU12, ExchangesAtMostEvery100Ms) {
  for (std::uint32_t startTick : {0u, 0xFFFFFFC0u}) {
    Clock.reset();
    Clock.emplace(50'000'000, TVirtualClockStart{0, startTick, 0, 0});
    Driver->SimStart();
    State->Log.clear();
    const struct {
      std::int64_t Ms;
      bool Exchange;
    } steps[] = {{50, false}, {50, false}, {50, true}, {50, false}, {50, false}, {50, true}, {101, true}, {101, true}};
    for (const auto& s : steps) EXPECT_EQ(Cycle(s.Ms), s.Exchange) << startTick;
    Driver->SimStop();
  }
}

TEST_F(ActiveXU12, AnExchangeUpdatesOnceThenSamplesThreeTimes) {
  Driver->SimStart();
  const auto packs = State->Calls(2);
  ASSERT_EQ(packs.size(), 4u);
  // Changed after the start on purpose: this run still samples with the gains packed earlier, and
  // the 3 takes effect only at the next start.
  Pin(TU12Role::AIn, 4).Extra[2] = 3;
  State->Log.clear();
  ASSERT_TRUE(Cycle(101));
  ASSERT_EQ(State->Log.size(), 4u);
  EXPECT_EQ(State->Log[0].Dispid, 6);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(State->Log[static_cast<std::size_t>(k)].Dispid, 1);
  EXPECT_EQ(State->Log[1].Args[6], Packed(0, 1, 2, 3));
  EXPECT_EQ(State->Log[2].Args[6], Packed(4, 5, 6, 7));
  EXPECT_EQ(State->Log[3].Args[6], Packed(8, 9, 10, 11));
  EXPECT_EQ(State->Log[1].Args[7], 0);
  Driver->SimStop();
  // The gains are packed at start from pins 0, 2, 4, 6.
  Driver->SimStart();
  // The gain word is packed last. Pin 4 is the third of pins 0, 2, 4 and 6, so its 3 stands in
  // third place.
  EXPECT_EQ(State->Calls(2).back().Args, (std::vector<double>{0, 0, 3, 0}));
  State->Log.clear();
  ASSERT_TRUE(Cycle(101));
  // The gains go with the third sample call, the one that reads the differential channels; the
  // first passed 0 in this argument.
  EXPECT_EQ(State->Calls(1)[2].Args[7], Packed(0, 0, 3, 0));
  Driver->SimStop();
}

// A high direction pin means input and clears its bit, so D5 at 5 V turns 65535 into 65503. Analog
// outputs are limited to their pin's range: 7.3 goes out as 5 and -1 as 0.
TEST_F(ActiveXU12, OutputsDirectionsAndControlReachTheUpdateCall) {
  // Arguments of dispatch 6: D directions 2, IO directions 3, D states 4, IO states 5, reset 7; LED is argument 4 of
  // dispatch 1.
  struct TCase {
    const char* What;
    std::vector<std::pair<std::pair<TU12Role, int>, Extended>> Pins;
    std::size_t Arg;
    double Expected;
  } cases[] = {
      {"all D directions low", {}, 2, 65535},
      {"D5 an input", {{{TU12Role::DDir, 5}, 5}}, 2, 65535 - 32},
      {"IO2 an input", {{{TU12Role::IoDir, 2}, 5}}, 3, 15 - 4},
      {"D outputs", {{{TU12Role::DOut, 0}, 5}, {{TU12Role::DOut, 15}, 5}}, 4, 0x8001},
      {"IO outputs", {{{TU12Role::IoOut, 3}, 5}}, 5, 8},
      {"/RES low resets", {{{TU12Role::Control, 0}, 0}}, 7, 1},
      {"/RES at 2.5 V does not", {{{TU12Role::Control, 0}, 2.5L}}, 7, 0},
      {"AO0 above its high", {{{TU12Role::AOut, 0}, 7.3L}}, 9, 5},
      {"AO1 below its low", {{{TU12Role::AOut, 1}, -1}}, 10, 0},
  };
  for (const TCase& c : cases) {
    for (auto& p : Driver->Ports)
      for (auto& pin : p->Pins) pin->SetValue(0);
    // With all pins at 0 the reset line would be active too, so it is raised before each case; the
    // /RES rows then override it.
    Pin(TU12Role::Control, 0).SetValue(5);
    for (const auto& [where, v] : c.Pins) Pin(where.first, where.second).SetValue(v);
    Exchange();
    const auto update = State->Calls(6);
    ASSERT_EQ(update.size(), 1u) << c.What;
    EXPECT_EQ(update[0].Args[c.Arg], c.Expected) << c.What;
    Driver->SimStop();
  }
  struct {
    Extended Led;
    double Sent;
  } leds[] = {{2.5L, 0}, {2.6L, 1}};
  // The LED lights only above 2.5 V, so exactly 2.5 sends 0. Each of the sample calls in an
  // exchange has to carry the state.
  for (const auto& l : leds) {
    Pin(TU12Role::Control, 1).SetValue(l.Led);
    Exchange();
    for (const TCall& s : State->Calls(1)) EXPECT_EQ(s.Args[4], l.Sent);
    Driver->SimStop();
  }
}

// Mode1 on an even pin makes it and its neighbour show the pair's voltage, so pins 0 and 1 both
// read -1.5. On odd pin 3 the mode has no effect, and pins 2 and 3 keep their single readings.
TEST_F(ActiveXU12, InputsCounterAndDifferentialPairs) {
  Model.DInputs = 0x8003;
  Model.IoInputs = 0x5;
  Model.Count = 1234;
  Pin(TU12Role::AIn, 0).Mode1 = 1;
  Pin(TU12Role::AIn, 3).Mode1 = 1;
  Exchange();
  EXPECT_EQ(Driver->U12Port(TU12Role::DIn).GetPortWord(), 0x8003);
  EXPECT_EQ(Driver->U12Port(TU12Role::IoIn).GetPortWord(), 0x5);
  EXPECT_EQ(Pin(TU12Role::Counter, 0).GetValue(), 1234);
  const float expected[8] = {Model.Pair[0], Model.Pair[0], 2, 3, 4, 5, 6, 7};
  for (int n = 0; n < 8; ++n) EXPECT_FLOAT_EQ(static_cast<float>(Pin(TU12Role::AIn, n).GetValue()), expected[n]) << n;
  Driver->SimStop();
}

TEST_F(ActiveXU12, AFailedCallEndsTheExchangeAndTheNextOneRuns) {
  Exchange();
  const Extended before = Pin(TU12Role::AIn, 2).GetValue();
  Model.Single[2] = 9;
  State->Fail = true;
  EXPECT_NO_THROW(Cycle(101));
  // The update comes first in an exchange. As the last call logged, it shows that its failure kept
  // the samples from being taken.
  EXPECT_EQ(State->Log.back().Dispid, 6);
  EXPECT_EQ(Pin(TU12Role::AIn, 2).GetValue(), before);
  State->Fail = false;
  Cycle(101);
  EXPECT_FLOAT_EQ(static_cast<float>(Pin(TU12Role::AIn, 2).GetValue()), 9);
  Driver->SimStop();
}

// Reading a record repairs its analog inputs: Low goes from 0 to -5, odd pins lose Analog, range
// 99 falls to the last entry, 7, and the unlisted mode 7 becomes 0.
TEST_F(ActiveXU12, OlderRecordsGetSymmetricRangesAndListedSettings) {
  TIOPort& analog = Driver->U12Port(TU12Role::AIn);
  for (auto& p : analog.Pins) {
    p->Low = 0;
    p->High = 5;
    p->Analog = true;
  }
  analog.Pins[0]->Extra[2] = 99;
  analog.Pins[2]->Mode1 = 7;
  const TBytes bytes = Written([&](TStream& s, TWriter& w) { Driver->writeToStream(s, w); });
  TLabJack_U12 back;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  TIOPort& restored = back.U12Port(TU12Role::AIn);
  for (std::size_t n = 0; n < restored.Pins.size(); ++n) {
    EXPECT_EQ(restored.Pins[n]->Low, -5) << n;
    EXPECT_EQ(restored.Pins[n]->Analog, n % 2 == 0) << n;
  }
  EXPECT_EQ(restored.Pins[0]->Extra[2], 7);
  EXPECT_EQ(restored.Pins[2]->Mode1, 0);
}

// The cases share one driver and depend on their order: "abc" and the empty text must leave the 12
// set by the first, with one message each.
TEST_F(ActiveXU12, LocalIdTextThatIsNoNumberKeepsTheId) {
  struct {
    const char* Text;
    std::uint16_t Id;
    std::size_t Messages;
  } cases[] = {{"12", 12, 0}, {"abc", 12, 1}, {"", 12, 1}, {"7", 7, 0}};
  for (const auto& c : cases) {
    Dialogs.Requests.clear();
    Driver->LocalIdText = c.Text;
    Driver->setKonfigData();
    EXPECT_EQ(Driver->BaseAddress, c.Id) << c.Text;
    EXPECT_EQ(Dialogs.Requests.size(), c.Messages) << c.Text;
  }
}

// Has no registration, so the driver finds no control to create.
class ActiveXU12Absent : public HwTest {
 protected:
  TControlScope Controls;
  TRecordingDialogs Dialogs;
};

TEST_F(ActiveXU12Absent, MessageThenDialogAndIdleCycles) {
  TLabJack_U12 d;
  EXPECT_FALSE(d.HasControl());
  d.ExecuteKonfigDialog();
  ASSERT_GE(Dialogs.Requests.size(), 1u);
  // Cycles of 200 ms pass the 100 ms gate each time, so the idle cycles reach the point where an
  // exchange would be due.
  TVirtualClockScope clock(200'000'000);
  d.SimStart();
  for (int n = 0; n < 3; ++n) {
    clock->AdvanceCycle();
    d.MachEsJetzt();
  }
  d.SimStop();
  d.BaseAddress = 4;
  d.UpdatePorts();
  const TBytes bytes = Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); });
  TLabJack_U12 back;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  // Equal bytes after a round trip show that the settings, the id 4 among them, survive without a
  // control.
  EXPECT_EQ(Written([&](TStream& s, TWriter& w) { back.writeToStream(s, w); }), bytes);
}

}  // namespace
