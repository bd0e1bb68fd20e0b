// Feeds arbitrary answer bytes to the receive paths of the serial I/O module
// drivers: the first byte picks the driver, the rest comes in on its line a
// few bytes per step (the next byte says how many), whatever was asked. The
// drivers run on the virtual clock, so waits and give-ups pass quickly. No
// crash, no read or write outside a receive text, the pins stay as built.
#include <cstdint>
#include <memory>

#include "hardware/modules/IO_CommandByte.h"
#include "hardware/modules/IO_ELVSerial.h"
#include "hardware/modules/fuzz/SerialFuzzHarness.h"

namespace {

std::unique_ptr<TSerialInterface> Make(std::uint8_t pick) {
  switch (pick % 7) {
    case 0: return std::make_unique<TIO88>();
    case 1: return std::make_unique<TELVInterface>();
    case 2: return std::make_unique<TCSI7002>();
    case 3: {
      auto m = std::make_unique<TM232>();
      TLineDirections d;
      for (int i = 0; i < 8; ++i) d[static_cast<std::size_t>(i)] = (pick >> (i % 5)) & 1;
      m->SetDirections(d);
      return m;
    }
    case 4: return std::make_unique<TCompuLab>();
    case 5: return std::make_unique<TSios>();
    default: return std::make_unique<THTronic_USB_Modul>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return serialfuzz::RunOne(data, size, Make);
}
