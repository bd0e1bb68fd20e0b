// Number texts shown and read everywhere: the stored number format TFormat and its
// formatter, the lenient text-to-value conversion, the standard value text, and texts of
// times, dates and durations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Types.h"

class TReader;
class TWriter;

// Days since 1899-12-30, the time of day as the fraction.
using TDateTime = double;

// Kind bits of a number format.
namespace fk {
constexpr std::uint8_t Fixed = 1;
constexpr std::uint8_t NoLeadingZeros = 2;  // fixed point only
constexpr std::uint8_t Floating = 4;
constexpr std::uint8_t Exponential = 8;
constexpr std::uint8_t Binary = 16;
constexpr std::uint8_t Hex = 32;
constexpr std::uint8_t Unformatted = 64;
}  // namespace fk

// Texts of values that do not fit are ">" characters. Digits and decimals beyond 99 are
// taken as 99 and negative ones as 0, so a damaged project cannot ask for huge texts.
std::string FormatValue(std::uint8_t kind, int digits, int decimals, double value);

class TFormat {
 public:
  std::uint8_t Kind = fk::Floating;
  int Digits = 3;
  int Decimals = 2;
  std::string Prefix;
  std::string Suffix;
  bool PlusSign = false;

  void Assign(const TFormat& source) { *this = source; }
  // FormatValue, the plus sign, then prefix and suffix.
  std::string ValueToText(double value) const;
  // For a text formatted elsewhere: a leading blank becomes the plus sign, then prefix and suffix.
  std::string DecorateText(std::string text) const;

  void WriteToStream(TWriter& writer) const;
  void ReadFromStream(TReader& reader);

  friend bool operator==(const TFormat&, const TFormat&) = default;
};

// The translated name of the kind ("Fliesskomma", "Fest", ...); empty with no kind bit set.
std::string FormatKindName(std::uint8_t kind);
// Every "." and "," becomes the user's decimal separator.
std::string LocalizeDecimalSeparator(std::string_view text);

// Any text to a signal value: "$" hexadecimal integers, "true"/"false" anywhere, else the
// first number in the text ("Temp: -3,2E1 K" gives -32), 0 when there is none.
Extended StrToValue(std::string_view text);
Extended StrToLogicValue(std::string_view text);
// The strict integer conversion of web and typed values: optional leading blanks, an
// optional sign and decimal digits, nothing after them, within 32 bits.
bool TryStrToInt(std::string_view text, int& value);
// 8 significant digits; outside 1E-4 .. 99999999.5 scientific with a four-digit exponent
// ("1,5E-0005"). Not-a-number gives "NAN", infinities "INF" and "-INF".
std::string ValueToStr(Extended value);
// `precision` significant digits, fixed or scientific with the shortest exponent ("1.23E5"),
// with the user's decimal separator.
std::string GeneralValueText(Extended value, int precision);

// The moment `seconds` after `baseDate` in the long time format, with "," and milliseconds
// when there are any (trailing zeros removed when `trimZeros`); empty for negative seconds.
std::string FormatTimeOfDay(bool trimZeros, double seconds, TDateTime baseDate);
// The date `seconds` after `baseDate` in the short date format; empty for negative seconds.
std::string FormatDateOfDay(double seconds, TDateTime baseDate);
// A duration such as "1d 1h 01:01" or "1h 02:05.250", rounded to milliseconds.
std::string FormatElapsed(double seconds);
