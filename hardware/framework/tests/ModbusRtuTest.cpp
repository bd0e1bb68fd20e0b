// Modbus RTU masters against a libmodbus server on a pseudo-terminal made by
// the test, a reply with a broken CRC from the test itself, and the waits for
// a reply on the virtual clock with the fake serial device.
#include "hardware/framework/IO_Modbus.h"

#include <limits>
#include <optional>

#include "platform/Clock.h"
#include "testsupport/hardware/DriverPins.h"
#include "testsupport/hardware/ModbusPeer.h"
#include "testsupport/hardware/SerialFixtures.h"

namespace {

using TB = std::vector<std::uint8_t>;

// Steps the device until the condition holds (real clock, capped).
bool StepUntil(TIOInterface& d, const std::function<bool()>& done) {
  // Each try steps the device first and then asks, so at least one step is made even if the
  // condition holds already. Tests on the virtual clock move the time inside the condition, that
  // is, between two steps.
  return PollUntil([&] {
    d.MachEsJetzt();
    return done();
  });
}


// ModbusRtuBusOwner is shared by the devices and names the one whose transaction holds the line;
// null means the line is free. The error pin reads 0 after a good reply, 256 plus the code after
// an exception, and 512 when no valid reply came.
class ModbusRtu : public SerialTest {
 protected:
  // One step with the pin high and one with it low, so the device sees a full pulse. The request
  // is then noted in RequestFlag and goes out in a later step.
  static void Pulse(TModbusRTU& d) {
    SetPin(d, kControl, 1, true);
    d.MachEsJetzt();
    SetPin(d, kControl, 1, false);
    d.MachEsJetzt();
  }
  static void Transact(TModbusRTU& d) {
    Pulse(d);
    ASSERT_TRUE(d.RequestFlag);
    // RequestFlag falls as soon as the request is sent, so it does not mark the end. The
    // transaction is over once the device has given up the bus too.
    EXPECT_TRUE(StepUntil(d, [&] { return !d.RequestFlag && ModbusRtuBusOwner != &d; }))
        << "the transaction did not end";
  }
  // Makes a device whose data port has the given number of channels. The port's pins are built
  // before the device's pin list, which is made from them. The unit goes on control pin 0.
  template <class T>
  static std::unique_ptr<T> Device(int unit, int channels = 1) {
    auto d = std::make_unique<T>();
    d->DataPort()->BuildPins(d->FunctionCode, channels);
    d->RebuildPinList();
    PinOf(*d, kControl, 0).SetValue(unit);
    return d;
  }
  // A request for one register on the pseudo-terminal, the data pin at 9 before
  // it, answered with bytes; steps until the transaction ended.
  static void AnsweredOnPty(TPty& pty, TModbusRTU& d, const TB& bytes) {
    StartOnPty(pty, d);
    // The 9 marks an untouched pin: no reply in these tests carries it, so finding it afterwards
    // shows that nothing was taken.
    PinOf(d, kData, 0).SetValue(9);
    Pulse(d);
    d.MachEsJetzt();
    // A read request is eight bytes: unit, function, two of address, two of count and two of CRC.
    // The answer waits for it, because bytes that lie there before a request are dropped.
    ASSERT_EQ(pty.Expect(8).size(), 8u);
    pty.Send(bytes);
    ASSERT_TRUE(StepUntil(d, [&] { return ModbusRtuBusOwner == nullptr; }));
  }
  static std::vector<Extended> Data(TIOInterface& d) {
    std::vector<Extended> v;
    for (auto& p : d.Ports[kData]->Pins) v.push_back(p->GetValue());
    return v;
  }
};

TEST_F(ModbusRtu, ReadsAndWritesAgainstAServerOnAPseudoTerminal) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TModbusPeer peer(pty.Master(), 1);
  // Register i holds i + 1 and the second coil is set, so a shift by one address would show in the
  // values read.
  peer.With([](modbus_mapping_t& m) {
    for (int i = 0; i < 3; ++i) m.tab_registers[i] = static_cast<std::uint16_t>(i + 1);
    m.tab_bits[1] = 1;
    return 0;
  });
  auto regs = Device<TModbusRTU_ReadRegs>(1, 3);
  StartOnPty(pty, *regs);
  Transact(*regs);
  EXPECT_EQ(Data(*regs), (std::vector<Extended>{1, 2, 3}));
  EXPECT_EQ(PinOf(*regs, kStatus, kERR).GetValue(), 0);
  EXPECT_TRUE(PinOf(*regs, kStatus, kCN).GetLogic());
  EXPECT_FALSE(PinOf(*regs, kStatus, kBSY).GetLogic());
  // Reading from address 99 brings exception 2, shown as 256 + 2 = 258. The data pins keep the 1,
  // 2, 3 of the transaction before.
  regs->StartAddress = 99;
  Transact(*regs);
  EXPECT_EQ(PinOf(*regs, kStatus, kERR).GetValue(), 258);
  EXPECT_EQ(Data(*regs), (std::vector<Extended>{1, 2, 3}));

  // The same port object serves every device of COM 5.
  auto coils = Device<TModbusRTU_ReadCoils>(1, 3);
  auto write = Device<TModbusRTU_WriteRegs>(1, 2);
  PinOf(*write, kData, 0).SetValue(11);
  PinOf(*write, kData, 1).SetValue(12);
  for (TModbusRTU* d : {static_cast<TModbusRTU*>(coils.get()), static_cast<TModbusRTU*>(write.get())}) {
    d->SetComPort(5);
    d->SimStart();
    Transact(*d);
    EXPECT_EQ(PinOf(*d, kStatus, kERR).GetValue(), 0);
  }
  // A coil that is set shows as the logic level 5, not as 1.
  EXPECT_EQ(Data(*coils), (std::vector<Extended>{0, 5, 0}));
  peer.With([](modbus_mapping_t& m) {
    EXPECT_EQ(m.tab_registers[0], 11);
    EXPECT_EQ(m.tab_registers[1], 12);
    return 0;
  });
  // Unit 0: the request goes out to all, nobody answers and nothing is awaited.
  auto broadcast = Device<TModbusRTU_WriteSingleReg>(0);
  PinOf(*broadcast, kData, 0).SetValue(77);
  broadcast->SetComPort(5);
  broadcast->SimStart();
  // The 99 makes sure that the 0 checked below was written by this request and is not just the
  // pin's initial value.
  PinOf(*broadcast, kStatus, kERR).SetValue(99);
  Pulse(*broadcast);
  broadcast->MachEsJetzt();
  EXPECT_EQ(PinOf(*broadcast, kStatus, kERR).GetValue(), 0);
  EXPECT_FALSE(PinOf(*broadcast, kStatus, kBSY).GetLogic());
  EXPECT_EQ(ModbusRtuBusOwner, nullptr);
  // A broadcast has no reply to wait for, so the server is asked repeatedly until the 77 has
  // arrived in its register.
  EXPECT_TRUE(PollUntil([&] { return peer.With([](modbus_mapping_t& m) { return m.tab_registers[0] == 77; }); }));
  for (TModbusRTU* d : {static_cast<TModbusRTU*>(regs.get()), static_cast<TModbusRTU*>(coils.get()),
                        static_cast<TModbusRTU*>(write.get()), static_cast<TModbusRTU*>(broadcast.get())})
    d->SimStop();
}

TEST_F(ModbusRtu, ReplyWithAFlippedCrcLeavesThePins) {
  TPty pty;
  auto d = Device<TModbusRTU_ReadRegs>(1);
  // Unit 1, function 3, two data bytes, value 42; ModbusRtuFrame adds the CRC. One flipped bit in
  // the last byte is enough for the whole reply to be refused.
  TB reply = ModbusRtuFrame(1, {3, 2, 0, 42});
  reply.back() ^= 0x01;
  ASSERT_NO_FATAL_FAILURE(AnsweredOnPty(pty, *d, reply));
  EXPECT_EQ(PinOf(*d, kStatus, kERR).GetValue(), 512);
  EXPECT_EQ(PinOf(*d, kData, 0).GetValue(), 9);
  d->SimStop();
}

// Bytes on the line before or after a reply hide neither the reply nor its
// exception; without a whole frame of the unit asked nothing is taken.
TEST_F(ModbusRtu, StrayBytesAroundAReplyDoNotHideIt) {
  const TB noise{0x55, 0xAA, 0x13};
  const auto join = [](TB a, const TB& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const TB reply = ModbusRtuFrame(1, {3, 2, 0, 42});
  const struct {
    const char* What;
    TB Bytes;
    int Error;
    Extended Value;
  } cases[] = {
      {"noise before the reply", join(noise, reply), 0, 42},
      {"noise that holds the unit's byte", join({0x01, 0xAA}, reply), 0, 42},
      {"noise before an exception", join(noise, ModbusRtuFrame(1, {0x83, 2})), 258, 9},
      {"noise after the reply", join(reply, noise), 0, 42},
      {"noise alone", noise, 512, 9},
      {"another unit's reply after noise", join(noise, ModbusRtuFrame(2, {3, 2, 0, 42})), 512, 9},
  };
  // The noise {0x01, 0xAA} begins like a frame of unit 1, so the search must go on after a false
  // start. Function 0x83 is 3 with the top bit set, an exception, and its code 2 gives 258. A
  // whole frame of unit 2 counts as little as noise: error 512, and the pin stays at 9.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TPty pty;
    auto d = Device<TModbusRTU_ReadRegs>(1);
    ASSERT_NO_FATAL_FAILURE(AnsweredOnPty(pty, *d, c.Bytes));
    EXPECT_EQ(PinOf(*d, kStatus, kERR).GetValue(), c.Error);
    EXPECT_EQ(PinOf(*d, kData, 0).GetValue(), c.Value);
    // CN is set even for noise alone: it tells that something came back in time, not that it was a
    // valid reply. It drops when the line stays silent.
    EXPECT_TRUE(PinOf(*d, kStatus, kCN).GetLogic());
    d->SimStop();
  }
}

TEST_F(ModbusRtu, ReplyIsReadInTheStepAfterItsFirstByteAfterTwentyCharacterTimes) {
  TFakeSerialLine& line = FakeCom(3);
  TVirtualClockScope clock(1'000'000);
  auto d = Device<TModbusRTU_ReadRegs>(1);
  d->SetComPort(3);
  d->SimStart();
  ASSERT_EQ(d->GetComm().BaudRateValue(), 9600);
  // Sets the request directly instead of pulsing the pin, so the next step sends it and the steps
  // can be counted exactly.
  d->RequestFlag = true;
  d->MachEsJetzt();
  EXPECT_EQ(line.TakeOut(), ModbusRtuFrame(1, {3, 0, 0, 0, 1}));
  EXPECT_TRUE(PinOf(*d, kStatus, kBSY).GetLogic());
  clock->AdvanceCycle();
  d->MachEsJetzt();
  line.Push(ModbusRtuFrame(1, {3, 2, 0, 42}));
  clock->AdvanceCycle();
  d->MachEsJetzt();  // sees the first byte
  EXPECT_EQ(PinOf(*d, kData, 0).GetValue(), 0);
  const std::int64_t before = clock->ElapsedNs();
  clock->AdvanceCycle();
  d->MachEsJetzt();
  // Takes off the one cycle the test itself advanced; what is left is the time the device spent
  // waiting inside the step. Twenty characters of ten bits at 9600 baud are 200 / 9600 s, or
  // 20'833'333 ns.
  const std::int64_t waited = clock->ElapsedNs() - before - clock->NsPerCycle();
  EXPECT_GE(waited, 20'833'333);
  EXPECT_LT(waited, 21'000'000);
  EXPECT_EQ(PinOf(*d, kData, 0).GetValue(), 42);
  EXPECT_FALSE(PinOf(*d, kStatus, kBSY).GetLogic());

  // No reply: after the response time-out CN drops and the bus is free again.
  d->TimeOut = 100;
  d->RequestFlag = true;
  d->MachEsJetzt();
  ASSERT_EQ(ModbusRtuBusOwner, d.get());
  for (int i = 0; i < 100; ++i) {
    clock->AdvanceCycle();
    d->MachEsJetzt();
  }
  // After 100 cycles the time-out of 100 has been reached but not passed, and the device still
  // waits. The two further cycles take it past the limit.
  EXPECT_TRUE(d->ReplyWait);
  clock->AdvanceCycle();
  clock->AdvanceCycle();
  d->MachEsJetzt();
  EXPECT_FALSE(d->ReplyWait);
  EXPECT_FALSE(PinOf(*d, kStatus, kCN).GetLogic());
  d->MachEsJetzt();
  EXPECT_EQ(ModbusRtuBusOwner, nullptr);
  EXPECT_EQ(PinOf(*d, kStatus, kERR).GetValue(), 512);
  d->SimStop();
}

// Sixteen registers take 37 characters, longer than the first wait: the reply is
// read whole as its bytes come at the pace of the line, the circuit stepping.
// A reply cut off short of its frame is no reply.
TEST_F(ModbusRtu, LongReplyOnASlowLineIsReadWhole) {
  TFakeSerialLine& line = FakeCom(3);
  TVirtualClockScope clock(1'000'000);
  std::vector<std::uint8_t> values{3, 32};
  for (int i = 1; i <= 16; ++i) values.insert(values.end(), {0, static_cast<std::uint8_t>(i)});
  const TB whole = ModbusRtuFrame(1, values);
  // One byte of unit, one of function, one of length, 32 of data and two of CRC.
  ASSERT_EQ(whole.size(), 37u);
  // The second round holds back the last byte, half of the CRC, and must end like no reply at all.
  for (const std::size_t sent : {whole.size(), whole.size() - 1}) {
    SCOPED_TRACE(sent);
    auto d = Device<TModbusRTU_ReadRegs>(1, 16);
    d->SetComPort(3);
    d->SimStart();
    d->RequestFlag = true;
    d->MachEsJetzt();
    line.TakeOut();
    // One character every 1.15 ms: eleven bits at 9600 baud.
    const std::int64_t start = clock->ElapsedNs();
    std::size_t pushed = 0;
    const auto lineMoves = [&] {
      // Byte n is due n * 1'145'833 ns after the request. The loop pushes all that are due, as one
      // advance of the clock may cover more than one byte.
      for (; pushed < sent && static_cast<std::int64_t>(pushed) * 1'145'833 <= clock->ElapsedNs() - start; ++pushed)
        line.Push({whole[pushed]});
    };
    // The device calls this while it waits inside a step. Time and line have to move here too, or
    // the rest of the reply would not come during the wait.
    d->OnWait = [&] {
      clock->AdvanceCycle();
      lineMoves();
    };
    ASSERT_TRUE(StepUntil(*d, [&] {
      clock->AdvanceCycle();
      lineMoves();
      return ModbusRtuBusOwner == nullptr;
    }));
    // The first wait of about 20.8 ms covers some 18 of the 37 characters. This shows that the
    // device held on until the line had delivered all it was given.
    EXPECT_EQ(pushed, sent);
    const std::vector<Extended> expected = sent == whole.size()
                                               ? std::vector<Extended>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}
                                               : std::vector<Extended>(16, 0);
    EXPECT_EQ(Data(*d), expected);
    EXPECT_EQ(PinOf(*d, kStatus, kERR).GetValue(), sent == whole.size() ? 0 : 512);
    d->SimStop();
  }
}

// A reply later than its time-out is dropped with the next request; the reply to
// that request is read alone and taken.
TEST_F(ModbusRtu, ReplyLaterThanItsTimeOutDoesNotSpoilTheNextTransaction) {
  TFakeSerialLine& line = FakeCom(3);
  TVirtualClockScope clock(1'000'000);
  auto d = Device<TModbusRTU_ReadRegs>(1);
  d->SetComPort(3);
  d->TimeOut = 100;
  d->SimStart();
  d->RequestFlag = true;
  d->MachEsJetzt();
  EXPECT_EQ(line.TakeOut(), ModbusRtuFrame(1, {3, 0, 0, 0, 1}));
  ASSERT_TRUE(StepUntil(*d, [&] {
    clock->AdvanceCycle();
    return ModbusRtuBusOwner == nullptr;
  }));
  EXPECT_EQ(PinOf(*d, kStatus, kERR).GetValue(), 512);
  line.Push(ModbusRtuFrame(1, {3, 2, 0, 41}));  // the first request's reply, late
  clock->AdvanceCycle();
  // Steps with the late reply on the line and no request open; it must neither be taken nor start
  // anything.
  d->MachEsJetzt();
  d->RequestFlag = true;
  d->MachEsJetzt();
  EXPECT_EQ(line.TakeOut(), ModbusRtuFrame(1, {3, 0, 0, 0, 1}));
  line.Push(ModbusRtuFrame(1, {3, 2, 0, 42}));
  ASSERT_TRUE(StepUntil(*d, [&] {
    clock->AdvanceCycle();
    return ModbusRtuBusOwner == nullptr;
  }));
  EXPECT_EQ(PinOf(*d, kStatus, kERR).GetValue(), 0);
  // Had the late reply stayed in the buffer, it would have been read first and the pin would show
  // 41.
  EXPECT_EQ(PinOf(*d, kData, 0).GetValue(), 42);
  d->SimStop();
}

TEST_F(ModbusRtu, DataPinsWithoutAnIntegerSendNothing) {
  TFakeSerialLine& line = FakeCom(3);
  TVirtualClockScope clock(1'000'000);
  for (const Extended bad : kValuesWithoutInteger) {
    SCOPED_TRACE(static_cast<double>(bad));
    auto d = Device<TModbusRTU_WriteSingleReg>(7);
    d->SetComPort(3);
    d->SimStart();
    PinOf(*d, kData, 0).SetValue(bad);
    d->RequestFlag = true;
    d->MachEsJetzt();
    EXPECT_TRUE(line.TakeOut().empty());
    EXPECT_TRUE(d->RequestFlag) << "the request waits for a number";
    // The bus stays free while the request waits, so a missing number on one device does not block
    // the others on the line.
    EXPECT_EQ(ModbusRtuBusOwner, nullptr);
    // Huge, but a number: it is held to 65535 and goes out as 0xFF, 0xFF. The request still
    // pending is used, with no new one made.
    PinOf(*d, kData, 0).SetValue(1e300L);
    clock->AdvanceCycle();
    d->MachEsJetzt();
    EXPECT_EQ(line.TakeOut(), ModbusRtuFrame(7, {6, 0, 0, 0xFF, 0xFF}));
    EXPECT_FALSE(d->RequestFlag);
    d->SimStop();
  }
}

TEST_F(ModbusRtu, TheUnitPinIsHeldToItsRangeAndANaNHoldsTheRequest) {
  TFakeSerialLine& line = FakeCom(3);
  TVirtualClockScope clock(1'000'000);
  const struct {
    Extended Unit;
    std::optional<std::uint8_t> Sent;  // none: no request goes out
  } cases[] = {{12.5L, 12},
               {300, 255},
               {-4, 0},
               {std::numeric_limits<Extended>::infinity(), 255},
               {-std::numeric_limits<Extended>::infinity(), 0},
               {std::numeric_limits<Extended>::quiet_NaN(), std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.Unit));
    auto d = Device<TModbusRTU_WriteSingleReg>(7);
    d->SetComPort(3);
    d->SimStart();
    // This step runs with unit 7 on the pin, so the device has a valid unit to remember. With NaN
    // it must hold the request back and not fall back on that 7.
    d->MachEsJetzt();
    PinOf(*d, kControl, 0).SetValue(c.Unit);
    PinOf(*d, kData, 0).SetValue(5);
    d->RequestFlag = true;
    clock->AdvanceCycle();
    d->MachEsJetzt();
    if (c.Sent) {
      EXPECT_EQ(line.TakeOut(), ModbusRtuFrame(*c.Sent, {6, 0, 0, 0, 5}));
      // Both -4 and -Inf are held to 0, which makes the request a broadcast, and so the bus is
      // free again at once.
      EXPECT_EQ(ModbusRtuBusOwner, *c.Sent == 0 ? nullptr : d.get()) << "unit 0 broadcasts and awaits no reply";
    } else {
      EXPECT_EQ(line.TakeOut(), TB{}) << "went to the unit of before";
      EXPECT_TRUE(d->RequestFlag) << "the request waits for a number";
      EXPECT_EQ(ModbusRtuBusOwner, nullptr);
      // As soon as the pin holds a number, the waiting request goes out to that unit, here 9.
      PinOf(*d, kControl, 0).SetValue(9);
      clock->AdvanceCycle();
      d->MachEsJetzt();
      EXPECT_EQ(line.TakeOut(), ModbusRtuFrame(9, {6, 0, 0, 0, 5}));
      EXPECT_FALSE(d->RequestFlag);
    }
    d->SimStop();
  }
}

}  // namespace
