// Feeds arbitrary bytes to the receive paths of the byte-protocol modules of
// other makers: the first byte picks the driver, the rest comes in on its line
// a few bytes per step (the next byte says how many), whatever was asked. The
// drivers run on the virtual clock, so waits and give-ups pass quickly. No
// crash, no read or write outside a receive buffer, the pins stay as built.
#include <cstdint>
#include <memory>

#include "hardware/boards/IO_SerialBoards.h"
#include "hardware/modules/IO_DLP.h"
#include "hardware/modules/IO_SerialModules.h"
#include "hardware/modules/IO_TextLines.h"
#include "hardware/modules/fuzz/SerialFuzzHarness.h"

namespace {

std::unique_ptr<TSerialInterface> Make(std::uint8_t pick) {
  switch (pick % 13) {
    case 0: return std::make_unique<TAD210>();
    case 1: return std::make_unique<TRD30>();
    case 2: return std::make_unique<TIR365RF>();
    case 3: return std::make_unique<THTronic_BT_Modul>();
    case 4: return std::make_unique<TELV_SLA1>();
    case 5: {
      auto d = std::make_unique<TDLP_IO8>();
      // The upper bits of the pick choose the channels' modes.
      for (auto& p : d->ChannelPort().Pins) p->Mode1 = static_cast<std::uint8_t>((pick >> 4) % 3);
      return d;
    }
    case 6: return std::make_unique<TBK1856D>();
    case 7: return std::make_unique<TIBP>();
    case 8: return std::make_unique<TUserInterface>();
    case 9: return std::make_unique<TFT_Intelligent>();
    case 10: return std::make_unique<TFT_IntelligentExtension>();
    case 11: return std::make_unique<THTronic_HB627>();
    default: return std::make_unique<TRavar_USB_IO24>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return serialfuzz::RunOne(data, size, Make);
}
