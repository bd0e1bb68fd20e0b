// The generic vendor-library drivers allocate nothing per cycle while their
// fakes deliver data, and with every fake silent their cycles finish, waiting
// no longer than the drivers' own pauses and sleeps prescribe.
#include <gtest/gtest.h>

#include "testsupport/platform/CountingNew.h"

#include <functional>
#include <memory>
#include <string>

#include "TestPaths.h"
#include "hardware/boards/IO_DEDITEC.h"
#include "hardware/boards/IO_ETDL.h"
#include "hardware/boards/IO_OpenLayers.h"
#include "hardware/boards/IO_Quancom.h"
#include "hardware/boards/IO_Wasco.h"
#include "hardware/boards/VendorLibraries.h"
#include "hardware/boards/tests/alloc/CycleCases.h"
#include "platform/Clock.h"
#include "testsupport/fakevendor/FakeVendor.h"

namespace {

void Bits(TIOInterface& d, std::uint64_t v) {
  auto& pins = d.Ports[0]->Pins;
  for (std::size_t n = 0; n < pins.size() && n < 64; ++n) pins[n]->SetLogic(((v >> n) & 1u) != 0);
}

template <class T>
std::function<std::unique_ptr<TIOInterface>()> Make(int id) {
  return [id] {
    auto d = std::make_unique<T>();
    if constexpr (std::is_base_of_v<TQuancomInterface, T>) d->CardId = id;
    if constexpr (std::is_base_of_v<TDEDITECInterface, T>) d->ModuleId = id;
    if constexpr (std::is_same_v<T, TWasco>) d->BaseAddress = static_cast<std::uint16_t>(id);
    if constexpr (std::is_base_of_v<TOpenLayerDevice, T>) {
      d->BaseAddress = static_cast<std::uint16_t>(id);
      d->BoardName = "DT9800";
    }
    return d;
  };
}

std::vector<TCycleCase> Cases() {
  const auto none = [](TIOInterface&, int) {};
  const auto counting = [](TIOInterface& d, int i) { Bits(d, static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ULL); };
  // A Delay's passes ask the clock for sleeps of their own; only drivers without Delay count their sleeps.
  return {
      // Every step waits 10 ms.
      {"Quancom module", Make<TQuancom_USBREL8>(0), counting, 1000 * 10.0},
      {"QLIB ReadDI", Make<TQuancom_ReadDI>(1), none, 1000 * 10.0},
      {"QLIB WriteDO", Make<TQuancom_WriteDO>(1), counting, 1000 * 10.0},
      {"QLIB WriteDA", Make<TQuancom_WriteDA>(1),
       [](TIOInterface& d, int i) { d.Ports[0]->Pins[0]->SetValue(i % 4096); }, 1000 * 10.0},
      {"QLIB ReadAD", Make<TQuancom_ReadAD>(1), none, 1000 * 10.0},
      // One served call a cycle, 5 ms each.
      {"DELIB ReadDI", Make<TDEDITEC_ReadDI>(1), none, 1000 * 5.0},
      {"DELIB WriteDO", Make<TDEDITEC_WriteDO>(1), counting, 1000 * 5.0},
      {"DELIB WriteDA", Make<TDEDITEC_WriteDA>(1),
       [](TIOInterface& d, int i) { d.Ports[0]->Pins[0]->SetValue((i % 100) / 10.0L); }, 1000 * 5.0},
      {"DELIB ReadAD", Make<TDEDITEC_ReadAD>(1), none, 1000 * 5.0},
      {"DELIB Timeout", Make<TDEDITEC_Timeout>(1), [](TIOInterface& d, int i) { Bits(d, (i / 7) % 2); }, 1000 * 5.0},
      // Request delay 0: a request every cycle, 4 ms (digital) or 10 ms (analog) of sleeps.
      {"ETDL ReadDI", Make<TETDL_ReadDI>(0), none, 0, 1000 * 4.0},
      {"ETDL WriteDO", Make<TETDL_WriteDO>(0), counting, 0, 1000 * 4.0},
      {"ETDL ReadAI", Make<TETDL_ReadAI>(0), none, 0, 1000 * 10.0},
      // The clock toggles every cycle; no waits.
      {"Wasco", Make<TWasco>(1), [](TIOInterface& d, int i) { d.Ports[0]->Pins.back()->SetLogic(i % 2 == 0); }, 0, 0},
      // 1 ms after every single-value call: eight A/D channels, two changing D/A channels,
      // a changing output word, the input word, a changing frequency and the count.
      {"Open Layers A/D", Make<TOpenLayer_AD>(1), none, 1000 * 8.0},
      {"Open Layers D/A", Make<TOpenLayer_DA>(1),
       [](TIOInterface& d, int i) {
         for (auto& p : d.Ports[0]->Pins) p->SetValue((i % 200) / 10.0L - 10);
       },
       1000 * 2.0},
      {"Open Layers DOUT", Make<TOpenLayer_DOUT>(1), counting, 1000 * 1.0},
      {"Open Layers DIN", Make<TOpenLayer_DIN>(1), none, 1000 * 1.0},
      {"Open Layers CT", Make<TOpenLayer_CT>(1), [](TIOInterface& d, int i) { d.Ports[0]->Pins[0]->SetValue(i); },
       1000 * 2.0},
  };
}

class GenericVendorCycles : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ResetVendorBindings();
    ResetDEDITECRoundRobin();
    etdl::ResetRequestLock();
    wasco::ResetHandles();
    for (const char* fake : {FAKE_QLIB32, FAKE_DELIB, FAKE_ETDL, FAKE_WASCO, FAKE_OLDAAPI32}) StageFakeVendor(fake);
    ASSERT_TRUE(LoadQLIB32Library());
    ASSERT_TRUE(LoadDelibLibrary());
    ASSERT_TRUE(LoadETDLLibrary());
    ASSERT_TRUE(LoadWascoLibrary());
    ASSERT_TRUE(LoadOpenLayersLibrary());
    const bool silent = GetParam();
    const TFakeVendor qlib(qlib::Binding().Module()), delibFake(delib::Binding().Module()),
        etdlFake(ETDLBinding().Module()), wascoFake(WascoBinding().Module()), olFake(oldaapi::Binding().Module());
    for (const TFakeVendor* f : {&qlib, &delibFake, &etdlFake, &wascoFake, &olFake}) f->Reset();
    if (silent) {
      qlib.Script("silent", 1);
      delibFake.Script("open", 0);
      etdlFake.Script("connect", 1);
      etdlFake.Script("digital", 1);
      etdlFake.Script("analog", 1);
      wascoFake.Script("boards", 0);
      olFake.Script("boards", 0);
    } else {
      const std::int64_t inputs = 0x0123456789ABCDEF;
      qlib.Script("inputs", &inputs, 8);
      qlib.Script("count", 2048);
      delibFake.Script("inputs", 0x5A5A);
      delibFake.Script("count", 1234);
      etdlFake.Script("inputs", 0x3C);
      const std::int32_t reg[2] = {0, 0x77};
      wascoFake.Script("register", reg, 8);
      olFake.Script("value", 0x5A5);
      olFake.Script("events", 99);
    }
  }
  void TearDown() override {
    ResetDEDITECRoundRobin();
    etdl::ResetRequestLock();
    wasco::ResetHandles();
    ResetVendorBindings();
  }
};

TEST_P(GenericVendorCycles, AThousandCyclesAllocateNothingAndWaitOnlyTheirPauses) {
  RunCycleCases(Cases(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fakes, GenericVendorCycles, ::testing::Values(false, true), SilentOrDelivering);

}  // namespace
