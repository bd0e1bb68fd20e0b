// What never follows the user's locale: the number texts of files, streams, protocols
// and parses, and the ASCII upper case of names, file names and keys (their lower case,
// SameText and CompareText are platform/StringList.h's). The C library's conversions
// follow the locale the process runs under, which the application takes from the
// desktop: under a German or French one strtod stops at "2.5" and printf writes "2,5",
// under a Turkish one tolower keeps "I". Only LocaleFree.cpp calls them, in the "C"
// locale (scripts/check-layering keeps it so). Texts shown to the user take the user's
// separator on top (userlocale::DecimalSeparator).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Types.h"

namespace numtext {

// strtod / strtold of the "C" locale: leading white space, a sign, digits with one ".",
// an exponent, also "inf", "nan" and hexadecimal. `end`, when given, receives the
// position behind the number, `text` itself when there is none.
double ScanDouble(const char* text, char** end = nullptr);
Extended ScanExtended(const char* text, char** end = nullptr);

// The whole text is one decimal number with "." (blanks around it allowed; no
// hexadecimal, infinity or not-a-number, which a typed or stored decimal never is).
// False leaves `value` as it was.
bool ParseNumber(std::string_view text, Extended& value);
bool ParseNumber(std::string_view text, double& value);
// A number the user typed: "," counts as "." ("12,5" and "12.5" alike), then ParseNumber;
// a number beyond the range of the type is none.
bool ParseTypedNumber(std::string_view text, Extended& value);

// snprintf and its string form, in the "C" locale.
int FormatTo(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int VFormatTo(char* buffer, std::size_t size, const char* format, va_list args);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace numtext

