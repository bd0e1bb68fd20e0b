/*
 * Collects the fake's calls as text in one fixed buffer and exports the functions that reset,
 * script and read it. Log, LogBytes and EndLine all add through Append, so a line can be built
 * from several calls and ends only where a newline is added.
 */
#include "testsupport/fakevendor/FakeVendorKit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/LocaleFree.h"

namespace {

char gLog[1 << 20];
int gLength = 0;

void Append(const char* text, int n) {
  // One byte stays free, so gLength never passes the buffer size minus one; text beyond that is
  // cut or dropped.
  n = std::min(n, static_cast<int>(sizeof gLog) - 1 - gLength);
  if (n <= 0) return;
  std::memcpy(gLog + gLength, text, static_cast<std::size_t>(n));
  gLength += n;
}

}  // namespace

namespace fakevendor {

void Log(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  // The expected logs hold "2.5" whatever locale the test runs under.
  const int n = numtext::VFormatTo(line, sizeof line, format, args);
  va_end(args);
  Append(line, std::min(n, static_cast<int>(sizeof line) - 1));
}

void LogBytes(const void* data, std::uint32_t length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::uint32_t i = 0; bytes && i < length; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
    Append(hex, 3);
  }
}

void EndLine() { Append("\n", 1); }

}  // namespace fakevendor

extern "C" {

void fakevendor_reset() {
  gLength = 0;
  FakeModelReset();
}

int fakevendor_script(const char* key, const void* data, int length) {
  return key ? FakeModelScript(key, data, length) : 0;
}

int fakevendor_log(char* out, int capacity) {
  if (out && capacity > 0) {
    // Copies what fits, yet the full length is returned, so a caller can size its buffer first.
    const int n = std::min(gLength, capacity - 1);
    std::memcpy(out, gLog, static_cast<std::size_t>(n));
    out[n] = '\0';
  }
  return gLength;
}
}
