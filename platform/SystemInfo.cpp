/*
 * Selects the source of system values and holds small parsers for locale and kernel text.
 * SystemInfo returns the source installed in `current` or, while that is null, a Linux source
 * built on first use and kept for the run. The parsers depend only on their arguments.
 */
#include "platform/SystemInfo.h"

#include <atomic>
#include <cctype>
#include <vector>

namespace sysinfo {
namespace {

std::atomic<ISystemInfo*> current{nullptr};

ISystemInfo& OwnInfo() {
  static const std::unique_ptr<ISystemInfo> own = MakeLinuxSystemInfo();
  return *own;
}

}  // namespace

bool ItemMayChange(int item) {
  switch (item) {
    case 1:                          // CapsLock
    case 37: case 38: case 39:       // memory
    case 40: case 41: case 42:
    case 43: case 44:
    case 45:                         // NumLockState
    case 48:                         // ProcessorNumber
    case 57:                         // ScrollLockState
    case 61:                         // TimeZoneDiff
      return true;
    default:
      return false;
  }
}

ISystemInfo& SystemInfo() {
  ISystemInfo* info = current.load(std::memory_order_acquire);
  return info ? *info : OwnInfo();
}

// Only the pointer is stored, so the caller must keep `info` alive while it is installed. The
// result is never null and can be passed back to restore the earlier source.
ISystemInfo* SetSystemInfo(ISystemInfo* info) {
  ISystemInfo* previous = current.exchange(info, std::memory_order_acq_rel);
  return previous ? previous : &OwnInfo();
}

// Bytes 3, 3 give "3;0", bytes 3, 2 give "3;2;0", and bytes 3, 127 give "3" because nothing
// repeats.
std::string WindowsGrouping(const std::string& grouping) {
  std::vector<int> sizes;
  bool repeats = true;
  for (char c : grouping) {
    const auto size = static_cast<unsigned char>(c);
    // 0 ends the list and the last size repeats; CHAR_MAX ends all grouping.
    if (size == 0) break;
    if (size >= 127) {
      repeats = false;
      break;
    }
    sizes.push_back(size);
  }
  // The sizes a repeated last size already covers.
  if (repeats)
    while (sizes.size() > 1 && sizes.back() == sizes[sizes.size() - 2]) sizes.pop_back();
  if (sizes.empty()) return "0";
  std::string out;
  for (int size : sizes) out += (out.empty() ? "" : ";") + std::to_string(size);
  return repeats ? out + ";0" : out;
}

std::string FormatSeparator(const std::string& format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    const auto c = static_cast<unsigned char>(format[i]);
    if (c == '%') {
      // The directive with its flags, width and modifiers ("%-d", "%Ey").
      ++i;
      while (i < format.size() && !std::isalpha(static_cast<unsigned char>(format[i])) && format[i] != '%') ++i;
      if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
      // The loop's own ++i steps over the conversion letter or the second "%".
      continue;
    }
    if (!std::isalpha(c)) return std::string(1, format[i]);
  }
  return {};
}

int KernelBuildNumber(const std::string& release) {
  int index = 0;
  std::size_t i = 0;
  while (i < release.size()) {
    if (!std::isdigit(static_cast<unsigned char>(release[i]))) {
      ++i;
      continue;
    }
    long value = 0;
    while (i < release.size() && std::isdigit(static_cast<unsigned char>(release[i]))) {
      // Digits past the ninth are dropped, so the value stays below 1,000,000,000 and fits an int.
      if (value < 100'000'000) value = value * 10 + (release[i] - '0');
      ++i;
    }
    if (++index == 3) return static_cast<int>(value);
  }
  return 0;
}

}  // namespace sysinfo
