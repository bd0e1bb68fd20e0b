// The Meilhaus drivers allocate nothing per cycle while their fakes deliver
// data, and with every fake silent their cycles finish, waiting no longer
// than the drivers' own pauses prescribe.
#include <gtest/gtest.h>

#include "testsupport/platform/CountingNew.h"

#include <functional>
#include <memory>
#include <sstream>

#include "TestPaths.h"
#include "hardware/boards/DLL_Meilhaus.h"
#include "hardware/boards/DLL_meIDS.h"
#include "hardware/boards/IO_Meilhaus_8254_Counter.h"
#include "hardware/boards/IO_Meilhaus_DIO.h"
#include "hardware/boards/IO_Meilhaus_IDS.h"
#include "hardware/boards/IO_Meilhaus_ME4600.h"
#include "hardware/boards/VendorLibraries.h"
#include "hardware/boards/tests/alloc/CycleCases.h"
#include "platform/Clock.h"
#include "testsupport/fakevendor/FakeMeIDSModel.h"
#include "testsupport/fakevendor/FakeVendor.h"

namespace {

// Sets every pin of one port to the same level and holds it for two cycles: i = 0 and 1 give high,
// 2 and 3 low, 4 and 5 high again. The port index is not checked, so the driver must have that
// port.
void Toggle(TIOInterface& d, int port, int i) {
  for (auto& p : d.Ports[static_cast<std::size_t>(port)]->Pins) p->SetLogic((i / 2) % 2 == 0);
}

// The last number is the wait for all 1,000 cycles, not for one. ME630 with 52 ms a cycle gives
// 52,000 ms, and RunCycleCases then accepts up to 57,201 ms; a case with 0 may still take 1 ms in
// total. No case sets SleepMs, so sleeps are not checked here.
std::vector<TCycleCase> Cases() {
  return {
      {"ME4600",
       [] {
         auto d = std::make_unique<TME4600>();
         d->DPort(1).SetDirection(1);
         return d;
       },
       [](TIOInterface& d, int i) {
         // Steps through -15 to 14, so the value differs from the previous one in every cycle: i =
         // 29 gives 14 and i = 30 falls back to -15.
         d.Ports[TME4600::AOUT]->Pins[0]->SetValue((i % 30) - 15);
         Toggle(d, TME4600::PORT_A + 1, i);
       },
       0},
      {"8254",
       [] {
         auto d = std::make_unique<TME8254>();
         d->Family = mecounter::ME4600;
         return d;
       },
       [](TIOInterface& d, int i) { Toggle(d, 0, i); }, 1000 * 10.0},
      {"ME630", [] { return std::make_unique<TME630>(); }, [](TIOInterface& d, int i) { Toggle(d, 0, i); },
       1000 * 52.0},
      {"ME94", [] { return std::make_unique<TME94>(); }, [](TIOInterface&, int) {}, 1000 * 6.0},
      {"ME95", [] { return std::make_unique<TME95>(); }, [](TIOInterface& d, int i) { Toggle(d, 1, i); }, 1000 * 4.0},
      {"ME96", [] { return std::make_unique<TME96>(); }, [](TIOInterface& d, int i) { Toggle(d, 0, i); }, 1000 * 6.0},
      {"ME1400", [] { return std::make_unique<TME1400>(); }, [](TIOInterface& d, int i) { Toggle(d, 0, i); }, 0},
      {"ME8100", [] { return std::make_unique<TME8100>(); }, [](TIOInterface& d, int i) { Toggle(d, 0, i); }, 0},
      {"ME1000", [] { return std::make_unique<TME1000>(); }, [](TIOInterface& d, int i) { Toggle(d, 0, i); }, 0},
      // A USB device: one call and 0.1 ms per channel, eight analog inputs.
      {"IDS",
       [] {
         auto d = std::make_unique<TIDSInterface>();
         d->Device = 1;
         d->Subdevice = 0;
         // Eight pins match the eight channels that SetUp gives the model; change both together,
         // and the 0.8 ms per cycle with them.
         d->Port().BuildPins(meids::k::SubtypeAI, 8);
         d->RebuildPinList();
         return d;
       },
       [](TIOInterface&, int) {}, 1000 * 0.8},
  };
}

class MeilhausCycles : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ResetVendorBindings();
    std::istringstream fakes(FAKE_ME_BOARDS);
    // The paths are separated by colons. getline in the condition both fetches the next path and
    // ends the loop, so there is no step expression.
    for (std::string path; std::getline(fakes, path, ':');) StageFakeVendor(path);
    const bool silent = GetParam();
    for (TVendorBinding* b :
         {&ME4000Binding(), &ME630Binding(), &ME9xBinding(), &ME1400Binding(), &ME8100Binding(), &me1000::Binding()}) {
      ASSERT_TRUE(b->Load());
      const TFakeVendor fake(b->Module());
      fake.Reset();
      fake.Script("silent", silent ? 1 : 0);
      // Nine values are given and the other seven are zero; the whole array of 64 bytes is sent.
      const std::int32_t in[16] = {0x5A, 0xA5, 0x14, 0, 0, 0, 0, 0, 0x33};
      if (!silent) fake.Script("in", in, sizeof in);
    }
    ASSERT_TRUE(LoadMeIDSLibrary());
    // The silent run sends this model with no device filled in. This fake gets no Reset here, so a
    // model is scripted in both runs.
    fakeids::TModel model{};
    if (!silent) {
      model.DeviceCount = 1;
      model.Devices[0].BusType = meids::k::BusUSB;
      model.Devices[0].SubdeviceCount = 1;
      auto& s = model.Devices[0].Subdevices[0];
      s.Type = meids::k::SubtypeAI;
      s.Channels = 8;
      s.RangeCount = 1;
      s.Ranges[0] = {meids::k::UnitVolt, -10, 10, 65535};
      for (int c = 0; c < 8; ++c) s.Values[c] = 1000 * c;
    }
    TFakeVendor(meids::Binding().Module()).Script("model", &model, sizeof model);
  }
  void TearDown() override {
    // The bindings are reset before the library files are unstaged, the reverse of the order in
    // SetUp.
    ResetVendorBindings();
    std::istringstream fakes(FAKE_ME_BOARDS);
    for (std::string path; std::getline(fakes, path, ':');) UnstageFakeVendor(path);
  }
};

// A driver that is not running after SimStart ends RunCycleCases at once, so the cases after it
// are not run.
TEST_P(MeilhausCycles, AThousandCyclesAllocateNothingAndWaitOnlyTheirPauses) { RunCycleCases(Cases(), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fakes, MeilhausCycles, ::testing::Values(false, true), SilentOrDelivering);

}  // namespace
