#include "core/ByteSequence.h"

#if __has_include("platform/Cp1252.h")
#include "platform/Cp1252.h"
#else
// ADAPTER until the Windows-1252 conversion lands on main.
namespace {
char32_t NextUtf8CodePoint(std::string_view s, size_t& pos) {
  const unsigned char c = static_cast<unsigned char>(s[pos]);
  int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (n < 0 || pos + static_cast<size_t>(n) >= s.size() + (n == 0)) { ++pos; return 0x110000; }
  char32_t cp = n == 0 ? c : c & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[pos + static_cast<size_t>(k)]);
    if ((t >> 6) != 2) { ++pos; return 0x110000; }
    cp = (cp << 6) | (t & 0x3F);
  }
  pos += static_cast<size_t>(n) + 1;
  return cp;
}
unsigned char CodePointToCp1252(char32_t cp) {
  static const char32_t high[32] = {0x20AC, 0x81, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021, 0x2C6, 0x2030, 0x160,
                                    0x2039, 0x152, 0x8D, 0x17D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                    0x2013, 0x2014, 0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0x9D, 0x17E, 0x178};
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (int i = 0; i < 32; ++i)
    if (high[i] == cp) return static_cast<unsigned char>(0x80 + i);
  return '?';
}
}  // namespace
#endif

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int HexByteValue(std::string_view token) {
  int value = 0, count = 0;
  for (char c : token) {
    const int d = HexDigit(c);
    if (d < 0) continue;
    value = value * 16 + d;
    if (++count == 2) break;
  }
  return value;
}

int DecimalByteValue(std::string_view token) {
  int value = 0;
  for (char c : token) {
    if (c < '0' || c > '9') continue;
    value = value * 10 + (c - '0');
    if (value > 255) return 0;
  }
  return value;
}

std::vector<std::uint8_t> ParseByteSequence(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  size_t i = 0;
  auto tokenEnd = [&](size_t from) {
    const size_t end = text.find(' ', from);
    return end == std::string_view::npos ? text.size() : end;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ') {
      ++i;
    } else if (c == '"') {
      size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) close = text.size();
      // One byte per character, never the bytes of its UTF-8 form.
      for (size_t pos = i + 1; pos < close;) bytes.push_back(CodePointToCp1252(NextUtf8CodePoint(text.substr(0, close), pos)));
      i = close + 1;
    } else if (c == '$') {
      const size_t end = tokenEnd(i + 1);
      bytes.push_back(static_cast<std::uint8_t>(HexByteValue(text.substr(i + 1, end - i - 1))));
      i = end;
    } else {
      const size_t end = tokenEnd(i);
      bytes.push_back(static_cast<std::uint8_t>(DecimalByteValue(text.substr(i, end - i))));
      i = end;
    }
  }
  return bytes;
}
