// The module drivers' cycles allocate nothing and wait no longer than they
// should: operator new is counted while each driver runs 1,000 cycles after
// ten warm-up cycles against a device that answers every request at once;
// and against silent devices the virtual time waited and slept in 1,000
// cycles stays within the drivers' own waits.
#include "testsupport/platform/CountingNew.h"

#include <array>
#include <mutex>

#include "FastSerialIoTest.h"
#include "SerialIoFixtures.h"
#include "hardware/modules/IO_KernelDevice.h"
#include "testsupport/platform/FakeDeviceIo.h"
#include "testsupport/platform/QuietSerialDevice.h"

namespace {

// A module on the line: every request frame gets its answer at once, kept in a
// fixed ring, so the device itself allocates nothing once open.
class TAnsweringDevice : public TRingSerialDevice {
 public:
  int WriteSome(const std::uint8_t* d, int count) override {
    std::lock_guard lock(Mutex);
    const auto at = [&](int i) -> int { return i < count ? d[i] : -1; };
    ++Requests;
    if (at(0) == 0x02 && at(1) == 'I') Put({0x02, 'I', 0x05, 0x13, 0x03});
    else if (at(0) == 0x01 && (at(1) == 'S' || at(1) == 'C' || at(1) == 'A')) Put({0x04});
    else if (at(0) == 0x01 && at(1) == 'F') Put({0x01, 0x10, 0x81, 0x22, 0x33, 0x04});
    else if (at(0) == 0x01 && at(1) == 'D') Put({0x01, 0xA5, 0x77, 0x04});
    else if (at(0) == 0x01 && at(1) == 'W') Put({0x06});
    else if (at(0) == 0x01 && at(1) == 'x') Put({'A', '5', 0x06});
    else if (at(0) == 0x01 && at(1) == 'a') Put({'3', 'F', 'F', 0x06});
    else if (count == 1 && (at(0) == 0x40 || at(0) == 0x20 || at(0) == ':' || at(0) == '<' || (at(0) >= '0' && at(0) <= '3')))
      Put({0xC3});
    else if (at(0) == 's' && at(1) == '9') Put({0x03, 0xFF, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0});
    return count;
  }
};

class TAnsweringBackend : public ISerialBackend {
 public:
  std::unique_ptr<ISerialDevice> Open(const std::string&, int& error) override {
    error = 0;
    auto d = std::make_unique<TAnsweringDevice>();
    Last = d.get();
    return d;
  }
  TAnsweringDevice* Last = nullptr;
};

class SerialIoAlloc : public FastSerialIoTest {};

const char* const kSerialDrivers[] = {"TIO88", "TELVInterface", "TCSI7002", "TM232",
                                      "TSerRelais", "TCompuLab", "TSios", "THTronic_USB_Modul"};

TEST_F(SerialIoAlloc, ThousandAnsweredCyclesAllocateNothing) {
  for (const char* cls : kSerialDrivers) {
    SCOPED_TRACE(cls);
    TVirtualClockScope clock(1'000'000);
    TAnsweringBackend backend;
    ISerialBackend* previous = SetSerialBackend(&backend);
    MapCom(3, "answering");
    auto d = Make(cls);
    auto& serial = static_cast<TSerialInterface&>(*d);
    serial.SetComPort(3);
    d->SimStart();
    ASSERT_NE(backend.Last, nullptr);
    // Outputs that change now and then: the relay cards send too.
    const auto cycle = [&](int i) {
      if (d->NumOutputs > 0) d->SetPinValue(0, (i / 7) % 2 ? 5.0L : 0.0L);
      d->MachEsJetzt();
      clock->AdvanceCycle();
    };
    for (int i = 0; i < 10; ++i) cycle(i);
    const long requests = backend.Last->Requests;
    // The cycle's own thread: a port's event thread may allocate meanwhile, as it may.
    const long before = gThreadNews;
    for (int i = 10; i < 1010; ++i) cycle(i);
    EXPECT_EQ(gThreadNews - before, 0);
    EXPECT_GT(backend.Last->Requests - requests, 100);
    d->SimStop();
    d.reset();
    ClearComPortTable();
    SetSerialBackend(previous);
  }
}

TEST_F(SerialIoAlloc, KernelDeviceCyclesAllocateNothing) {
  TFakeDeviceIo& io = TestDeviceIo();
  io.Present = {"\\\\.\\CompuLABusb_0", "\\\\.\\ezusb-0"};
  io.Standing.assign(41, 0x5A);
  for (const char* cls : {"TCompulab_USB", "TSerai812_USB"}) {
    SCOPED_TRACE(cls);
    TVirtualClockScope clock(1'000'000);
    auto d = Make(cls);
    d->BaseAddress = 1;
    if (auto* c = dynamic_cast<TCompulab_USB*>(d.get())) c->AnalogLow = c->AnalogHigh = true;
    if (auto* s = dynamic_cast<TSerai812_USB*>(d.get())) s->SetPortCOutput(true);
    d->SimStart();
    io.Recording = false;
    const auto cycle = [&](int i) {
      if (d->NumOutputs > 0) d->SetPinValue(0, (i / 7) % 2 ? 5.0L : 0.0L);
      d->MachEsJetzt();
      clock->AdvanceCycle();
    };
    for (int i = 0; i < 10; ++i) cycle(i);
    const long calls = io.Count;
    // The cycle's own thread: a port's event thread may allocate meanwhile, as it may.
    const long before = gThreadNews;
    for (int i = 10; i < 1010; ++i) cycle(i);
    EXPECT_EQ(gThreadNews - before, 0);
    EXPECT_GE(io.Count - calls, 1000);
    bool anyInput = false;
    for (int i = 0; i < d->InputPinCount(); ++i) anyInput |= d->GetInputValue(i) != 0.0L;
    EXPECT_TRUE(anyInput) << "the answers reach the pins";
    d->SimStop();
    io.Recording = true;
  }
}

TEST_F(SerialIoAlloc, SilentDevicesWaitOnlyWhatTheDriversPrescribe) {
  // Milliseconds each driver's step may wait in a Delay; none of them sleeps
  // while nothing is sent.
  const struct {
    const char* Class;
    double DelayPerStep;
  } drivers[] = {{"TIO88", 10},     {"TELVInterface", 0}, {"TCSI7002", 0}, {"TM232", 0},
                 {"TSerRelais", 0}, {"TCompuLab", 0},     {"TSios", 0},    {"THTronic_USB_Modul", 0},
                 {"TCompulab_USB", 5}, {"TSerai812_USB", 0}};
  TestDeviceIo().Present = {"\\\\.\\CompuLABusb_0", "\\\\.\\ezusb-0"};
  TestDeviceIo().Failing = true;
  for (const auto& r : drivers) {
    SCOPED_TRACE(r.Class);
    TVirtualClockScope clock(1'000'000);
    auto d = Make(r.Class);
    if (auto* serial = dynamic_cast<TSerialInterface*>(d.get())) {
      Line();
      serial->SetComPort(3);
    } else {
      d->BaseAddress = 1;
    }
    d->SimStart();
    const std::int64_t start = clock->ElapsedNs();
    for (int i = 0; i < 1000; ++i) {
      d->MachEsJetzt();
      clock->AdvanceCycle();
    }
    const double waitedMs = static_cast<double>(clock->ElapsedNs() - start) / 1e6 - 1000.0;
    EXPECT_GE(waitedMs, 1000 * r.DelayPerStep);
    // A wait ends within one spin of the clock past its time.
    EXPECT_LE(waitedMs, 1000 * (r.DelayPerStep > 0 ? r.DelayPerStep + 0.1 : 0.0) + 1e-6);
    EXPECT_EQ(clock->SleptMs(), 0u);
    d->SimStop();
    d.reset();
    ClearComPortTable();
    TestSerialBackend().Clear();
  }
}

}  // namespace
