#include "platform/LargePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace platform {

void* TakeLargePageBlock() {
  // Twice the size, so that an aligned block lies inside; the rest goes back.
  const std::size_t span = 2 * kLargePageBlockBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kLargePageBlockBytes - 1) & ~(kLargePageBlockBytes - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + span, blockEnd = aligned + kLargePageBlockBytes;
  if (end > blockEnd) munmap(reinterpret_cast<void*>(blockEnd), end - blockEnd);
  // Only advice: without large pages the block works the same.
  madvise(reinterpret_cast<void*>(aligned), kLargePageBlockBytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace platform
