/*
 * Turns numbers, times and durations into display text and text back into numbers. Number texts
 * mostly go through Decimal: ToDecimal extracts the digits, RoundDigits shortens them, and the
 * fixed, general and exponent writers lay them out with a point. LocalizeDecimalSeparator puts in
 * the user's separator as a late step, so the layout code can search for fixed characters.
 * FormatValue chooses the layout from the kind bits, and TFormat adds plus sign, prefix and
 * suffix. Dates are day counts that DecodeDateTime splits into calendar fields.
 */
#include "core/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "core/Translate.h"
#include "platform/Locale.h"
#include "platform/LocaleFree.h"
#include "platform/ObjectStream.h"
#include "platform/StringList.h"

namespace {

// A finite value as decimal digits: value = 0.d1d2d3... x 10^exp. Zero has no digits.
// Digits come from the value's 18-digit decimal form and are then rounded half away from
// zero, so a value that prints as ...5 rounds up whatever its binary tail is.
struct Decimal {
  // Stays set for a negative value that rounds to zero, so the writers check IsZero before they
  // print a minus.
  bool negative = false;
  std::string digits;
  // Place of the point relative to the first digit: 123.45 is "12345" with exp 3, 0.05 is "5" with
  // exp -1.
  int exp = 0;
  bool IsZero() const { return digits.empty(); }
};

// Keeps one form per value: the last digit is not 0, and zero has exp 0.
void StripTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exp = 0;
}

// The value must be finite, because the text is split at its 'e'; the callers sort out infinities
// and NaN first.
Decimal ToDecimal(long double v) {
  Decimal d;
  d.negative = std::signbit(v);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 17);
  std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
  size_t e = s.find('e');
  // Only up to the last significant digit: short digit strings need no heap block,
  // so formatting a value such as 5 in every cycle allocates nothing.
  size_t last = e;
  while (last > 0 && (s[last - 1] == '0' || s[last - 1] == '.')) --last;
  for (size_t i = 0; i < last; ++i)
    if (s[i] != '.') d.digits.push_back(s[i]);
  int e10 = 0;
  std::string_view es = s.substr(e + 1);
  // from_chars accepts a minus sign but no plus sign.
  if (!es.empty() && es.front() == '+') es.remove_prefix(1);
  std::from_chars(es.data(), es.data() + es.size(), e10);
  // Scientific form has one digit before the point and Decimal has none: 12.5 prints as 1.25e+01
  // and becomes "125" with exp 2.
  d.exp = e10 + 1;
  size_t lead = d.digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    d.digits.clear();
    d.exp = 0;
  }
  StripTrailingZeros(d);
  return d;
}

// Keeps `count` significant digits (none or fewer than none rounds to zero or to one unit).
void RoundDigits(Decimal& d, int count) {
  if (d.IsZero() || static_cast<int>(d.digits.size()) <= count) return;
  // The value lies below a tenth of the rounding unit, so it cannot round up. A count of 0 still
  // can: 0.6 without decimals drops its only digit and carries to 1.
  if (count < 0) {
    d.digits.clear();
    d.exp = 0;
    return;
  }
  const bool up = d.digits[static_cast<size_t>(count)] >= '5';
  d.digits.resize(static_cast<size_t>(count));
  if (up) {
    int i = count - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.digits[static_cast<size_t>(i)];
    } else {
      // All kept digits were 9: 9.996 to three digits turns into 000, then 1000 with exp 2, which
      // is 10.
      d.digits.insert(d.digits.begin(), '1');
      ++d.exp;
    }
  }
  StripTrailingZeros(d);
}

// Positions outside the digits read as '0'. This gives the zeros after the point in 0.05, where
// the index starts at -1, as well as the padding behind the last digit.
char DigitAt(const Decimal& d, int index) {
  return (index >= 0 && index < static_cast<int>(d.digits.size())) ? d.digits[static_cast<size_t>(index)] : '0';
}

// Fixed notation with "." and exactly `decimals` decimals; no minus sign for a value that
// rounds to zero.
std::string FixedText(long double v, int decimals) {
  Decimal d = ToDecimal(v);
  // exp counts the digits before the point, so this sum reaches exactly the last wanted decimal.
  // For 0.05 with one decimal it is 0, and the 5 rounds up to 0.1. A carry can raise exp, so the
  // code below reads it only after this call.
  RoundDigits(d, d.exp + decimals);
  std::string s;
  if (d.negative && !d.IsZero()) s.push_back('-');
  if (d.exp <= 0) {
    s.push_back('0');
  } else {
    for (int i = 0; i < d.exp; ++i) s.push_back(DigitAt(d, i));
  }
  if (decimals > 0) {
    s.push_back('.');
    for (int j = 0; j < decimals; ++j) s.push_back(DigitAt(d, d.exp + j));
  }
  return s;
}

std::string NonFiniteText(long double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

// The general number text: `precision` significant digits without trailing zeros, fixed
// notation for -3 <= exp <= precision, otherwise d.dddE[-]xxxx with at least `expDigits`
// exponent digits. "." as separator.
std::string GeneralText(long double v, int precision, int expDigits) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  Decimal d = ToDecimal(v);
  RoundDigits(d, precision);
  if (d.IsZero()) return "0";
  std::string s = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  // With precision 8, 0.000123 (exp -3) stays fixed, while 123456789 (exp 9) becomes
  // 1.2345679E0008 when four exponent digits are asked for.
  if (d.exp >= -3 && d.exp <= precision) {
    if (d.exp <= 0) {
      s += "0.";
      s.append(static_cast<size_t>(-d.exp), '0');
      s += d.digits;
    } else if (d.exp >= n) {
      // Puts back the stripped zeros: 1000 is held as "1" with exp 4 and gets three of them.
      s += d.digits;
      s.append(static_cast<size_t>(d.exp - n), '0');
    } else {
      s += d.digits.substr(0, static_cast<size_t>(d.exp));
      s += '.';
      s += d.digits.substr(static_cast<size_t>(d.exp));
    }
    return s;
  }
  s.push_back(d.digits[0]);
  if (n > 1) {
    s.push_back('.');
    s += d.digits.substr(1);
  }
  const int e = d.exp - 1;
  s.push_back('E');
  if (e < 0) s.push_back('-');
  std::string es = std::to_string(std::abs(e));
  if (static_cast<int>(es.size()) < expDigits) es.insert(0, static_cast<size_t>(expDigits) - es.size(), '0');
  return s + es;
}

// d.ddd...E+xx with `digits` significant digits, sign and at least two exponent digits.
std::string ExponentText(long double v, int digits) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  Decimal d = ToDecimal(v);
  RoundDigits(d, digits);
  std::string s = (d.negative && !d.IsZero()) ? "-" : "";
  s.push_back(DigitAt(d, 0));
  if (digits > 1) {
    s.push_back('.');
    for (int i = 1; i < digits; ++i) s.push_back(DigitAt(d, i));
  }
  // Zero has exp 0, which would give an exponent of -1; with three digits it prints as 0.00E+00.
  const int e = d.IsZero() ? 0 : d.exp - 1;
  s += e < 0 ? "E-" : "E+";
  std::string es = std::to_string(std::abs(e));
  if (es.size() < 2) es.insert(0, 2 - es.size(), '0');
  return s + es;
}

void ReplaceChar(std::string& s, char from, char to) { std::replace(s.begin(), s.end(), from, to); }

std::string FormatFixed(bool leadingZeros, int digits, int decimals, double x) {
  // Room for the digits, the decimals, the point if there is one, and a first column for the sign.
  const int width = decimals > 0 ? digits + decimals + 2 : digits + 1;
  std::string s;
  if (std::isfinite(x)) {
    s = FixedText(x, decimals);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  }
  const bool tooLong = !std::isfinite(x) || static_cast<int>(s.size()) > width;
  if (x < 0 && tooLong) return LocalizeDecimalSeparator("-" + std::string(static_cast<size_t>(width - 1), '>'));
  // A positive value that fills the whole width has taken the sign column and counts as overflow:
  // with 3 digits and 2 decimals the width is 7, so 1234.50 shows as a blank and six '>'.
  if ((x > 0 || std::isnan(x)) && (tooLong || s[0] != ' '))
    return LocalizeDecimalSeparator(" " + std::string(static_cast<size_t>(std::max(width - 1, 0)), '>'));
  // The sign goes into the first column, which a fitting value always leaves free.
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '-' || s[i] == '+') {
      s[0] = s[i];
      s[i] = ' ';
    }
  }
  // With 3 digits and 2 decimals, -1.5 is now "-  1.50". Leading zeros make it "-001.50";
  // otherwise the blanks move to the front and give "  -1.50".
  if (leadingZeros) {
    for (size_t i = 1; i < s.size(); ++i)
      if (s[i] == ' ') s[i] = '0';
  } else {
    // Each blank moves in front of the character before it, taking the sign to the first digit.
    for (size_t i = 1; i < s.size(); ++i)
      if (s[i] == ' ') std::swap(s[i], s[i - 1]);
  }
  ReplaceChar(s, '.', ',');
  return LocalizeDecimalSeparator(s);
}

std::string FormatFloating(int digits, double x) {
  // One sign column and digits + 1 marks, as wide as a fitting value with its separator.
  std::string overflow = (x < 0 ? "-" : " ") + std::string(static_cast<size_t>(digits + 1), '>');
  if (!std::isfinite(x) || x > 1e12 || x < -1e12) return LocalizeDecimalSeparator(overflow);
  const std::string s = FixedText(x, digits);
  const std::string unsignedText = (!s.empty() && s[0] == '-') ? s.substr(1) : s;
  const size_t point = unsignedText.find('.');
  const std::string whole = unsignedText.substr(0, point);
  const int i = static_cast<int>(whole.size());
  // The digits left for decimals once the whole part is written. With 4 digits, 12.5 has two left
  // and shows 12,50; 12345 has -1 and overflows.
  const int k = digits - i;
  if (k < 0) return LocalizeDecimalSeparator(overflow);
  // The sign is the value's own, so a small negative value that rounds to zero shows "-0,00".
  std::string t = x < 0 ? "-" : " ";
  t += whole;
  if (k > 0 && point != std::string::npos) {
    t += '.';
    t += unsignedText.substr(point + 1, static_cast<size_t>(k));
  }
  ReplaceChar(t, '.', ',');
  // A blank stands in for the missing separator, so 1234 with 4 digits is as wide as 12,34.
  if (t.find(',') == std::string::npos) t += ' ';
  return LocalizeDecimalSeparator(t);
}

std::string FormatHex(int digits, double x) {
  const std::string overflow(static_cast<size_t>(digits), '>');
  // The negated test also turns NaN away, and the upper bound keeps the cast within 32 bits. The
  // cast drops decimals: 255.9 with 4 digits gives 00FF.
  if (!(x >= 0 && x <= 4294967295.0)) return overflow;
  const auto v = static_cast<std::uint32_t>(x);
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
  const std::string s = UpperCase(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
  if (static_cast<int>(s.size()) > digits) return overflow;
  return std::string(static_cast<size_t>(digits) - s.size(), '0') + s;
}

std::string FormatBinary(int digits, double x) {
  const std::string overflow(static_cast<size_t>(digits), '>');
  if (!(x >= 0)) return overflow;
  const long double v = std::trunc(static_cast<long double>(x));
  if (v > std::ldexp(1.0L, digits) - 1) return overflow;
  std::string s;
  // Up to 99 digits can be asked for, more than an integer type holds, so each bit is taken in
  // floating point by dividing by a power of two, flooring and testing for odd. 5 with 4 digits
  // gives the quotients 0, 1, 2, 5 and so 0101.
  for (int bit = digits - 1; bit >= 0; --bit)
    s.push_back(std::fmod(std::floor(std::ldexp(v, -bit)), 2.0L) != 0 ? '1' : '0');
  return s;
}

}  // namespace

// Replaces points and commas alike, so the text must not carry grouping marks. The separator is a
// string and may be longer than one character.
std::string LocalizeDecimalSeparator(std::string_view text) {
  const std::string sep = userlocale::DecimalSeparator();
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '.' || c == ',') out += sep;
    else out.push_back(c);
  }
  return out;
}

std::string FormatValue(std::uint8_t kind, int digits, int decimals, double value) {
  // The counts become string lengths further down, where a negative one, which ReadFromStream
  // would take over unchecked, would turn into a huge size.
  digits = std::clamp(digits, 0, 99);
  decimals = std::clamp(decimals, 0, 99);
  // The tests run in order of rank: if several kind bits are set, the first match decides. Without
  // a match the text is empty.
  if (kind & fk::Unformatted) return LocalizeDecimalSeparator(GeneralText(value, 15, 0));
  // At least one digit has to stand before the point, and 18 is as many as ToDecimal delivers.
  // Values from zero up get a blank in the sign's place.
  if (kind & fk::Exponential)
    return LocalizeDecimalSeparator((value >= 0 ? " " : "") + ExponentText(value, std::clamp(digits, 1, 18)));
  if (kind & fk::Fixed) return FormatFixed(!(kind & fk::NoLeadingZeros), digits, decimals, value);
  if (kind & fk::Floating) return FormatFloating(digits, value);
  if (kind & fk::Hex) return FormatHex(digits, value);
  if (kind & fk::Binary) return FormatBinary(digits, value);
  return {};
}

namespace {
bool TakesPlusSign(std::uint8_t kind) {
  if (kind & fk::Unformatted) return false;
  return (kind & (fk::Exponential | fk::Fixed | fk::Floating)) != 0;
}
}  // namespace

std::string TFormat::ValueToText(double value) const {
  std::string s = FormatValue(Kind, Digits, Decimals, value);
  if (PlusSign && TakesPlusSign(Kind) && !s.empty()) {
    // Without leading zeros the plus replaces the blank next to the first digit, so "   1,50"
    // becomes "  +1,50"; with them it goes into the first column. Either way the width stays the
    // same.
    if (Kind & fk::NoLeadingZeros) {
      size_t i = s.find_first_not_of(' ');
      if (i == std::string::npos) i = s.size() - 1;
      if (i > 0 && s[i] != '-') s[i - 1] = '+';
    } else if (s[0] == ' ') {
      s[0] = '+';
    }
  }
  return Prefix + s + Suffix;
}

// For text that is already laid out: the plus only replaces a leading blank, so text that starts
// with anything else keeps its form.
std::string TFormat::DecorateText(std::string text) const {
  if (PlusSign && TakesPlusSign(Kind) && !text.empty() && text[0] == ' ') text[0] = '+';
  return Prefix + text + Suffix;
}

// ReadFromStream takes the fields in this same order, so both must change together. The kind is
// stored as seven booleans, lowest bit first.
void TFormat::WriteToStream(TWriter& writer) const {
  writer.WriteInteger(1);
  writer.WriteInteger(Digits);
  writer.WriteInteger(Decimals);
  for (int bit = 0; bit < 7; ++bit) writer.WriteBoolean(Kind & (1u << bit));
  writer.WriteBoolean(PlusSign);
  writer.WriteString(Prefix);
  writer.WriteString(Suffix);
}

void TFormat::ReadFromStream(TReader& reader) {
  reader.ReadInteger();  // record version
  Digits = reader.ReadInteger();
  Decimals = reader.ReadInteger();
  for (int bit = 0; bit < 7; ++bit) {
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    // Each flag is set or cleared, so nothing of the previous kind remains in these seven bits.
    Kind = static_cast<std::uint8_t>(reader.ReadBoolean() ? (Kind | mask) : (Kind & ~mask));
  }
  PlusSign = reader.ReadBoolean();
  Prefix = reader.ReadString();
  Suffix = reader.ReadString();
}

std::string FormatKindName(std::uint8_t kind) {
  std::string name;
  if (kind & fk::Floating) name = Translate("Fliesskomma");
  if (kind & fk::Fixed) name = Translate("Fest");
  if (kind & fk::Hex) name = Translate("Hexadezimal");
  if (kind & fk::Binary) name = Translate("Binär");
  if (kind & fk::Exponential) name = Translate("Exponentiell");
  // Later tests overwrite earlier ones, so this name wins when several bits are set.
  if (kind & fk::Unformatted) name = Translate("Unformatiert") + "/$String";
  return name;
}

// ---------------------------------------------------------------------------------------------
// Text to value

namespace {

// Created on first use and kept. Parsing with it reads "." as the decimal point whatever locale
// the process has set.
locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The word must be given in upper case, since only the text is converted.
bool ContainsUpper(std::string_view text, std::string_view word) {
  return UpperCase(text).find(word) != std::string::npos;
}

}  // namespace

Extended StrToValue(std::string_view text) {
  if (text.size() >= 2 && text.size() <= 9 && text[0] == '$' &&
      std::all_of(text.begin() + 1, text.end(), IsHexDigit)) {
    std::uint32_t v = 0;
    std::from_chars(text.data() + 1, text.data() + text.size(), v, 16);
    // One to eight hex digits are taken as a signed 32-bit pattern: $10 gives 16 and $FFFFFFFF
    // gives -1.
    return static_cast<std::int32_t>(v);
  }
  // The words count anywhere in the text and before any digits are looked at, so "True 1" gives 5.
  if (ContainsUpper(text, "TRUE")) return 5.0L;
  if (ContainsUpper(text, "FALSE")) return 0.0L;
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    // Dropping blanks joins grouped digits: "1 000,5" is read as 1000.5.
    if (c == ' ') continue;
    s.push_back(c == ',' ? '.' : c);
  }
  const size_t first = s.find_first_of("0123456789");
  if (first == std::string::npos) return 0.0L;
  size_t end = s.find_first_not_of("+-.0123456789Ee", first);
  if (end == std::string::npos) end = s.size();
  // A run that is no valid number as a whole ("1.2.3", "5-3") gives its longest valid start.
  const std::string number = s.substr(first, end - first);
  Extended v = strtold_l(number.c_str(), nullptr, CLocale());
  // The number starts at its first digit, so a minus directly before it is applied here: "Temp
  // -12,5 C" gives -12.5.
  if (first > 0 && s[first - 1] == '-') v = -v;
  return v;
}

Extended StrToLogicValue(std::string_view text) { return StrToValue(text); }

std::string ValueToStr(Extended value) { return LocalizeDecimalSeparator(GeneralText(value, 8, 4)); }

std::string GeneralValueText(Extended value, int precision) {
  return LocalizeDecimalSeparator(GeneralText(value, precision, 0));
}

// ---------------------------------------------------------------------------------------------
// Times, dates and durations

namespace {

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
  // Moves day 0 to 1 March of year 0. With years that start in March the leap day comes last and
  // does not shift the other months.
  z += 719468;
  // 400-year cycles of 146097 days; the subtraction makes the division round down for negative day
  // numbers.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months counted from March as 0, in groups of five with 153 days. Day 0 has doy 306, so mp is
  // 10, which gives 1 January.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February still belong to the March year before, here 1969 for 1 January 1970.
  y = static_cast<int>(yy + (m <= 2));
}

constexpr long long kDelphiEpochToUnixDays = 25569;  // 1970-01-01 as a day count from 1899-12-30

// The broken-down moment of a date-time, rounded to whole milliseconds.
std::tm DecodeDateTime(long double dt) {
  // Rounding comes before splitting because a day fraction such as 1/3 is not exact in binary and
  // could otherwise show 07:59:59 for 08:00:00.
  long double msTotal = std::nearbyint(dt * 86400000.0L);
  // Rounding down keeps the time of day from going negative for moments before day 0.
  long long days = static_cast<long long>(std::floor(msTotal / 86400000.0L));
  long long msOfDay = static_cast<long long>(msTotal - static_cast<long double>(days) * 86400000.0L);
  std::tm tm{};
  int y;
  unsigned m, d;
  CivilFromDays(days - kDelphiEpochToUnixDays, y, m, d);
  tm.tm_year = y - 1900;
  tm.tm_mon = static_cast<int>(m) - 1;
  tm.tm_mday = static_cast<int>(d);
  tm.tm_hour = static_cast<int>(msOfDay / 3600000);
  tm.tm_min = static_cast<int>(msOfDay / 60000 % 60);
  tm.tm_sec = static_cast<int>(msOfDay / 1000 % 60);
  long long unixDays = days - kDelphiEpochToUnixDays;
  // The remainder runs from -6 to 6, and adding 11 makes it positive: day 0 gives 4 (Thursday),
  // day -1 gives 3.
  tm.tm_wday = static_cast<int>(((unixDays % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  static const int kCum[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  tm.tm_yday = kCum[m - 1] + static_cast<int>(d) - 1 + (leap && m > 2 ? 1 : 0);
  tm.tm_isdst = 0;
  return tm;
}

// Dates far outside any calendar a user meets are not shown.
bool PlausibleSeconds(double seconds) { return std::isfinite(seconds) && seconds < 1e13; }

}  // namespace

std::string FormatTimeOfDay(bool trimZeros, double seconds, TDateTime baseDate) {
  // The negated comparison turns away NaN as well as negative values; the result is then empty.
  if (!(seconds >= 0) || !PlausibleSeconds(seconds) || !std::isfinite(baseDate)) return {};
  const long double whole = std::trunc(static_cast<long double>(seconds));
  const long long s = static_cast<long long>(whole);
  // 90061 s splits into 1 day, 1 hour, 1 minute and 1 second; the day goes into the moment below.
  long long hours = s / 3600 % 24, minutes = s % 3600 / 60, secs = s % 60;
  const long long days = s / 86400;
  // Milliseconds round half to even, as the FPU does; a full second carries.
  long long ms = static_cast<long long>(std::nearbyint((static_cast<long double>(seconds) - whole) * 1000.0L));
  if (ms >= 1000) {
    ms = 0;
    if (++secs == 60) {
      secs = 0;
      if (++minutes == 60) {
        minutes = 0;
        if (++hours == 24) hours = 0;
      }
    }
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "%03lld", ms);
  std::string m(buf);
  // 500 ms is shortened to "5", and 0 ms to nothing, which also leaves out the comma.
  if (trimZeros) {
    while (!m.empty() && m.back() == '0') m.pop_back();
  }
  const long double moment = static_cast<long double>(baseDate) + static_cast<long double>(days) +
                             static_cast<long double>(hours * 3600 + minutes * 60 + secs) / 86400.0L;
  std::string text = userlocale::FormatTime(userlocale::LongTimeFormat(), DecodeDateTime(moment));
  if (!m.empty()) text += "," + m;
  return text;
}

std::string FormatDateOfDay(double seconds, TDateTime baseDate) {
  if (!(seconds >= 0) || !PlausibleSeconds(seconds) || !std::isfinite(baseDate)) return {};
  // A time of day in baseDate counts: 100.75 plus 21600 s reaches 101, the next day.
  const long double moment = static_cast<long double>(baseDate) + std::trunc(static_cast<long double>(seconds)) / 86400.0L;
  return userlocale::FormatTime(userlocale::ShortDateFormat(), DecodeDateTime(std::floor(moment)));
}

std::string FormatElapsed(double seconds) {
  if (!std::isfinite(seconds)) return {};
  // Rounding to milliseconds before splitting lets 5.9996 s show as "6", not "5.000".
  const std::string fixed = FixedText(std::fabs(static_cast<long double>(seconds)), 3);
  const size_t point = fixed.find('.');
  const std::string msText = fixed.substr(point + 1);
  // Only whole seconds are split up below: 93784.5 s gives "1d 2h 03:04.500". Minutes and seconds
  // are padded to two digits only behind a larger unit.
  long double v = strtold_l(fixed.substr(0, point).c_str(), nullptr, CLocale());
  auto whole = [](long double x) { return FixedText(x, 0); };
  std::string text;
  if (v >= 86400) {
    const long double dd = std::floor(v / 86400);
    text += whole(dd) + "d ";
    v -= dd * 86400;
  }
  if (v >= 3600) {
    const long double hh = std::floor(v / 3600);
    text += whole(hh) + "h ";
    v -= hh * 3600;
  }
  if (v >= 60) {
    const long double mm = std::floor(v / 60);
    if (!text.empty() && mm < 10) text += "0";
    text += whole(mm) + ":";
    v -= mm * 60;
  }
  if (!text.empty() && v < 10) text += "0";
  text += whole(v);
  if (msText != "000") text += "." + msText;
  // The rounded text is tested too, so -0.0001 s shows no minus sign.
  if (seconds < 0 && (fixed != "0.000")) text.insert(0, "-");
  return text;
}

// Takes leading blanks, one sign and then digits to the end; a trailing blank, an empty text or a
// lone sign fails. The value is written only on success.
bool TryStrToInt(std::string_view text, int& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // Checked after each digit, so v cannot overflow. 2147483648 passes here because it is valid
    // with a minus; without one the check after the loop rejects it.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<int>(v);
  return true;
}
