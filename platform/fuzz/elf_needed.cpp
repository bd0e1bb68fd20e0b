// Feeds arbitrary bytes to the reader of a library's needed-library names: it must
// never read outside the bytes, and every name it gives is a non-empty text.
#include <cstdint>
#include <string_view>

#include "platform/DynLib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  for (const std::string& name : ElfNeededNames(image))
    if (name.empty() || name.size() > size) __builtin_trap();
  return 0;
}
