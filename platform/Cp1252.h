// Windows-1252, the single-byte code page of short strings, character codes and
// byte sequences stored in files; texts inside the program are UTF-8. Also the
// character model every text operation shares: lengths and positions count
// characters (a malformed byte counts as one), a character's code is its
// Windows-1252 byte.
#pragma once

#include <cstddef>

#include <string>
#include <string_view>

// The character of one Windows-1252 byte. The five bytes the code page leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the
// same number, so every byte survives a round trip.
char32_t Cp1252ToCodePoint(unsigned char byte);
// The Windows-1252 byte of a character, '?' when the code page has none.
unsigned char CodePointToCp1252(char32_t cp);

std::string Cp1252ToUtf8(std::string_view bytes);
// Characters without a Windows-1252 byte, and malformed UTF-8, become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
// The same into a buffer the caller keeps (cleared first), so a steady text costs no allocation.
void Utf8ToCp1252(std::string_view utf8, std::string& out);

void AppendUtf8(std::string& out, char32_t cp);
// Returned for a malformed or truncated sequence (beyond Unicode, so it never
// stands for a real character).
constexpr char32_t kMalformedUtf8 = 0x110000;
// Decodes the character at pos and advances pos past it; a malformed sequence
// yields kMalformedUtf8 and advances by one byte.
char32_t NextUtf8CodePoint(std::string_view utf8, std::size_t& pos);
// The text unchanged when it is valid UTF-8, else with each malformed byte as '?'.
std::string ValidUtf8(std::string_view utf8);

bool IsAscii(std::string_view text);

// The number of characters of a text.
std::size_t Utf8Length(std::string_view utf8);
// The byte offset `count` characters on from byte `pos`, at most the end of the text.
std::size_t Utf8Advance(std::string_view utf8, std::size_t pos, std::size_t count);

// The upper case of one character, always one character: the Windows-1252 mapping
// (a-z, à-þ but ÷, and š œ ž ÿ to their capitals; ß and µ stay) for the characters
// of the code page, Unicode's simple mapping for the others. So a position in an
// upper-cased text is the same position in the text.
char32_t Cp1252UpperCase(char32_t cp);

// Orders two texts character by character by their codes, then the shorter first.
// A character without a Windows-1252 byte sorts after every one that has a byte,
// by its code point among themselves (a malformed byte after those), so different
// texts never compare equal. Negative, 0 or positive.
int Cp1252Compare(std::string_view a, std::string_view b);
