// The drivers on the bridge libraries allocate nothing per cycle while their
// fakes deliver data, and with every fake silent their cycles finish, waiting
// no longer than the drivers' own pauses prescribe.
#include <gtest/gtest.h>

#include "testsupport/platform/CountingNew.h"

#include <functional>
#include <memory>

#include "TestPaths.h"
#include "core/Globals.h"
#include "hardware/boards/DLL_CH341A.h"
#include "hardware/boards/IO_CH341A.h"
#include "hardware/boards/tests/alloc/CycleCases.h"
#include "hardware/modules/DLL_PARVO9.h"
#include "hardware/modules/IO_MakerUSB.h"
#include "platform/Clock.h"
#include "testsupport/fakevendor/FakeVendor.h"

namespace {

TPin& PinOf(TIOInterface& d, int i) { return *d.Ports[0]->Pins[static_cast<std::size_t>(i)]; }

std::vector<TCycleCase> Cases() {
  return {
      {"CH341A",
       [] {
         auto d = std::make_unique<TCH341A>();
         PinOf(*d, TCH341APort::WB).SetValue(16);
         return d;
       },
       [](TIOInterface& d, int i) {
         static_cast<TCH341A&>(d).Function = i % 4 < 2 ? 9 : 20;  // status, then a read of 16 bytes
         PinOf(d, TCH341APort::CLOCK).SetLogic(i % 2 == 0);
       },
       0},
      {"DAC", [] { return std::make_unique<TNelmor_DAC>(); },
       [](TIOInterface& d, int i) { PinOf(d, 0).SetValue((i % 4096) / 1000.0L); }, 0},
      {"ADC", [] { return std::make_unique<TNelmor_ADC>(); }, [](TIOInterface&, int) {}, 0},
      {"PT100", [] { return std::make_unique<TNelmor_ADC_PT100>(); }, [](TIOInterface&, int) {}, 0},
      // Every cycle a new relay byte: nine 5 ms pauses each.
      {"Brask", [] { return std::make_unique<TNelmor_Brask>(); },
       [](TIOInterface& d, int i) { d.Ports[0]->SetPortWord(static_cast<std::uint16_t>(i % 256)); }, 1000 * 45.0,
       1000 * 45.0},
      // One 1 ms wait a cycle.
      {"Parvo-9", [] { return std::make_unique<TPARVO9>(); },
       [](TIOInterface& d, int i) { d.Ports[0]->SetPortWord(static_cast<std::uint16_t>(i % 512)); }, 1000 * 1.0},
  };
}

class MakerUSBCycles : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ResetVendorBindings();
    StageFakeVendor(FAKE_CH341);
    StageFakeVendor(FAKE_PRV9);
    ASSERT_TRUE(LoadCH341Library());
    ASSERT_TRUE(LoadPRV9Library());
    const TFakeVendor fake(ch341::Binding().Module());
    fake.Reset();
    fake.Script("silent", GetParam() ? 1 : 0);
    if (!GetParam()) {
      fake.Script("status", 0x12345678);
      fake.Script("read", std::vector<std::uint8_t>(16, 0x5A));
      for (std::int32_t c = 0; c < 12; ++c) {
        const std::int32_t v[2] = {c, 300 + 250 * c};
        fake.Script("channel", v, sizeof v);
      }
    }
  }
  void TearDown() override { ResetVendorBindings(); }
};

TEST_P(MakerUSBCycles, AThousandCyclesAllocateNothingAndWaitOnlyTheirPauses) { RunCycleCases(Cases(), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fakes, MakerUSBCycles, ::testing::Values(false, true), SilentOrDelivering);

}  // namespace
