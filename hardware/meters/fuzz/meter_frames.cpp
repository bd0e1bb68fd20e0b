// Feeds arbitrary frames to the decoders of the byte-frame meters: the first
// byte picks one of the thirteen rows, the rest is one buffer, decoded again
// and again with the same kept state (the meters that remember function,
// range or point code). The receive paths of these rows (appending, aligning
// on the position nibble, polling, hex text, completion only) are played by
// fuzz_meter_decode, which reaches every type through CreateMultimeter.
#include <cstdint>
#include <string>
#include <string_view>

#include "hardware/meters/MM_DigitFrames.h"
#include "hardware/meters/MM_SegmentFrames.h"

namespace {
constexpr int kTypes[] = {14, 15, 20, 21, 23, 24, 27, 28, 29, 30, 31, 32, 33};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const TFrameRow* row = FrameRow(kTypes[data[0] % std::size(kTypes)]);
  if (!row) __builtin_trap();
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  TFrameState state;
  for (int i = 0; i < 4; ++i) {
    const TFrameReading r = DecodeFrame(*row, bytes, state);
    if (r.Text.size() > 64) __builtin_trap();
    if (r.Drop != TFrameReading::kAll && r.Drop > bytes.size()) __builtin_trap();
  }
  (void)DecodeFrame(*row, HexPairs(bytes), state);
  return 0;
}
