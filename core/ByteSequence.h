// The one text syntax for byte sequences (sync characters, frames, prefixes and suffixes):
// blank-separated tokens, "$" and hexadecimal digits for one byte, a decimal number for one
// byte, a text in double quotes for its characters.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The bytes of `text`. Quoted characters become their Windows-1252 bytes ("?" where the code
// page has none); an unclosed quote takes the rest of the text.
std::vector<std::uint8_t> ParseByteSequence(std::string_view text);

// The first two hexadecimal digits of the token, other characters ignored; 0 without one.
int HexByteValue(std::string_view token);
// The decimal digits of the token as one number; 0 without a digit or above 255.
int DecimalByteValue(std::string_view token);
// A 16-bit word from the last four characters of `text`, weighted 1, 16, 256 and 4096 from the
// end; a character that is no hexadecimal digit counts 0 but keeps its place. Never fails.
std::uint16_t HexToWord(std::string_view text);

constexpr int HighNibble(std::uint8_t b) { return b >> 4; }
constexpr int LowNibble(std::uint8_t b) { return b & 0x0F; }
