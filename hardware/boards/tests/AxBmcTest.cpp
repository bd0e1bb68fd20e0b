// The BMC boards on fake controls: meM-PIO directions and names, port C's
// halves, writes only on change, the refresh clock, and device number 0.
#include "FakeMembers.h"
#include "core/Globals.h"
#include "hardware/boards/AX_Controls.h"
#include "hardware/boards/IO_BMC.h"
#include "platform/Clock.h"
#include "testsupport/hardware/HwFixtures.h"

namespace {

using namespace fakeax;

// The port words the fake reports, indexed by the port number of the call: the tests fill 1, 2 and
// 3 for A, B and C. A test may change them between two cycles, and the next read sees the new
// number.
struct TPioModel {
  std::int32_t Read[4] = {0, 0, 0, 0};
};

class TFakePio : public TFakeControl {
 public:
  TFakePio(std::shared_ptr<TFakeState> state, TPioModel& model)
      : TFakeControl(std::move(state), MemPioMembers()), model_(model) {}

 private:
  // Only dispatch 17, the port read, gets a number back. Other calls return an empty variant, and
  // the tests judge them by the log in the shared state instead.
  TVariant Answer(std::int32_t dispid, TInvokeKind, std::span<TVariant> args) override {
    // The clamp keeps the index inside the four words: a port number of 7 would read entry 3
    // rather than memory behind the array.
    if (dispid == 17) return TVariant::Int(model_.Read[std::clamp(args[0].AsInt(), 0, 3)]);
    return {};
  }
  // Held by reference so that later changes in the test show up, which means the model has to
  // outlive the control. The fixture declares Model before Driver, so the driver is destroyed
  // first.
  TPioModel& model_;
};

class ActiveXMemPio : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    State = std::make_shared<TFakeState>();
    // Registration has to come before the driver is made, because the driver creates its control
    // in its constructor. In the other order HasControl() would be false and the log empty.
    activex::RegisterControl(TmeMPIO::ClassIdText, [this](void*) { return std::make_unique<TFakePio>(State, Model); });
    Driver = std::make_unique<TBMCMEMPIO>();
  }
  TPin& Pin(TPioHalf h, int n) { return *Driver->PioPort(h).Pins[static_cast<std::size_t>(n)]; }
  // Dispatch 14 is the port write. Its arguments are the port number and the whole word, so {3,
  // 0x85} is 0x85 sent to port C.
  std::vector<TCall> Writes() const { return State->Calls(14); }

  TControlScope Controls;
  // One cycle is 10 ms, the step that the refresh test multiplies by when it notes its times.
  TVirtualClockScope VirtualClock{10'000'000};
  TRecordingDialogs Dialogs;
  std::shared_ptr<TFakeState> State;
  TPioModel Model;
  std::unique_ptr<TBMCMEMPIO> Driver;
};

// Nothing runs between SetUp and these checks, so the log holds just what the constructor sent.
// The order counts: the -1 for dispatch 9 comes before the card number for dispatch 3.
TEST_F(ActiveXMemPio, CreationDisablesErrorsAndSelectsCardZero) {
  EXPECT_TRUE(Driver->HasControl());
  ASSERT_EQ(State->Log.size(), 2u);
  EXPECT_EQ(State->Log[0], (TCall{9, TInvokeKind::PropertyPut, {-1}}));
  EXPECT_EQ(State->Log[1], (TCall{3, TInvokeKind::PropertyPut, {0}}));
}

// A set direction bit means input: 0x10 for A, 0x02 for B, 0x01 for CL and 0x08 for CH, with 0x80
// present throughout. A and CL as inputs therefore give 0x80 + 0x10 + 0x01 = 0x91.
TEST_F(ActiveXMemPio, DirectionsGiveFlagsAndGermanNames) {
  const int saved = globals::LanguageIndex;
  // Index 0 selects the German port names expected below. The index is global to the program, so
  // it is put back afterwards, or later tests would run in the wrong language.
  globals::LanguageIndex = 0;
  Driver->DlgDirection[0] = 0;  // A in
  Driver->DlgDirection[1] = 1;  // B out
  Driver->DlgDirection[2] = 0;  // CL in
  Driver->DlgDirection[3] = 1;  // CH out
  Driver->DeviceText = "1";
  Driver->setKonfigData();
  EXPECT_EQ(Driver->DirectionFlags(), 0x91);
  EXPECT_EQ(Driver->PioPort(TPioHalf::A).Name, "Port A als Eingang");
  EXPECT_EQ(Driver->PioPort(TPioHalf::B).Name, "Port B als Ausgang");
  EXPECT_EQ(Driver->PioPort(TPioHalf::CL).Name, "Port C als Eingang (Bit 0..3)");
  EXPECT_EQ(Driver->PioPort(TPioHalf::CH).Name, "Port C als Ausgang (Bit 4..7)");
  EXPECT_TRUE(Driver->PioPort(TPioHalf::A).IsInput);
  globals::LanguageIndex = saved;
  // The record keeps the flags, kept to the defined bits.
  Driver->SetDirectionFlags(0x7FFF);
  const TBytes bytes = Written([&](TStream& s, TWriter& w) { Driver->writeToStream(s, w); });
  TBMCMEMPIO back;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  // Of 0x7FFF only the mode bit and the four direction bits survive the round trip: 0x80 + 0x1B =
  // 0x9B.
  EXPECT_EQ(back.DirectionFlags(), 0x80 | 0x1B);
}

TEST_F(ActiveXMemPio, PortCHalvesWriteOneWordOnlyWhenChanged) {
  Driver->SetDirectionFlags(0x80 | 0x10 | 0x02);  // A and B in, C out
  Driver->BaseAddress = 1;
  Driver->UpdatePorts();
  Driver->SimStart();
  // The low half supplies bits 0 and 2 (0x05), and pin 3 of the high half becomes bit 7 (0x80).
  // Both halves leave in a single write of 0x85 to port 3.
  for (int n : {0, 2}) Pin(TPioHalf::CL, n).SetLogic(true);
  Pin(TPioHalf::CH, 3).SetLogic(true);
  State->Log.clear();
  Driver->MachEsJetzt();
  ASSERT_EQ(Writes().size(), 1u);
  EXPECT_EQ(Writes()[0].Args, (std::vector<double>{3, 0x85}));
  State->Log.clear();
  Driver->MachEsJetzt();
  EXPECT_TRUE(Writes().empty());
  // Changing one half sends the full word again, with the other half's bits kept: 0x85 + 0x02 =
  // 0x87.
  Pin(TPioHalf::CL, 1).SetLogic(true);
  Driver->MachEsJetzt();
  ASSERT_EQ(Writes().size(), 1u);
  EXPECT_EQ(Writes()[0].Args, (std::vector<double>{3, 0x87}));
  Driver->SimStop();
}

// The pins stay low throughout, so the writes come from the start itself: SimStart has to forget
// what was last sent, or the second round would write nothing. Two cycles give three writes, not
// four, because the halves of C share a word.
TEST_F(ActiveXMemPio, EveryOutputPortWrittenOnceAfterStart) {
  Driver->SetDirectionFlags(0x80);  // all outputs
  Driver->BaseAddress = 2;
  Driver->UpdatePorts();
  for (int round = 0; round < 2; ++round) {
    Driver->SimStart();
    State->Log.clear();
    Driver->MachEsJetzt();
    Driver->MachEsJetzt();
    const auto w = Writes();
    ASSERT_EQ(w.size(), 3u) << round;
    EXPECT_EQ(w[0].Args[0], 1);
    EXPECT_EQ(w[1].Args[0], 2);
    EXPECT_EQ(w[2].Args[0], 3);
    Driver->SimStop();
  }
}

// Readings are cut to the width of the port. 0x1A5 arrives at A as 0xA5, and 0x96 from port C is
// split into 0x6 for CL and 0x9 for CH.
TEST_F(ActiveXMemPio, InputsReadTheirPorts) {
  Driver->SetDirectionFlags(0x80 | 0x1B);
  Driver->BaseAddress = 1;
  Driver->UpdatePorts();
  Model.Read[1] = 0x1A5;
  Model.Read[2] = 0x3C;
  Model.Read[3] = 0x96;
  Driver->SimStart();
  Driver->MachEsJetzt();
  EXPECT_EQ(Driver->PioPort(TPioHalf::A).GetPortWord(), 0xA5);
  EXPECT_EQ(Driver->PioPort(TPioHalf::B).GetPortWord(), 0x3C);
  EXPECT_EQ(Driver->PioPort(TPioHalf::CL).GetPortWord(), 0x6);
  EXPECT_EQ(Driver->PioPort(TPioHalf::CH).GetPortWord(), 0x9);
  Driver->SimStop();
}

// BaseAddress is left as a new driver has it. The 20 cycles cover 200 ms, well past the 50 ms
// refresh interval, so a refresh call would show up in the log as well as a port write.
TEST_F(ActiveXMemPio, DeviceNumberZeroMakesNoCall) {
  State->Log.clear();
  Driver->SetDirectionFlags(0x80);
  Driver->UpdatePorts();
  Driver->SimStart();
  for (int n = 0; n < 20; ++n) {
    VirtualClock->AdvanceCycle();
    Driver->MachEsJetzt();
  }
  Driver->SimStop();
  EXPECT_TRUE(State->Log.empty());
}

TEST_F(ActiveXMemPio, RefreshAtMostEvery50Ms) {
  // The second start lies 32 ms before the 32-bit tick counter wraps, so the wrap falls in the
  // fourth cycle, in the middle of the first interval.
  for (std::uint32_t startTick : {0u, 0xFFFFFFE0u}) {
    TVirtualClockScope clock(10'000'000, TVirtualClockStart{0, startTick, 0, 0});
    Driver->BaseAddress = 1;
    Driver->UpdatePorts();
    Driver->SimStart();
    State->Log.clear();
    int refreshes = 0;
    std::vector<int> at;
    for (int n = 1; n <= 20; ++n) {
      clock->AdvanceCycle();
      Driver->MachEsJetzt();
      // The log grows over the whole run, so a higher count of dispatch 15 marks the cycle that
      // refreshed. Its time is the cycle number times 10 ms.
      const int now = static_cast<int>(State->Calls(15).size());
      if (now > refreshes) at.push_back(n * 10);
      refreshes = now;
    }
    Driver->SimStop();
    // Every refresh more than 50 ms after the one before; a wrap restarts the interval.
    ASSERT_FALSE(at.empty()) << startTick;
    for (std::size_t k = 1; k < at.size(); ++k) EXPECT_GT(at[k] - at[k - 1], 50) << startTick;
    EXPECT_GE(at.size(), 2u) << startTick;
  }
}

// When the read fails, port A keeps its last good word, 0x0F. Once calls succeed again, the next
// cycle delivers 0xF0 without a new start.
TEST_F(ActiveXMemPio, AFailedCallEndsTheCycle) {
  Driver->SetDirectionFlags(0x80 | 0x1B);
  Driver->BaseAddress = 1;
  Driver->UpdatePorts();
  Model.Read[1] = 0x0F;
  Driver->SimStart();
  Driver->MachEsJetzt();
  State->Fail = true;
  Model.Read[1] = 0xF0;
  // An exception from a failed call has to be caught inside the driver and must not leave the
  // cycle.
  EXPECT_NO_THROW(Driver->MachEsJetzt());
  EXPECT_EQ(Driver->PioPort(TPioHalf::A).GetPortWord(), 0x0F);
  State->Fail = false;
  Driver->MachEsJetzt();
  EXPECT_EQ(Driver->PioPort(TPioHalf::A).GetPortWord(), 0xF0);
  Driver->SimStop();
}

struct TBoardModel {
  float Analog[17] = {};
  std::int32_t Port1 = 0;
};

class TFakeBoard : public TFakeControl {
 public:
  TFakeBoard(std::shared_ptr<TFakeState> state, TBoardModel& model)
      : TFakeControl(std::move(state), MemAdMembers()), model_(model) {}

 private:
  // Dispatch 9 returns the voltage of the channel in its first argument, and dispatch 16 the
  // digital input word. The clamp keeps a stray channel inside the table.
  TVariant Answer(std::int32_t dispid, TInvokeKind, std::span<TVariant> args) override {
    if (dispid == 9) return TVariant::Single(model_.Analog[std::clamp(args[0].AsInt(), 0, 16)]);
    if (dispid == 16) return TVariant::Int(model_.Port1);
    return {};
  }
  TBoardModel& model_;
};

class ActiveXBmcBoard : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    State = std::make_shared<TFakeState>();
    // The same fake answers under both class ids, so whichever of the two controls a board asks
    // for, its calls land in one log.
    for (const TmeMADIds* ids : {&TmeMADfo::Ids, &TmeMADDA::Ids})
      activex::RegisterControl(ids->ClassId, [this](void*) { return std::make_unique<TFakeBoard>(State, Model); });
  }
  TControlScope Controls;
  TVirtualClockScope VirtualClock{10'000'000};
  TRecordingDialogs Dialogs;
  std::shared_ptr<TFakeState> State;
  TBoardModel Model;
};

// The comparison with the last value sent happens after the clamp to -5..5. The third step sends 5
// because -5 went out before it; 6.0 in the last step clamps to the same 5 and sends nothing.
TEST_F(ActiveXBmcBoard, AnalogOutputClampedAndSentOnlyWhenChanged) {
  TBMCMEMADFO d;
  d.SimStart();
  const struct {
    Extended Pin;
    std::vector<double> Sent;
  } steps[] = {{7.3L, {1, 5.0}}, {-12, {1, -5.0}}, {5.0L, {1, 5.0}}, {5.0L, {}}, {6.0L, {}}};
  for (const auto& s : steps) {
    d.BoardPort(3).Pins[0]->SetValue(s.Pin);
    State->Log.clear();
    d.MachEsJetzt();
    const auto sent = State->Calls(10);
    if (s.Sent.empty()) {
      EXPECT_TRUE(sent.empty()) << static_cast<double>(s.Pin);
    } else {
      ASSERT_EQ(sent.size(), 1u) << static_cast<double>(s.Pin);
      EXPECT_EQ(sent[0].Args, s.Sent);
    }
  }
  d.SimStop();
}

// The two board kinds order their ports differently, hence the index pairs. Their input widths
// differ too: from 0x1F5 one board keeps four bits (0x5), the other eight (0xF5).
TEST_F(ActiveXBmcBoard, DigitalPortsWriteOnChangeAndReadPortOne) {
  for (bool adda : {false, true}) {
    std::unique_ptr<TBmcAnalogBoard> d;
    if (adda) d = std::make_unique<TBMC_USB_AD12>();
    else d = std::make_unique<TBMCMEMADFO>();
    const int out = adda ? 3 : 0, in = adda ? 2 : 1;
    Model.Port1 = 0x1F5;
    Model.Analog[1] = 1.5f;
    Model.Analog[16] = -2.5f;
    d->BaseAddress = 0x12;
    d->SimStart();
    // The start passes the base address through dispatch 1. The last such call is taken because
    // the log still holds those of the board tested before.
    EXPECT_EQ(State->Calls(1).back().Args, (std::vector<double>{0x12}));
    State->Log.clear();
    d->MachEsJetzt();
    d->MachEsJetzt();
    // The first cycle writes the output word even though it is 0, and the second adds nothing. The
    // 2 in front is the port number.
    ASSERT_EQ(State->Calls(14).size(), 1u) << adda;
    EXPECT_EQ(State->Calls(14)[0].Args, (std::vector<double>{2, 0}));
    d->BoardPort(out).Pins[1]->SetLogic(true);
    d->MachEsJetzt();
    ASSERT_EQ(State->Calls(14).size(), 2u) << adda;
    EXPECT_EQ(State->Calls(14)[1].Args, (std::vector<double>{2, 2}));
    EXPECT_EQ(d->BoardPort(in).GetPortWord(), adda ? 0x5 : 0xF5);
    const int ain = adda ? 0 : 2;
    // Channels count from 1 and pins from 0, so channel 1 is pin 0 and channel 16 is pin 15.
    EXPECT_EQ(d->BoardPort(ain).Pins[0]->GetValue(), 1.5L);
    EXPECT_EQ(d->BoardPort(ain).Pins[15]->GetValue(), -2.5L);
    d->SimStop();
  }
}

TEST_F(ActiveXBmcBoard, RefreshAtMostEvery50Ms) {
  TBMCMEMADDA d;
  d.SimStart();
  State->Log.clear();
  for (int n = 0; n < 20; ++n) {
    VirtualClock->AdvanceCycle();
    d.MachEsJetzt();
  }
  // 200 ms in steps of 10: a refresh at 60, 120 and 180 ms.
  EXPECT_EQ(State->Calls(8).size(), 3u);
  d.SimStop();
}

// Registers no control, so the drivers under test are made without one.
class ActiveXBmcAbsent : public HwTest {
 protected:
  TControlScope Controls;
  TRecordingDialogs Dialogs;
};

TEST_F(ActiveXBmcAbsent, MemPioDialogRefusedWithZeroAndRecordKept) {
  // The unary plus turns each lambda into a plain function pointer. Without it the two would have
  // different types and the braced list could not be deduced.
  for (auto make : {+[]() -> std::unique_ptr<TBMCMEMPIO> { return std::make_unique<TBMCMEMPIO>(); },
                    +[]() -> std::unique_ptr<TBMCMEMPIO> { return std::make_unique<TBMCUSBPIO>(); }}) {
    auto d = make();
    Dialogs.Requests.clear();
    EXPECT_EQ(d->ExecuteKonfigDialog(), 0);
    EXPECT_EQ(Dialogs.Requests.size(), 1u);
    d->BaseAddress = 5;
    d->SetDirectionFlags(0x91);
    d->UpdatePorts();
    d->RebuildPinList();
    d->SimStart();
    d->MachEsJetzt();
    d->SimStop();
    const TBytes bytes = Written([&](TStream& s, TWriter& w) { d->writeToStream(s, w); });
    auto back = make();
    ReadBytes(bytes, [&](TStream& s, TReader& r) { back->readFromStream(s, r); });
    // Comparing the rewritten bytes with the first record covers each stored field, including the
    // address 5 and the flags 0x91, without naming them.
    EXPECT_EQ(Written([&](TStream& s, TWriter& w) { back->writeToStream(s, w); }), bytes);
  }
}

// Unlike the meM-PIO test, the record is read back into the same board. Cycles without a control
// must pass quietly, and the address 3 must survive.
TEST_F(ActiveXBmcAbsent, AnalogBoardsRefuseTheirDialogAndKeepTheirRecord) {
  std::vector<std::unique_ptr<TBmcAnalogBoard>> boards;
  boards.push_back(std::make_unique<TBMCMEMADFO>());
  boards.push_back(std::make_unique<TBMCMEMADDA>());
  boards.push_back(std::make_unique<TBMC_USB_AD12>());
  for (auto& d : boards) {
    Dialogs.Requests.clear();
    EXPECT_EQ(d->ExecuteKonfigDialog(), 0);
    EXPECT_EQ(Dialogs.Requests.size(), 1u);
    d->SimStart();
    d->MachEsJetzt();
    d->SimStop();
    d->BaseAddress = 3;
    d->UpdatePorts();
    const TBytes bytes = Written([&](TStream& s, TWriter& w) { d->writeToStream(s, w); });
    ReadBytes(bytes, [&](TStream& s, TReader& r) { d->readFromStream(s, r); });
    EXPECT_EQ(Written([&](TStream& s, TWriter& w) { d->writeToStream(s, w); }), bytes);
  }
}

}  // namespace
