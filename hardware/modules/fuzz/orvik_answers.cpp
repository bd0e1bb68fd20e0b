// Feeds arbitrary bytes to the answer decoders of the FREQ, HALVEK and ZIMTAK
// modules and to the SENDRA value-line parser: the first byte picks the module,
// the rest is cut into whole answers (or taken as one value line). Nothing may
// crash, and a value line never grows the channels' texts beyond the line.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hardware/modules/IO_Orvik.h"
#include "hardware/modules/IO_Sendra.h"

namespace {
template <class D>
void Answers(const std::uint8_t* data, std::size_t size, std::size_t answer) {
  static D driver;
  for (std::size_t p = 0; p + answer <= size; p += answer) driver.Evaluate(data + p);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t* body = data + 1;
  const std::size_t n = size - 1;
  switch (data[0] % 4) {
    case 0: Answers<TNelmorFreq>(body, n, TNelmorFreq::AnswerSize); break;
    case 1: Answers<TNelmor_Multi>(body, n, TNelmor_Multi::AnswerSize); break;
    case 2: Answers<TNelmor_Incr>(body, n, TNelmor_Incr::AnswerSize); break;
    default: {
      static TSendraConfig config;
      const std::string_view line(reinterpret_cast<const char*>(body), n);
      config.ParseValues(line);
      for (const TChannelData& c : config.Channels) {
        if (c.ValueText.size() > n) std::abort();
        (void)SendraValue(c.ValueText);
      }
    }
  }
  return 0;
}
