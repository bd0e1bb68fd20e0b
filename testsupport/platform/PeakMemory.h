// The process's peak resident memory, for tests that show a reader of hostile files
// stays within a bound: reset it before the reads, compare after (Linux: VmHWM of
// /proc/self/status, reset through /proc/self/clear_refs).
#pragma once

#include <charconv>
#include <cstddef>
#include <fstream>
#include <string>

inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// 0 when the system does not say.
inline std::size_t PeakMemoryBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) != 0) continue;
    const std::size_t digits = line.find_first_of("0123456789");
    if (digits == std::string::npos) return 0;
    std::size_t kib = 0;
    std::from_chars(line.data() + digits, line.data() + line.size(), kib);
    return kib * 1024;
  }
  return 0;
}
