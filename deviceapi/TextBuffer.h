#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

namespace quilomsr {

constexpr size_t kTextBufferSize = 1024;

// Clears a client's 1024-byte text buffer and copies the text to its start;
// a longer text is cut so that the buffer still ends in a zero byte.
inline void CopyText(char* buffer, std::string_view text) {
  std::memset(buffer, 0, kTextBufferSize);
  std::memcpy(buffer, text.data(), std::min(text.size(), kTextBufferSize - 1));
}

}  // namespace quilomsr
