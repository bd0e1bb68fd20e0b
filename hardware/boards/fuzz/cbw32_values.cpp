// Random values of the Universal Library, given by its fake: raw readings,
// bits, port words, counts, temperatures and voltages with every float pattern
// (NaN, infinities, denormals). They pass through every PMD and RedLab driver's
// ports to the pins; nothing may overflow a conversion or index a table wrongly.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "hardware/boards/DLL_cbw32.h"
#include "hardware/boards/IO_PMD.h"
#include "hardware/boards/IO_PMD_RedLab.h"
#include "platform/Clock.h"
#include "testsupport/fakevendor/FakeVendor.h"

namespace {

struct TRig {
  TRig() : Clock(250'000'000) {
    UseFreshProgramDir();
    StageFakeVendor(FAKE_CBW32);
    LoadCbw32Library();
    Fake = std::make_unique<TFakeVendor>(Cbw32Binding().Module());
    Drivers.push_back(std::make_unique<TPMD1008>());
    Drivers.push_back(std::make_unique<TPMD1208FS>());
    Drivers.push_back(std::make_unique<TPMD1608>());
    Drivers.push_back(std::make_unique<TPMD1024>());
    Drivers.push_back(std::make_unique<TPMD_RLTempAI>());
    Drivers.push_back(std::make_unique<TPMD_Temp>());
    Drivers.push_back(std::make_unique<TPMD_31xx>());
    static_cast<TPMD1008&>(*Drivers[0]).Differential = true;
    static_cast<TPMD1008&>(*Drivers[0]).Apply();
    for (auto& d : Drivers) d->SimStart();
  }
  TVirtualClockScope Clock;
  std::unique_ptr<TFakeVendor> Fake;
  std::vector<std::unique_ptr<TPMDModule>> Drivers;
};

std::int32_t Take(const std::uint8_t*& data, std::size_t& size) {
  return static_cast<std::int32_t>(TakeBytes(data, size, 4));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TRig rig;
  const TFakeVendor& fake = *rig.Fake;
  fake.Reset();
  const char* const keys[] = {"ain", "bit", "port", "count", "temp", "volt"};
  for (int k = 0; k < 6; ++k)
    for (std::int32_t ch = 0; ch < 16; ++ch) {
      const std::int32_t channel = k == 2 ? 10 + ch % 4 : k == 4 && ch >= 8 ? 128 + ch % 2 : ch;
      const std::int32_t v[3] = {0, channel, Take(data, size)};
      fake.Script(keys[k], v, sizeof v);
    }
  // The outputs and ranges the pins hold, also random.
  for (auto& d : rig.Drivers)
    for (auto& port : d->Ports)
      for (auto& pin : port->Pins) {
        const std::int32_t bits = Take(data, size);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        if (pin->Direction == 1) pin->SetValue(f);
      }
  for (int i = 0; i < 5; ++i)
    for (auto& d : rig.Drivers) {
      d->MachEsJetzt();
      rig.Clock->AdvanceCycle();
    }
  return 0;
}
