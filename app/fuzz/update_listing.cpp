// Feeds arbitrary listing text from an update server to the listing reader:
// lines split at line ends, searched for the update file. Nothing may throw,
// and a line taken as the update's has a real date and a size of zero or more.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/UpdateCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  lines.push_back(line);
  const auto found = FindUpdateInListing(lines, "Korvix-Tavren40(Update).exe");
  if (found && (found->Month < 1 || found->Month > 12 || found->Day < 1 || found->Day > 31 || found->Size < 0))
    std::abort();
  if (found) (void)UpdateSizeText(found->Size);
  return 0;
}
