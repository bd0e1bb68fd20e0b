#include "core/Adapters.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace core_adapter {

// ADAPTER until core/Format.h: lenient enough for the engine's tests ("true" in
// any case is high, "," and "." both separate decimals, anything else is 0).
long double StrToLogicValue(const std::string& text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find("true") != std::string::npos) return 5.0L;
  std::replace(lower.begin(), lower.end(), ',', '.');
  char* end = nullptr;
  long double v = std::strtold(lower.c_str(), &end);
  return end == lower.c_str() ? 0.0L : v;
}

std::string ValueToStr(long double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.8Lg", v);
  return buf;
}

}  // namespace core_adapter
