// Modbus masters: frames byte for byte, the sixteen device classes, TCP
// transactions against a libmodbus server run by the test, malformed replies
// from the test's own peers, and waits on the virtual clock with the fake
// connection.
#include <QFrame>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "hardware/framework/IO_Modbus.h"
#include "platform/Clock.h"
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/hardware/ModbusPeer.h"
#include "testsupport/hardware/NetFixtures.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/FakeNet.h"

namespace {

// Checks the Modbus masters from single frames up to whole device runs. The frame tests compare
// builders and parsers with tables of bytes. In the device tests a falling clock sets RequestFlag;
// a later MachEsJetzt takes ModbusTcpBusOwner, sends and clears the flag; the reply or the
// time-out then sets ERR and gives the bus back. The bus owner and ModbusTransactionId are shared
// by the TCP devices, so one open transaction holds up the others. SimStart opens the connection,
// so a listener or AcceptConnect must be in place before it where a connection is wanted.
class ModbusFrames : public HwTest {};

using TB = std::vector<std::uint8_t>;

// 0x4B37 is the well-known check value of CRC-16/MODBUS for these nine digits, so the routine is
// measured against the standard and not against itself.
TEST_F(ModbusFrames, Crc16OfTheCheckText) {
  const std::string text = "123456789";
  EXPECT_EQ(Crc16Modbus(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0x4B37);
}

// Start counts from 1, the address in the frame from 0: start 101 goes out as 0, 100 and start
// 65536 as 0xFF, 0xFF. Addresses and quantities take two bytes, high byte first.
TEST_F(ModbusFrames, RequestsOfEveryCode) {
  struct TCase {
    const char* What;
    int Code;
    int Start;
    // One value per channel. For the read codes its count becomes the quantity: three zeros ask
    // for 3. For the writes a coil of 5 is on and one of 2.5 is off. A register is rounded half to
    // even, 2.5 to 2 and 3.5 to 4, and held to 0..65535, so -3 gives 0 and 70000 gives 0xFFFF.
    std::vector<Extended> Data;
    // Coils fill their bytes from the lowest bit: of the ten coils, channels 1 and 3 make 0x05,
    // channels 9 and 10 make 0x03 in the second byte. Registers go high byte first, so 258 becomes
    // 1, 2. An unknown code gives just the code and the address.
    TB Pdu;
  } cases[] = {
      {"read coils, start 1", 1, 1, {0, 0, 0}, {1, 0, 0, 0, 3}},
      {"read inputs, start 65536", 2, 65536, {0}, {2, 0xFF, 0xFF, 0, 1}},
      {"read registers", 3, 101, {0, 0}, {3, 0, 100, 0, 2}},
      {"read input registers", 4, 2, std::vector<Extended>(64, 0), {4, 0, 1, 0, 64}},
      {"coil on", 5, 1, {5.0L}, {5, 0, 0, 0xFF, 0}},
      {"coil at 2.5 is off", 5, 1, {2.5L}, {5, 0, 0, 0, 0}},
      {"register -3", 6, 1, {-3}, {6, 0, 0, 0, 0}},
      {"register 2.5 to even", 6, 1, {2.5L}, {6, 0, 0, 0, 2}},
      {"register 3.5 to even", 6, 1, {3.5L}, {6, 0, 0, 0, 4}},
      {"register 70000", 6, 1, {70000}, {6, 0, 0, 0xFF, 0xFF}},
      {"register 65535", 6, 1, {65535}, {6, 0, 0, 0xFF, 0xFF}},
      {"register 1e300", 6, 1, {1e300L}, {6, 0, 0, 0xFF, 0xFF}},
      {"register -1e300", 6, 1, {-1e300L}, {6, 0, 0, 0, 0}},
      {"ten coils", 15, 1, {5, 0, 5, 0, 0, 0, 0, 0, 5, 5}, {15, 0, 0, 0, 10, 2, 0x05, 0x03}},
      {"registers", 16, 1, {258, 70000}, {16, 0, 0, 0, 2, 4, 1, 2, 0xFF, 0xFF}},
      {"no such code", 7, 1, {0}, {7, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TB pdu = ModbusPdu(c.Code, c.Start, c.Data);
    EXPECT_EQ(pdu, c.Pdu);
    // The TCP frame: transaction, protocol 0, length, unit, PDU.
    TB tcp{0, 1, 0, 0, 0, static_cast<std::uint8_t>(pdu.size() + 1), 9};
    // The length in the header counts the unit byte too: a PDU of 5 bytes gives 6. Its high byte
    // is fixed at 0 above, which holds as long as the PDUs in the table stay below 255 bytes.
    tcp.insert(tcp.end(), pdu.begin(), pdu.end());
    EXPECT_EQ(ModbusTcpFrame(1, 9, pdu), tcp);
    // The RTU frame: unit, PDU, CRC low byte first.
    const TB rtu = ModbusRtuFrame(9, pdu);
    ASSERT_EQ(rtu.size(), pdu.size() + 3);
    // The shift binds tighter than the OR, so this is low byte plus high byte times 256. The CRC
    // covers the unit and the PDU but not its own two bytes.
    EXPECT_EQ(Crc16Modbus(rtu.data(), rtu.size() - 2), rtu[rtu.size() - 2] | rtu[rtu.size() - 1] << 8);
  }
  // The loop checks the CRC with the same routine that may have written it. This frame has its CRC
  // bytes spelled out, so a swapped byte order or a changed polynomial shows here.
  EXPECT_EQ(ModbusRtuFrame(1, {3, 0, 0, 0, 3}), (TB{1, 3, 0, 0, 0, 3, 0x05, 0xCB}));
}

TEST_F(ModbusFrames, RepliesAreCheckedAgainstTheRequest) {
  struct TCase {
    const char* What;
    int Code;
    int Quantity;
    TB Pdu;
    // 0 is success, 256 plus the exception code is a refusal by the server (exception 2 gives
    // 258), and 512 is a reply that does not fit the request. An exception counts as a refusal if
    // it belongs to the requested function: 0x83 answers code 3, while 0x84 does not and gives
    // 512.
    int Error;
    // Coils come back as 5 for on and 0 for off, the same levels the write requests take. With
    // quantity 10 the bytes 0x05, 0x02 switch on channels 1, 3 and 10; the six spare bits of the
    // second byte give no values.
    std::vector<Extended> Values;
  } cases[] = {
      {"registers", 3, 2, {3, 4, 0, 1, 1, 0}, 0, {1, 256}},
      {"coils, least significant bit first", 1, 10, {1, 2, 0x05, 0x02}, 0, {5, 0, 5, 0, 0, 0, 0, 0, 0, 5}},
      {"exception 2", 3, 2, {0x83, 2}, 258, {}},
      {"byte count of another request", 3, 2, {3, 2, 0, 1}, 512, {}},
      {"too short for its byte count", 3, 2, {3, 4, 0, 1}, 512, {}},
      {"longer than its byte count", 4, 1, {4, 2, 0, 1, 9}, 512, {}},
      {"another function", 3, 1, {4, 2, 0, 1}, 512, {}},
      {"another function's exception", 3, 1, {0x84, 2}, 512, {}},
      {"write echo", 16, 2, {16, 0, 0, 0, 2}, 0, {}},
      {"write echo cut short", 16, 2, {16, 0, 0}, 512, {}},
      {"nothing", 3, 1, {}, 512, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TModbusReply r = ModbusParsePdu(c.Code, c.Quantity, c.Pdu.data(), c.Pdu.size());
    EXPECT_EQ(r.Error, c.Error);
    // Values are compared on success alone; for a failed reply the error code is what counts.
    if (c.Error == 0) {
      EXPECT_EQ(r.Values, c.Values);
    }
  }
  // RTU: unit and CRC come first.
  TB good = ModbusRtuFrame(7, {3, 2, 0, 42});
  EXPECT_EQ(ModbusParseRtu(3, 1, 7, good.data(), good.size()).Error, 0);
  // The frame is intact and its CRC matches. Another expected unit is enough to make it 512.
  EXPECT_EQ(ModbusParseRtu(3, 1, 8, good.data(), good.size()).Error, 512);
  // Flips one bit in the high byte of the CRC. Unit and PDU stay as they were, so the failure
  // below can come from the CRC check alone.
  good.back() ^= 1;
  EXPECT_EQ(ModbusParseRtu(3, 1, 7, good.data(), good.size()).Error, 512);
}

TEST_F(ModbusFrames, DeviceClasses) {
  struct TCase {
    const char* Class;
    const char* Name;
    const char* Prefix;
    int Code;
    // The single writes, codes 5 and 6, have one pin without a number. The other classes number
    // their pins from 1, including the two base classes with code 0.
    const char* FirstPin;
    int Channels;
    // The data port is an input port where the device reads from the server, and an output port
    // for the write codes 5, 6, 15 and 16.
    bool Inputs;
  } cases[] = {
      {"TModbusTCP", "Modbus/TCP", "MBTCP-", 0, "CL1", 1, true},
      {"TModbus_ReadCoils", "Modbus/TCP-Read Coils", "MBTCP-", 1, "CL1", 1, true},
      {"TModbus_ReadDiscreteInputs", "Modbus/TCP-Read Discrete Inputs", "MBTCP-", 2, "IN1", 1, true},
      {"TModbus_ReadRegs", "Modbus/TCP-Read Holding Registers", "MBTCP-", 3, "REG1", 1, true},
      {"TModbus_ReadInputRegs", "Modbus/TCP-Read Input Registers", "MBTCP-", 4, "REG1", 1, true},
      {"TModbus_WriteSingleCoil", "Modbus/TCP-Write Single Coil", "MBTCP-", 5, "CL", 1, false},
      {"TModbus_WriteSingleReg", "Modbus/TCP-Write Single Register", "MBTCP-", 6, "REG", 1, false},
      {"TModbus_WriteCoils", "Modbus/TCP-Write Multiple Coils", "MBTCP-", 15, "CL1", 1, false},
      {"TModbus_WriteRegs", "Modbus/TCP-Write Multiple Registers", "MBTCP-", 16, "REG1", 1, false},
      {"TModbusRTU", "Modbus/RTU", "MBRTU-", 0, "CL1", 1, true},
      {"TModbusRTU_ReadCoils", "Modbus/RTU-Read Coils", "MBRTU-", 1, "CL1", 1, true},
      {"TModbusRTU_ReadDiscreteInputs", "Modbus/RTU-Read Discrete Inputs", "MBRTU-", 2, "IN1", 1, true},
      {"TModbusRTU_ReadRegs", "Modbus/RTU-Read Holding Registers", "MBRTU-", 3, "REG1", 1, true},
      {"TModbusRTU_ReadInputRegs", "Modbus/RTU-Read Input Registers", "MBRTU-", 4, "REG1", 1, true},
      {"TModbusRTU_WriteSingleCoil", "Modbus/RTU-Write Single Coil", "MBRTU-", 5, "CL", 1, false},
      {"TModbusRTU_WriteSingleReg", "Modbus/RTU-Write Single Register", "MBRTU-", 6, "REG", 1, false},
      {"TModbusRTU_WriteCoils", "Modbus/RTU-Write Multiple Coils", "MBRTU-", 15, "CL1", 1, false},
      {"TModbusRTU_WriteRegs", "Modbus/RTU-Write Multiple Registers", "MBRTU-", 16, "REG1", 1, false},
  };
  globals::LanguageIndex = 1;
  if (!TranslationTableExists()) BuildTranslationTable();
  // The names compared below come from the translation table, so the test stops here if English is
  // not in effect.
  ASSERT_EQ(Translate("Funktion"), "Function");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class);
    std::unique_ptr<TObject> o = ClassRegistry().CreateObject(c.Class);
    // The pointer is borrowed; o keeps the object until the end of the pass. The cast gives null
    // both for a class that was not created and for one that is no TIOInterface, so the assertion
    // covers both before the first access.
    auto* d = dynamic_cast<TIOInterface*>(o.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Name, c.Name);
    EXPECT_EQ(d->Praefix(), c.Prefix);
    EXPECT_EQ(d->HelpContext, 36010);
    const std::string function = ModbusFunctionText(c.Code);
    // The function text starts with two characters that BiboName shows after the word for
    // function. The caption begins at the fourth character and is cut to 50.
    EXPECT_EQ(d->Beschriftung(), function.substr(3, 50));
    EXPECT_LE(d->Beschriftung().size(), 50u);
    EXPECT_EQ(d->BiboName(), Translate("Funktion") + " " + function.substr(0, 2) + "\r" + d->Beschriftung());
    ASSERT_EQ(d->Ports.size(), 3u);
    EXPECT_EQ(d->Ports[kData]->Name, "Transfer Data");
    ASSERT_EQ(d->Ports[kData]->Pins.size(), static_cast<std::size_t>(c.Channels));
    EXPECT_EQ(d->Ports[kData]->Pins[0]->ShortName, c.FirstPin);
    EXPECT_EQ(d->Ports[kData]->IsInput, c.Inputs);
    EXPECT_EQ(d->Ports[kStatus]->Pins[kERR]->ShortName, "ERR");
  }
  EXPECT_EQ(ModbusFunctionText(0), "Unsupported function 0");
  EXPECT_EQ(ModbusFunctionText(7), "Unsupported function 7");
  // The data pins follow the channel count.
  TModbus_ReadRegs regs;
  regs.DataPort()->BuildPins(3, 3);
  EXPECT_EQ(regs.DataPort()->Pins[2]->Name, "Register status 3");
  TModbus_WriteSingleReg single;
  // Code 6 writes a single register, so the wanted count of 5 is overruled and one pin without a
  // number remains.
  single.DataPort()->BuildPins(6, 5);
  ASSERT_EQ(single.DataPort()->Pins.size(), 1u);
  EXPECT_EQ(single.DataPort()->Pins[0]->Name, "Register status");
}

TEST_F(ModbusFrames, TransactionIdsWrapAfter30000) {
  TestNet().AcceptConnect = [](const std::string&, std::uint16_t) { return true; };
  netlinks::TRegistriesScope registries;
  // Sets the shared counter to its last value, so the next request has to start again at 1 instead
  // of going out as 30001.
  ModbusTransactionId = 30000;
  TModbus_ReadRegs d;
  d.SimStart();
  // Setting the flag directly stands in for the falling clock, so a single step sends the request.
  d.RequestFlag = true;
  d.MachEsJetzt();
  EXPECT_EQ(ModbusTransactionId, 1);
  ASSERT_EQ(TestNet().Links.size(), 1u);
  // The id goes out high byte first, hence 0, 1. The explicit length is needed because a plain
  // literal would end at its leading zero.
  EXPECT_EQ(TestNet().Links[0]->Sent.substr(0, 2), std::string("\0\1", 2));
  d.SimStop();
  netlinks::DeactivateAndClear();
}

// A value that has no integer must not reach the wire. The request is not lost but stays pending,
// without taking the bus, and goes out in the first step after the pin holds a usable value.
TEST_F(ModbusFrames, RegisterValueWithoutAnIntegerHoldsTheRequestBack) {
  for (const int code : {6, 16}) {
    for (const Extended bad : kValuesWithoutInteger) {
      SCOPED_TRACE(testing::Message() << "code " << code << ", value " << static_cast<double>(bad));
      // The passes share one fake network. Clearing it first makes Links[0] the link of this pass,
      // and the acceptance is set again before SimStart connects.
      TestNet().Reset();
      TestNet().AcceptConnect = [](const std::string&, std::uint16_t) { return true; };
      netlinks::TRegistriesScope registries;
      std::unique_ptr<TModbusTCP> d;
      if (code == 6) d = std::make_unique<TModbus_WriteSingleReg>();
      else d = std::make_unique<TModbus_WriteRegs>();
      d->DataPort()->BuildPins(code, 2);
      d->RebuildPinList();
      d->SimStart();
      ASSERT_EQ(TestNet().Links.size(), 1u);
      // The last pin is used because its value ends the frame for both codes. Code 6 has one pin
      // despite the count of 2; code 16 has two, so one bad value holds back the whole request.
      d->DataPort()->Pins.back()->SetValue(bad);
      d->RequestFlag = true;
      d->MachEsJetzt();
      EXPECT_TRUE(TestNet().Links[0]->Sent.empty());
      EXPECT_TRUE(d->RequestFlag);
      EXPECT_EQ(ModbusTcpBusOwner, nullptr);
      EXPECT_FALSE(d->Ports[kStatus]->Pins[kBSY]->GetLogic());
      d->DataPort()->Pins.back()->SetValue(9);
      d->MachEsJetzt();
      const std::string sent = TestNet().Links[0]->Sent;
      // 12 bytes are the 7 of the header plus the 5 of a single write; code 16 with two registers
      // gives 17. In both, the last two bytes are the value 9.
      ASSERT_GE(sent.size(), 12u);
      EXPECT_EQ(sent.substr(sent.size() - 2), std::string("\0\x09", 2));
      EXPECT_FALSE(d->RequestFlag);
      d->SimStop();
      netlinks::DeactivateAndClear();
    }
  }
}

// ---- TCP against real peers ----

class ModbusTcp : public NetTest {
 protected:
  // Gives a configured device that is not started yet, so a test can still set the start address
  // and the pins. The function code goes to BuildPins because it decides how many pins there are
  // and how they are named.
  template <class T>
  std::unique_ptr<T> Device(std::uint16_t port, int channels = 1, int timeout = 1000) {
    auto d = std::make_unique<T>();
    d->Options.Port = port;
    d->Options.TimeOut = timeout;
    d->DataPort()->BuildPins(d->FunctionCode, channels);
    d->RebuildPinList();
    return d;
  }
  // The send clock high for a step, then low for a step: one falling edge.
  static void Pulse(TModbusTCP& d) {
    SetPin(d, kControl, 0, true);
    d.MachEsJetzt();
    SetPin(d, kControl, 0, false);
    d.MachEsJetzt();
  }
  // A whole transaction: the edge, the request, the reply.
  static void Transact(TModbusTCP& d) {
    Pulse(d);
    // The edge only marks the request as wanted; sending starts in a later step. A failed
    // assertion leaves this helper but not the calling test.
    ASSERT_TRUE(d.RequestFlag);
    // Both conditions are needed. Before sending, the bus does not belong to d yet, but the flag
    // is still set; after sending, the flag is clear, but d holds the bus until the reply or the
    // time-out.
    EXPECT_TRUE(RunUntil([&] { return !d.RequestFlag && ModbusTcpBusOwner != &d; }, [&] { d.MachEsJetzt(); }))
        << "the transaction did not end";
  }
  static Extended Err(TModbusTCP& d) { return PinOf(d, kStatus, kERR).GetValue(); }
  static std::vector<Extended> Data(TModbusTCP& d) {
    std::vector<Extended> v;
    for (auto& p : d.Ports[kData]->Pins) v.push_back(p->GetValue());
    return v;
  }
};

TEST_F(ModbusTcp, HoldingRegistersAreReadAfterAFallingClock) {
  TModbusPeer peer;
  peer.With([](modbus_mapping_t& m) {
    for (int i = 0; i < 3; ++i) m.tab_registers[i] = static_cast<std::uint16_t>(i + 1);
    return 0;
  });
  auto d = Device<TModbus_ReadRegs>(peer.Port(), 3);
  d->SimStart();
  // A value no transaction would leave behind, so the 0 below proves that success clears ERR.
  PinOf(*d, kStatus, kERR).SetValue(99);
  Transact(*d);
  EXPECT_EQ(Data(*d), (std::vector<Extended>{1, 2, 3}));
  EXPECT_EQ(Err(*d), 0);
  EXPECT_FALSE(PinOf(*d, kStatus, kBSY).GetLogic());
  EXPECT_TRUE(PinOf(*d, kStatus, kCN).GetLogic());
  // Beyond the server's map: an exception, the pins as they were.
  d->StartAddress = 99;
  // Start 99 with three channels asks for the addresses 98 to 100. The server answers with
  // exception 2, shown as 256 + 2 = 258.
  Transact(*d);
  EXPECT_EQ(Err(*d), 258);
  EXPECT_EQ(Data(*d), (std::vector<Extended>{1, 2, 3}));
  d->SimStop();
}

TEST_F(ModbusTcp, EveryWriteCodeLandsInTheServersMap) {
  TModbusPeer peer;
  auto coil = Device<TModbus_WriteSingleCoil>(peer.Port());
  coil->StartAddress = 3;
  auto reg = Device<TModbus_WriteSingleReg>(peer.Port());
  reg->StartAddress = 4;
  auto coils = Device<TModbus_WriteCoils>(peer.Port(), 10);
  coils->StartAddress = 11;
  auto regs = Device<TModbus_WriteRegs>(peer.Port(), 2);
  regs->StartAddress = 21;
  PinOf(*coil, kData, 0).SetLogic(true);
  PinOf(*reg, kData, 0).SetValue(1234);
  PinOf(*coils, kData, 0).SetLogic(true);
  PinOf(*coils, kData, 9).SetLogic(true);
  PinOf(*regs, kData, 0).SetValue(7);
  PinOf(*regs, kData, 1).SetValue(65535);
  // The casts give the list one element type; four different pointer types would not deduce. The
  // devices run one after another, each ending its transaction before the next starts.
  for (TModbusTCP* d : {static_cast<TModbusTCP*>(coil.get()), static_cast<TModbusTCP*>(reg.get()),
                        static_cast<TModbusTCP*>(coils.get()), static_cast<TModbusTCP*>(regs.get())}) {
    SCOPED_TRACE(d->Name);
    d->SimStart();
    Transact(*d);
    EXPECT_EQ(Err(*d), 0);
  }
  peer.With([](modbus_mapping_t& m) {
    // Start addresses count from 1 and the map from 0: coil 3 is tab_bits[2], register 4 is
    // tab_registers[3], and the ten coils from 11 are tab_bits[10] to [19].
    EXPECT_EQ(m.tab_bits[2], 1);
    EXPECT_EQ(m.tab_registers[3], 1234);
    EXPECT_EQ(m.tab_bits[10], 1);
    // The second of the ten coils was left off, which shows that the block is packed by channel
    // and not switched on as a whole.
    EXPECT_EQ(m.tab_bits[11], 0);
    EXPECT_EQ(m.tab_bits[19], 1);
    EXPECT_EQ(m.tab_registers[20], 7);
    EXPECT_EQ(m.tab_registers[21], 65535);
    return 0;
  });
  for (TModbusTCP* d : {static_cast<TModbusTCP*>(coil.get()), static_cast<TModbusTCP*>(reg.get()),
                        static_cast<TModbusTCP*>(coils.get()), static_cast<TModbusTCP*>(regs.get())})
    d->SimStop();
}

TEST_F(ModbusTcp, SecondDeviceWaitsWhileTheFirstAwaitsItsReply) {
  TPeerListener holding;
  TModbusPeer peer;
  peer.With([](modbus_mapping_t& m) { return m.tab_registers[0] = 42; });
  auto first = Device<TModbus_ReadRegs>(holding.Port());
  auto second = Device<TModbus_ReadRegs>(peer.Port());
  first->SimStart();
  // The test holds the server end of this connection itself, so it decides when the first device
  // gets its reply and for how long the bus stays taken.
  TPeerSocket server = holding.Accept();
  second->SimStart();
  Pulse(*first);
  first->MachEsJetzt();
  ASSERT_EQ(ModbusTcpBusOwner, first.get());
  const std::string request = server.ReceiveBytes(12);
  ASSERT_EQ(request.size(), 12u);
  Pulse(*second);
  // These steps find the bus taken: nothing reaches the peer and BSY stays low, but the request
  // flag survives. That is what lets the second device go later without a new clock edge.
  for (int i = 0; i < 5; ++i) second->MachEsJetzt();
  EXPECT_EQ(peer.Requests(), 0);
  EXPECT_FALSE(PinOf(*second, kStatus, kBSY).GetLogic());
  EXPECT_TRUE(second->RequestFlag);
  // The reply is released: the first ends, then the second goes.
  server.Send(request.substr(0, 2) + std::string("\0\0\0\5\xFF\3\2\0\x11", 9));
  ASSERT_TRUE(RunUntil([&] { return ModbusTcpBusOwner != first.get(); }, [&] { first->MachEsJetzt(); }));
  // The reply carries one register, 0x0011, which is 17. Its length 5 covers unit, function, byte
  // count and the two data bytes.
  EXPECT_EQ(Data(*first), std::vector<Extended>{17});
  ASSERT_TRUE(
      RunUntil([&] { return !second->RequestFlag && ModbusTcpBusOwner == nullptr; }, [&] { second->MachEsJetzt(); }));
  EXPECT_EQ(Data(*second), std::vector<Extended>{42});
  first->SimStop();
  second->SimStop();
}

TEST_F(ModbusTcp, MalformedRepliesLeaveThePins) {
  struct TCase {
    const char* What;
    // The reply after the echoed transaction id; "+" marks the other transaction's id.
    std::string Reply;
    // 512 marks a reply that does not fit, the same code the PDU parser gives. The reply cut short
    // gets it too: its length promises 7 bytes and 4 arrive.
    Extended Err;
    // 9 is the value set on the pins before the request, so {9, 9} means that the bad reply
    // changed neither of them.
    std::vector<Extended> Data;
  } cases[] = {
      {"a normal reply", std::string("\0\0\0\7\1\3\4\0\1\0\2", 11), 0, {1, 2}},
      {"cut short", std::string("\0\0\0\7\1\3\4\0", 8), 512, {9, 9}},
      {"length beyond a frame", std::string("\0\0\1\0\1\3\4\0\1\0\2", 11), 512, {9, 9}},
      {"length too small", std::string("\0\0\0\1\1", 5), 512, {9, 9}},
      {"byte count of another request", std::string("\0\0\0\5\1\3\2\0\1", 9), 512, {9, 9}},
      {"another function", std::string("\0\0\0\7\1\4\4\0\1\0\2", 11), 512, {9, 9}},
      {"another transaction first, dropped",
       std::string("+\0\0\0\7\1\3\4\0\5\0\5", 12) + "=" + std::string("\0\0\0\7\1\3\4\0\1\0\2", 11), 0, {1, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TPeerListener listener;
    auto d = Device<TModbus_ReadRegs>(listener.Port(), 2, 200);
    d->SimStart();
    TPeerSocket server = listener.Accept();
    for (auto& p : d->Ports[kData]->Pins) p->SetValue(9);
    Pulse(*d);
    d->MachEsJetzt();
    // The request has to be read first, since a reply counts only with the transaction id of this
    // very request.
    const std::string request = server.ReceiveBytes(12);
    ASSERT_EQ(request.size(), 12u);
    const std::string tid = request.substr(0, 2);
    std::string other = tid;
    // Changes the low byte of the id, so the first of the two replies belongs to no open request.
    other[1] = static_cast<char>(other[1] + 1);
    std::string reply;
    if (c.Reply[0] == '+') {
      // Both replies go out in one send and can arrive together. The device must step over exactly
      // the first one, with the values 5, 5, to find its own behind it.
      const std::size_t cut = c.Reply.find('=');
      reply = other + c.Reply.substr(1, cut - 1) + tid + c.Reply.substr(cut + 1);
    } else {
      reply = tid + c.Reply;
    }
    server.Send(reply);
    ASSERT_TRUE(RunUntil([&] { return ModbusTcpBusOwner == nullptr; }, [&] { d->MachEsJetzt(); }));
    EXPECT_EQ(Err(*d), c.Err);
    EXPECT_EQ(Data(*d), c.Data);
    EXPECT_FALSE(PinOf(*d, kStatus, kBSY).GetLogic());
    d->SimStop();
  }
}

TEST_F(ModbusTcp, ReplyWithAForeignIdIsDroppedAndTheWaitGoesOn) {
  TPeerListener listener;
  auto d = Device<TModbus_ReadRegs>(listener.Port(), 1, 300);
  d->SimStart();
  TPeerSocket server = listener.Accept();
  PinOf(*d, kData, 0).SetValue(9);
  const std::string body("\0\0\0\5\xFF\3\2\0\x11", 9);
  const auto foreign = [](std::string id) {
    // Flipping a bit always gives a different id. The argument is a copy, so the caller's id stays
    // usable for the matching reply.
    id[1] = static_cast<char>(id[1] ^ 0x40);
    return id;
  };
  // Starts a transaction, checks that the device now holds the bus, and returns the id that a
  // matching reply must carry.
  const auto request = [&] {
    Pulse(*d);
    d->MachEsJetzt();
    EXPECT_EQ(ModbusTcpBusOwner, d.get());
    return server.ReceiveBytes(12).substr(0, 2);
  };
  // A foreign reply, then the matching one in a later step: the first is dropped, the second taken.
  std::string id = request();
  server.Send(foreign(id) + body);
  d->MachEsJetzt();
  EXPECT_EQ(ModbusTcpBusOwner, d.get()) << "a foreign reply ends nothing";
  EXPECT_TRUE(PinOf(*d, kStatus, kBSY).GetLogic());
  EXPECT_EQ(PinOf(*d, kData, 0).GetValue(), 9);
  server.Send(id + body);
  ASSERT_TRUE(RunUntil([&] { return ModbusTcpBusOwner == nullptr; }, [&] { d->MachEsJetzt(); }));
  EXPECT_EQ(Err(*d), 0);
  EXPECT_EQ(Data(*d), std::vector<Extended>{17});
  // Only a foreign reply: the response time-out ends the wait, and the next request goes out.
  PinOf(*d, kData, 0).SetValue(9);
  id = request();
  server.Send(foreign(id) + body);
  ASSERT_TRUE(RunUntil([&] { return ModbusTcpBusOwner == nullptr; }, [&] { d->MachEsJetzt(); }));
  // 5 is the code of the time-out. The dropped reply does not count as malformed, which would have
  // been 512.
  EXPECT_EQ(Err(*d), 5.0L);
  EXPECT_FALSE(PinOf(*d, kStatus, kBSY).GetLogic());
  EXPECT_EQ(Data(*d), std::vector<Extended>{9});
  // The request after the time-out shows that the foreign reply leaves nothing behind that would
  // disturb the next transaction.
  id = request();
  server.Send(id + body);
  ASSERT_TRUE(RunUntil([&] { return ModbusTcpBusOwner == nullptr; }, [&] { d->MachEsJetzt(); }));
  EXPECT_EQ(Err(*d), 0);
  EXPECT_EQ(Data(*d), std::vector<Extended>{17});
  d->SimStop();
}

// ---- TCP without a peer, on the virtual clock ----

TVirtualClockStart ModbusClockAt(int s) { return {0, 0, 0, WallClockMsOfLocal(2026, 3, 2, 10, 0, s)}; }

class ModbusFake : public HwTest {
 protected:
  netlinks::TRegistriesScope registries_;
};

TEST_F(ModbusFake, UnconnectedShowsItInEveryStepAndRetriesAtSeconds0And30) {
  // A cycle is 250 ms, so 280 cycles are 70 s from 10:00:05 to 10:01:15. Seconds 30 and 0 are
  // passed once each.
  TVirtualClockScope clock(250'000'000, ModbusClockAt(5));
  TModbus_ReadRegs d;
  d.SimStart();
  ASSERT_EQ(TestNet().ConnectAttempts.size(), 1u);
  std::vector<int> seconds;
  for (int cycle = 0; cycle < 280; ++cycle) {
    clock->AdvanceCycle();
    // Compared after the step to notice a new attempt. Four cycles fall into the same second, yet
    // the expected list holds 30 and 0 once each, so a second brings one attempt.
    const std::size_t before = TestNet().ConnectAttempts.size();
    // Toggles the clock in every cycle, so falling edges keep coming while there is no connection;
    // none of them may set RequestFlag.
    SetPin(d, kControl, 0, cycle % 2 == 0);
    d.MachEsJetzt();
    ASSERT_EQ(PinOf(d, kStatus, kERR).GetValue(), 768) << cycle;
    if (TestNet().ConnectAttempts.size() > before) seconds.push_back(Clock().LocalNow().Second);
  }
  EXPECT_EQ(seconds, (std::vector<int>{30, 0}));
  EXPECT_FALSE(d.RequestFlag) << "the clock is not sampled while unconnected";
  d.SimStop();
}

TEST_F(ModbusFake, SilentServerEndsTheWaitAndFreesTheBus) {
  for (int timeout : {50, 0}) {
    SCOPED_TRACE(timeout);
    TestNet().Reset();
    TestNet().AcceptConnect = [](const std::string&, std::uint16_t) { return true; };
    TVirtualClockScope clock(1'000'000);
    TModbus_ReadRegs a, b;
    a.Options.TimeOut = timeout;
    // Another port gives b a link of its own. Links are kept in the order of the starts, so index
    // 0 is a and index 1 is b.
    b.Options.Port = 503;
    a.SimStart();
    b.SimStart();
    a.RequestFlag = b.RequestFlag = true;
    a.MachEsJetzt();
    ASSERT_EQ(ModbusTcpBusOwner, &a);
    EXPECT_TRUE(PinOf(a, kStatus, kBSY).GetLogic());
    b.MachEsJetzt();
    EXPECT_TRUE(TestNet().Links.at(1)->Sent.empty());
    // The step ends with the time-out: the clock edge in it is not seen.
    SetPin(a, kControl, 0, true);
    a.MachEsJetzt();
    // The test never advances the clock itself, yet one step is enough for both time-outs, 50 and
    // 0.
    EXPECT_EQ(PinOf(a, kStatus, kERR).GetValue(), 5.0L);
    EXPECT_FALSE(PinOf(a, kStatus, kBSY).GetLogic());
    EXPECT_EQ(ModbusTcpBusOwner, nullptr);
    b.MachEsJetzt();
    // Its request was still pending, so b sends in its first step after the bus is free: 12 bytes,
    // a complete read request.
    EXPECT_EQ(TestNet().Links.at(1)->Sent.size(), 12u);
    a.SimStop();
    b.SimStop();
    netlinks::DeactivateAndClear();
  }
}

// ---- dialog ----

// The dialog as it opens, in German.
void OpenDialog(TModbus_ReadRegs& d) {
  // The language is global and stays set after the call, so a test that depends on another one has
  // to choose it itself.
  globals::LanguageIndex = 0;
  if (!TranslationTableExists()) BuildTranslationTable();
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
  d.KonfigDlg->FitToRows();
}

TEST_F(ModbusFake, DialogRowsAndChannels) {
  TModbus_ReadRegs d;
  OpenDialog(d);
  d.Channels = 5;
  // Applies the changed channel count to the port. NumOutputs is 1 with five data pins, so it does
  // not follow the channels.
  d.setKonfigData();
  EXPECT_EQ(d.DataPort()->Pins.size(), 5u);
  EXPECT_EQ(d.NumOutputs, 1);
  // Destroys the dialog while the device that created it still exists.
  d.KonfigDlg.reset();
}

TEST_F(ModbusFake, ScreenshotOfTheDialog) {
  TModbus_ReadRegs d;
  OpenDialog(d);
  EXPECT_TRUE(SaveScreenshot(DialogWindow(*d.KonfigDlg), "modbus-tcp-dialog.png"));
  d.KonfigDlg.reset();
}

}  // namespace

