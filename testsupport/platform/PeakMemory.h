// How much memory one step of a test took at its peak, pictures and other
// allocations outside operator new included: the kernel keeps a high-water mark
// of the process's resident memory, which the scope resets when it starts.
// Meant for bounds that catch gigabytes, not for exact counts: other threads of
// the process count too. A suite probes tens of thousands of steps, so each probe
// is a few system calls.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The resident memory now and its high-water mark, in kB; -1 for what is unknown.
struct TResidentMemory {
  std::int64_t NowKb = -1;
  std::int64_t PeakKb = -1;
};

inline TResidentMemory ReadResidentMemory() {
  TResidentMemory out;
  char buffer[4096];
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0) return out;
  const std::string_view text(buffer, static_cast<std::size_t>(n));
  const auto value = [&text](std::string_view key) {
    std::int64_t kb = -1;
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return kb;
    const std::size_t digits = text.find_first_of("0123456789", at + key.size());
    if (digits != std::string_view::npos) std::from_chars(text.data() + digits, text.data() + text.size(), kb);
    return kb;
  };
  out.NowKb = value("\nVmRSS:");
  out.PeakKb = value("\nVmHWM:");
  return out;
}

class TPeakMemoryScope {
 public:
  TPeakMemoryScope() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    const bool reset = fd >= 0 && ::write(fd, "5", 1) == 1;
    if (fd >= 0) ::close(fd);
    const TResidentMemory start = ReadResidentMemory();
    startKb_ = start.NowKb;
    // A kernel that keeps no mark, or did not reset it, leaves the peak of the
    // whole run: then nothing can be told about this step.
    known_ = reset && start.NowKb >= 0 && start.PeakKb >= 0 && start.PeakKb - start.NowKb < 1024;
  }
  bool Known() const { return known_; }
  // How far the resident memory rose above where it was at the start; 0 when unknown.
  std::int64_t GrowthBytes() const {
    if (!known_) return 0;
    const std::int64_t peak = ReadResidentMemory().PeakKb;
    return peak > startKb_ ? (peak - startKb_) * 1024 : 0;
  }

 private:
  std::int64_t startKb_ = -1;
  bool known_ = false;
};

// The same mark for a stretch of reads, without a scope: reset it before them,
// read it after (0 when the system does not say).
inline void ResetPeakMemory() {
  const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = ::write(fd, "5", 1);
  ::close(fd);
}

inline std::size_t PeakMemoryBytes() {
  const std::int64_t peak = ReadResidentMemory().PeakKb;
  return peak > 0 ? static_cast<std::size_t>(peak) * 1024 : 0;
}
