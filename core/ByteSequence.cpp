/*
 * Scans a text from left to right and appends bytes as it goes: the first character of a token
 * picks the rule for it, and the index then moves past that token. The number helpers skip what
 * they cannot read or count it as 0, so a malformed number still gives a value instead of an
 * error.
 */
#include "core/ByteSequence.h"

#include "platform/Cp1252.h"

#include <algorithm>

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
    // Only digits count towards the two: "1G2" gives 0x12 = 18, "1FF" gives 0x1F = 31 and "A"
    // gives 10.
    if (++count == 2) break;
  }
  return value;
}

std::uint16_t HexToWord(std::string_view text) {
  const std::size_t start = text.size() > 4 ? text.size() - 4 : 0;
  unsigned value = 0;
  for (char c : text.substr(start)) value = value * 16 + static_cast<unsigned>(std::max(HexDigit(c), 0));
  return static_cast<std::uint16_t>(value);
}

int DecimalByteValue(std::string_view token) {
  int value = 0;
  for (char c : token) {
    if (c < '0' || c > '9') continue;
    value = value * 10 + (c - '0');
    // Tested after each digit, so value never passes 2559 and a long run of digits cannot overflow
    // it.
    if (value > 255) return 0;
  }
  return value;
}

// For example, $02 "AB" 13 gives the bytes 2, 65, 66 and 13.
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
      // A lone "$" leaves an empty token, which still appends one byte, 0.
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
