/*
 * Converts text between Windows-1252 bytes, code points and UTF-8, and counts, upper-cases and
 * orders characters on top of that. The loops over UTF-8 read through NextUtf8CodePoint, which
 * moves the caller's position by at least one byte whatever it meets, so they end on malformed
 * input too. No state is kept between calls.
 */
#include "platform/Cp1252.h"

#include <QChar>

#include <cstdint>

namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

unsigned char CodePointToCp1252(char32_t cp) {
  // U+0080 to U+009F must not pass straight through: byte 0x80 reads back as U+20AC. The table
  // search still returns 0x81 for U+0081, while U+0080 ends as '?'.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (unsigned i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return static_cast<unsigned char>(0x80 + i);
  return '?';
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Surrogates and kMalformedUtf8 are written as U+FFFD, the bytes EF BF BD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t NextUtf8CodePoint(std::string_view s, std::size_t& pos) {
  // The caller must ensure pos < s.size(); the subtraction below relies on it too.
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int extra;
  char32_t cp;
  // The smallest value that needs this length: C0 80 decodes to 0, below 0x80, and is refused.
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kMalformedUtf8;
  }
  // The lead byte counts among those left, so a three-byte lead with two bytes left is truncated.
  if (s.size() - pos <= static_cast<std::size_t>(extra)) {
    ++pos;
    return kMalformedUtf8;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto c = static_cast<unsigned char>(s[pos + i]);
    if ((c & 0xC0) != 0x80) {
      // Only the lead is skipped, so C3 41 yields one malformed byte and then 'A'.
      ++pos;
      return kMalformedUtf8;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are malformed.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kMalformedUtf8;
  }
  pos += extra + 1;
  return cp;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // Only a starting size: byte 0x80 grows to three bytes.
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  Utf8ToCp1252(utf8, out);
  return out;
}

void Utf8ToCp1252(std::string_view utf8, std::string& out) {
  // The view must not point into out, which is emptied before the text is read.
  out.clear();
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = NextUtf8CodePoint(utf8, pos);
    out += static_cast<char>(CodePointToCp1252(cp));
  }
}

bool IsAscii(std::string_view text) {
  // The cast matters where char is signed, as high bytes would then compare as negative. Empty
  // text counts as ASCII.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string ValidUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    if (NextUtf8CodePoint(utf8, pos) == kMalformedUtf8)
      out += '?';
    else
      out.append(utf8, start, pos - start);
  }
  return out;
}

std::size_t Utf8Length(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++n) NextUtf8CodePoint(utf8, pos);
  return n;
}

// A pos inside a character counts each leftover continuation byte as one character.
std::size_t Utf8Advance(std::string_view utf8, std::size_t pos, std::size_t count) {
  for (; count > 0 && pos < utf8.size(); --count) NextUtf8CodePoint(utf8, pos);
  return pos < utf8.size() ? pos : utf8.size();
}

namespace {

// '?' is also the failure result, so the real question mark is tested first.
bool InCodePage(char32_t cp) { return cp == '?' || CodePointToCp1252(cp) != '?'; }

// Codes first, then the characters without a byte, then malformed bytes by their value.
std::uint32_t OrderKey(std::string_view s, std::size_t& pos) {
  const std::size_t start = pos;
  const char32_t cp = NextUtf8CodePoint(s, pos);
  // Character keys end at 0x100 + 0x10FFFF, just below this range. The raw byte keeps different
  // malformed bytes apart.
  if (cp == kMalformedUtf8) return 0x100 + 0x110000 + static_cast<unsigned char>(s[start]);
  if (InCodePage(cp)) return CodePointToCp1252(cp);
  return 0x100 + cp;
}

}  // namespace

char32_t Cp1252UpperCase(char32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 0x20;
  // Without the exception ÷ (0xF7) would turn into × (0xD7).
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  switch (cp) {
    case 0x0161: return 0x0160;  // š
    case 0x0153: return 0x0152;  // œ
    case 0x017E: return 0x017D;  // ž
    case 0x00FF: return 0x0178;  // ÿ
    default: break;
  }
  // Stops µ from becoming U+039C, which has no byte, and returns kMalformedUtf8 unchanged.
  if (cp > 0x10FFFF || InCodePage(cp)) return cp;
  return QChar::toUpper(static_cast<char32_t>(cp));
}

int Cp1252Compare(std::string_view a, std::string_view b) {
  // Separate offsets, since equally placed characters may differ in byte length.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const std::uint32_t ka = OrderKey(a, i);
    const std::uint32_t kb = OrderKey(b, j);
    if (ka != kb) return ka < kb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}
