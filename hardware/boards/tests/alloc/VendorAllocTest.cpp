// The drivers on the FTDI, IO-Warrior and ROBO libraries allocate nothing per
// cycle while their fakes deliver data, and with every fake silent their
// cycles finish, waiting no longer than the drivers' own pauses and give-ups
// prescribe.
#include <gtest/gtest.h>

#include "testsupport/platform/CountingNew.h"

#include <functional>
#include <memory>
#include <string>

#include "TestPaths.h"
#include "hardware/boards/DLL_ELV_UAD8.h"
#include "hardware/boards/IO_ELV_FTDI.h"
#include "hardware/boards/IO_FTDI_D2XX.h"
#include "hardware/boards/IO_IOWarrior.h"
#include "hardware/boards/IO_RoboInterface.h"
#include "hardware/boards/VendorLibraries.h"
#include "hardware/boards/tests/alloc/CycleCases.h"
#include "platform/Clock.h"
#include "testsupport/fakevendor/FakeVendor.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// One cycle lasts 20 ms of virtual time, so 1,000 cycles take 20,000 ms before any wait is added.
constexpr std::int64_t kCycleNs = 20'000'000;

// One row of the test: Deliver runs before Make and only in the delivering run, Make builds the
// driver once, and Feed runs in each cycle just before MachEsJetzt.
struct TAllocCase {
  const char* Name;
  std::function<std::unique_ptr<TIOInterface>()> Make;
  // What the fakes deliver (nothing when silent).
  std::function<void(const TFakeVendor& ftdi, const TFakeVendor& iowkit)> Deliver;
  // Changes the driver's inputs for cycle i.
  std::function<void(TIOInterface&, int)> Feed;
  // The virtual time the driver may wait in 1,000 cycles beyond the cycles' own (ms).
  double WaitMs;
};

// Gives back a factory, not a driver, so the driver is built only when the test calls it, after
// the fakes are scripted and inside the virtual clock's scope. The lambda copies device and set,
// because both are gone by then.
template <class T>
std::function<std::unique_ptr<TIOInterface>()> Make(std::uint16_t device, std::function<void(T&)> set = {}) {
  return [=] {
    auto d = std::make_unique<T>();
    d->BaseAddress = device;
    // Runs after BaseAddress is set, so a callback that rebuilds the port works on a driver that
    // already has its number. An empty function is skipped.
    if (set) set(*d);
    return std::unique_ptr<TIOInterface>(std::move(d));
  };
}

void Reply(const TFakeVendor& f, const Bytes& bytes, std::int32_t after) {
  f.Script("reply", bytes);
  f.Script("replyafter", after);
}

// The port must exist, as the index is not checked. The callers keep i below 256, so the cast to
// 16 bits loses nothing.
void Word(TIOInterface& d, int port, int i) {
  d.Ports[static_cast<std::size_t>(port)]->SetPortWord(static_cast<std::uint16_t>(i));
}

std::vector<TAllocCase> Cases() {
  const auto none = [](TIOInterface&, int) {};
  return {
      {"Super-4", Make<TSuper4Rel>(1), [](const TFakeVendor&, const TFakeVendor&) {},
       [](TIOInterface& d, int i) { Word(d, 0, i % 16); }, 0},
      {"Top16 counter",
       Make<TTop16>(1,
                    [](TTop16& t) {
                      // The port is rebuilt after Function is changed and before Feed reaches for
                      // its pins; the PWM row below keeps the same order.
                      t.Function = 4;
                      t.RebuildPort();
                    }),
       [](const TFakeVendor& f, const TFakeVendor&) {
         Reply(f, {'#', '0', '0', '0', '1', '\r'}, '\r');
       },
       [](TIOInterface& d, int i) { d.Ports[0]->Pins[1]->SetLogic(i % 50 == 0); }, 0},
      {"Top16 PWM",
       Make<TTop16>(1,
                    [](TTop16& t) {
                      t.Function = 3;
                      t.RebuildPort();
                    }),
       [](const TFakeVendor& f, const TFakeVendor&) {
         Reply(f, {'#', 'P', '\r', '\n'}, '\r');
       },
       [](TIOInterface& d, int i) { d.Ports[0]->Pins[0]->SetValue(i % 256); }, 0},
      {"CSI 8", Make<TELV_CSI8>(1),
       [](const TFakeVendor& f, const TFakeVendor&) {
         Reply(f, {0x10, 0x14, 0x04}, 0x04);
       },
       [](TIOInterface& d, int i) { Word(d, 0, i % 256); }, 0},
      // A 10 ms pause for each output step and each input request.
      {"UIO88", Make<TUIO88>(1),
       [](const TFakeVendor& f, const TFakeVendor&) {
         Reply(f, {0x02, 'I', 0x05, 0x12, 0x03}, 0x03);
       },
       [](TIOInterface& d, int i) { Word(d, 0, i % 256); }, 1000 * 10.0},
      {"UAD 8", Make<TUAD8>(1),
       [](const TFakeVendor& f, const TFakeVendor&) {
         Reply(f, {0x02, '1', '2', '3', '4', 0x03}, 0x03);
       },
       none, 0},
      {"UDA 7", Make<TUDA7>(1), [](const TFakeVendor&, const TFakeVendor&) {},
       [](TIOInterface& d, int i) { d.Ports[0]->Pins[static_cast<std::size_t>(i % 8)]->SetValue((i % 256) / 100.0L); },
       0},
      // A 10 ms pause every cycle.
      {"IO-Warrior 40", Make<TWarrior>(1),
       [](const TFakeVendor&, const TFakeVendor& iow) {
         iow.Script("report", Bytes{0, 0, 1, 2, 3, 4});
         iow.Script("repeat", 1);
       },
       [](TIOInterface& d, int i) { Word(d, 0, i % 256); }, 1000 * 10.0},
      {"IO-Warrior 56", Make<TWarrior56>(2),
       [](const TFakeVendor&, const TFakeVendor& iow) {
         iow.Script("report", Bytes{1, 0, 1, 2, 3, 4, 5, 6, 7});
         iow.Script("repeat", 1);
       },
       [](TIOInterface& d, int i) { Word(d, 0, i % 256); }, 1000 * 10.0},
      {"ROBO Interface", Make<TRoboInterface>(1), [](const TFakeVendor&, const TFakeVendor&) {},
       [](TIOInterface& d, int i) {
         // Two ports change in each cycle: port 4 runs through 0 to 255, and the first pin of port
         // 10 through 0 to 100.
         Word(d, 4, i % 256);
         d.Ports[10]->Pins[0]->SetValue(i % 101);
       },
       0},
  };
}

class VendorCycles : public ::testing::TestWithParam<bool> {
 protected:
  // The fakes are staged before the three loads that are to find them. A failed assertion here
  // keeps the test body from running, so the body can rely on loaded modules.
  void SetUp() override {
    ResetVendorBindings();
    ResetTop16Boards();
    for (const char* fake : {FAKE_FTD2XX, FAKE_IOWKIT, FAKE_FTLIB}) StageFakeVendor(fake);
    ASSERT_TRUE(LoadFTD2XXLibrary());
    ASSERT_TRUE(LoadIowKitLibrary());
    ASSERT_TRUE(LoadFTLibLibrary());
  }
  void TearDown() override {
    ResetTop16Boards();
    ResetVendorBindings();
  }
};

TEST_P(VendorCycles, AThousandCyclesAllocateNothingAndWaitOnlyTheirPauses) {
  const bool silent = GetParam();
  // Both wrappers take the module from the driver's own binding, so what is scripted here reaches
  // the library instance the driver calls.
  const TFakeVendor ftdi(FTD2XXBinding().Module());
  const TFakeVendor iowkit(IowKitBinding().Module());
  for (const TAllocCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    // Each case starts with a reset, after which the devices and chips are scripted again. They
    // are present in the silent run too, where SimStart must still leave the driver running; only
    // the data is left out.
    ftdi.Reset();
    iowkit.Reset();
    for (const char* d : {"TCTEC USB RELAY|R|0x1", "TCTEC TOP16DIO|T|0x2", "ELV CSI 8|C|0x3",
                          "ELV USB-I/O-Interface|U|0x4", "ELV USB-AD-Wandler|A|0x5", "ELV USB-DA-Wandler|D|0x6"})
      ftdi.Script("device", d, static_cast<int>(std::string(d).size()));
    for (std::int32_t id : {0x1500, 0x1503}) iowkit.Script("chip", id);
    if (!silent) c.Deliver(ftdi, iowkit);
    TVirtualClockScope clock(kCycleNs);
    std::unique_ptr<TIOInterface> d = c.Make();
    // No host window here: the waits need not pump messages.
    d->NoMessagePump = true;
    for (auto& p : d->Ports) p->NoMessagePump = true;
    d->SimStart();
    ASSERT_TRUE(d->Running);
    // The clock moves on first, then the inputs change, then the driver does its cycle with them.
    const TThousandCycles run = RunThousandCycles(*clock, [&](int i) {
      clock->AdvanceCycle();
      c.Feed(*d, i);
      d->MachEsJetzt();
    });
    // With silent fakes only the waiting time is checked, not the allocations.
    if (!silent) {
      EXPECT_EQ(run.News, 0);
    }
    // A wait ends within one spin of the clock (0.1 ms) after its time; the cycles' own time is not a wait.
    const double waited = run.ElapsedMs - static_cast<double>(1000 * kCycleNs) / 1e6;
    // A row with WaitMs 0 may wait 1 ms in all 1,000 cycles together. A row with 10,000 may wait
    // 11,001 ms; 1,000 waits that each overrun by 0.1 ms add only 100 ms, well inside that.
    EXPECT_LE(waited, c.WaitMs * 1.1 + 1.0);
    d->SimStop();
  }
}

// The parameter is the silent flag: false delivers data, true keeps the fakes quiet.
INSTANTIATE_TEST_SUITE_P(Fakes, VendorCycles, ::testing::Values(false, true), SilentOrDelivering);

}  // namespace
