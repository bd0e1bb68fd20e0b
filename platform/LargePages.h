// Memory for many long-lived objects that a run walks every cycle: blocks the
// system may back with large pages, so that walking a large circuit needs few
// address translations.
#pragma once

#include <cstddef>

namespace platform {

// The size and alignment of a large-page block.
inline constexpr std::size_t kLargePageBlockBytes = std::size_t{2} << 20;

// A zeroed block of kLargePageBlockBytes, aligned to its size; throws
// std::bad_alloc when the system has no memory left. Blocks are never given back.
void* TakeLargePageBlock();

}  // namespace platform
