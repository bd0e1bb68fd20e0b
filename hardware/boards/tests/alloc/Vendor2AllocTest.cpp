// The sensor-bus, HYGROSENS, Phidgets and Velleman drivers on their fakes:
// with data coming from the fakes, 1,000 cycles after ten warm-up cycles make
// no allocation (the EASYBus component triggered in every turn); with every
// fake silent, 1,000 cycles on the virtual clock finish, nothing asks the
// clock to sleep, and the time the drivers waited stays within the waits
// their steps prescribe.
#include "testsupport/platform/CountingNew.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>

#include "TestPaths.h"
#include "hardware/boards/DLL_EasyBus.h"
#include "hardware/boards/DLL_HygroSens_USB_32In_32Out.h"
#include "hardware/boards/DLL_HygroSens_USB_8841.h"
#include "hardware/boards/DLL_Phidgets.h"
#include "hardware/boards/DLL_Velleman_K8055d.h"
#include "hardware/boards/DLL_Velleman_K8061.h"
#include "hardware/boards/DLL_Velleman_K8D.h"
#include "hardware/boards/IO_EasyBus.h"
#include "hardware/boards/IO_HygrosensUSB.h"
#include "hardware/boards/IO_Phidgets.h"
#include "hardware/boards/IO_Velleman.h"
#include "hardware/boards/VendorLibrary.h"
#include "platform/Clock.h"
#include "testsupport/fakevendor/FakeVendor.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/WaitCap.h"

namespace {

// A row of the driver table. Both tests call Script before Make, because it also loads the library
// that the driver talks to. The data test calls it a second time after SimPrepare, so a script
// must be repeatable.
struct TCase {
  const char* Name;
  std::function<std::unique_ptr<TIOInterface>()> Make;
  // Feeds the fake with data (devices, values); silent leaves it empty.
  std::function<void(bool silent)> Script;
  // The longest wait one cycle's steps may take, in milliseconds.
  std::int64_t MaxWaitPerCycleMs;
};

// Sends the numbers as a block of 32-bit values with its length in bytes: {0, 5} becomes 8 bytes.
// The binding must be loaded first, as its module is asked for here. The vector allocates, so this
// may not be called inside the counted cycles.
void Numbers(TVendorBinding& binding, const char* key, std::initializer_list<std::int32_t> values) {
  const std::vector<std::int32_t> v(values);
  TFakeVendor(binding.Module()).Script(key, v.data(), static_cast<int>(v.size() * 4));
}

// Loads the library, then empties the fake before anything is scripted, so a second call starts
// afresh. The silent run stops after the reset: silence here means that no device was ever
// announced.
void Hygrosens(TVendorBinding& binding, bool (*load)(), std::int32_t id, bool silent) {
  load();
  TFakeVendor(binding.Module()).Reset();
  if (silent) return;
  Numbers(binding, "device", {0, id});
  Numbers(binding, "answer", {0x5A});
  TFakeVendor(binding.Module()).Script("block", std::vector<std::uint8_t>{1, 0x80, 0x7F, 0xFF, 3});
}

// The kind is the second number of the device record and is all that tells the six Phidgets cases
// apart. Each of the eight channels gets its own value and alternating states: channel 3 has value
// 3001 and state 1.
void Phidget(int kind, bool silent) {
  LoadPhidgetLibrary();
  TFakeVendor(phidgets::Binding().Module()).Reset();
  if (silent) return;
  Numbers(phidgets::Binding(), "device", {0, kind, 0, 8, 8, 8});
  for (int k = 0; k < 8; ++k) {
    Numbers(phidgets::Binding(), "value", {0, k, 1000 * k + 1});
    Numbers(phidgets::Binding(), "state", {0, k, k & 1});
  }
}

// The table is built once, at the first call, and lives until the program ends, so the references
// that Case() hands out stay valid. The order of the rows is the test parameter.
const std::vector<TCase>& Cases() {
  static const std::vector<TCase> cases{
      {"TEasyBus", [] { return std::make_unique<TEasyBus>(); },
       [](bool silent) {
         LoadEasyBusLibrary();
         TFakeVendor(easybus::Binding().Module()).Reset();
         // This fake is told in both runs whether to be silent; in the other cases silence is just
         // a fake without data.
         Numbers(easybus::Binding(), "silent", {silent ? 1 : 0});
       },
       0},
      {"THT_USB_REL", [] { return std::make_unique<THT_USB_REL>(); },
       [](bool silent) { Hygrosens(USB8IOBinding(), LoadUSB8IOLibrary, 0x100, silent); }, 0},
      {"THT_USB_32In32Out", [] { return std::make_unique<THT_USB_32In32Out>(); },
       [](bool silent) { Hygrosens(USB32IOBinding(), LoadUSB32IOLibrary, 0x200, silent); }, 0},
      {"THT_USB_8841", [] { return std::make_unique<THT_USB_8841>(); },
       [](bool silent) { Hygrosens(usb8ioadd::Binding(), LoadUSB8IOADDLibrary, 0x400, silent); }, 0},
      {"TPhidgets_IFK", [] { return std::make_unique<TPhidgets_IFK>(); }, [](bool s) { Phidget(0, s); }, 100},
      {"TPhidgets_ACCEL", [] { return std::make_unique<TPhidgets_ACCEL>(); }, [](bool s) { Phidget(1, s); }, 10},
      {"TPhidgets_TEMP", [] { return std::make_unique<TPhidgets_TEMP>(); }, [](bool s) { Phidget(2, s); }, 200},
      {"TPhidgets_RFID", [] { return std::make_unique<TPhidgets_RFID>(); }, [](bool s) { Phidget(3, s); }, 50},
      {"TPhidgets_Servo", [] { return std::make_unique<TPhidgets_Servo>(); }, [](bool s) { Phidget(4, s); }, 50},
      {"TPhidgets_Encoder", [] { return std::make_unique<TPhidgets_Encoder>(); }, [](bool s) { Phidget(5, s); }, 50},
      {"TK8055", [] { return std::make_unique<TK8055>(); },
       [](bool silent) {
         LoadK8055Library();
         TFakeVendor(k8055::Binding().Module()).Reset();
         if (!silent) Numbers(k8055::Binding(), "analog", {0x12, 0x34});
       },
       70},
      {"TK8061", [] { return std::make_unique<TK8061>(); },
       [](bool silent) {
         LoadK8061Library();
         TFakeVendor(k8061::Binding().Module()).Reset();
         if (!silent) Numbers(k8061::Binding(), "analog", {1, 2, 3, 4, 5, 6, 7, 1023});
       },
       10},
      {"TK8000", [] { return std::make_unique<TK8000>(); },
       [](bool silent) {
         LoadK8DLibrary();
         TFakeVendor(k8d::Binding().Module()).Reset();
         if (!silent) Numbers(k8d::Binding(), "ad", {1, 200});
       },
       0},
      {"TK8000N", [] { return std::make_unique<TK8000N>(); },
       [](bool silent) {
         // Shares library and fake with TK8000 but scripts another key; the reset removes what the
         // other case may have left.
         LoadK8DLibrary();
         TFakeVendor(k8d::Binding().Module()).Reset();
         if (!silent) Numbers(k8d::Binding(), "chip", {0, 0x55});
       },
       0},
  };
  return cases;
}

class Vendor2Drivers : public ::testing::TestWithParam<std::size_t> {
 protected:
  // The fakes are only staged here. Loading is left to each case's Script, which must therefore
  // run after this.
  void SetUp() override {
    ResetVendorBindings();
    ResetEasyBusTurns();
    std::istringstream fakes(KORVIX_VENDOR2_FAKES);
    for (std::string path; std::getline(fakes, path, ':');) StageFakeVendor(path);
  }
  void TearDown() override {
    ResetEasyBusTurns();
    ResetVendorBindings();
  }
  const TCase& Case() const { return Cases()[GetParam()]; }
  // As on a sheet: a port's wait runs circuit cycles, each moving the clock on.
  void Host(TIOInterface& driver) {
    // Each call moves the virtual clock on by 1 ms, which is how waiting shows up in the elapsed
    // time. Only ports that exist now get the callback. It uses the fixture's clock, so the driver
    // must not wait after the fixture is gone.
    for (auto& port : driver.Ports) port->OnWait = [this] { (*clock_)->AdvanceCycle(); };
  }
  // One circuit cycle: inputs that change, the step, and the clock moved on.
  void Cycle(TIOInterface& driver, int i) {
    // Every output toggles; the bus component's trigger falls every other cycle.
    for (auto& port : driver.Ports)
      if (!port->IsInput)
        for (auto& pin : port->Pins) pin->SetValue((i & 1) ? pin->High : pin->Low);
    driver.MachEsJetzt();
    // Waiting for the transmission before the clock moves on keeps the worker's allocations inside
    // the cycle that caused them, and so inside the counted span. Other drivers, and a bus without
    // a worker, skip this.
    if (auto* bus = dynamic_cast<TEasyBus*>(&driver); bus && bus->Worker())
      bus->Worker()->WaitForTransmission(kWaitCap);
    (*clock_)->AdvanceCycle();
  }
  // One cycle is 1 ms, and the silent test relies on it when it subtracts 1,000 ms for 1,000
  // cycles. As a member the clock exists before the driver is made and outlives it.
  std::unique_ptr<TVirtualClockScope> clock_ = std::make_unique<TVirtualClockScope>(1'000'000);
  TRecordingDialogs dialogs_;
};

TEST_P(Vendor2Drivers, CyclesWithDataAllocateNothingAfterTheWarmUp) {
  Case().Script(false);
  std::unique_ptr<TIOInterface> driver = Case().Make();
  driver->SimPrepare();
  // Scripted again because SimPrepare may already have used the fake: each script resets first, so
  // the driver starts on the full data.
  Case().Script(false);
  driver->SimStart();
  Host(*driver);
  for (int i = 0; i < 10; ++i) Cycle(*driver, i);
  const long before = gNews.load();
  // The index goes on from the warm-up, so the outputs keep alternating: cycle 9 set them high,
  // cycle 10 sets them low.
  for (int i = 10; i < 1010; ++i) Cycle(*driver, i);
  EXPECT_EQ(gNews.load() - before, 0) << Case().Name;
  driver->SimStop();
}

// There is no warm-up and no count of allocations here; only the time is measured.
TEST_P(Vendor2Drivers, CyclesWithSilentFakesFinishAndWaitOnlyAsPrescribed) {
  Case().Script(true);
  std::unique_ptr<TIOInterface> driver = Case().Make();
  driver->SimPrepare();
  driver->SimStart();
  Host(*driver);
  const std::int64_t start = (*clock_)->ElapsedNs();
  const std::uint64_t slept = (*clock_)->SleptMs();
  for (int i = 0; i < 1000; ++i) Cycle(*driver, i);
  // Takes off the 1 ms that each of the 1,000 cycles advances by itself; what remains comes from
  // waits. For TK8055, with 70 ms a cycle, up to 70,000 ms may remain. A case with 0 may not wait
  // for even one whole millisecond.
  const std::int64_t waitedMs = ((*clock_)->ElapsedNs() - start) / 1'000'000 - 1000;
  EXPECT_LE(waitedMs, 1000 * Case().MaxWaitPerCycleMs) << Case().Name;
  EXPECT_LE(static_cast<std::int64_t>((*clock_)->SleptMs() - slept), 1000 * Case().MaxWaitPerCycleMs) << Case().Name;
  driver->SimStop();
}

// The range must equal the number of rows in Cases(), now 14. A new row is not tested until it is
// raised, and a larger number would index past the end.
INSTANTIATE_TEST_SUITE_P(EveryDriver, Vendor2Drivers, ::testing::Range<std::size_t>(0, 14),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           // The name becomes part of the test's name, so GoogleTest needs it to
                           // be unique and made of letters, digits and underscores only.
                           return std::string(Cases()[info.param].Name);
                         });

}  // namespace
