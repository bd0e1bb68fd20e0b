/*
 * Converts between numbers and text in a "C" locale object that CLocale opens once. Scanning
 * passes that object to strtod_l and strtold_l; formatting goes through VFormatTo, which switches
 * the calling thread for the length of one call. Both ParseNumber forms let DecimalText check the
 * whole text first, since the C scanners would also take a number with other characters behind it.
 */
#include "platform/LocaleFree.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>

namespace numtext {
namespace {

// Opened once and never freed: the conversions below run on any thread at any time.
locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return loc;
}

// The printf family has no locale argument; the thread switches to "C" for the call.
class TCLocaleScope {
 public:
  // uselocale changes the calling thread only and returns the locale it had, which the destructor
  // puts back.
  TCLocaleScope() : saved_(uselocale(CLocale())) {}
  ~TCLocaleScope() { uselocale(saved_); }
  TCLocaleScope(const TCLocaleScope&) = delete;
  TCLocaleScope& operator=(const TCLocaleScope&) = delete;

 private:
  locale_t saved_;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The decimal number that fills `text` (blanks around it allowed), else empty.
std::string DecimalText(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  // False at the end of the text as well, so the steps below may ask without checking i.
  const auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  while (digit(i)) ++i, digits = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (digit(i)) ++i, digits = true;
  }
  // "5." and ".5" have a digit and pass; "." and "-" have none.
  if (!digits) return {};
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digit(i)) return {};
    while (digit(i)) ++i;
  }
  // Anything left over refuses the text: "12 3" stops at i = 2 of 4.
  return i == text.size() ? std::string(text) : std::string();
}

}  // namespace

double ScanDouble(const char* text, char** end) { return strtod_l(text, end, CLocale()); }
Extended ScanExtended(const char* text, char** end) { return strtold_l(text, end, CLocale()); }

bool ParseNumber(std::string_view text, Extended& value) {
  const std::string s = DecimalText(text);
  if (s.empty()) return false;
  value = strtold_l(s.c_str(), nullptr, CLocale());
  return true;
}

// Scanned as a double, not narrowed from the extended value, which would round twice.
bool ParseNumber(std::string_view text, double& value) {
  const std::string s = DecimalText(text);
  if (s.empty()) return false;
  // The copy in s ends in a NUL, which a string_view need not. "1e400" is beyond a double: value
  // becomes infinity and the result is still true.
  value = strtod_l(s.c_str(), nullptr, CLocale());
  return true;
}

bool ParseTypedNumber(std::string_view text, Extended& value) {
  std::string s(text);
  for (char& c : s)
    if (c == ',') c = '.';
  Extended v = 0;
  // With each comma now a point, "1.234,5" has become "1.234.5" and is refused. Parsing into v
  // leaves value untouched when the number turns out infinite.
  if (!ParseNumber(s, v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}

int VFormatTo(char* buffer, std::size_t size, const char* format, va_list args) {
  TCLocaleScope scope;
  return std::vsnprintf(buffer, size, format, args);
}

int FormatTo(char* buffer, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = VFormatTo(buffer, size, format, args);
  va_end(args);
  return n;
}

std::string Format(const char* format, ...) {
  char small[128];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first pass uses up args, so a second one needs a copy taken before it.
  va_copy(again, args);
  const int n = VFormatTo(small, sizeof small, format, args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(again);
    return out;
  }
  // n does not count the closing NUL: 127 characters fit into small, 128 need the second pass with
  // 129 bytes.
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else {
    out.resize(static_cast<std::size_t>(n) + 1);
    VFormatTo(out.data(), out.size(), format, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

}  // namespace numtext

