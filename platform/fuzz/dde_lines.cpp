// Feeds arbitrary bytes, in pieces, to the reader of DDE protocol lines: it must never
// hand out a line longer than the limit, every field it decodes must encode back to
// what was read, and once broken it stays broken.
#include <cstdint>
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/DdeLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  dde::TLineReader reader;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // The first byte of each piece says how long the piece is.
    const std::size_t piece = std::min<std::size_t>(1 + static_cast<std::uint8_t>(bytes[at]) * 37, bytes.size() - at);
    reader.Feed(bytes.substr(at, piece));
    at += piece;
    while (std::optional<std::string> line = reader.Next()) {
      if (line->size() > dde::kMaxLineBytes || line->find('\n') != std::string::npos) __builtin_trap();
      if (const std::optional<dde::TLine> parsed = dde::ParseLine(*line)) {
        for (const std::string& field : parsed->Fields)
          if (dde::DecodeField(dde::EncodeField(field)) != field) __builtin_trap();
      }
    }
    if (reader.Broken() && reader.Next()) __builtin_trap();
  }
  return 0;
}
