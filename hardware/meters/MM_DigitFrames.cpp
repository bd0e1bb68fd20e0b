/*
 * Turns raw frames from meters that send their display as digit bytes into readings, and runs such
 * a meter on a serial port. A row of the table names the line settings, the decoder and the way
 * bytes arrive. The decoders pick digits, function, range and status bits out of the buffer, place
 * the decimal point by table, and hand number and unit to Finish, which forms value and text.
 * TFrameMeter collects bytes in buffer_, decodes them through its row, and lets Apply write
 * channels and remove the used bytes. The caller keeps the state between frames, so decoders need
 * neither port nor timer.
 */
#include "hardware/meters/MM_DigitFrames.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kDegree = '\xB0';

// An index past the end reads as 0, so helpers can look at a byte without a length check. The cast
// to unsigned keeps bytes from 0x80 up positive, which the comparisons with function and range
// codes rely on.
int Byte(std::string_view b, std::size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0; }
bool Bit(std::string_view b, std::size_t i, int bit) { return (Byte(b, i) >> bit) & 1; }

// The digits of bytes from..from+count-1: low nibble + "0", so 0x0A is ":".
std::string DigitText(std::string_view b, std::size_t from, std::size_t count) {
  std::string s;
  for (std::size_t i = from; i < from + count; ++i) s += static_cast<char>((Byte(b, i) & 0x0F) + 0x30);
  return s;
}

// The point after p digits; from `blankAt` on the meter shows no point, its
// text ends in a blank instead (0: the point goes at the end).
void InsertPoint(std::string& digits, int p, int blankAt) {
  // Inserting beyond the end of a string throws, so the position is held between 0 and the length.
  // With five digits, position 2 turns "12345" into "12.345", and a table value of 10 ends up
  // behind the last digit.
  if (p < 0) p = 0;
  if (blankAt > 0 && p >= blankAt) {
    digits += ' ';
    return;
  }
  digits.insert(std::min(static_cast<std::size_t>(p), digits.size()), 1, '.');
}

// A table of point positions: function codes (one character each, nullptr
// for "every other code") and eight positions by range, "x" for range + 1.
struct TPointRow {
  // Rows are tried in order and the first match decides, so a nullptr row has to be the last one.
  // The range indexes the strings directly, so each must hold eight characters.
  const char* Functions;
  const char* Points;
  const char* AltPoints = nullptr;  // with the alternate-function bit
};

// Prefixes by function and range: one character per range 0..7 (" " none).
struct TPrefixRow {
  const char* Functions;
  const char* Prefixes;
  // With nullptr the ordinary prefixes apply to the alternate function too. A function that loses
  // its prefix there needs eight blanks instead.
  const char* AltPrefixes = nullptr;
};

// strchr also finds the terminating zero and narrows its argument to a char. Without the two
// limits, code 0 would match every row, and a code above 255 could match by its low byte alone.
bool Lists(const char* functions, int f) { return f > 0 && f < 256 && std::strchr(functions, f) != nullptr; }

// A range outside 0..7 or an unlisted function gives the fallback, and a negative fallback means
// range + 1. Digits are read as the distance from "0", so ":" stands for 10, a position one
// character could not give otherwise.
int PointOf(const TPointRow* rows, std::size_t n, int f, int range, bool alt, int fallback) {
  for (std::size_t i = 0; i < n; ++i) {
    if (rows[i].Functions && !Lists(rows[i].Functions, f)) continue;
    const char* points = alt && rows[i].AltPoints ? rows[i].AltPoints : rows[i].Points;
    if (range < 0 || range > 7) return fallback < 0 ? range + 1 : fallback;
    const char c = points[range];
    return c == 'x' ? range + 1 : c - '0';
  }
  return fallback < 0 ? range + 1 : fallback;
}

template <std::size_t N>
int PointOf(const TPointRow (&rows)[N], int f, int range, bool alt, int fallback) {
  return PointOf(rows, N, f, range, alt, fallback);
}

// No prefix is the answer for an unlisted function, a range outside 0..7 and a blank in the table
// alike, so the unit then stands alone.
std::string PrefixOf(const TPrefixRow* rows, std::size_t n, int f, int range, bool alt) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!Lists(rows[i].Functions, f)) continue;
    const char* prefixes = alt && rows[i].AltPrefixes ? rows[i].AltPrefixes : rows[i].Prefixes;
    if (range < 0 || range > 7 || prefixes[range] == ' ') return {};
    return std::string(1, prefixes[range]);
  }
  return {};
}

template <std::size_t N>
std::string PrefixOf(const TPrefixRow (&rows)[N], int f, int range, bool alt = false) {
  return PrefixOf(rows, N, f, range, alt);
}

struct TUnitRow {
  const char* Functions;
  const char* Unit;
};

template <std::size_t N>
std::string UnitOf(const TUnitRow (&rows)[N], int f) {
  for (const TUnitRow& r : rows)
    if (Lists(r.Functions, f)) return r.Unit;
  return {};
}

// The common steps after the digits: sign, overload, value and text.
struct TDigitResult {
  // Digits with the point already inserted but without a sign; Finish puts "-" or a blank in
  // front.
  std::string Number;
  std::string Unit;
  bool Minus = false;
  // Replaces the digits by "O.L". The overrange channel follows a separate flag given to Finish,
  // because some meters report the two in different bytes.
  bool OverloadText = false;
};

// Channel 1 gets the number times the factor of its unit prefix, while the text keeps number and
// unit as displayed. An overrangeChannel of 0 means the meter has none; otherwise that channel
// reads 5 on overload and 0 without. The second Show replaces the first, so a set flag shows "O.L"
// even where the digits still looked valid.
TFrameReading Finish(TDigitResult d, int overrangeChannel, bool overloadFlag) {
  TFrameReading r;
  r.Decoded = true;
  std::string number = (d.Minus ? "-" : " ") + d.Number;
  if (d.OverloadText) number = " O.L";
  r.Set(1, MeterNumber(number) * FrameUnitFactor(d.Unit));
  r.Show(number + " " + d.Unit);
  if (overrangeChannel > 0) {
    r.Set(overrangeChannel, overloadFlag ? 5.0 : 0.0);
    if (overloadFlag) r.Show(" O.L " + d.Unit);
  }
  r.Overload = d.OverloadText || overloadFlag;
  return r;
}

// ---- the meter that sends ASCII digits, range and function ----

// clang-format off
constexpr TPointRow kVC9x0Points[] = {
  {"\x03", "3456789:"},  // f 3: range + 3 (":" is 10)
  {"\x04", "03123127"},
  {"\x05", "02312312"},
  {"\x06\x0D\x0E", "44444444"},
  {"\x07", "34234567"},
  {"\x08", "23234567"},
  {"\x09", "22222222"},
  {"\x0A", "33333333"},
  {"\x0B", "11111111"},
  {"\x0C", "23123123"},
  {nullptr, "01234567"},
};
// clang-format on
constexpr const char* kVC9x0Units[16] = {"",  "V", "V", "V", "Ohm", "F",  "\xB0" "C", "A",
                                         "A", "A", "Ohm", "V", "Hz", "\xB0" "F", "W", "%"};

// The range is a nibble and can reach 15, but the table has columns for 0..7 only. Above that,
// functions with the same position in every column are looked up in column 0, function 3 goes on
// counting range + 3, and the others use the range itself.
int VC9x0Point(int f, int r) {
  if (r < 8) {
    // f 0 is not a control character in the table's sense: look it up by hand.
    if (f == 0) return r;
    return PointOf(kVC9x0Points, f, r, false, r);
  }
  switch (f) {
    case 6: case 9: case 10: case 11: case 13: case 14: return PointOf(kVC9x0Points, f, 0, false, 0);
    case 3: return r + 3;
    default: return r;
  }
}

// Follows the same function and range as VC9x0Point, and the two must agree: for function 4 and
// range 2 the point goes after one digit and the prefix is "k", so "1234" reads 1.234 kOhm.
std::string VC9x0Prefix(int f, int r) {
  switch (f) {
    case 3: case 8: return "m";
    case 4: return r >= 2 && r <= 4 ? "k" : r >= 5 && r <= 6 ? "M" : "";
    case 5: return r >= 1 && r <= 2 ? "n" : r >= 3 && r <= 5 ? "u" : r >= 6 && r <= 7 ? "m" : "";
    case 7: return "u";
    case 12: return r >= 2 && r <= 4 ? "k" : r >= 5 && r <= 7 ? "M" : "";
    default: return {};
  }
}

TFrameReading DecodeVC9x0(std::string_view b, TFrameState&) {
  // Byte 8 carries the sign, so nine bytes are the least that can be decoded. The empty reading
  // writes no channel and drops nothing.
  if (b.size() < 9) return {};
  const int r = Byte(b, 5) & 0x0F, f = Byte(b, 6) & 0x0F;
  TDigitResult d;
  // Functions 4 and 10 use only the first four digit bytes.
  d.Number = DigitText(b, 0, f == 4 || f == 10 ? 4 : 5);
  InsertPoint(d.Number, VC9x0Point(f, r), 0);
  d.Minus = Bit(b, 8, 2);
  // A low nibble of 0x0A in the second digit byte marks overload; as a digit it would have come
  // out as ":".
  d.OverloadText = (Byte(b, 1) & 0x0F) == 0x0A;
  d.Unit = VC9x0Prefix(f, r) + kVC9x0Units[f];
  return Finish(d, 0, false);
}

// ---- the meters with a function character and a range nibble or character ----

std::string TemperatureUnit(std::string_view b, std::size_t status) {
  return std::string(1, kDegree) + (Bit(b, status, 3) ? "C" : "F");
}

// clang-format off
constexpr TPointRow kUT803Points[] = {
  {"1", "11111111"}, {"2", "4231234x"}, {"3", "312312xx"}, {"45>", "44444444"}, {"6", "1231231x"},
  {"9", "22222222"}, {";", "xxxx3xxx"}, {"=", "34xxxxxx"}, {"?", "23xxxxxx"},
};
// Columns match those of the point table: function "3" in range 1 has point 1 and prefix "k", so
// "1234" becomes 1.234 kOhm. Changing a column in one table without the other shifts the value by
// powers of ten.
constexpr TPrefixRow kUT803Prefixes[] = {
  {"2", " kkMM   "}, {"3", " kkkMM  "}, {"6", "nnnuuum "}, {"=", "uuuuuuuu"}, {";", "    m   "}, {"?", "mmmmmmmm"},
};
constexpr TUnitRow kUT803Units[] = {{"1;", "V"}, {"2", "Hz"}, {"35", "Ohm"}, {"6", "F"}, {"9=?", "A"}};

constexpr TPointRow kUT70BPoints[] = {
  {"1", "11111111"}, {"2", "12312322"}, {"3", "31231222"}, {"4", "44444444"}, {"6", "12312312"},
  {"9", "23222222"}, {";", "31234222"}, {"=", "34222222"},
};
constexpr TPrefixRow kUT70BPrefixes[] = {
  {"2", "kkkMMMMM"}, {"3", " kkkMMMM"}, {"6", "nnnuuumm"}, {"=", "uuuuuuuu"}, {";", "m       "}, {"9", "mmmmmmmm"},
};
constexpr TUnitRow kUT70BUnits[] = {{"1;", "V"}, {"2", "Hz"}, {"3", "Ohm"}, {"6", "F"}, {"9=?", "A"}};

constexpr TPointRow kUT61EPoints[] = {
  {"0?", "23222222"}, {"1", "11111111"}, {"2", "34323123"}, {"3", "31231232"}, {"4", "44444444"},
  {"5", "33333333"}, {"6", "23123123"}, {";", "12343222"}, {"=", "34222222"},
};
constexpr TPrefixRow kUT61EPrefixes[] = {
  {"2", "   kkMMM"}, {"3", " kkkMMMM"}, {"6", "nnuuummm"}, {"=", "uuuuuuuu"}, {";", "    m   "}, {"9", "mmmmmmmm"},
};
constexpr TUnitRow kUT61EUnits[] = {{"0", "A"}, {"1;", "V"}, {"2", "Hz"}, {"3", "Ohm"}, {"6", "F"}, {"=", "A"}, {"?", "mA"}};

// The third string applies while the alternate bit is set. Function "1" in range 0 shows "12345"
// as 123.45 normally and as 1234.5 with the bit.
constexpr TPointRow kVC870Points[] = {
  {"0", "12342222"}, {"1", "33333333", "44444444"}, {"2", "31342322", "33333333"}, {"3", "23123422"},
  {"4", "11111111"}, {"5", "23123123", "00000000"}, {"6", "34222222"}, {"7", "23222222"},
  {"9", "44444444", "22222222"},
};
constexpr TPrefixRow kVC870Prefixes[] = {
  {"1", "mmmmmmmm", "        "}, {"7", "mmmmmmmm"}, {"2", " kkkMMMM"}, {"3", "nnnuuumm"}, {"6", "uuuuuuuu"},
  {"5", "  kkkMMM"},
};
// clang-format on

int CharRange(std::string_view b, std::size_t i) { return Byte(b, i) - '0'; }

TFrameReading DecodeUT803(std::string_view b, TFrameState&) {
  if (b.size() < 9) return {};
  // The range nibble can be 8..15, beyond the tables. The fallback of -1 then gives range + 1, at
  // least 9, so InsertPoint appends a blank instead of a point.
  const int r = Byte(b, 0) & 0x0F, f = Byte(b, 5);
  TDigitResult d;
  d.Number = DigitText(b, 1, 4);
  InsertPoint(d.Number, PointOf(kUT803Points, f, r, false, -1), 4);
  d.Minus = Bit(b, 6, 2);
  d.OverloadText = (Byte(b, 2) & 0x0F) == 0x0A;
  d.Unit = PrefixOf(kUT803Prefixes, f, r) + (f == '4' ? TemperatureUnit(b, 6) : UnitOf(kUT803Units, f));
  // The overrange channel follows bit 0 of byte 6, while the "O.L" above comes from the second
  // digit. Either one alone marks the reading as overload.
  return Finish(d, 2, Bit(b, 6, 0));
}

TFrameReading DecodeUT70B(std::string_view b, TFrameState&) {
  if (b.size() < 12) return {};
  const int r = CharRange(b, 0), f = Byte(b, 5);
  TDigitResult d;
  d.Number = DigitText(b, 1, 4);
  InsertPoint(d.Number, PointOf(kUT70BPoints, f, r, false, 2), 4);
  d.Minus = Bit(b, 6, 2);
  d.OverloadText = Bit(b, 6, 0);
  d.Unit = PrefixOf(kUT70BPrefixes, f, r) + (f == '4' ? TemperatureUnit(b, 6) : UnitOf(kUT70BUnits, f));
  return Finish(d, 2, d.OverloadText);
}

// Expects one whole 14-byte frame, which DecodeUT61E cuts out beforehand.
TFrameReading DecodeUT61EFrame(std::string_view b) {
  const int r = CharRange(b, 0), f = Byte(b, 6);
  const bool percent = Bit(b, 7, 3), frequency = Bit(b, 10, 0);
  TDigitResult d;
  d.Number = DigitText(b, 1, 5);
  // The frequency bit overrides the function byte: point and prefix are taken from the "2" rows
  // whatever function was sent. Percent in turn overrides frequency, with a fixed point after four
  // digits, so "01234" reads 0123.4 %.
  int p = PointOf(kUT61EPoints, frequency ? '2' : f, r, false, 2);
  if (percent) p = 4;
  InsertPoint(d.Number, p, 5);
  d.Minus = Bit(b, 7, 2);
  d.OverloadText = Bit(b, 7, 0);
  if (percent) {
    d.Unit = "%";
  } else if (frequency) {
    d.Unit = PrefixOf(kUT61EPrefixes, '2', r) + "Hz";
  } else {
    d.Unit = PrefixOf(kUT61EPrefixes, f, r) + UnitOf(kUT61EUnits, f);
  }
  return Finish(d, 2, d.OverloadText);
}

// The buffer may hold several frames: the last complete one counts, the rest
// waits for the next bytes.
TFrameReading DecodeUT61E(std::string_view b, TFrameState&) {
  constexpr std::size_t kFrame = 14;
  // Every frame ends with CR LF, which no digit or status byte can be. Cutting
  // blindly every 14 bytes would stay out of step for good after one byte too
  // many or too few (a run started inside a frame, noise on the line), so the
  // last frame that ends with CR LF counts and everything up to it goes; in a
  // stream that is in step that is the same frame.
  if (const std::size_t crlf = b.rfind("\r\n"); crlf != std::string_view::npos) {
    // With 30 bytes and the last CR LF at 26 and 27, end is 28: bytes 14..27 are decoded, 28 are
    // dropped and the last two wait for the rest of their frame.
    const std::size_t end = crlf + 2;
    if (end < kFrame) {
      // Fewer than 14 bytes up to the CR LF are the tail of a frame whose start is missing. They
      // are dropped without a reading, so the next frame begins at the front of the buffer.
      TFrameReading broken;
      broken.Drop = end;
      return broken;
    }
    TFrameReading r = DecodeUT61EFrame(b.substr(end - kFrame, kFrame));
    r.Drop = end;
    return r;
  }
  if (b.size() < kFrame) return {};
  // Without a CR LF the buffer is cut by length: 31 bytes hold two frames, the second is decoded,
  // 28 bytes go and three stay.
  const std::size_t frames = b.size() / kFrame;
  TFrameReading r = DecodeUT61EFrame(b.substr((frames - 1) * kFrame, kFrame));
  r.Drop = frames * kFrame;
  return r;
}

TFrameReading DecodeVC850(std::string_view b, TFrameState&) {
  if (b.size() < 12) return {};
  TDigitResult d;
  d.Number = DigitText(b, 1, 4);
  const int code = Byte(b, 6) & 0x07;
  // The three low bits of byte 6 are one flag per point position: 1, 2 and 4 mean after one, two
  // and three digits. Any other pattern gives 4, which shows no point.
  InsertPoint(d.Number, code == 1 ? 1 : code == 2 ? 2 : code == 4 ? 3 : 4, 4);
  // The bit is inverted compared with the other decoders: cleared means negative.
  d.Minus = !Bit(b, 0, 1);
  d.OverloadText = (Byte(b, 1) & 0x0F) == 0x0F;
  // Several unit bits may be set at once: the last one tested wins.
  struct TUnitBit {
    std::size_t Byte;
    int Bit;
    const char* Unit;
  };
  // The order matters, since a later entry overwrites an earlier one. "%" stands before "F"
  // because both bits together mean nanofarad. The degree literals are split so that the "C" or
  // "F" after them is not read as part of the hex escape.
  static constexpr TUnitBit kUnits[] = {{8, 1, "%"},   {7, 0, "V"},  {10, 6, "A"},         {10, 5, "Ohm"},
                                        {10, 3, "Hz"}, {10, 2, "F"}, {9, 1, "\xB0" "C"}, {9, 0, "\xB0" "F"}};
  std::string unit;
  for (const TUnitBit& u : kUnits)
    if (Bit(b, u.Byte, u.Bit)) unit = u.Unit;
  std::string prefix;
  switch (Byte(b, 9) >> 4) {
    case 1: prefix = "M"; break;
    case 2: prefix = "K"; break;
    case 4: prefix = "m"; break;
    case 8: prefix = "\xB5"; break;
    default: break;
  }
  // Has to come after the switch, as it overrides any prefix found there.
  if (Bit(b, 10, 2) && Bit(b, 8, 1)) prefix = "n";
  d.Unit = prefix + unit;
  return Finish(d, 2, d.OverloadText);
}

// The alternate bit selects a second quantity under the same function code, such as "%" instead of
// "Hz" for "5". An empty unit leaves the number without one.
std::string VC870Unit(int f, bool alt) {
  switch (f) {
    case '0': case '4': return "V";
    case '1': return alt ? std::string(1, kDegree) : "V";
    case '2': return alt ? "" : "Ohm";
    case '3': return "F";
    case '5': return alt ? "%" : "Hz";
    case '6': case '7': case '8': return "A";
    case '9': return alt ? "" : "W";
    default: return {};
  }
}

// A switch of function, range or second display drops frames, one check at a time.
bool VC870Switched(int f, int r, int second, TFrameState& s) {
  if (f != s.Function) {
    s.Function = f;
    return true;
  }
  if (r != s.Range) {
    s.Range = r;
    return true;
  }
  if (second != s.Second) {
    s.Second = second;
    return true;
  }
  return false;
}

TFrameReading DecodeVC870(std::string_view b, TFrameState& s) {
  if (b.size() < 23) return {};
  const int f = Byte(b, 0), r = Byte(b, 2), second = Bit(b, 20, 0);
  const bool alt = Bit(b, 1, 0);
  // Must follow the length check, so that a short buffer cannot change the remembered state. The
  // empty reading leaves the channels at their previous values.
  if (VC870Switched(f, r, second, s)) return {};
  const int range = r - '0';
  const int p = PointOf(kVC870Points, f, range, alt, 2);
  TDigitResult d;
  d.Number = DigitText(b, 3, 5);
  InsertPoint(d.Number, p, 5);
  d.Minus = Bit(b, 15, 2);
  d.OverloadText = Bit(b, 15, 0);
  d.Unit = PrefixOf(kVC870Prefixes, f, range, alt) + VC870Unit(f, alt);
  // Channel 3 is the overrange here because channel 2 belongs to the second display.
  TFrameReading reading = Finish(d, 3, d.OverloadText);
  double x2 = 0;
  if (second) {
    std::string number = DigitText(b, 8, 5);
    // The second number shares point and unit with the main one, except for function "9", where it
    // has four places before the point and its own unit, VA or Hz.
    InsertPoint(number, f == '9' ? 4 : p, 5);
    const std::string unit = f == '9' ? (alt ? "VA" : "Hz") : d.Unit;
    x2 = MeterNumber(number) * FrameUnitFactor(unit);
  }
  // Written even when the second display is off, so channel 2 returns to 0 instead of keeping its
  // last number.
  reading.Set(2, x2);
  return reading;
}

// Point positions of the meter with numeric function codes: {function, range, p}, -1 any range.
struct TCodePoint {
  int Function;
  int Range;
  int Point;
};
// clang-format off
constexpr TCodePoint kUT70DPoints[] = {
  {168, 130, 1}, {169, 130, 1}, {176, 138, 3}, {177, 138, 3}, {232, 138, 3}, {216, -1, 1},
  {224, 130, 3}, {224, 154, 3}, {224, 138, 1}, {224, 162, 1}, {225, 128, 1}, {225, 152, 1},
  {225, 144, 3}, {225, 168, 3}, {240, 130, 1}, {240, 146, 3}, {240, 154, 4}, {248, 130, 3},
  {248, 154, 3}, {248, 138, 1}, {248, 162, 4},
};
constexpr TCodePoint kUT70DFrequencyPoints[] = {{-1, 140, 3}, {-1, 164, 3}, {-1, 148, 1}, {-1, 172, 1}, {-1, 156, 2}};
// clang-format on

template <std::size_t N>
int CodePoint(const TCodePoint (&rows)[N], int f, int r, int fallback) {
  for (const TCodePoint& c : rows)
    if ((c.Function < 0 || c.Function == f) && (c.Range < 0 || c.Range == r)) return c.Point;
  return fallback;
}

// Range code 157 means percent whatever the function or frequency bit says, so it is tested first.
std::string UT70DUnit(int f, int r, bool frequency) {
  if (r == 157) return "%";
  if (frequency) {
    switch (r) {
      case 148: case 156: case 164: return "kHz";
      case 172: return "MHz";
      default: return "Hz";
    }
  }
  switch (f) {
    case 168: case 169: return "A";
    case 176: case 177: return "mA";
    case 216: case 240: return "V";
    case 232: return "mV";
    case 248: return r == 130 ? "mV" : "V";
    case 224:
      switch (r) {
        case 106: case 162: case 170: return "MOhm";
        case 138: case 146: case 154: return "kOhm";
        case 178: return "nS";
        default: return "Ohm";
      }
    case 225:
      switch (r) {
        case 128: case 136: case 144: return "nF";
        case 152: case 160: case 168: return "uF";
        default: return "F";
      }
    default: return {};
  }
}

TFrameReading DecodeUT70D(std::string_view b, TFrameState&) {
  // A leading 0xE2 may be present or not. Removing it before the length check lets the same
  // indexes serve both forms.
  if (!b.empty() && Byte(b, 0) == 0xE2) b.remove_prefix(1);
  if (b.size() < 12) return {};
  // Bit 0x40 of the range byte does not take part in the lookup: 0xC2 and 0x82 both become 130.
  const int f = Byte(b, 1), r = Byte(b, 2) & ~0x40;
  const bool frequency = Bit(b, 4, 2);
  int p = CodePoint(kUT70DPoints, f, r, 2);
  // Frequency positions depend on the range alone; a range missing there keeps the position found
  // by function.
  if (frequency) p = CodePoint(kUT70DFrequencyPoints, f, r, p);
  TDigitResult d;
  // Frequency has one digit more, starting a byte earlier. Otherwise four digits from byte 6 are
  // used: function 240 with range 146 puts the point after three, so "1234" reads 123.4 V.
  d.Number = frequency ? DigitText(b, 5, 5) : DigitText(b, 6, 4);
  InsertPoint(d.Number, p, 4);
  d.Minus = Bit(b, 4, 4);
  d.OverloadText = (Byte(b, 6) & 0x0F) == 0x0A;
  d.Unit = UT70DUnit(f, r, frequency);
  return Finish(d, 2, Bit(b, 4, 3));
}

// Serves rows without a decoder. Its reading has Decoded false, which also ends the loop of a
// polled meter.
TFrameReading DecodeNothing(std::string_view, TFrameState&) { return {}; }

using namespace rowline;
using enum TReception;
using R = TFrameReceive;

// clang-format off
const TFrameRow kDigitFramesRows[] = {
  // class         type baud    data par stop ch rename         request  twice  delay  reception compl watch buf rts    7bit  miss decoder   frame decoder  receive
  {{"TVC9x0",      21, Bd2400,  D8,  PN, S1,  1, nullptr,       "",      false, false, Cycle,    200,  2000, 0,  false, false, 0,   KeepAll}, DecodeVC9x0,  R::Cycle},
  {{"TUT803",      27, Bd19200, D7,  PO, S1,  2, OverrangeLast, "",      false, false, Cycle,    200,  2000, 0,  false, false, 0,   KeepAll}, DecodeUT803,  R::Cycle},
  {{"TUT803II",    32, Bd19200, D7,  PN, S1,  2, OverrangeLast, "",      false, false, Cycle,    200,  2000, 0,  false, false, 0,   KeepAll}, DecodeUT803,  R::Cycle},
  {{"TUT70B",      29, Bd2400,  D7,  PO, S1,  2, OverrangeLast, "",      false, false, Cycle,    200,  2000, 0,  false, false, 0,   KeepAll}, DecodeUT70B,  R::Cycle},
  {{"TUT61E",      33, Bd19200, D7,  PO, S1,  2, OverrangeLast, "",      false, false, Cycle,    200,  2000, 0,  false, false, 0,   KeepAll}, DecodeUT61E,  R::Append, true},
  {{"TVC850",      31, Bd2400,  D8,  PO, S1,  2, OverrangeLast, "",      false, false, Cycle,    200,  2000, 0,  false, false, 0,   KeepAll}, DecodeVC850,  R::Cycle},
  {{"TVC870",      30, Bd9600,  D8,  PN, S1,  3, OverrangeLast, "",      false, false, Cycle,    200,  2000, 0,  false, false, 0,   KeepAll}, DecodeVC870,  R::Cycle},
  {{"TUT70D",      28, Bd9600,  D8,  PN, S1,  2, OverrangeLast, "\x89",  false, false, Cycle,    200,  2000, 0,  false, false, 0,   KeepAll}, DecodeUT70D,  R::Cycle},
};
// clang-format on

}  // namespace

TDecodeResult KeepAll(std::string_view, TMultimeter&) { return TDecodeResult::Keep; }

void OverrangeLast(TMultimeter& m) {
  const auto n = static_cast<std::size_t>(m.KanalAnz());
  // With a single channel the last one would be the measured value, so it keeps its name.
  // Otherwise the last channel is the one the decoders pass to Finish as overrange channel.
  if (n < 2) return;
  m.ChannelNames[n - 1] = "Overrange";
  m.ChannelShortNames[n - 1] = "OL";
}

// Starts at index 1 to skip the opening mark. The characters "1234" after it give the bytes 0x21
// and 0x43. A last character without a partner is ignored, and one that is no hex digit counts
// with its low nibble.
std::string HexPairs(std::string_view text) {
  const auto value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c & 0x0F;
  };
  std::string bytes;
  // Each pair is low digit first, then high digit.
  for (std::size_t i = 1; i + 1 < text.size(); i += 2)
    bytes += static_cast<char>((value(text[i + 1]) * 16 + value(text[i])) & 0xFF);
  return bytes;
}

double FrameUnitFactor(std::string_view unit) {
  // Created once at the first call and kept, as it is needed only for its unit table.
  static const TMultimeter kPlain;
  return kPlain.UnitFactor(unit);
}

// The result points into the given table, which must outlive it; TFrameMeter keeps a reference to
// its row.
const TFrameRow* FindFrameRow(std::span<const TFrameRow> rows, int type) {
  for (const TFrameRow& r : rows)
    if (r.Line.Type == type) return &r;
  return nullptr;
}

const TFrameRow* DigitFrameRow(int type) { return FindFrameRow(kDigitFramesRows, type); }

const TFrameRow* FrameRow(int type) {
  if (const TFrameRow* r = DigitFrameRow(type)) return r;
  return SegmentFrameRow(type);
}

// Bytes are not removed here: the caller has to take r.Drop off its own buffer.
TFrameReading DecodeFrame(const TFrameRow& row, std::string_view bytes, TFrameState& state) {
  return (row.Decode ? row.Decode : DecodeNothing)(bytes, state);
}

// ---- the meter a frame row describes ----

TFrameMeter::TFrameMeter(const TFrameRow& row) : TRowMeter(row.Line), frames_(row) {
  // Polled rows give up the receive event so that the watchdog is the only reader. Hex text is
  // decoded as soon as its "]" arrives and needs neither timer.
  switch (row.Receive) {
    case TFrameReceive::Polled: Comm.OnRxChar = nullptr; break;
    case TFrameReceive::HexText:
      Completion.SetEnabled(false);
      Watchdog.SetEnabled(false);
      break;
    default: break;
  }
  buffer_.reserve(512);
}

void TFrameMeter::SetPort(int n) {
  TRowMeter::SetPort(n);
  // Repeats the constructor's setting after the base call, so the watchdog is off whatever the
  // base did with it.
  if (frames_.Receive == TFrameReceive::HexText) Watchdog.SetEnabled(false);
}

void TFrameMeter::Request() {
  // Such a meter gets line levels instead of request bytes. A port error is swallowed, so a
  // failing cable does not throw out of the request.
  if (frames_.PowerFromDtr) {
    if (!Comm.Connected()) return;
    try {
      Comm.SetDTR(true);
      Comm.SetRTS(false);
    } catch (const ECommError&) {
    }
    return;
  }
  TRowMeter::Request();
}

// Must run before anything is added to or taken from buffer_, because Drop counts from the front
// of the buffer just decoded. Channels the frame did not write keep their values.
void TFrameMeter::Apply(const TFrameReading& r) {
  for (int ch = 1; ch <= 3; ++ch)
    if (r.Written[static_cast<std::size_t>(ch - 1)]) SetValue(ch, r.Value[static_cast<std::size_t>(ch - 1)]);
  if (r.HasText) DisplayText.Set(r.Text);
  if (r.LostReception) Reception = false;
  if (r.Purge) {
    try {
      Comm.PurgeIn();
    } catch (const ECommError&) {
    }
  }
  // A Drop of 0 leaves the bytes in place: a Cycle meter replaces them with its next chunk, an
  // Append meter adds to them.
  if (r.Drop == TFrameReading::kAll || r.Drop >= buffer_.size()) {
    buffer_.clear();
  } else if (r.Drop > 0) {
    buffer_.erase(0, r.Drop);
  }
}

void TFrameMeter::Decode() { Apply(DecodeFrame(frames_, buffer_, state_)); }

void TFrameMeter::ReadAll() {
  std::uint8_t chunk[99];
  for (int n = ReadPort(chunk, 99); n > 0; n = ReadPort(chunk, 99)) {
    buffer_.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(n));
    // A meter that never completes a frame cannot grow the buffer without end.
    if (buffer_.size() > kMaxAccumulation) buffer_.erase(0, buffer_.size() - kMaxAccumulation);
  }
}

void TFrameMeter::DoRxChar(int) {
  switch (frames_.Receive) {
    case TFrameReceive::Cycle:
    case TFrameReceive::Append: {
      // As the base cycle, but binary: a zero byte is part of the frame.
      Reception = true;
      // While the completion runs, the bytes stay in the port. Reading them here would make a
      // Cycle meter clear the first part of the frame it is still receiving.
      if (Completion.Enabled()) return;
      std::uint8_t chunk[99];
      const int n = ReadPort(chunk, 99);
      if (frames_.Receive == TFrameReceive::Cycle) buffer_.clear();
      // A negative result from the read counts as nothing; cast directly it would become a huge
      // length.
      buffer_.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(std::max(n, 0)));
      if (buffer_.size() > kMaxAccumulation) buffer_.erase(0, buffer_.size() - kMaxAccumulation);
      TryEnable(Completion);
      return;
    }
    case TFrameReceive::Positioned:
      Reception = true;
      FrameSeen = true;
      ReadAll();
      Decode();
      return;
    case TFrameReceive::HexText: {
      Reception = true;
      FrameSeen = true;
      char chunk[99];
      for (int n = ReadPort(reinterpret_cast<std::uint8_t*>(chunk), 99); n > 0;
           n = ReadPort(reinterpret_cast<std::uint8_t*>(chunk), 99)) {
        hex_.append(chunk, static_cast<std::size_t>(n));
        // One chunk can close several readings, so each is decoded in turn. What follows the last
        // "]" stays in hex_ until its own end arrives.
        for (std::size_t end = hex_.find(']'); end != std::string::npos; end = hex_.find(']')) {
          buffer_ = HexPairs(std::string_view(hex_).substr(0, end));
          Decode();
          hex_.erase(0, end + 1);
        }
        if (hex_.size() > kMaxHexText) hex_.erase(0, hex_.size() - kMaxHexText);
      }
      return;
    }
    case TFrameReceive::Completion:
      Reception = true;
      // Nothing is read here, and a running completion is not started again by further bytes.
      if (!Completion.Enabled()) TryEnable(Completion);
      return;
    case TFrameReceive::Polled: return;
  }
}

void TFrameMeter::WatchdogTick() {
  if (frames_.Receive != TFrameReceive::Polled) {
    TRowMeter::WatchdogTick();
    return;
  }
  if (ComNumber() == 0) return;
  ReadAll();
  // Works through all frames that have piled up since the last tick. It ends only when a decode
  // fails, so a polled decoder must drop bytes with every frame it accepts. Apply comes before the
  // test because a reading without a frame can still ask for bytes to be dropped or the port to be
  // purged.
  for (;;) {
    const TFrameReading r = DecodeFrame(frames_, buffer_, state_);
    Apply(r);
    if (!r.Decoded) break;
    Reception = true;
    FrameSeen = true;
  }
  // Reads and clears the flag in one step, so a frame counts for one tick only.
  if (FrameSeen.exchange(false)) {
    Misses = 0;
    return;
  }
  if (Misses < kPolledMissLimit) ++Misses;
  // Nine empty ticks in a row keep the last values; the tenth zeroes them and ends reception. The
  // counter stops at the limit, so this repeats on each tick until a frame resets it.
  if (Misses >= kPolledMissLimit) {
    ZeroValues();
    Reception = false;
  }
}
