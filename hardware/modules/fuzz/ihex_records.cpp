// Feeds arbitrary record texts to the firmware download parser: the input,
// cut into lines, is the record list. No crash, nothing written outside the
// image, and the length to download never beyond the image.
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/modules/IO_KernelDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> records;
  std::string line;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      records.push_back(std::move(line));
      line.clear();
    } else {
      line.push_back(static_cast<char>(data[i]));
    }
  }
  records.push_back(std::move(line));
  // Guards on both sides of the image show a write beyond it.
  struct {
    std::uint64_t Before = 0;
    TSeraiImage Image{};
    std::uint64_t After = 0;
  } guarded;
  const std::size_t length = LoadIntelHexRecords(records, guarded.Image);
  if (length < 1 || length > guarded.Image.size()) __builtin_trap();
  if (guarded.Before != 0 || guarded.After != 0) __builtin_trap();
  return 0;
}
