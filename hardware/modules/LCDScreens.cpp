/*
 * Turns lists of inserts into four fixed-width text rows for a character display and answers size
 * and row-address questions per display type. BuildRows blanks the rows, has each reachable insert
 * render into a shared scratch buffer and overlays the result. An insert takes its value from the
 * bound source pointers, or, when unbound, from a sample that it first stores in LcdSampleValue or
 * LcdSampleText. Those two samples are single objects shared by the whole program. WriteInserts
 * and ReadInserts carry the list to and from a stream, record by record in one fixed field order.
 */
#include "hardware/modules/LCDScreens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/Format.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/Locale.h"
#include "platform/LocaleFree.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"
#include "platform/Streams.h"

namespace {

// Addresses is indexed by row number minus one and has four entries whatever Rows says.
struct TTypeRow {
  const char* Item;
  int Rows, Columns;
  std::array<std::uint8_t, 4> Addresses;
};

constexpr std::array<std::uint8_t, 4> kOneRow{0x00, 0x00, 0x00, 0x00};
// Rows 3 and 4 repeat 1 and 2, so the address lookup needs no check against the type's own row
// count.
constexpr std::array<std::uint8_t, 4> kTwoRows{0x00, 0x40, 0x00, 0x40};

// The position is the type number, so inserting a row in the middle renumbers the types after it.
// TypeCount has to match: one row too many does not compile, one too few leaves a null Item that
// TypeItems would turn into a string. "8+8" counts as one row of 16 columns, yet its second
// address, 0x40, is still there to be asked for.
constexpr std::array<TTypeRow, lcd::TypeCount> kTypes{{
    {"1x8", 1, 8, kOneRow},
    {"1x16", 1, 16, kOneRow},
    {"8+8", 1, 16, kTwoRows},
    {"1x20", 1, 20, kOneRow},
    {"1x40", 1, 40, kOneRow},
    {"2x8", 2, 8, kTwoRows},
    {"2x12", 2, 12, kTwoRows},
    {"2x16", 2, 16, kTwoRows},
    {"2x20", 2, 20, kTwoRows},
    {"2x24", 2, 24, kTwoRows},
    {"2x40", 2, 40, kTwoRows},
    {"4x16", 4, 16, {0x00, 0x40, 0x10, 0x50}},
    {"4x20", 4, 20, {0x00, 0x40, 0x14, 0x54}},
}};

// Bit 7 is ignored, so 0x82 finds the same row as 2. Numbers 13 to 127 give nullptr, for which the
// callers below substitute 1 or address 0x00.
const TTypeRow* TypeRow(int type) {
  const int t = type & 0x7F;
  return t < lcd::TypeCount ? &kTypes[static_cast<std::size_t>(t)] : nullptr;
}

// The controller's byte of each character; malformed bytes become '?'.
void AppendCp1252(std::string_view utf8, std::string& out, std::size_t limit = std::string::npos) {
  std::size_t pos = 0, taken = 0;
  // Exactly one byte is appended per code point, so limit counts characters of the display and not
  // UTF-8 bytes.
  while (pos < utf8.size() && taken < limit) {
    const char32_t cp = NextUtf8CodePoint(utf8, pos);
    out.push_back(static_cast<char>(cp == kMalformedUtf8 ? '?' : CodePointToCp1252(cp)));
    ++taken;
  }
}

char FirstByte(std::string_view utf8) {
  std::string one;
  AppendCp1252(utf8, one, 1);
  return one.empty() ? ' ' : one[0];
}

void PadLeft(std::string& s, std::size_t width, char c = ' ') {
  if (s.size() < width) s.insert(0, width - s.size(), c);
}

void Trim(std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) {
    s.clear();
    return;
  }
  s.erase(s.find_last_not_of(' ') + 1);
  s.erase(0, first);
}

// The largest whole number of that many digits: 3 gives 999, 0 gives 0.
Extended Nines(int digits) { return powl(10.0L, digits) - 1.0L; }

// A whole number's decimal text, or false when it has more than MaxDigits digits.
bool WholeText(Extended n, char (&buf)[64]) {
  // The negated comparison also rejects NaN. Below 1e50 the text has at most 50 digits, which with
  // minus and terminator fits the 64 bytes.
  if (!(fabsl(n) < 1e50L)) return false;
  numtext::FormatTo(buf, sizeof buf, "%.0Lf", n);
  return true;
}

}  // namespace

namespace lcd {

const std::vector<std::string>& TypeItems() {
  // Built once on first use; the order follows kTypes, so an item's index is its type number.
  static const std::vector<std::string> items = [] {
    std::vector<std::string> v;
    for (const TTypeRow& r : kTypes) v.emplace_back(r.Item);
    return v;
  }();
  return items;
}

const std::vector<std::string>& KindItems() {
  // Descriptor indexes this list with Kind, so the order has to stay that of TInsertKind.
  static const std::vector<std::string> items{"TEXT", "INT", "FIXED", "FLOAT", "EXP",  "HEX",
                                              "BOOL", "BIN", "%BAR",  "TIME",  "DATE", "STRING"};
  return items;
}

}  // namespace lcd

int LcdTypeRows(int type) {
  const TTypeRow* r = TypeRow(type);
  return r ? r->Rows : 1;
}

int LcdTypeColumns(int type) {
  const TTypeRow* r = TypeRow(type);
  return r ? r->Columns : 1;
}

std::uint8_t LcdRowAddress(int type, int row) {
  const TTypeRow* r = TypeRow(type);
  // A row outside 1..4 gets the same answer as an unknown type, which is also the address of row
  // 1.
  if (!r || row < 1 || row > 4) return 0x00;
  return r->Addresses[static_cast<std::size_t>(row - 1)];
}

Extended& LcdSampleValue() {
  static Extended sample = 0;
  return sample;
}

std::string& LcdSampleText() {
  // Room for the longest sample, so rendering one allocates nothing.
  static std::string sample = [] {
    std::string s;
    s.reserve(lcd::MaxDigits + 1);
    return s;
  }();
  return sample;
}

// ---- inserts ----

std::string TInsert::Render() {
  std::string s;
  RenderInto(s);
  return s;
}

// Works on clamped copies of Digits and Decimals, so the stored numbers stay as they were read. A
// value that does not fit its digits is shown as a run of '>' instead of being cut to a wrong
// number. BIN and BAR can also fill in an empty HighText or LowText in the insert itself, which a
// later WriteRecord then saves.
void TInsert::RenderInto(std::string& out) {
  out.clear();
  // A stored record may hold any numbers: no text longer than a row, no power beyond reach.
  const int digits = std::clamp(Digits, 1, lcd::MaxDigits);
  const int decimals = std::clamp(Decimals, 0, lcd::MaxDigits);
  const bool unbound = ValueSource == nullptr;
  const auto value = [&](Extended sample) {
    if (!unbound) return *ValueSource;
    LcdSampleValue() = sample;
    return sample;
  };
  const std::size_t signColumn = Sign ? 1 : 0;
  const auto tooLong = [&] { out.assign(static_cast<std::size_t>(digits), '>'); };
  // FIXED, FLOAT and EXP: the formatter's text, the minus dropped without sign.
  const auto formatted = [&](std::uint8_t kind, Extended v, std::size_t width) {
    if (!std::isfinite(v)) return tooLong();
    out = FormatValue(kind, digits, decimals, static_cast<double>(v));
    Trim(out);
    if (!Sign && v < 0 && !out.empty() && out[0] == '-') out.erase(0, 1);
    if (FlushRight) PadLeft(out, width + signColumn);
  };

  switch (Kind) {
    case ikText: AppendCp1252(Text, out); return;
    case ikInt: {
      const Extended v = value(Sign ? -Nines(digits) : Nines(digits));
      if (!std::isfinite(v)) return tooLong();
      // Adding 0.0 matters for input such as -0.3: it rounds to -0, whose minus would be printed
      // yet not be stripped below, as -0 is not less than 0.
      Extended n = nearbyintl(v) + 0.0L;  // no negative zero
      if (!Sign && n < 0) n = 0;
      char buf[64];
      bool negative = n < 0;
      if (WholeText(n, buf)) {
        // The minus is taken off before the length check and zero fill and put back afterwards.
        // With 5 digits and Sign, -42 becomes "42", then "-42", flushed to "   -42"; with ZeroFill
        // it is "-00042".
        out = buf + (negative ? 1 : 0);
        if (static_cast<int>(out.size()) > digits) tooLong();
        else if (ZeroFill) PadLeft(out, static_cast<std::size_t>(digits), '0');
      } else {
        tooLong();
      }
      if (Sign) out.insert(0, 1, negative ? '-' : ' ');
      if (FlushRight) PadLeft(out, static_cast<std::size_t>(digits) + signColumn);
      return;
    }
    case ikFixed: {
      // For 5 digits and 2 decimals the sample is 99999 + 0.99 = 99999.99, the widest value of
      // that format.
      const Extended sample = Nines(digits) + (1.0L - powl(10.0L, -decimals));
      const Extended v = value(Sign ? -sample : sample);
      const std::uint8_t kind = ZeroFill ? fk::Fixed : static_cast<std::uint8_t>(fk::Fixed | fk::NoLeadingZeros);
      return formatted(kind, v, static_cast<std::size_t>(digits + decimals + 1));
    }
    case ikFloat: {
      // One digit goes behind the point: 5 digits give 9999.9, which fills the digits + 1 columns.
      const Extended sample = Nines(digits - 1) + 0.9L;
      return formatted(fk::Floating, value(Sign ? -sample : sample), static_cast<std::size_t>(digits + 1));
    }
    case ikExp: return formatted(fk::Exponential, value(-1.2345678E12L), static_cast<std::size_t>(digits + 5));
    case ikHex: {
      const Extended v = value(Nines(digits));
      const Extended n = std::isfinite(v) ? nearbyintl(v) : 0;
      // The range is checked before the cast, because converting a value outside the 64-bit range
      // is undefined. Negative numbers print in two's complement, so -1 needs 16 digits and shows
      // '>' with fewer.
      if (!std::isfinite(v) || n >= 9223372036854775808.0L || n < -9223372036854775808.0L) return tooLong();
      char buf[72];
      std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(static_cast<long long>(n)));
      out = buf;
      if (static_cast<int>(out.size()) > digits) tooLong();
      return;
    }
    // Anything up to 2.5 counts as low, and so does NaN, since its comparison is false. Digits and
    // FlushRight have no effect here.
    case ikBool: AppendCp1252(value(0) > 2.5L ? HighText : LowText, out); return;
    case ikBin: {
      if (HighText.empty()) HighText = "1";
      if (LowText.empty()) LowText = "0";
      const Extended v = value(0);
      // NaN and infinity become -1 so that the range test below turns them away. With 5 digits
      // 0..31 passes, and 5 is drawn as 00101.
      const Extended n = std::isfinite(v) ? nearbyintl(v) : -1;
      if (!(n >= 0 && n < ldexpl(1.0L, digits))) return tooLong();
      const auto bits = static_cast<unsigned long long>(n);
      const char one = FirstByte(HighText), zero = FirstByte(LowText);
      for (int k = digits - 1; k >= 0; --k) out.push_back((bits >> k) & 1u ? one : zero);
      return;
    }
    case ikBar: {
      if (HighText.empty()) HighText = "=";
      const Extended v = value(100);
      // Written as a negation so that NaN is refused too. The accepted range keeps the bar within
      // digits: 37 on 20 digits is 7.4, drawn as 7 blocks.
      if (!(v >= 0 && v <= 100)) return tooLong();
      // Halves go to the even neighbour, as the controller's makers' tools count.
      const auto count = static_cast<std::size_t>(nearbyintl(digits * v / 100.0L));
      if (FlushRight) out.assign(static_cast<std::size_t>(digits) - std::min<std::size_t>(count, digits), ' ');
      out.append(count, '\xFF');
      return;
    }
    case ikTime:
    case ikDate: {
      const std::tm tm = LocalTimeOf(Clock().WallClockMs());
      const std::string format = Kind == ikTime ? userlocale::LongTimeFormat() : userlocale::ShortDateFormat();
      AppendCp1252(userlocale::FormatTime(format, tm), out);
      return;
    }
    case ikString: {
      const std::string* text = TextSource;
      if (!text) {
        std::string& sample = LcdSampleText();
        sample.assign(1, '$');
        // Five digits build "$ABBCC", one character more than is shown, so the copy below cuts it
        // to "$ABBC". At 50 digits the last letter is 'Z'.
        for (int i = 1; i <= digits; ++i) sample.push_back(static_cast<char>('A' + i / 2));
        text = &sample;
      }
      AppendCp1252(*text, out, static_cast<std::size_t>(digits));
      if (FlushRight) PadLeft(out, static_cast<std::size_t>(digits));
      return;
    }
    default: return;
  }
}

std::string TInsert::Descriptor() const {
  const std::string channel = "(IN" + std::to_string(Channel) + ")";
  switch (Kind) {
    case ikText: return "TEXT(\"" + Text + "\")";
    case ikTime: return "TIME";
    case ikDate: return "DATE";
    case ikString: return "$STRING";
    default:
      if (Kind < lcd::KindItems().size()) return lcd::KindItems()[Kind] + channel;
      return "???";
  }
}

// ReadRecord reads these fields in this very order, which is not the declaration order; a change
// to one has to be made in both.
void TInsert::WriteRecord(TWriter& w) const {
  w.WriteInteger(Row);
  w.WriteInteger(Column);
  w.WriteInteger(Kind);
  w.WriteString(Text);
  w.WriteInteger(Channel);
  w.WriteInteger(Digits);
  w.WriteInteger(Decimals);
  w.WriteBoolean(Sign);
  w.WriteBoolean(ZeroFill);
  w.WriteBoolean(FlushRight);
  w.WriteString(HighText);
  w.WriteString(LowText);
}

void TInsert::ReadRecord(TReader& r) {
  Unbind();
  Row = r.ReadInteger();
  Column = r.ReadInteger();
  // Numbers are taken over unchecked, and Kind keeps just its low eight bits. RenderInto clamps
  // the digits and draws nothing for an unknown kind, and BuildRows skips impossible places.
  Kind = static_cast<std::uint8_t>(r.ReadInteger());
  Text = r.ReadString();
  Channel = r.ReadInteger();
  Digits = r.ReadInteger();
  Decimals = r.ReadInteger();
  Sign = r.ReadBoolean();
  ZeroFill = r.ReadBoolean();
  FlushRight = r.ReadBoolean();
  HighText = r.ReadString();
  LowText = r.ReadString();
}

// ---- programs ----

TLCDScreen::TLCDScreen() {
  for (std::string& row : Rows) row.reserve(lcd::RowLength);
  // The widest padded number takes 50 + 50 + 1 + 1 = 102 characters, within the 116 reserved here.
  scratch_.reserve(2 * lcd::RowLength + 16);
  Inserts.push_back(std::make_unique<TInsert>());
}

void TLCDScreen::Assign(const TLCDScreen& source) {
  // Without this test, assigning a screen to itself would clear the inserts before copying them.
  if (&source == this) return;
  ClearInserts();
  for (std::size_t i = 0; i < Rows.size(); ++i) Rows[i].assign(source.Rows[i]);
  // Copies keep their source pointers, so a copied insert stays bound to the same values, which it
  // does not own.
  for (const auto& insert : source.Inserts) Inserts.push_back(std::make_unique<TInsert>(*insert));
}

void TLCDScreen::BuildRows() {
  for (std::string& row : Rows) row.assign(lcd::RowLength, ' ');
  for (const auto& insert : Inserts) {
    // Places the editor cannot reach are left undrawn.
    if (insert->Row < 1 || insert->Row > lcd::RowCount || insert->Column < 1 || insert->Column > lcd::RowLength)
      continue;
    insert->RenderInto(scratch_);
    std::string& row = Rows[static_cast<std::size_t>(insert->Row - 1)];
    for (std::size_t k = 0; k < scratch_.size(); ++k) {
      const std::size_t column = static_cast<std::size_t>(insert->Column) + k;
      // Text running past column 50 is cut: five characters at column 48 leave three.
      if (column > lcd::RowLength) break;
      row[column - 1] = scratch_[k];
    }
  }
}

void TLCDScreen::WriteInserts(TWriter& w) const {
  w.WriteInteger(static_cast<std::int32_t>(Inserts.size()));
  for (const auto& insert : Inserts) insert->WriteRecord(w);
}

void TLCDScreen::ReadInserts(TReader& r) {
  // Every insert takes at least eleven bytes of the stream.
  const std::int32_t count = r.ReadCount();
  // Checked before the old list is cleared, so a refused count leaves the screen unchanged; 33
  // bytes left allow at most 3 inserts. If a later record fails to read, the list holds the ones
  // completed so far.
  if (count > r.BytesLeft() / 11) throw EReadError(readreason::kLcdInserts);
  ClearInserts();
  for (std::int32_t i = 0; i < count; ++i) {
    auto insert = std::make_unique<TInsert>();
    insert->ReadRecord(r);
    Inserts.push_back(std::move(insert));
  }
}
