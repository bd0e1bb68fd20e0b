// Feeds arbitrary bytes, in pieces, to the reader of a program's answers on the
// companion's link: lines never exceed the limit nor hold a line feed, a page
// never grows past its bounds, and once overlong the reader stays so.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "LinkReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kxweb::TLineSplitter splitter;
  kxweb::TPageReader page;
  bool ended = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // The first byte of each piece says how long the piece is.
    const std::size_t piece = std::min<std::size_t>(1 + static_cast<std::uint8_t>(bytes[at]) * 29, bytes.size() - at);
    splitter.Feed(bytes.substr(at, piece));
    at += piece;
    while (const auto line = splitter.Next()) {
      if (line->size() > kxweb::kMaxAnswerLine || line->find('\n') != std::string::npos) __builtin_trap();
      const std::string caption = kxweb::CleanCaption(*line);
      for (const char c : caption)
        if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
      if (ended) continue;
      const auto state = page.Line(*line);
      if (state != kxweb::TPageReader::TState::More) ended = true;
      if (page.Count() > kxweb::kMaxPageLines) __builtin_trap();
      if (state == kxweb::TPageReader::TState::Done && page.Body().size() > kxweb::kMaxPageBytes + 13) __builtin_trap();
    }
    if (splitter.Overlong() && splitter.Next()) __builtin_trap();
  }
  return 0;
}
