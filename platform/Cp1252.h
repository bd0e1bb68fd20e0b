// Windows-1252, the single-byte code page of short strings, character codes and
// byte sequences stored in files; texts inside the program are UTF-8.
#pragma once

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
