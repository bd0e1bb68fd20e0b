/*
 * Turns raw frames that carry LCD segment bits or BCD digits into readings with values, display
 * text and an overload mark. SegmentFrameRow finds the row for a meter type, and the row names the
 * decoder for its frames. A decoder gets the bytes collected so far and answers with a
 * TFrameReading, whose Drop field reports how much of the buffer is used up. Segment codes go
 * through small lookup tables, and units are put together from annunciator bits. Only DecodeHC608
 * keeps something between frames, the last point position in TFrameState.
 */
#include "hardware/meters/MM_SegmentFrames.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/Locale.h"

// Bit 13, for example, is in byte 12 / 8 = 1 at shift 7 - 12 % 8 = 3, so mask 0x08. Bits past the
// end of the frame read as 0.
bool MsbBit(std::string_view b, int n) {
  // Numbers below 1 must stop here, because n - 1 would turn negative and become a huge index once
  // cast to size_t.
  if (n < 1) return false;
  const auto i = static_cast<std::size_t>((n - 1) / 8);
  return i < b.size() && ((static_cast<unsigned char>(b[i]) >> (7 - (n - 1) % 8)) & 1);
}

// Same numbering as MsbBit but with the shift mirrored: bit 13 is in byte 1 at shift 4, so mask
// 0x10.
bool LsbBit(std::string_view b, int n) {
  if (n < 1) return false;
  const auto i = static_cast<std::size_t>((n - 1) / 8);
  return i < b.size() && ((static_cast<unsigned char>(b[i]) >> ((n - 1) % 8)) & 1);
}

// The number is formatted with "." first and then rebuilt from the right, so the user's separators
// go in only at the end. -1234.5 becomes "-1234.500"; the tail ".500" gets the user's point, the
// digits 4, 3, 2 are put in front, then a group separator and the 1, and last the sign.
std::string NibbleReadingText(double x) {
  std::array<char, 64> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, 3);
  // A value too long for the 64 characters makes to_chars fail; the text is then empty and so is
  // the result.
  std::string s(buf.data(), r.ec == std::errc() ? r.ptr : buf.data());
  const std::string point = userlocale::DecimalSeparator(), groups = userlocale::ThousandsSeparator();
  std::size_t at = s.find('.');
  if (at == std::string::npos) at = s.size();
  const std::size_t sign = !s.empty() && s[0] == '-' ? 1 : 0;
  std::string out = s.substr(at);
  if (!out.empty()) out.replace(0, 1, point);
  std::size_t digits = 0;
  for (std::size_t i = at; i > sign; --i) {
    // The separator goes in only when another digit follows, so "123" gets none in front.
    if (digits > 0 && digits % 3 == 0) out.insert(0, groups);
    out.insert(out.begin(), s[i - 1]);
    ++digits;
  }
  return s.substr(0, sign) + out;
}

namespace {

// Bytes past the end count as 0, and the cast to unsigned char keeps values from 128 up from
// turning negative.
int SegmentByte(std::string_view b, std::size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0; }
// Here bits count from 0 at the low end, unlike the bit numbers from 1 that MsbBit and LsbBit
// take.
bool SegmentBit(std::string_view b, std::size_t i, int bit) { return (SegmentByte(b, i) >> bit) & 1; }

// Seven-segment codes (a = 1 .. g = 64) and the digit each meter reads from them.
struct TSegmentDigit {
  int Code;
  char Digit;
};
constexpr TSegmentDigit kVC8x0Digits[] = {{63, '0'}, {6, '1'},   {91, '2'},  {79, '3'}, {102, '4'},
                                          {109, '5'}, {125, '6'}, {7, '7'},   {127, '8'}, {111, '9'}};
// Differs from the table above in two codes: a blank digit (0) reads as '0', and 7 is drawn with
// segment f as well, 7 + 32 = 39.
constexpr TSegmentDigit kHC608Digits[] = {{63, '0'},  {0, '0'},   {6, '1'},   {91, '2'}, {79, '3'}, {102, '4'},
                                          {109, '5'}, {125, '6'}, {39, '7'},  {127, '8'}, {111, '9'}};
// The nibble-pair code of the BCD meters; codes not listed read 0.
constexpr TSegmentDigit kNibbleDigits[] = {{40, '1'},  {41, '7'},  {58, '4'},  {93, '2'}, {115, '5'},
                                           {119, '6'}, {121, '3'}, {123, '9'}, {127, '8'}};

template <std::size_t N>
char DigitOf(const TSegmentDigit (&table)[N], int code, char unknown) {
  // The caller picks the answer for a code that is not in the table: '/' lets it spot an
  // unreadable digit afterwards, '0' simply counts it as zero.
  for (const TSegmentDigit& d : table)
    if (d.Code == code) return d.Digit;
  return unknown;
}

struct TBitText {
  int Bit;
  const char* Text;
};

// The first of each group of tests that holds replaces the text; in order.
template <std::size_t N, class F>
std::string Replacing(const TBitText (&bits)[N], F bit) {
  // With several bits set the last table entry wins, because each hit overwrites the text: bits 77
  // and 78 together give "n".
  std::string s;
  for (const TBitText& t : bits)
    if (bit(t.Bit)) s = t.Text;
  return s;
}
template <std::size_t N, class F>
std::string Appending(const TBitText (&bits)[N], F bit) {
  // Hits add up in table order, so the order of the entries decides how a combined text reads.
  std::string s;
  for (const TBitText& t : bits)
    if (bit(t.Bit)) s += t.Text;
  return s;
}

// ---- the LCD meter with MSB-first segment bits ----

constexpr TBitText kVC8x0Prefixes[] = {{77, "u"}, {85, "m"}, {79, "K"}, {87, "M"}, {78, "n"}};
constexpr TBitText kVC8x0Units[] = {{101, "A"}, {102, "V"}, {103, "Hz"}, {94, "Ohm"}, {93, "F"}};

TFrameReading DecodeVC8x0(std::string_view b, TFrameState&) {
  // Byte 13 must be 0xE8 or 0xE1, the latter marking a temperature. Any other frame gives a
  // default reading without Decoded being set here.
  if (b.size() < 14 || (SegmentByte(b, 13) != 0xE8 && SegmentByte(b, 13) != 0xE1)) return {};
  const auto bit = [b](int n) { return MsbBit(b, n); };
  std::string number = bit(13) ? "-" : "";
  // The point bits lie 13 above each digit's base: 16 + 13 = 29 for the first digit, then 45 and
  // 61. A set bit puts the point after that digit.
  static constexpr int kPoints[] = {29, 45, 61};
  for (int k = 1; k <= 4; ++k) {
    const int base = 16 * k;
    // Digit k has its segments around bit 16 * k. For k = 1, a is bit 16, b 24, c 22, d 21, e 14,
    // f 15 and g 23; bits 16, 22 and 24 alone give 1 + 4 + 2 = 7, the digit 7.
    const int code = bit(base) * 1 + bit(base + 8) * 2 + bit(base + 6) * 4 + bit(base + 5) * 8 +
                     bit(base - 2) * 16 + bit(base - 1) * 32 + bit(base + 7) * 64;
    number += DigitOf(kVC8x0Digits, code, '/');
    if (k < 4 && bit(kPoints[k - 1])) number += '.';
  }
  // One unreadable digit turns the whole number into an overload, sign and point included. The
  // letter L, for instance, has code 8 + 16 + 32 = 56, which is not in the table.
  if (number.find('/') != std::string::npos) number = " O.L";
  if (number[0] != '-') number.insert(0, 1, ' ');
  const bool temperature = SegmentByte(b, 13) == 0xE1;
  // At most one prefix comes in front of the units, so bits 85 and 102 give "mV". The percent bit
  // and the temperature mark below replace this text altogether, temperature last.
  std::string unit = Replacing(kVC8x0Prefixes, bit) + Appending(kVC8x0Units, bit);
  if (bit(86)) unit = "%";
  // The literal is split because the compiler would take the C as a third hex digit of the escape.
  if (temperature) unit = "\xB0" "C";
  TFrameReading r;
  r.Decoded = true;
  r.Set(1, MeterNumber(number) * FrameUnitFactor(unit));
  std::string text = number + " " + unit;
  if (!temperature) {
    // Both texts go in at the front, so with bits 5 and 6 set the line starts with "DC AC ".
    if (bit(5)) text.insert(0, "AC ");
    if (bit(6)) text.insert(0, "DC ");
  }
  r.Overload = number.find("O.L") != std::string::npos;
  r.Show(text);
  return r;
}

// ---- the BCD-nibble meters (14-byte frames with a position nibble) ----

// The first byte of a frame carries position 1 in its upper nibble.
std::size_t FrameStart(std::string_view b) {
  // The loop stops when fewer than two bytes are left, so an empty buffer gives 0 and a single
  // last byte is returned unchecked. Callers must therefore compare the remaining length with a
  // whole frame before they decode.
  std::size_t i = 0;
  while (b.size() - i >= 2 && (SegmentByte(b, i) < 16 || SegmentByte(b, i) > 31)) ++i;
  return i;
}

struct TFactorBit {
  std::size_t Byte;
  int Bit;
  double Factor;
  const char* Prefix;
};
constexpr TFactorBit kNibbleFactors[] = {
    {10, 1, 1e6, "M"}, {9, 1, 1e3, "K"}, {10, 3, 1e-3, "m"}, {9, 3, 1e-6, "u"}, {9, 2, 1e-9, "n"}};
struct TUnitBit {
  std::size_t Byte;
  int Bit;
  const char* Unit;
};
constexpr TUnitBit kNibbleUnits[] = {{11, 2, "Ohm"}, {11, 3, "F"}, {12, 1, "Hz"}, {12, 2, "V"}, {12, 3, "A"}};

// f must begin at the position-1 byte. The upper nibbles are ignored; the lower ones hold seven
// code bits per digit plus one flag bit in each of bytes 1, 3, 5 and 7.
template <std::size_t N>
TFrameReading NibbleFrame(std::string_view f, const TUnitBit (&extraUnits)[N]) {
  int value = 0;
  for (std::size_t j = 1; j <= 4; ++j) {
    // The low three bits come from the odd byte and the upper four from the even one. Bytes 0x15
    // and 0x2B give 5 | (11 << 3) = 93, the digit 2.
    const int code = (SegmentByte(f, 2 * j - 1) & 0x07) | ((SegmentByte(f, 2 * j) & 0x0F) << 3);
    value = value * 10 + (DigitOf(kNibbleDigits, code, '0') - '0');
  }
  double x = value;
  // Bit 3 of bytes 3, 5 and 7 is the point after digit 1, 2 or 3, so 1234 becomes 1.234, 12.34 or
  // 123.4. The first bit found decides.
  if (SegmentBit(f, 3, 3)) {
    x /= 1000;
  } else if (SegmentBit(f, 5, 3)) {
    x /= 100;
  } else if (SegmentBit(f, 7, 3)) {
    x /= 10;
  }
  if (SegmentBit(f, 1, 3)) x = -x;
  double factor = 1;
  std::string unit;
  // A later hit overwrites factor and prefix together, so the two stay a matching pair.
  for (const TFactorBit& p : kNibbleFactors)
    if (SegmentBit(f, p.Byte, p.Bit)) {
      factor = p.Factor;
      unit = p.Prefix;
    }
  for (const TUnitBit& u : kNibbleUnits)
    if (SegmentBit(f, u.Byte, u.Bit)) unit += u.Unit;
  for (const TUnitBit& u : extraUnits)
    if (SegmentBit(f, u.Byte, u.Bit)) unit += u.Unit;
  TFrameReading r;
  r.Decoded = true;
  // The value is scaled to the base unit while the text keeps the shown number with its prefix:
  // 1.234 with "m" and "V" is stored as 0.001234 and shown as "1.234 mV".
  r.Set(1, x * factor);
  r.Show(NibbleReadingText(x) + " " + unit);
  return r;
}

constexpr TUnitBit kDT4000Units[] = {{13, 1, "hFE"}, {13, 2, "\xB0" "C"}};
constexpr TUnitBit kVA18BUnits[] = {{13, 1, "\xB0" "C"}};

// Aligns on the next frame start and decodes when a whole frame is there; the
// buffer is emptied after a decode.
TFrameReading DecodeDT4000ZC(std::string_view b, TFrameState&) {
  const std::size_t start = FrameStart(b);
  if (b.size() - start <= 13) {
    TFrameReading r;
    // Only the bytes before the frame start are given up; the partial frame stays and is completed
    // by later bytes.
    r.Drop = start;
    return r;
  }
  TFrameReading r = NibbleFrame(b.substr(start, 14), kDT4000Units);
  r.Drop = TFrameReading::kAll;
  return r;
}

// One frame from the aligned front; what follows it stays for the next call.
TFrameReading DecodeVA18B(std::string_view b, TFrameState&) {
  const std::size_t start = FrameStart(b);
  if (b.size() - start < 14) {
    TFrameReading r;
    r.Drop = start;
    return r;
  }
  TFrameReading r = NibbleFrame(b.substr(start, 14), kVA18BUnits);
  // With start 2 and 20 bytes in the buffer, 18 remain, so 16 are dropped and 4 stay. When nothing
  // follows the frame, the whole buffer goes.
  r.Drop = b.size() - start < 15 ? TFrameReading::kAll : start + 14;
  return r;
}

// ---- the hex-text meter with LSB-first segment bits ----

constexpr TBitText kHC608Prefixes[] = {{118, "u"}, {119, "m"}, {113, "K"}, {117, "M"}, {120, "n"}};
constexpr TBitText kHC608Units[] = {{111, "A"},  {114, "V"},  {106, "Hz"},         {110, "Ohm"},
                                    {112, "F"},  {115, "S"},  {116, "\xB0" "C"}, {107, "\xB0" "F"}};

TFrameReading DecodeHC608(std::string_view b, TFrameState& s) {
  const auto bit = [b](int n) { return LsbBit(b, n); };
  // Bit 120, the highest one read, lies in byte 14.
  if (b.size() < 15) return {};
  // Each digit takes seven bits in a row and its point bit comes right after them, as in 45 + 7 =
  // 52. The fifth digit has no point.
  static constexpr int kStarts[] = {45, 53, 61, 89, 97};
  static constexpr int kPoints[] = {52, 60, 68, 96};
  std::string number = bit(43) ? "-" : "";
  // Counts the digits before the point, 0 when there is none; it stands for the meter's range
  // further down.
  int point = 0;
  for (int k = 0; k < 5; ++k) {
    const int n = kStarts[k];
    // The segments come in the order a, f, e, d, b, g, c.
    const int code = bit(n) * 1 + bit(n + 1) * 32 + bit(n + 2) * 16 + bit(n + 3) * 8 + bit(n + 4) * 2 +
                     bit(n + 5) * 64 + bit(n + 6) * 4;
    number += DigitOf(kHC608Digits, code, '/');
    if (k < 4 && bit(kPoints[k])) {
      number += '.';
      point = k + 1;
    }
  }
  if (number.find('/') != std::string::npos) number = " O.L";
  // The first reading after a range change shows the old range's digits.
  if (point != s.Point) {
    s.Point = point;
    return {};
  }
  const std::string unit = Replacing(kHC608Prefixes, bit) + Appending(kHC608Units, bit);
  TFrameReading r;
  r.Decoded = true;
  r.Set(1, MeterNumber(number) * FrameUnitFactor(unit));
  r.Overload = number.find("O.L") != std::string::npos;
  r.Show(number + " " + unit);
  return r;
}

// ---- the 9-byte BCD meter with a second display ----

struct TCodeText {
  int Code;
  const char* Text;
};
constexpr TCodeText kMS1280Fixed[] = {{0x11, "1"},    {0x22, "5"},    {0x33, "10"},   {0x44, "50"},  {0x55, "60"},
                                      {0x66, "100"},  {0x77, "400"},  {0x88, "500"},  {0x99, "1000"}, {0xAA, "2000"},
                                      {0xBB, "4000"}, {0xCC, "5000"}, {0xDD, "10000"}};
// The kind byte picks both units, this one for the main display and kMS1280SecondUnits for the
// second: 17 means V here and KHz there.
constexpr TCodeText kMS1280MainUnits[] = {
    {0, "mV"},   {225, "mV"},  {1, "V"},     {17, "V"},    {32, "Ohm"},  {33, "KOhm"}, {34, "MOhm"},
    {48, "uA"},  {96, "uA"},   {65, "mA"},   {113, "mA"},  {144, "MHz"}, {145, "MHz"}, {146, "KHz"},
    {147, "KHz"}, {148, "KHz"}, {160, "nF"}, {176, "Hz"},  {227, "\xB0" "C"}};
constexpr TCodeText kMS1280SecondUnits[] = {
    {0, "mV"},    {1, "V"},     {144, "V"},  {145, "V"},   {146, "V"},   {147, "V"},   {148, "V"},
    {176, "V"},   {17, "KHz"},  {96, "KHz"}, {113, "KHz"}, {32, "Ohm"},  {33, "KOhm"}, {34, "MOhm"},
    {48, "uA"},   {65, "mA"},   {160, "nF"}, {227, "\xB0" "F"}};

template <std::size_t N>
std::string TextOf(const TCodeText (&table)[N], int code) {
  // A code that is not listed gives an empty text, so the reading goes on without a unit.
  for (const TCodeText& t : table)
    if (t.Code == code) return t.Text;
  return {};
}

// Four BCD digits, low nibble first, with the point after digit 1, 2 or 3.
std::string BcdNumber(std::string_view b, std::size_t high, std::size_t low, int flags) {
  // The low byte holds the leading digits. With low 0x21, high 0x43 and flags 0x12 the digits are
  // 1, 2, 3, 4, flag value 2 puts the point after the first and 0x10 adds the sign, giving
  // "-1.234".
  const int digits[] = {SegmentByte(b, low) & 0x0F, SegmentByte(b, low) >> 4, SegmentByte(b, high) & 0x0F,
                        SegmentByte(b, high) >> 4};
  std::string s = (flags & 0x10) ? "-" : "";
  const int point = (flags & 0x0F) == 2 ? 1 : (flags & 0x0F) == 4 ? 2 : (flags & 0x0F) == 8 ? 3 : 0;
  for (int k = 0; k < 4; ++k) {
    s += static_cast<char>('0' + digits[k]);
    if (k + 1 == point) s += '.';
  }
  return s;
}

TFrameReading DecodeMS1280(std::string_view b, TFrameState&) {
  TFrameReading r;
  r.Drop = TFrameReading::kAll;
  // More than nine bytes means the frame boundary is lost, so the reading asks for a purge and
  // reports lost reception. A shorter buffer is dropped without a display text.
  if (b.size() > 9) {
    r.Purge = true;
    r.LostReception = true;
    r.Show("----");
    return r;
  }
  if (b.size() != 9) return r;
  r.Decoded = true;
  const int kind = SegmentByte(b, 1);
  std::string main;
  // The overload bit is tested before the kind, so it also overrides the fixed texts. For kind 176
  // without overload, byte 4 = 0x44 gives "50" and the unit Hz.
  if (SegmentBit(b, 2, 5)) {
    main = "O.L";
  } else if ((kind & 0xB0) == 0xB0) {
    main = TextOf(kMS1280Fixed, SegmentByte(b, 4));
  } else {
    main = BcdNumber(b, 3, 4, SegmentByte(b, 2));
  }
  const std::string mainUnit = TextOf(kMS1280MainUnits, kind);
  const bool over = main.find("O.L") != std::string::npos;
  // Channel 3 is the overrange flag, 5 or 0. During an overload channel 1 is left out of the
  // reading.
  r.Set(3, over ? 5.0 : 0.0);
  if (!over) r.Set(1, MeterNumber(main) * FrameUnitFactor(mainUnit));
  r.Overload = over;
  r.Show(main + " " + mainUnit);
  // The second display counts only while bit 5 of byte 5 is clear; BcdNumber uses just the lower
  // five bits of that byte for sign and point.
  if (!SegmentBit(b, 5, 5)) {
    const std::string second = BcdNumber(b, 6, 7, SegmentByte(b, 5));
    r.Set(2, MeterNumber(second) * FrameUnitFactor(TextOf(kMS1280SecondUnits, kind)));
  }
  return r;
}

using namespace rowline;
using enum TReception;
using R = TFrameReceive;

// clang-format off
const TFrameRow kSegmentFramesRows[] = {
  // class            type baud   data par stop ch rename         request twice  delay  reception compl watch buf rts    7bit  miss decoder   frame decoder    receive
  {{"TVC8x0",         14, Bd2400, D8,  PN, S1,  1, nullptr,       "",     false, false, Cycle,    200,  2000, 0,  false, false, 0,   KeepAll}, DecodeVC8x0,    R::Cycle},
  {{"THC608",         15, Bd9600, D7,  PN, S1,  1, nullptr,       "",     false, false, Cycle,    200,  2000, 0,  false, false, 0,   KeepAll}, DecodeHC608,    R::HexText},
  {{"TDT_4000ZC",     20, Bd2400, D8,  PN, S1,  1, nullptr,       "",     false, false, Cycle,    200,  3000, 0,  false, false, 0,   KeepAll}, DecodeDT4000ZC, R::Positioned},
  {{"TMetexMS1280",   23, Bd9600, D8,  PN, S1,  3, OverrangeLast, "D",    false, false, Cycle,    200,  2000, 0,  false, false, 0,   KeepAll}, DecodeMS1280,   R::Completion},
  {{"TVA18B",         24, Bd2400, D8,  PN, S1,  1, nullptr,       "",     false, false, Cycle,    200,  300,  0,  false, false, 10,  KeepAll}, DecodeVA18B,    R::Polled},
};
// clang-format on

}  // namespace

// The table has internal linkage, so code outside this source file gets at the rows through this
// function.
const TFrameRow* SegmentFrameRow(int type) { return FindFrameRow(kSegmentFramesRows, type); }
