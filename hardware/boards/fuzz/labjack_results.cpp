// Random results of the UD library, given by its fake (NaN, infinities, huge
// and negative numbers), and random settings and pin fields of the UE9 drivers:
// results reach the pins through the count and voltage handling, and no setting
// may index outside the timer modes, clock bases or ranges.
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzInput.h"
#include "hardware/boards/DLL_LabJack_U3.h"
#include "hardware/boards/IO_LabJack.h"
#include "testsupport/fakevendor/FakeVendor.h"

namespace {

struct TRig {
  TRig() {
    UseFreshProgramDir();
    StageFakeVendor(FAKE_LABJACKUD);
    LoadLabJackUDLibrary();
    Fake = std::make_unique<TFakeVendor>(labjackud::Binding().Module());
  }
  std::unique_ptr<TFakeVendor> Fake;
  TLabJack_UE9_Timer_Counter Ue9;
  TLabJack_U3 U3;
  TLabJack_U6 U6;
};

std::int32_t Take(const std::uint8_t*& data, std::size_t& size, std::size_t n) {
  return static_cast<std::int32_t>(TakeBytes(data, size, n));
}

double TakeDouble(const std::uint8_t*& data, std::size_t& size) {
  std::uint64_t bits = static_cast<std::uint32_t>(Take(data, size, 4));
  bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(Take(data, size, 4))) << 32;
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TRig rig;
  const TFakeVendor& fake = *rig.Fake;
  fake.Reset();
  const int which = Take(data, size, 1) % 3;
  TLabJack_UE9& d = which == 0   ? static_cast<TLabJack_UE9&>(rig.Ue9)
                    : which == 1 ? static_cast<TLabJack_UE9&>(rig.U3)
                                 : static_cast<TLabJack_UE9&>(rig.U6);
  d.Timers = Take(data, size, 4);
  d.ClockBase = Take(data, size, 4);
  d.Divisor = Take(data, size, 4);
  d.PinOffset = Take(data, size, 4);
  for (int& m : d.Modes) m = Take(data, size, 4);
  d.Counter0 = Take(data, size, 1) & 1;
  d.Counter1 = Take(data, size, 1) & 1;
  for (auto& port : d.Ports)
    for (auto& pin : port->Pins) {
      pin->Mode2 = static_cast<std::uint8_t>(Take(data, size, 1));
      pin->Extra[labjack::kRangeField] = Take(data, size, 1) - 128;
      pin->Extra[labjack::kDisabledField] = Take(data, size, 1) & 1;
      pin->Extra[labjack::kFunctionField] = Take(data, size, 1) - 128;
      pin->Extra[labjack::kNegativeField] = Take(data, size, 1) - 128;
      pin->Direction = static_cast<std::uint8_t>(Take(data, size, 1) & 1);
    }
  d.SimStart();
  for (int cycle = 0; cycle < 4 && size > 0; ++cycle) {
    const double result = TakeDouble(data, size);
    fake.Script("result", &result, sizeof result);
    d.Ports.front()->Pins[2]->SetValue(cycle & 1 ? 5.0L : 0.0L);
    d.MachEsJetzt();
  }
  d.SimStop();
  return 0;
}
