// Random bytes returned by the FTDI library's reads, given by its fake, to the
// drivers that take answers: the Top16 in each function, the CSI 8, the UIO88
// and the UAD 8. Nothing may read or write beyond a buffer, and no driver may
// wait for ever.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "hardware/boards/DLL_ELV_UAD8.h"
#include "hardware/boards/IO_ELV_FTDI.h"
#include "hardware/boards/IO_FTDI_D2XX.h"
#include "hardware/boards/VendorLibraries.h"
#include "platform/Clock.h"
#include "testsupport/fakevendor/FakeVendor.h"

namespace {

const char* const kDevices[] = {"TCTEC TOP16DIO|T|0x1", "ELV CSI 8|C|0x2", "ELV USB-I/O-Interface|U|0x3",
                                "ELV USB-AD-Wandler|A|0x4"};

struct TRig {
  TRig() : Clock(20'000'000) {
    UseFreshProgramDir();
    SetClock(&Clock);
    StageFakeVendor(FAKE_FTD2XX);
    LoadFTD2XXLibrary();
    LoadFTD2XXForUAD8();
    LoadUIO88Library();
    Fake = std::make_unique<TFakeVendor>(FTD2XXBinding().Module());
  }
  TVirtualClock Clock;
  std::unique_ptr<TFakeVendor> Fake;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TRig rig;
  const TFakeVendor& fake = *rig.Fake;
  fake.Reset();
  ResetTop16Boards();
  for (const char* d : kDevices) fake.Script("device", d, static_cast<int>(std::string(d).size()));
  // The first bytes follow every write again; the rest waits in each device's queue.
  const std::size_t reply = std::min<std::size_t>(size, 64);
  if (reply > 0) fake.Script("reply", data, static_cast<int>(reply));
  fake.Script("replyafter", -2);
  for (std::uint8_t device = 0; device < 4; ++device) {
    std::vector<std::uint8_t> queued{device};
    queued.insert(queued.end(), data + reply, data + size);
    fake.Script("answer", queued);
  }
  std::vector<std::unique_ptr<TIOInterface>> drivers;
  for (int function = 0; function < TTop16::FunctionCount; ++function) {
    auto top16 = std::make_unique<TTop16>();
    top16->Function = function;
    top16->RebuildPort();
    drivers.push_back(std::move(top16));
  }
  drivers.push_back(std::make_unique<TELV_CSI8>());
  drivers.push_back(std::make_unique<TUIO88>());
  drivers.push_back(std::make_unique<TUAD8>());
  for (auto& d : drivers) {
    d->BaseAddress = 1;
    d->SimStart();
  }
  for (int cycle = 0; cycle < 40; ++cycle) {
    rig.Clock.AdvanceCycle();
    for (auto& d : drivers) d->MachEsJetzt();
  }
  for (auto& d : drivers) d->SimStop();
  return 0;
}
