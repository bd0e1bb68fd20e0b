// Reading a fake's scripted values: whole 32-bit numbers only.
#pragma once

#include <cstdint>
#include <cstring>

namespace fakevendor {

// Copies `count` int32 values from a script call; false when the length differs.
inline bool Numbers(const void* data, int length, std::int32_t* out, int count) {
  if (!data || length != count * 4) return false;
  std::memcpy(out, data, static_cast<std::size_t>(length));
  return true;
}

}  // namespace fakevendor
