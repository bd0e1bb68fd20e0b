// Random results of the bridge library, given by its fake: status words,
// lengths it reports back, bytes it returns, converter answers. They pass
// through the generic CH341A driver's result handling and the analog module's
// conversion pipeline; nothing may read or write beyond a buffer.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "hardware/boards/DLL_CH341A.h"
#include "hardware/boards/IO_CH341A.h"
#include "hardware/modules/IO_MakerUSB.h"
#include "testsupport/fakevendor/FakeVendor.h"

namespace {

struct TRig {
  TRig() {
    UseFreshProgramDir();
    StageFakeVendor(FAKE_CH341);
    LoadCH341Library();
    Fake = std::make_unique<TFakeVendor>(ch341::Binding().Module());
    Generic.SimStart();
    Adc.SimStart();
  }
  std::unique_ptr<TFakeVendor> Fake;
  TCH341A Generic;
  TNelmor_ADC Adc;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TRig rig;
  const TFakeVendor& fake = *rig.Fake;
  fake.Reset();
  fake.Script("status", static_cast<std::int32_t>(TakeBytes(data, size, 4)));
  fake.Script("input", static_cast<std::int32_t>(TakeBytes(data, size, 4)));
  fake.Script("readlength", static_cast<std::int32_t>(TakeBytes(data, size, 4)));
  fake.Script("result", static_cast<std::int32_t>(TakeBytes(data, size, 1)));
  rig.Generic.Function = static_cast<int>(TakeBytes(data, size, 1) % TCH341A::FunctionCount);
  auto& pins = rig.Generic.Ports[0]->Pins;
  for (int p : {TCH341APort::WA, TCH341APort::WB, TCH341APort::WC})
    pins[static_cast<std::size_t>(p)]->SetValue(
        static_cast<Extended>(static_cast<std::int16_t>(TakeBytes(data, size, 2))));
  const std::size_t textLength = std::min<std::size_t>(TakeBytes(data, size, 1), size);
  pins[TCH341APort::W_TEXT]->Text.assign(reinterpret_cast<const char*>(data), textLength);
  data += textLength;
  size -= textLength;
  // The rest is what reads return, the converter's answers among them.
  fake.Script("read", data, static_cast<int>(std::min<std::size_t>(size, 4096)));
  rig.Generic.Execute();
  for (auto& pin : rig.Adc.AdcPort().Pins) pin->Extra[8] = size > 0 && (data[0] & 1);
  for (int i = 0; i < 14; ++i) rig.Adc.MachEsJetzt();
  return 0;
}
