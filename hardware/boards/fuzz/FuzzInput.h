// What the fuzzers on fakes of vendor libraries share: a program folder of
// their own, and the input taken as numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Files.h"

// Points the program folder at a fresh temporary one, so nothing the drivers
// store lands beside the fuzzer; it goes when the program ends (every build
// replays the targets, so a folder left per run would pile up).
inline void UseFreshProgramDir() {
  static std::string made = (std::filesystem::temp_directory_path() / "korvix-fuzz-XXXXXX").string();
  if (!mkdtemp(made.data())) return;
  files::SetProgramDirOverride(made);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(made, ec);
  });
}

// The next n bytes (at most four) as a little-endian number; where the input
// runs out the missing bytes count as zero.
inline std::uint32_t TakeBytes(const std::uint8_t*& data, std::size_t& size, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n && size > 0; ++i, --size) v |= static_cast<std::uint32_t>(*data++) << (8 * i);
  return v;
}
