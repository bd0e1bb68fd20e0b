// The Oak sensor and I/O modules on the fake HID backend and a virtual clock:
// every kind's conversions, the read intervals, the relay and digital I/O
// output reports, the module registers at start and stop, and the records.
#include "testsupport/hardware/HwFixtures.h"

#include "hardware/boards/IO_Toradex_Oak_Sensors.h"
#include "hardware/boards/Vendor.h"
#include "platform/Clock.h"
#include "testsupport/platform/FakeDevices.h"

namespace {

using TReport = std::vector<std::uint8_t>;

// The virtual clock is a member, so it is in place before SetUp and for the whole test. Read
// intervals then depend only on what a test advances, not on how fast the machine runs.
class OakModules : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    RegisterVendorDrivers(ClassRegistry());
  }
  // A driver of the class on a fake module of its product id, started.
  std::unique_ptr<THID_OAK> Started(const char* cls) {
    // The cast is unchecked, so the name must be that of an Oak driver. release() hands the object
    // over to the pointer returned here.
    std::unique_ptr<THID_OAK> d(static_cast<THID_OAK*>(ClassRegistry().CreateObject(cls).release()));
    // A module is added only when none is staged. A test can thus set up its own first, and a loop
    // over classes must reset the backend or the next driver would meet a module with the previous
    // product id.
    if (TestHid().Devices.empty()) TestHid().Add(kOakVendor, d->ProductId(), "Oak");
    d->SimPrepare();
    d->SimStart();
    return d;
  }
  // Needs a staged module: front() on an empty list is undefined.
  TFakeHidState& Module() { return *TestHid().Devices.front(); }
  // A 32-byte input report with the 16-bit words from byte 3 on.
  static TReport Words(std::initializer_list<std::uint16_t> words) {
    // Words go in low byte first: 29815 is 0x7477, so as the second word it puts 0x77 in byte 5
    // and 0x74 in byte 6. Nothing checks the length; 14 words are the most that fit.
    TReport r(32, 0);
    std::size_t at = 3;
    for (std::uint16_t w : words) {
      r[at++] = static_cast<std::uint8_t>(w & 0xFF);
      r[at++] = static_cast<std::uint8_t>(w >> 8);
    }
    return r;
  }
  static std::vector<double> Values(THID_OAK& d) {
    std::vector<double> v;
    for (const auto& p : d.Ports.front()->Pins) v.push_back(static_cast<double>(p->GetValue()));
    return v;
  }
  TVirtualClockScope clock_;
};

// The rows pin down the sign as well as the scale. 0xFC18 is -1000 as a signed word and gives -1
// for TOak_Acc and TOak_10V, while 40000 for TOak_MagR stays positive. In the short report only
// 0x2710 = 10000 is a whole word and gives 10; the lone byte 0x20 after it changes nothing.
TEST_F(OakModules, EveryKindConvertsItsReport) {
  const struct {
    const char* Class;
    TReport Report;
    std::vector<double> Values;
  } cases[] = {
      {"TOak_Feuchte", Words({4500, 29815}), {0.45, 298.15}},
      {"TOak_Pressure", Words({10132, 2981}), {101320, 298.1}},
      {"TOak_Lux", Words({750}), {750}},
      {"TOak_Distance", Words({12345}), {1.2345}},
      {"TOak_Motion", Words({1}), {1}},
      {"TOak_420mA", Words({12000}), {12}},
      {"TOak_Tilt", Words({9810, 15708, 31416}), {9.81, 1.5708, 3.1416}},
      {"TOak_Acc", Words({0xFC18, 1000, 0x8000}), {-1, 1, -32.768}},
      {"TOak_MagR", Words({31416, 40000, 1}), {3.1416, 40000, 1}},
      {"TOak_10V", Words({0xFC18, 10000, 0, 1, 2, 3, 4, 0xD8F0}), {-1, 10, 0, 0.001, 0.002, 0.003, 0.004, -10}},
      {"TOak_OptoIn", {0, 0, 0, 0b10000101}, {5, 0, 5, 0, 0, 0, 0, 5}},
      // A short report sets only the values whose bytes came.
      {"TOak_Tilt", TReport{0, 0, 0, 0x10, 0x27, 0x20}, {10, 0, 0}},
  };
  for (const auto& c : cases) {
    TestHid().Reset();
    auto d = Started(c.Class);
    Module().Push(c.Report);
    d->MachEsJetzt();
    const std::vector<double> got = Values(*d);
    // Stops here on a wrong pin count, because the loop below indexes the expected values by pin.
    ASSERT_EQ(got.size(), c.Values.size()) << c.Class;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.Values[i], 1e-9) << c.Class << " pin " << i;
    d->SimStop();
  }
}

// The humidity sensor reads once per 1000 ms. After the read at 1000 ms the tick wraps at 1600 ms,
// so the next read comes at 2600 ms instead of 2000 ms.
TEST_F(OakModules, SlowSensorsReadByIntervalAndATickWrapRestartsIt) {
  TVirtualClockStart start;
  start.Tick = 0xFFFFFFFFu - 1599;  // wraps 1600 ms after the start
  TVirtualClockScope clock(1'000'000, start);
  auto d = Started("TOak_Feuchte");
  const auto cycle = [&](std::int64_t ms, std::uint16_t rh) {
    clock->Advance(ms * 1'000'000);
    // A cycle inside the interval may leave its report unread. Clearing the queue makes sure that
    // a later read gets the value of its own cycle, not an older one.
    Module().InputReports.clear();
    Module().Push(Words({rh, 0}));
    d->MachEsJetzt();
    return Values(*d)[0];
  };
  EXPECT_DOUBLE_EQ(cycle(0, 1000), 0.1) << "the first cycle reads";
  EXPECT_DOUBLE_EQ(cycle(999, 2000), 0.1);
  EXPECT_DOUBLE_EQ(cycle(1, 3000), 0.3);
  // The tick wraps 600 ms later: the interval starts again there.
  EXPECT_DOUBLE_EQ(cycle(600, 4000), 0.3);
  EXPECT_DOUBLE_EQ(cycle(999, 5000), 0.3);
  EXPECT_DOUBLE_EQ(cycle(1, 6000), 0.6);
}

// The acceleration sensor looks for product id 10, the same as the tilt sensor, so both list the
// same module. The modules with ids 4106 and 1 must not show up in either list.
TEST_F(OakModules, CaptionsIdsAndTheAccelerationSensorsReducedProductId) {
  TestHid().Add(kOakVendor, 10, "Tilt");
  TestHid().Add(kOakVendor, 4106, "Unreduced");
  TestHid().Add(kOakVendor, 1, "Humidity");
  TOak_Acc acc;
  TOak_Tilt tilt;
  EXPECT_EQ(acc.ProductId(), 10);
  EXPECT_EQ(acc.Name, "Toradex Oak\rAcceleration Sensor");
  acc.getKonfigData();
  tilt.getKonfigData();
  EXPECT_EQ(acc.DeviceNames, tilt.DeviceNames);
  ASSERT_EQ(acc.DeviceNames.size(), 2u);
  EXPECT_EQ(acc.DeviceNames[1], "Maker: Tilt");
  THID_OAK base;
  EXPECT_EQ(base.Name, "Toradex Oak");
  EXPECT_TRUE(base.Ports.empty());
  const TBytes stored = ::Written([&](TStream& s, TWriter& w) { acc.writeToStream(s, w); });
  // The record ends with the product id, low byte first: 0x0A, 0x00 is 10.
  EXPECT_EQ(TBytes(stored.end() - 4, stored.end()), (TBytes{0x67, 0x1B, 0x0A, 0x00}));
}

// Pin n travels in byte n + 1 of the output report, so pin 2 sets byte 3. The first cycle writes
// nothing, as all relays are still off.
TEST_F(OakModules, RelaysWriteOnlyWhenAStateChanges) {
  auto d = Started("TOak_Relais");
  auto& pins = d->Ports.front()->Pins;
  d->MachEsJetzt();
  EXPECT_TRUE(Module().TakeWritten().empty());
  pins[2]->SetLogic(true);
  d->MachEsJetzt();
  EXPECT_EQ(Module().TakeWritten(), (std::vector<TReport>{{0, 0, 0, 1, 0}}));
  d->MachEsJetzt();
  EXPECT_TRUE(Module().TakeWritten().empty());
  pins[0]->SetLogic(true);
  pins[2]->SetLogic(false);
  // Two pins changed between cycles go out together in one report.
  d->MachEsJetzt();
  EXPECT_EQ(Module().TakeWritten(), (std::vector<TReport>{{0, 1, 0, 0, 0}}));
}

TEST_F(OakModules, StartAndStopSetTheModuleRegisters) {
  TestHid().Add(kOakVendor, 16, "DIO");
  TOak_DIO d;
  // Directions and modes are set before the start, because that is when they are written to the
  // module.
  d.Ports[2]->Pins[1]->Mode1 = 1;  // C1 open drain
  d.Ports[1]->Pins[7]->Direction = 1;
  d.SimPrepare();
  d.SimStart();
  std::vector<std::pair<int, int>> regs;
  for (const auto& f : Module().FeatureLog) {
    EXPECT_EQ(f.size(), 33u);
    EXPECT_EQ(f[3], 1);
    // Byte 4 holds the register and byte 6 its value; the pairs are compared in the order sent.
    regs.emplace_back(f[4], f[6]);
  }
  // Registers 2 to 4 take the directions of the three ports, one bit per pin with 1 for an output:
  // 0xF0 is the first port's default of pins 4 to 7. Registers 5 to 7 take the modes the same way,
  // so open drain on C1 gives 0x02.
  EXPECT_EQ(regs, (std::vector<std::pair<int, int>>{{1, 1}, {2, 0xF0}, {5, 0}, {3, 0x80}, {6, 0}, {4, 0xFF}, {7, 0x02}}));
  EXPECT_EQ(Module().Flushes, 1);
  d.SimStop();
  // The stop ends by writing 0 to register 1, which the start had set to 1.
  EXPECT_EQ(Module().FeatureLog.back(), ([] {
              TReport r(33, 0);
              r[3] = 1;
              r[4] = 1;
              return r;
            })());
  EXPECT_EQ(Module().OpenCount, 0);
}

// Input reports carry the three ports in bytes 3, 4 and 5, but output reports put the first port
// in byte 1 and the third in byte 5. Pin C2 is therefore 0x04 in byte 5, and pin 5 of the first
// port is 0x20 in byte 1.
TEST_F(OakModules, DigitalIoReadsInputsAndWritesOutputsOnChange) {
  auto d = Started("TOak_DIO");
  d->Ports[2]->Pins[2]->SetLogic(true);  // C2
  Module().Push({0, 0, 0, 0b00000101, 0xFF, 0});
  d->MachEsJetzt();
  EXPECT_EQ(Module().TakeWritten(), (std::vector<TReport>{{0, 0, 0, 0, 0, 0x04, 0}}));
  EXPECT_EQ(d->Ports[0]->Pins[0]->GetValue(), 5.0L);
  EXPECT_EQ(d->Ports[0]->Pins[1]->GetValue(), 0.0L);
  EXPECT_EQ(d->Ports[0]->Pins[2]->GetValue(), 5.0L);
  EXPECT_EQ(d->Ports[1]->Pins[7]->GetValue(), 5.0L);
  EXPECT_EQ(d->Ports[0]->Pins[4]->GetValue(), 0.0L) << "an output pin keeps what the circuit set";
  Module().Push({0, 0, 0, 0, 0, 0});
  d->MachEsJetzt();
  EXPECT_TRUE(Module().TakeWritten().empty());
  EXPECT_EQ(d->Ports[0]->Pins[0]->GetValue(), 0.0L);
  // Without a report nothing is read or written.
  d->Ports[0]->Pins[5]->SetLogic(true);
  d->MachEsJetzt();
  EXPECT_TRUE(Module().TakeWritten().empty());
  // The change made while no report came is not lost: it goes out in the cycle that gets the next
  // one.
  Module().Push({0, 0, 0, 0, 0, 0});
  d->MachEsJetzt();
  EXPECT_EQ(Module().TakeWritten(), (std::vector<TReport>{{0, 0x20, 0, 0, 0, 0x04, 0}}));
}

// The module sends a report when it is ready, not in every cycle: an input held
// high reads high in every cycle, however seldom the reports come. Without a
// module behind the port the inputs read 0: one whose reads fail, and one that
// is not there at the next start (the pins are wired, so the start keeps them).
TEST_F(OakModules, OptoPinsHoldTheLastReportAndFallToZeroOnlyWithoutAModule) {
  for (int every : {1, 2, 5, 10, 20}) {
    TestHid().Reset();
    auto d = Started("TOak_OptoIn");
    int low = 0;
    for (int cycle = 0; cycle < 100; ++cycle) {
      // Cycle 0 pushes a report for every spacing, so the input is known from the start. With 20,
      // the 19 cycles that follow must live on that one report.
      if (cycle % every == 0) Module().Push({0, 0, 0, 0x01});
      d->MachEsJetzt();
      if (d->Ports[0]->Pins[0]->GetValue() != 5.0L) ++low;
    }
    EXPECT_EQ(low, 0) << "cycles of 100 that read the held input low, a report every " << every << " cycles";
    d->SimStop();
  }
  auto d = Started("TOak_OptoIn");
  for (int i = 0; i < 8; ++i) d->Ports[0]->SetPinUsed(i, true);
  Module().Push({0, 0, 0, 0xFF});
  d->MachEsJetzt();
  ASSERT_EQ(d->Ports[0]->GetPortWord(), 0xFF);
  Module().FailReads = true;
  d->MachEsJetzt();
  EXPECT_EQ(d->Ports[0]->GetPortWord(), 0) << "a read that failed";
  Module().FailReads = false;
  // The pins are raised again first, so that the 0 after the restart is a real change and not left
  // over from the failed read.
  Module().Push({0, 0, 0, 0xFF});
  d->MachEsJetzt();
  ASSERT_EQ(d->Ports[0]->GetPortWord(), 0xFF);
  d->SimStop();
  // Takes the module away while the driver lives on; the next prepare and start find none.
  TestHid().Reset();
  d->SimPrepare();
  d->SimStart();
  d->MachEsJetzt();
  EXPECT_EQ(d->Ports[0]->GetPortWord(), 0) << "no module at the start";
}

TEST_F(OakModules, DirectionsAndModesTravelWithTheRecord) {
  TOak_DIO d;
  EXPECT_EQ(d.Ports[0]->Pins[3]->Direction, 0);
  EXPECT_EQ(d.Ports[0]->Pins[4]->Direction, 1);
  d.Ports[0]->Pins[0]->Direction = 1;
  d.Ports[1]->Pins[3]->Mode1 = 1;
  d.BaseAddress = 2;
  d.ChosenDevice->Instance = 2;
  const TBytes stored = ::Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); });
  EXPECT_EQ(TBytes(stored.end() - 4, stored.end()), (TBytes{0x67, 0x1B, 0x10, 0x00}));
  // A new driver has other defaults for the direction and the mode checked below, so these values
  // can only come from the record.
  TOak_DIO back;
  ReadBytes(stored, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.Ports[0]->Pins[0]->Direction, 1);
  EXPECT_EQ(back.Ports[1]->Pins[3]->Mode1, 1);
  EXPECT_EQ(back.ChosenDevice->Instance, 2);
  EXPECT_EQ(back.ChosenDevice->ProductId, 16);
}

}  // namespace
