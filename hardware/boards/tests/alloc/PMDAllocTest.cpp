// The PMD and RedLab drivers allocate nothing per cycle while the fake library
// delivers data, and with the fake silent their cycles finish, waiting no
// longer than their 2 ms waits after the calls of each cycle prescribe.
#include <gtest/gtest.h>

#include "testsupport/platform/CountingNew.h"

#include <cstring>
#include <functional>
#include <memory>

#include "TestPaths.h"
#include "hardware/boards/DLL_cbw32.h"
#include "hardware/boards/IO_PMD.h"
#include "hardware/boards/IO_PMD_RedLab.h"
#include "hardware/boards/tests/alloc/CycleCases.h"
#include "platform/Clock.h"
#include "testsupport/fakevendor/FakeVendor.h"

namespace {

struct TAllocCase {
  const char* Name;
  std::function<std::unique_ptr<TPMDModule>()> Make;
  // Changes the driver's inputs for cycle i.
  std::function<void(TIOInterface&, int)> Feed;
  // The most a cycle may wait: 2 ms per call that is followed by a wait.
  double WaitMsPerCycle;
};

TPin& PinOf(TIOInterface& d, int port, int pin) {
  return *d.Ports[static_cast<std::size_t>(port)]->Pins[static_cast<std::size_t>(pin)];
}

// Every byte port an output whose word changes each cycle, the control pin toggling.
std::function<void(TIOInterface&, int)> Ports(int control) {
  return [control](TIOInterface& d, int i) {
    for (auto& p : d.Ports)
      if (dynamic_cast<TPMDBytePort*>(p.get())) p->SetPortWord(static_cast<std::uint16_t>(i & 0xFF));
    PinOf(d, control, 0).SetLogic(i % 2 == 0);
  };
}

template <class D>
std::function<std::unique_ptr<TPMDModule>()> Outputs() {
  return [] {
    auto d = std::make_unique<D>();
    for (auto& p : d->Ports)
      if (auto* byte = dynamic_cast<TPMDBytePort*>(p.get())) byte->SetDirection(true);
    d->Apply();
    return d;
  };
}

std::vector<TAllocCase> Cases() {
  return {
      // 8 inputs, 2 outputs, 4 + 4 bits, counter, control, ports A, B and C in two nibbles.
      {"PMD-1008", Outputs<TPMD1008>(), Ports(8), 2.0 * (19 + 1 + 4)},
      {"PMD-1208LS", Outputs<TPMD1208LS>(), Ports(4), 2.0 * (8 + 2 + 1 + 1 + 2)},
      {"PMD-1408FS", Outputs<TPMD1408FS>(), Ports(4), 2.0 * (8 + 2 + 1 + 1 + 2)},
      {"PMD-1608FS", [] { return std::make_unique<TPMD1608>(); }, Ports(1), 2.0 * (8 + 8 + 1 + 1)},
      {"PMD-1024", Outputs<TPMD1024>(), Ports(3), 2.0 * (1 + 1 + 4)},
      {"RedLab TEMP / TC", [] { return std::make_unique<TPMD_Temp>(); }, [](TIOInterface&, int) {}, 2.0},
      {"RL TEMP/TC-AI", [] { return std::make_unique<TPMD_RLTempAI>(); },
       [](TIOInterface& d, int i) { PinOf(d, 3, 1).SetLogic(i % 2 == 0); }, 2.0 * 2},
      {"RedLab PMD 31xx", [] { return std::make_unique<TPMD_31xx>(); },
       [](TIOInterface& d, int i) {
         PinOf(d, 0, 0).SetLogic(i % 2 == 0);
         PinOf(d, 2, i % 16).SetValue((i % 100) / 10.0L);
         PinOf(d, 3, 0).Direction = 1;
         PinOf(d, 3, 0).SetLogic(i % 3 == 0);
       },
       2.0 * (1 + 1 + 1 + 1)},
  };
}

class PMDCycles : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ResetVendorBindings();
    TPMD1008::ResetBusy();
    StageFakeVendor(FAKE_CBW32);
    ASSERT_TRUE(LoadCbw32Library());
  }
  void TearDown() override { ResetVendorBindings(); }
  static void Feed(bool silent) {
    const TFakeVendor fake(Cbw32Binding().Module());
    fake.Reset();
    fake.Script("silent", silent ? 1 : 0);
    if (silent) return;
    for (std::int32_t ch = 0; ch < 16; ++ch) {
      const std::int32_t ain[3] = {0, ch, 1000 + 100 * ch};
      fake.Script("ain", ain, sizeof ain);
      const std::int32_t bit[3] = {0, ch, ch % 3};
      fake.Script("bit", bit, sizeof bit);
      float t = 20.0f + static_cast<float>(ch);
      std::int32_t temp[3] = {0, ch < 8 ? ch : 120 + ch, 0};
      std::memcpy(&temp[2], &t, sizeof t);
      fake.Script("temp", temp, sizeof temp);
      fake.Script("volt", temp, sizeof temp);
    }
    for (std::int32_t code = 10; code <= 13; ++code) {
      const std::int32_t port[3] = {0, code, 0x5A};
      fake.Script("port", port, sizeof port);
    }
    const std::int32_t count[3] = {0, 0, 123456};
    fake.Script("count", count, sizeof count);
  }
};

TEST_P(PMDCycles, AThousandCyclesAllocateNothingAndWaitOnlyAfterTheirCalls) {
  const bool silent = GetParam();
  for (const TAllocCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    // 300 ms a cycle: the temperature modules read once every fourth cycle.
    TVirtualClockScope clock(300'000'000);
    std::unique_ptr<TPMDModule> d = c.Make();
    // Thousands of waits: the event loop, which has nothing to do here, is left out.
    for (auto& p : d->Ports) p->NoMessagePump = true;
    d->SimStart();
    Feed(silent);
    ASSERT_TRUE(d->Running);
    for (int i = 0; i < 10; ++i) {
      c.Feed(*d, i);
      d->MachEsJetzt();
      clock->AdvanceCycle();
    }
    const long before = gNews.load();
    double waited = 0;
    for (int i = 10; i < 1010; ++i) {
      c.Feed(*d, i);
      const std::int64_t start = clock->ElapsedNs();
      d->MachEsJetzt();
      waited += static_cast<double>(clock->ElapsedNs() - start) / 1e6;
      clock->AdvanceCycle();
    }
    if (!silent) {
      EXPECT_EQ(gNews.load() - before, 0);
    }
    // A wait ends within one spin of the clock (0.1 ms) after its time.
    EXPECT_LE(waited, 1000 * c.WaitMsPerCycle * 1.05 + 1.0);
    EXPECT_GT(waited, 0.0);
    d->SimStop();
  }
}

INSTANTIATE_TEST_SUITE_P(Fakes, PMDCycles, ::testing::Values(false, true), SilentOrDelivering);

}  // namespace
