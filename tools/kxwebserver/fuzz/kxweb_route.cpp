// Feeds arbitrary request targets to the companion's route and query parser: what
// it lets through to a program holds no control byte, numbers stay in range, and
// every redirect it builds is a plain same-server path.
#include <cstdint>
#include <string_view>

#include "Request.h"

namespace {

bool Clean(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view target(reinterpret_cast<const char*>(data), size);
  // Odd clients are connected, so both the 404 and the forwarding paths run.
  const kxweb::TRoute r = kxweb::ParseRoute(target, [](int client) { return client % 2 == 1; });
  switch (r.Kind) {
    case kxweb::TRouteKind::Error:
      if (r.Status != 400 && r.Status != 404) __builtin_trap();
      break;
    case kxweb::TRouteKind::File:
      if (r.FileName.empty() || r.FileName == "." || r.FileName == ".." ||
          r.FileName.find('/') != std::string::npos || !Clean(r.FileName))
        __builtin_trap();
      break;
    case kxweb::TRouteKind::Index:
      break;
    default:
      if (r.Client < 1 || r.Client % 2 == 0 || r.Panel < 0 || r.Panel > kxweb::kMaxPanel) __builtin_trap();
      if (!Clean(r.Control) || r.Control.size() > kxweb::kMaxControlBytes) __builtin_trap();
      if (!Clean(r.Query) || r.Query.find(' ') != std::string::npos) __builtin_trap();
      if (!r.Location.empty() && (r.Location.rfind("/Details?ClientNo=", 0) != 0 || !Clean(r.Location) ||
                                  r.Location.find(' ') != std::string::npos))
        __builtin_trap();
      break;
  }
  return 0;
}
