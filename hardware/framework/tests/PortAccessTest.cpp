// The port layer on the fakes: the permission map, the grant, the three paths
// of the port routines, and the port drivers on top of them.
#include "testsupport/hardware/HwFixtures.h"

#include <fstream>

#include "core/Platine.h"
#include "testsupport/hardware/RecordCopy.h"
#include "testsupport/platform/TempDir.h"

namespace {

using TCall = TFakePortMap::TCall;

// The map has one bit per port, and a cleared bit grants it: byte = port >> 3, bit = port & 7.
// Ports 0x378 to 0x37A are bits 0 to 2 of byte 0x6F, so 0xFF becomes 0xF8. The range 0x37E to
// 0x381 crosses a byte border: bits 6 and 7 of 0x6F give 0x3F, bits 0 and 1 of 0x70 give 0xFC. A
// range whose last port lies below its first succeeds without a call.
TEST_F(HwTest, SetPortAccessTouchesEachMapByteOnce) {
  struct TCase {
    std::uint16_t First, Last;
    std::vector<TCall> Calls;
  } cases[] = {
      {0x378, 0x37A, {{TCall::Get, 0x6F, 0xFF}, {TCall::Set, 0x6F, 0xF8}}},
      {0x37E, 0x381, {{TCall::Get, 0x6F, 0xFF}, {TCall::Set, 0x6F, 0x3F}, {TCall::Get, 0x70, 0xFF}, {TCall::Set, 0x70, 0xFC}}},
      {5, 4, {}},
  };
  for (const TCase& c : cases) {
    // Both non-empty cases change byte 0x6F and expect to read 0xFF there, so each case needs a
    // fresh map and an empty call list.
    TestPortMap().Reset();
    NT40().OpenDevice();
    EXPECT_EQ(NT40().SetPortAccess(c.First, c.Last, true), 0);
    EXPECT_EQ(TestPortMap().Calls, c.Calls) << std::hex << c.First;
    NT40().CloseDevice();
  }
}

// The device is never opened here. SetPortAccess has to give up before its first map call, hence
// the empty call list at the end.
TEST_F(HwTest, MapCallsOnAClosedDeviceFail) {
  std::uint8_t value = 0;
  EXPECT_EQ(NT40().SetMapByte(1, 0), 9997);
  EXPECT_EQ(NT40().GetMapByte(1, value), 9997);
  EXPECT_EQ(NT40().ActivateMap(), 9997);
  EXPECT_EQ(NT40().SetPortAccess(0x378, 0x37A, true), 9997);
  EXPECT_TRUE(TestPortMap().Calls.empty());
}

// Both ports are opened in the map, but the direct grant reaches only up to 0x3FF, so ActivateMap
// asks for 0x378 alone. Reading 0x778 then yields 3 instead of the 0x43 held by the fake, and the
// single log entry is the read of 0x378.
TEST_F(HwTest, OnlyGrantedPortsAreReachedDirectly) {
  TestPortIo().Ports[0x378] = 0x42;
  TestPortIo().Ports[0x778] = 0x43;
  NT40().OpenDevice();
  NT40().SetPortAccess(0x378, 0x378, true);
  NT40().SetPortAccess(0x778, 0x778, true);
  EXPECT_EQ(NT40().ActivateMap(), 0);
  // Set by hand because no driver is started here; in the tests with drivers the start decides
  // this flag.
  DirectPortAccess = true;
  EXPECT_EQ(TestPortGrant().Calls, (std::vector<TFakePortGrant::TCall>{{0x378, 1}}));
  EXPECT_EQ(ReadPortByte(0x378), 0x42);
  EXPECT_EQ(ReadPortByte(0x778), 3);  // neither path for a port above 0x3FF
  EXPECT_EQ(TestPortIo().Log.size(), 1u);
}

// With the grant refused, starting the driver must leave DirectPortAccess off, and reads give the
// substitute value 3 without touching the port fake. The second driver checks that a later start
// does not turn the flag on while the map still holds the refused ports.
TEST_F(HwTest, RefusedGrantFallsBack) {
  TestPortGrant().Succeeds = false;
  auto lpt = MakeHost("TLPTInterface");
  lpt->Driver->BaseAddress = 0x378;
  TRecordingDialogs dialogs;
  lpt->SimStart();
  EXPECT_FALSE(DirectPortAccess);
  EXPECT_EQ(ReadPortByte(0x379), 3);
  // A driver keeping the base request afterwards: the map still asks for the refused ports.
  TTestDriver plain;
  plain.SimStart();
  EXPECT_FALSE(DirectPortAccess);
  EXPECT_EQ(ReadPortByte(0x379), 3);
  EXPECT_TRUE(TestPortIo().Log.empty());
  plain.SimStop();
  lpt->SimStop();
}

TEST_F(HwTest, DevPortBackendUsesThePortAsOffset) {
  TTempDir dir;
  const auto file = dir / "port";
  {
    // The inner block closes the stream, so all the zeros are in the file before the library opens
    // it.
    std::ofstream out(file, std::ios::binary);
    const std::string zeros(65536, '\0');
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  portio::SetDevPortPath(file.string());
  ASSERT_TRUE(LoadTVicPortLibrary());
  WritePortByte(0x378, 0x55);
  WritePortWord(0x37A, 0x1234);
  EXPECT_EQ(ReadPortByte(0x378), 0x55);
  EXPECT_EQ(ReadPortWord(0x37A), 0x1234);
  UnloadPortLibrary();
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[0x378]), 0x55);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[0x37A]), 0x34);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[0x37B]), 0x12);
  EXPECT_TRUE(TestPortIo().Log.empty());
}

// ---- the port drivers ----

// A hardware component with its driver at the address, the driver started.
std::unique_ptr<TBTHardware> Started(const std::string& driverClass, std::uint16_t address) {
  // The address must be in place before UpdatePorts and the start. Only the driver is started, not
  // the host, so the caller ends with SimStop on the driver.
  auto hw = MakeHost(driverClass);
  hw->Driver->BaseAddress = address;
  hw->Driver->UpdatePorts();
  hw->Driver->SimStart();
  return hw;
}

// Control: 0xA5 is 1010 0101 and 0xAE is 1010 1110, so the upper four bits survive the write. Bits
// 1 to 3 all end up set although two of the three pins are low, because a printer port inverts the
// lines of bits 1 and 3 but not that of bit 2. Status: Busy is bit 7, also inverted, so 0x80 reads
// as 0 and 0x00 as 5 volts.
TEST_F(HwTest, PrinterPortControlAndStatus) {
  TFakePortIo& io = TestPortIo();
  auto hw = Started("TLPTInterface", 0x378);
  TIOInterface& d = *hw->Driver;
  ASSERT_TRUE(DirectPortAccess);
  io.Ports[0x37A] = 0xA5;
  d.SetPinValue(8, 0);
  d.SetPinValue(9, 5.0L);
  d.SetPinValue(10, 0);
  d.MachEsJetzt();
  EXPECT_EQ(io.Ports[0x37A], 0xAE);
  struct TCase {
    std::uint8_t Status;
    Extended Busy;
  } cases[] = {{0x80, 0}, {0x00, 5.0L}};
  for (const TCase& c : cases) {
    io.Ports[0x379] = c.Status;
    d.MachEsJetzt();
    EXPECT_EQ(d.GetInputValue(4), c.Busy);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.GetInputValue(i), 0.0L);
  }
  d.SimStop();
}

// Pin 8 is the clock. Of the levels 0, 5, 0 only the last step is a fall, so exactly one byte goes
// out, with bit 0 set from pin 0. Comparing the whole log also rules out a write at the start or
// on the rising clock.
TEST_F(HwTest, WriteRegisterTransfersOnFallingClock) {
  TFakePortIo& io = TestPortIo();
  auto hw = Started("TwPort", 0x300);
  TIOInterface& d = *hw->Driver;
  d.SetPinValue(0, 5.0L);
  for (Extended clock : {0.0L, 5.0L, 0.0L}) {
    d.SetPinValue(8, clock);
    d.MachEsJetzt();
  }
  EXPECT_EQ(io.Log, (std::vector<TPortAccess>{{TPortAccess::OutByte, 0x300, 0x01}}));
  d.SimStop();
}

// The substitute value 3 is binary 0000 0011, so the first two outputs show 5 volts and the other
// six 0. Both drivers fail to get access, yet only the first one started, r, names the warning.
TEST_F(HwTest, ReadRegisterWithoutAccessShowsThree) {
  TestPortGrant().Succeeds = false;
  TRecordingDialogs dialogs;
  auto r = MakeHost("TrPort");
  auto w = MakeHost("TwPort16");
  for (TBTHardware* hw : {r.get(), w.get()}) {
    hw->Driver->BaseAddress = 0x300;
    hw->Driver->UpdatePorts();
    hw->SimStart();
  }
  // One warning per run, however many drivers start without access.
  ASSERT_EQ(dialogs.Requests.size(), 1u);
  EXPECT_EQ(dialogs.Requests[0].Text, "Port access failed!");
  EXPECT_EQ(dialogs.Requests[0].Caption, r->Driver->Name);
  TIOInterface& d = *r->Driver;
  d.SetPinValue(0, 5.0L);
  d.SetPinValue(0, 0.0L);
  d.MachEsJetzt();
  const Extended expected[8] = {5, 5, 0, 0, 0, 0, 0, 0};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(d.GetInputValue(n), expected[n]) << n;
  // The flag that holds back further warnings has to be cleared once both have stopped, or the
  // next run would fail silently.
  for (TBTHardware* hw : {r.get(), w.get()}) hw->SimStop();
  EXPECT_FALSE(PortWarningShown);
}

// The model gets a twelfth output and is written with it. Reading that record into a fresh
// interface must leave 11 outputs and the 5 inputs, with the pin list and NumOutputs in agreement.
TEST_F(HwTest, OldPrinterRecordDropsTheStrobePin) {
  TLPTInterface model;
  model.Ports[0]->AddPin("Pin 1 - STROBE", "STR", 0, 5.0L, false).Direction = 1;
  model.RebuildPinList();
  TLPTInterface lpt;
  CopyRecord(model, lpt);
  EXPECT_EQ(lpt.Ports[0]->PinCount(), 11);
  EXPECT_EQ(lpt.InputPinCount(), 5);
  EXPECT_EQ(lpt.NumOutputs, 11);
}

}  // namespace
