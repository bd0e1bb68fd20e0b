/*
 * Runs meters that send text lines or short records, each described by one row of a table.
 * TRowMeter takes line settings, timers, request and decoder from its row. Bytes come in through
 * DoRxChar for Cycle and Line reception, while Frames and Records are polled from the watchdog
 * tick. The collected bytes in buffer_ go to the row's decoder, which sets channel values and
 * display text on the meter itself. Its result then tells Apply whether buffer_ stays, is emptied,
 * or is emptied together with the port's input.
 */
#include "hardware/meters/MM_TextLines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/Globals.h"
#include "core/Translate.h"

namespace {

constexpr char kTextLinesDegree = '\xB0';
// Decoders cut the display text at this byte and write "Ohm" instead; kDegreeOem is swapped for
// kTextLinesDegree.
constexpr char kOmega = '\xEA';
constexpr char kDegreeOem = '\xF8';

bool Has(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// Strips blanks only, so a carriage return stays. The result points into the caller's characters
// and must not outlive them.
std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

double Factor(const TMultimeter& m, std::string_view unit) { return m.UnitFactor(unit); }

bool AllDigits(std::string_view s) {
  // An empty text is refused too, which keeps std::stoi from throwing on the fields checked here.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Fixed-point text with `decimals` places, "." as point, whatever the locale;
// with groups, "," between the thousands.
std::string Fixed(double x, int decimals, bool groups = false) {
  std::array<char, 64> b;
  const auto r = std::to_chars(b.data(), b.data() + b.size(), x, std::chars_format::fixed, decimals);
  // When the number does not fit the 64 characters, the text stays empty.
  std::string s(b.data(), r.ec == std::errc() ? r.ptr : b.data());
  if (!groups) return s;
  const std::size_t sign = !s.empty() && s[0] == '-' ? 1 : 0;
  std::size_t point = s.find('.');
  if (point == std::string::npos) point = s.size();
  // Goes left from the point in steps of three: 1234567.000 gets a comma at index 4, then one at
  // index 1. The bound sign + 3 keeps a comma from landing in front of the first digit, as in 123
  // or -123.
  for (std::size_t at = point; at > sign + 3; at -= 3) s.insert(at - 3, 1, ',');
  return s;
}

// Channel numbers start at 1 and the name arrays at 0. A channel the meter does not have is
// skipped; n must be at least 1.
void NameLast(TMultimeter& m, int n, const char* name, const char* shortName) {
  if (m.KanalAnz() < n) return;
  m.ChannelNames[static_cast<std::size_t>(n - 1)] = name;
  m.ChannelShortNames[static_cast<std::size_t>(n - 1)] = shortName;
}

// Decoders of the meters with this hook set the last channel to 5 on overrange and to 0 otherwise.
void OverrangeLast(TMultimeter& m) { NameLast(m, m.KanalAnz(), "Overrange", "OL"); }

// The numbers must match the channels DecodeLX1108 writes: 2 over, 3 under, 4 the unit.
void LuxChannels(TMultimeter& m) {
  NameLast(m, 2, "Overrange", "O");
  NameLast(m, 3, "Underrange", "U");
  NameLast(m, 4, "Lux/Fc", "Lux");
}

using namespace rowline;
using enum TReception;

// clang-format off
const TMeterRow kTextLinesRows[] = {
  // class            type baud    data par stop ch rename        request         twice  delay  reception  compl  watch buf   rts    7bit  miss decoder
  {"TMetex",          0,  Bd1200,  D7,  PN, S2,  2, OverrangeLast, "D",            true,  false, Cycle,     200,   2000, 0,    false, false, 0,  DecodeMetex},
  {"TMetex",          1,  Bd9600,  D7,  PN, S2,  5, OverrangeLast, "D",            true,  false, Cycle,     200,   2000, 0,    false, false, 0,  DecodeMetex},
  {"TPR506",          2,  Bd1200,  D7,  PN, S2,  2, OverrangeLast, "D",            false, false, Cycle,     200,   2000, 0,    false, false, 0,  DecodePR506},
  {"TGDM70x",         3,  Bd9600,  D8,  PN, S1,  2, nullptr,       "",             false, false, Frames,    200,   10,   2048, true,  false, 0,  DecodeGDM70x},
  {"TME32",           4,  Bd2400,  D7,  PN, S2,  2, OverrangeLast, "D",            true,  true,  Cycle,     200,   2000, 0,    false, false, 0,  DecodeMetex},
  {"TME32",           5,  Bd600,   D7,  PN, S2,  2, OverrangeLast, "D",            true,  true,  Cycle,     400,   2000, 0,    false, false, 0,  DecodeMetex},
  {"TVC350",          6,  Bd1200,  D8,  PN, S1,  2, OverrangeLast, "\xE0\xFF",     false, false, Cycle,     200,   300,  0,    false, false, 0,  DecodeVC350},
  {"TVC6x0",          7,  Bd4800,  D7,  PN, S2,  1, nullptr,       "D",            true,  false, Cycle,     200,   2000, 0,    false, false, 0,  DecodeVC6x0},
  {"TVC350",          8,  Bd1200,  D8,  PN, S1,  2, OverrangeLast, "\xE0\x0D",     false, false, Cycle,     200,   300,  0,    false, false, 0,  DecodeVC350},
  {"TME32",           11, Bd600,   D7,  PN, S2,  2, OverrangeLast, "D",            true,  true,  Cycle,     400,   2000, 0,    false, false, 0,  DecodeMetex},
  {"TVC6x5",          13, Bd2400,  D8,  PN, S1,  1, nullptr,       "",             false, false, Line,      200,   2000, 0,    false, false, 0,  DecodeVC6x5},
  {"TGDM70x",         19, Bd9600,  D8,  PN, S1,  2, nullptr,       "",             false, false, Frames,    200,   10,   2048, false, false, 0,  DecodeGDM70x},
  {"TLX1108",         22, Bd9600,  D8,  PN, S1,  4, LuxChannels,   "",             false, false, Cycle,     200,   2000, 2048, false, false, 0,  DecodeLX1108},
  {"TDPM8xx",         25, Bd2400,  D7,  PO, S1,  1, nullptr,       "",             false, false, Records,   200,   300,  0,    false, false, 15, DecodeDPM8xx},
  {"TBenningMM10",    26, Bd19200, D8,  PN, S1,  1, nullptr,       "",             false, false, Records,   200,   300,  0,    false, true,  20, DecodeBenningMM10},
  {"TManometer910",   34, Bd9600,  D8,  PN, S1,  2, nullptr,       "",             false, false, Cycle,     200,   2000, 0,    false, false, 0,  DecodeManometer910},
};
// clang-format on

}  // namespace

// Returns a pointer into the caller's table, or nullptr for a type that is not listed.
const TMeterRow* FindRow(std::span<const TMeterRow> rows, int type) {
  for (const TMeterRow& r : rows)
    if (r.Type == type) return &r;
  return nullptr;
}

const TMeterRow* TextLineRow(int type) { return FindRow(kTextLinesRows, type); }

// ---- the meter a row describes ----

TRowMeter::TRowMeter(const TMeterRow& row) : row_(row) {
  // A size of 0 leaves the port's buffers as they are. If the port refuses the new sizes,
  // construction goes on with the old ones.
  if (row.BufferSize > 0) {
    try {
      Comm.SetReadBufferSize(row.BufferSize);
      Comm.SetWriteBufferSize(row.BufferSize);
    } catch (const ECommError&) {
    }
  }
  Comm.BisteGDM = row.Rts;
  SetLine(row.Baud, row.Data, row.Parity, row.Stop);
  // Polled meters take the port's bytes in WatchdogTick, so the receive event must not fetch them
  // first.
  if (row.Reception == TReception::Frames || row.Reception == TReception::Records) Comm.OnRxChar = nullptr;
  // Runs this class's own version even during construction, so the row's rename hook is applied to
  // the new channels.
  SetKanalAnz(row.Channels);
  Completion.SetInterval(row.CompletionMs);
  Watchdog.SetInterval(row.WatchdogMs);
  delayed_.SetInterval(400);
  // Works as a one-shot: the timer switches itself off before it writes, so each start sends the
  // request once.
  delayed_.OnTimer = [this] {
    delayed_.SetEnabled(false);
    WritePort(row_.Request);
  };
  // PollFrames leaves at most kMaxAccumulation bytes and one read adds at most kMaxPollRead, so
  // appending needs no new memory.
  if (row.Reception == TReception::Frames) accum_.reserve(kMaxAccumulation + kMaxPollRead);
  // Up to 10 bytes of an unfinished record can be left from the last tick; the extra 16 cover
  // them.
  if (row.Reception == TReception::Records) buffer_.reserve(kMaxPollRead + 16);
}

void TRowMeter::SetKanalAnz(int n) {
  TSerialMultimeter::SetKanalAnz(n);
  // The hook has to come after the base call because it reads the new channel count; OverrangeLast
  // names whichever channel is last then.
  if (row_.Rename) row_.Rename(*this);
}

void TRowMeter::Shutdown() {
  TSerialMultimeter::Shutdown();
  // A request still waiting for its 400 ms would otherwise be written after the shutdown.
  delayed_.SetEnabled(false);
}

void TRowMeter::SetPort(int n) {
  TSerialMultimeter::SetPort(n);
  // Sends one more request once the base class has dealt with the port. For rows that also set
  // RequestDelayed it goes through the timer.
  if (row_.RequestTwiceOnOpen) Request();
}

void TRowMeter::Request() {
  // Rows without a request text describe meters that are only listened to.
  if (row_.Request.empty()) return;
  if (row_.RequestDelayed) {
    TryEnable(delayed_);
    return;
  }
  WritePort(row_.Request);
}

// Keep leaves buffer_ to the caller, Purge empties the port's input and buffer_, and the remaining
// result, Empty, clears buffer_ alone. A failing purge is ignored so that buffer_ is still
// cleared.
void TRowMeter::Apply(TDecodeResult r) {
  if (r == TDecodeResult::Keep) return;
  if (r == TDecodeResult::Purge) {
    try {
      Comm.PurgeIn();
    } catch (const ECommError&) {
    }
  }
  buffer_.clear();
}

// Decoders work on views into buffer_, so it may change only after the decoder has returned, which
// is when Apply runs.
void TRowMeter::Decode() { Apply(row_.Decode(buffer_, *this)); }

void TRowMeter::DoRxChar(int count) {
  if (row_.Reception == TReception::Cycle) {
    TSerialMultimeter::DoRxChar(count);
    return;
  }
  if (row_.Reception != TReception::Line) return;
  // The array is zeroed and at most 99 of its 100 bytes are read, so strnlen finds the end without
  // the read count. A zero byte in the data cuts off the rest of that chunk.
  char chunk[100] = {};
  ReadPort(reinterpret_cast<std::uint8_t*>(chunk), 99);
  buffer_.append(chunk, strnlen(chunk, 99));
  // One line feed anywhere is enough to decode everything collected.
  if (buffer_.find('\n') != std::string::npos) {
    Reception = true;
    FrameSeen = true;
    Decode();
    // DecodeVC6x5 returns Keep, so the buffer has to be emptied here. Bytes after the line feed go
    // with it.
    buffer_.clear();
  }
  // A line feed that never comes cannot grow the buffer without end.
  if (buffer_.size() > kMaxAccumulation) buffer_.erase(0, buffer_.size() - kMaxAccumulation);
}

// For Frames and Records the watchdog timer serves as the polling clock, every 10 ms or 300 ms
// according to the rows.
void TRowMeter::WatchdogTick() {
  switch (row_.Reception) {
    case TReception::Frames: PollFrames(); return;
    case TReception::Records: PollRecords(); return;
    default: TSerialMultimeter::WatchdogTick();
  }
}

void TRowMeter::PollFrames() {
  // Counts ticks without data. After 100 of them, about one second at 10 ms, the next silent tick
  // ends Reception. This stands before the port check, so it also happens while no port is chosen.
  if (pollCounter_ >= 100) {
    Reception = false;
  } else {
    ++pollCounter_;
  }
  if (ComNumber() == 0) return;
  char chunk[kMaxPollRead];
  const int n = ReadPort(reinterpret_cast<std::uint8_t*>(chunk), kMaxPollRead);
  if (n <= 0) return;
  pollCounter_ = 0;
  accum_.append(chunk, strnlen(chunk, static_cast<std::size_t>(n)));
  // A frame counts as complete once the start byte of the next one has arrived, so the last two
  // start bytes enclose the newest complete frame; older ones are skipped. In STX A STX B STX C
  // the decoder gets B, and STX C stays.
  const std::size_t last = accum_.rfind('\x02');
  // Position 0 must be excluded because last - 1 would wrap around and search the whole text
  // again.
  if (last != std::string::npos && last > 0) {
    const std::size_t before = accum_.rfind('\x02', last - 1);
    if (before != std::string::npos) {
      Reception = true;
      buffer_.assign(accum_, before + 1, last - before - 1);
      Decode();
      // The last start byte stays in place because it opens the next frame.
      accum_.erase(0, last);
    }
  }
  // Without a second start byte the text could grow without end. First everything before the last
  // start byte goes; if that is not enough, only the newest kMaxAccumulation bytes stay.
  if (accum_.size() > kMaxAccumulation) {
    const std::size_t stx = accum_.rfind('\x02');
    if (stx != std::string::npos && stx > 0) accum_.erase(0, stx);
    if (accum_.size() > kMaxAccumulation) accum_.erase(0, accum_.size() - kMaxAccumulation);
  }
}

void TRowMeter::PollRecords() {
  if (ComNumber() == 0) return;
  char chunk[99];
  // Takes at most kMaxPollRead bytes per tick, in pieces of up to 99, so a busy line cannot hold
  // the loop.
  for (int total = 0; total < kMaxPollRead;) {
    const int n = ReadPort(reinterpret_cast<std::uint8_t*>(chunk), std::min(99, kMaxPollRead - total));
    if (n <= 0) break;
    total += n;
    // The top bit is removed before collecting, so the decoder can compare plain characters.
    if (row_.SevenBit)
      for (int k = 0; k < n; ++k) chunk[k] = static_cast<char>(chunk[k] & 0x7F);
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
  // Records are 11 bytes long. With 25 bytes waiting, two are decoded and the last 3 stay for the
  // next tick. The decoder sees the whole buffer but reads only the record at its front.
  while (buffer_.size() > 10) {
    Reception = true;
    FrameSeen = true;
    // The size before decoding shows whether Apply has emptied buffer_. If it did not, the 11
    // bytes are removed here, even when the decoder rejected them; otherwise the loop would not
    // end.
    const std::size_t before = buffer_.size();
    Decode();
    if (buffer_.size() != before) continue;  // emptied by the decoder
    if (buffer_.size() < 12) {
      buffer_.clear();
    } else {
      buffer_.erase(0, 11);
    }
  }
  // Reads and clears the flag in one step. It was set for every record tried, so a rejected record
  // also resets Misses.
  if (FrameSeen.exchange(false)) {
    Misses = 0;
    return;
  }
  if (Misses < row_.MissLimit) ++Misses;
  // At 300 ms per tick a limit of 15 gives about 4.5 s of silence and a limit of 20 about 6 s
  // before the values are zeroed. Misses stops at the limit, and the zeroing repeats on each
  // further silent tick.
  if (Misses >= row_.MissLimit) {
    ZeroValues();
    Reception = false;
  }
}

// ---- decoders ----

TDecodeResult DecodeMetex(std::string_view b, TMultimeter& m) {
  const int channels = m.KanalAnz();
  // Each channel but the last has one 14-byte line, so 5 channels need exactly 56 bytes. The last
  // channel is the overrange flag and has no line of its own.
  if (channels < 2 || b.size() != static_cast<std::size_t>(channels - 1) * 14) return TDecodeResult::Keep;
  double factor = 1;
  for (int i = 0; i <= channels - 2; ++i) {
    // The text is taken from the first line on every pass, so the display shows the main reading
    // while the values below come from line i.
    std::string text(b.substr(0, 14));
    // For temperatures the character before the first C is overwritten with the degree sign, which
    // keeps the text at 14 characters.
    if (Has(text, "TM") || Has(text, "TE")) {
      const std::size_t c = text.find('C');
      if (c != std::string::npos && c > 0) text[c - 1] = kTextLinesDegree;
    }
    while (Has(text, "DB")) text[text.find('D')] = 'd';
    m.DisplayText.Set(text);
    // Only the first line decides about overrange. The flag is then read back on every pass, with
    // 2.5 as the middle between 0 and 5, so an overrange leaves the values of all lines unchanged.
    if (i == 0) m.SetValue(channels, Has(text, "OL") || Has(text, "O.L") ? 5.0 : 0.0);
    if (m.GetValue(channels) < 2.5) {
      const std::string_view line = b.substr(static_cast<std::size_t>(i) * 14, 14);
      const std::string_view unit = Trim(Chars(line, 10, 13));
      const std::string_view number = Trim(Chars(line, 3, 9));
      // A line without a unit reuses the factor of the line before it.
      if (!unit.empty()) factor = Factor(m, unit);
      m.SetValue(i + 1, MeterNumber(number) * factor);
    }
  }
  return TDecodeResult::Keep;
}

TDecodeResult DecodeVC6x0(std::string_view b, TMultimeter& m) {
  const int channels = m.KanalAnz();
  // Unlike DecodeMetex, every channel here has a line, so one channel needs 14 bytes.
  if (channels < 1 || b.size() != static_cast<std::size_t>(channels) * 14) return TDecodeResult::Keep;
  double factor = 1;
  for (int i = 0; i < channels; ++i) {
    std::string text(b.substr(0, 14));
    const std::string_view line = b.substr(static_cast<std::size_t>(i) * 14, 14);
    const std::string_view function = Trim(Chars(line, 1, 2));
    std::string unit(Trim(Chars(line, 10, 13)));
    const std::string_view number = Trim(Chars(line, 3, 9));
    // Outside function "FG" a frequency is taken as kHz. Unit and text are both changed, so the
    // value and the display agree.
    if (unit == "Hz" && function != "FG") {
      unit = "kHz";
      const std::size_t hz = text.find("Hz");
      if (hz != std::string::npos && hz > 0) text[hz - 1] = 'k';
    }
    m.DisplayText.Set(text);
    if (!unit.empty()) factor = Factor(m, unit);
    m.SetValue(i + 1, MeterNumber(number) * factor);
  }
  return TDecodeResult::Keep;
}

TDecodeResult DecodePR506(std::string_view b, TMultimeter& m) {
  if (b.size() <= 5) return TDecodeResult::Keep;
  std::string_view s = b;
  // Everything up to the first blank is dropped; the number then runs to the next blank and the
  // unit is looked for in what is left.
  if (const std::size_t blank = s.find(' '); blank != std::string_view::npos) s.remove_prefix(blank + 1);
  std::string number;
  std::string_view rest;
  if (const std::size_t blank = s.find(' '); blank != std::string_view::npos) {
    number = s.substr(0, blank);
    rest = s.substr(blank + 1);
  } else {
    number = s;
  }
  if (number.empty() || number[0] != '-') number.insert(0, 1, ' ');
  // Goes back over trailing blanks and then over the last word. For a rest of two blanks, "mV" and
  // a carriage return, p ends at 2 and the unit is the 5 - 2 - 1 = 2 characters "mV". With p at 0
  // or 1 the whole rest is used, and the loop below removes its line end.
  std::size_t p = rest.size();
  while (p > 0 && rest[p - 1] == ' ') --p;
  while (p > 0 && rest[p - 1] != ' ') --p;
  // p: the 1-based position of the blank before the unit (0: none).
  std::string unit(p > 1 ? rest.substr(p, rest.size() - p - 1) : rest);
  while (!unit.empty() && (unit.back() == '\r' || unit.back() == '\n')) unit.pop_back();
  // The unit can still have a leading blank when p was 1, hence the Trim.
  const double value = MeterNumber(number) * Factor(m, Trim(unit));
  std::string text = number + " " + unit;
  if (const std::size_t caret = text.find('^'); caret != std::string::npos) text[caret] = kTextLinesDegree;
  if (const std::size_t ohm = text.find("ohm"); ohm != std::string::npos) text[ohm] = 'O';
  m.DisplayText.Set(text);
  // On overrange only the flag changes and channel 1 keeps its last value, although the new text
  // is already shown.
  if (Has(text, "OL") || Has(text, "O.L")) {
    m.SetValue(2, 5.0);
  } else {
    m.SetValue(2, 0);
    m.SetValue(1, value);
  }
  return TDecodeResult::Keep;
}

TDecodeResult DecodeGDM70x(std::string_view b, TMultimeter& m) {
  // Fields of the second reading lie 12 positions after those of the first: 3 to 8 becomes 15 to
  // 20, and 9 to 12 becomes 21 to 24. PollFrames has already taken off the start byte.
  const std::string_view unit1 = Trim(Chars(b, 9, 12)), number1 = Trim(Chars(b, 3, 8));
  const std::string_view unit2 = Trim(Chars(b, 21, 24)), number2 = Trim(Chars(b, 15, 20));
  m.SetValue(1, MeterNumber(number1) * Factor(m, unit1));
  m.SetValue(2, MeterNumber(number2) * Factor(m, unit2));
  std::string text = std::string(number1) + " " + std::string(unit1);
  if (const std::size_t ohm = text.find("OHM"); ohm != std::string::npos) text.replace(ohm, 3, "Ohm");
  m.DisplayText.Set(text);
  return TDecodeResult::Keep;
}

TDecodeResult DecodeVC350(std::string_view b, TMultimeter& m) {
  // An overrange frame sets the flag and leaves both the value and the display text as they were.
  if (Has(b, "OL") || Has(b, "O.L")) {
    m.SetValue(2, 5.0);
    return TDecodeResult::Keep;
  }
  m.SetValue(2, 0);
  // Needs at least 12 bytes with a blank or a 'z' in the eleventh, the place where the unit field
  // ends.
  if (b.size() <= 11 || (b[10] != ' ' && b[10] != 'z')) return TDecodeResult::Keep;
  // The text is shown before number and unit are checked, so a frame rejected below still changes
  // the display but not channel 1.
  std::string text(Chars(b, 1, 11));
  std::replace(text.begin(), text.end(), kDegreeOem, kTextLinesDegree);
  if (const std::size_t omega = text.find(kOmega); omega != std::string::npos) text.replace(omega, std::string::npos, "Ohm");
  m.DisplayText.Set(text);
  const std::string_view unit = Chars(b, 9, 11);
  const std::string_view number = Trim(Chars(b, 1, 8));
  // A damaged character in the number or the unit stops the value from being set.
  const bool numberOk = !number.empty() && std::all_of(number.begin(), number.end(), [](char c) {
    return c == '-' || c == '.' || (c >= '0' && c <= '9');
  });
  const bool unitOk = std::all_of(unit.begin(), unit.end(), [](char c) {
    return c == ' ' || c == kOmega || c == kDegreeOem || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
  if (!numberOk || !unitOk) return TDecodeResult::Keep;
  const std::string_view u = Trim(unit);
  m.SetValue(1, MeterNumber(number) * (u.empty() ? 1.0 : Factor(m, u)));
  return TDecodeResult::Keep;
}

TDecodeResult DecodeVC6x5(std::string_view b, TMultimeter& m) {
  // Without a carriage return find gives npos, and the minimum then takes the whole buffer.
  const std::string_view line = b.substr(0, std::min(b.find('\r'), b.size()));
  if (line.empty() || line.size() > 14) return TDecodeResult::Keep;
  // The last digit divides number and unit. It must be at index 2 or later, because the number
  // starts there and the length below is lastDigit - 1.
  const std::size_t lastDigit = line.find_last_of("0123456789");
  if (lastDigit == std::string_view::npos || lastDigit < 2) return TDecodeResult::Keep;
  std::string text(line);
  std::replace(text.begin(), text.end(), kDegreeOem, kTextLinesDegree);
  if (const std::size_t omega = text.find(kOmega); omega != std::string::npos) text.replace(omega, std::string::npos, "Ohm");
  m.DisplayText.Set(text);
  std::string number;
  // With the last digit at index 7 the six characters from 2 to 7 are taken, so "+12.34" becomes "
  // 12.34". Blanks inside the number are left out.
  for (char c : line.substr(2, lastDigit - 1))
    if (c != ' ') number.push_back(c == '+' ? ' ' : c);
  const std::string_view unit = Trim(line.substr(lastDigit + 1));
  m.SetValue(1, MeterNumber(number) * Factor(m, unit));
  return TDecodeResult::Keep;
}

TDecodeResult DecodeLX1108(std::string_view b, TMultimeter& m) {
  if (b.size() != 16) return TDecodeResult::Keep;
  std::string digits(Chars(b, 12, 15));
  // The bytes 0x19 and 0x18 among the digits stand for under- and overrange. The digits then
  // become "0000", which passes the check below and sets the value to 0.
  const bool under = Has(digits, "\x19"), over = Has(digits, "\x18");
  if (under || over) digits = "0000";
  if (!AllDigits(digits)) return TDecodeResult::Keep;
  m.SetValue(3, under ? 5.0 : 0.0);
  m.SetValue(2, over ? 5.0 : 0.0);
  const bool lux = b[4] == '5';
  m.SetValue(4, lux ? 5.0 : 0.0);
  double scale = 1;
  std::string shown = digits;
  // Byte 6 moves the point, and value and text follow together: digits 1234 give 12.34 for '2' and
  // 123400 for '8'. Other codes leave the number whole.
  switch (b[6]) {
    case '1': scale = 0.1; shown.insert(3, 1, '.'); break;
    case '2': scale = 0.01; shown.insert(2, 1, '.'); break;
    case '3': scale = 0.001; shown.insert(1, 1, '.'); break;
    case '7': scale = 10; shown += "0"; break;
    case '8': scale = 100; shown += "00"; break;
    default: break;
  }
  // At this point digits holds four checked digits, so stoi can neither throw nor overflow.
  m.SetValue(1, std::stoi(digits) * scale);
  m.DisplayText.Set(shown + (lux ? " Lux" : " Fc"));
  return TDecodeResult::Keep;
}

TDecodeResult DecodeBenningMM10(std::string_view b, TMultimeter& m) {
  if (b.size() < 11) return TDecodeResult::Keep;
  const std::string_view digits = Chars(b, 2, 5);
  // A record that is not four digits is dropped; the values stay.
  if (!AllDigits(digits)) return TDecodeResult::Keep;
  double reading = std::stoi(std::string(digits));
  if (static_cast<unsigned char>(b[6]) & 0x04) reading = -reading;
  // The low nibble of byte 0 is the range; it picks the prefix of the unit and the power of ten in
  // the factor.
  const int d = static_cast<unsigned char>(b[0]) & 0x0F;
  // A function code that is not listed keeps this unit and factor 1, so the bare count is stored.
  std::string unit = "??";
  double factor = 1;
  switch (b[5]) {
    case ';':
      unit = d == 4 ? "mV" : "V";
      // 1234 in range 1 gives 1234 / 100 = 12.34 V. Range 4 gives the factor 10 here, which the
      // next step turns into 0.0001, so 1234 becomes 0.1234 V and is shown in mV.
      factor = 1 / std::pow(10.0, 3 - d);
      if (d == 4) factor /= 100000;
      break;
    case '=': unit = "\xB5" "A"; factor = 1e-6 / std::pow(10.0, 1 - d); break;
    case '0': unit = "A"; factor = 0.01 / std::pow(10.0, 1 - d); break;
    case '1': unit = "V"; factor = 0.001; break;
    // The result is in Hz: range 3 has the factor 1e6 / 1000 = 1000, so 1234 becomes 1234000.
    case '2': unit = d >= 3 && d <= 5 ? "MHz" : "kHz"; factor = 1e6 / std::pow(10.0, 6 - d); break;
    case '3':
      unit = d >= 1 && d <= 3 ? "KOhm" : d >= 4 && d <= 5 ? "MOhm" : "Ohm";
      // The result is in ohms: range 1 has the factor 10000 / 10000 = 1, so 1234 stays 1234.
      factor = 10000 / std::pow(10.0, 5 - d);
      break;
    case '5': unit = "Cont"; break;
    case '6':
      unit = d >= 3 && d <= 5 ? "\xB5" "F" : d == 6 ? "mF" : "nF";
      // The result is in farads: range 3 has the factor 1e-5 / 10000 = 1e-9, so 1234 becomes
      // 1.234e-6.
      factor = 1e-5 / std::pow(10.0, 7 - d);
      break;
    default: break;
  }
  const double value = reading * factor;
  m.SetValue(1, value);
  // The stored value is in the base unit, so the unit's factor is divided out again to make the
  // number fit its prefix.
  m.DisplayText.Set(Fixed(value / Factor(m, unit), 3, true) + " " + unit);
  return TDecodeResult::Keep;
}

TDecodeResult DecodeDPM8xx(std::string_view b, TMultimeter& m) {
  if (b.size() < 11) return TDecodeResult::Keep;
  // A record without its line end at bytes 9 and 10 means the buffer is out of step. Purge throws
  // away the port's input as well, so collecting starts afresh.
  if (b[9] != '\r' || b[10] != '\n') return TDecodeResult::Purge;
  std::string number(Chars(b, 2, 5));
  // Bit 2 of byte 6 is the sign; a blank in its place keeps the text the same length.
  number.insert(0, 1, static_cast<unsigned char>(b[6]) & 0x04 ? '-' : ' ');
  static constexpr double kMilliAmpsLow[7] = {1e-5, 1e-4, 0.001, 0.01, 0.1, 1, 10};
  static constexpr double kVolts[7] = {1e-4, 0.001, 0.01, 0.1, 1, 10, 100};
  static constexpr double kMilliAmpsHigh[7] = {1e-7, 1e-6, 1e-5, 1e-4, 0.001, 0.01, 1};
  static constexpr double kAmps[7] = {0.01, 0.1, 1, 10, 100, 1000, 100000};
  const double* row = nullptr;
  const char* unit = "";
  switch (b[5]) {
    case '9': row = kMilliAmpsLow; unit = "mA"; break;
    case ';': row = kVolts; unit = "V"; break;
    case '=': row = kMilliAmpsHigh; unit = "mA"; break;
    case '?': row = kAmps; unit = "A"; break;
    default: break;
  }
  const int range = b[0] - '0';
  // The range digit indexes the function's table, so ';' in range 2 turns 1234 into 1234 * 0.01 =
  // 12.34. An unknown function or a digit outside 0 to 6 falls back to 1 and so stays inside the
  // seven entries.
  const double factor = row && range >= 0 && range <= 6 ? row[range] : 1;
  m.SetValue(1, factor * MeterNumber(number));
  m.DisplayText.Set(number + " " + unit);
  return TDecodeResult::Keep;
}

TDecodeResult DecodeManometer910(std::string_view b, TMultimeter& m) {
  if (b.size() <= 15) return TDecodeResult::Keep;
  const std::string_view record = b.substr(0, 16);
  const std::string_view code = Chars(record, 4, 5), decimalsText = Chars(record, 7, 7);
  // Digits are checked before they are turned into numbers below. A rejected record leaves the
  // values alone, and Empty clears the buffer so the next one starts at its front.
  if (!AllDigits(code) || !AllDigits(decimalsText)) return TDecodeResult::Empty;
  struct TUnit {
    int Code;
    const char* Name;
    double Pascal;
  };
  // The last field holds the pascals in one unit; channel 1 is computed with it.
  static constexpr TUnit kUnits[] = {{23, "psi", 6894.757293178},      {25, "inch(H2O)", 249.08891},
                                     {26, "Atm", 101325},              {77, "Kg/cm\xB2", 98066.5},
                                     {78, "mm(Hg)", 133.3223684211},   {79, "m(H2O)", 9806.65},
                                     {80, "inch(Hg)", 3386.388157896448}, {86, "mbar", 100}};
  const int c = (code[0] - '0') * 10 + (code[1] - '0');
  const TUnit* unit = nullptr;
  for (const TUnit& u : kUnits)
    if (u.Code == c) unit = &u;
  if (!unit) return TDecodeResult::Empty;
  std::string digits(Chars(record, 8, 15));
  const std::size_t decimals = static_cast<std::size_t>(decimalsText[0] - '0');
  // The point is counted from the right: "00001234" with 2 decimals becomes "000012.34". A count
  // larger than the number of digits is ignored, since the position would fall before the start.
  if (decimals > 0 && decimals <= digits.size()) digits.insert(digits.size() - decimals, 1, '.');
  double value = MeterNumber(digits);
  if (record[5] == '1') value = -value;
  // Channel 1 is in pascals and channel 2 in the meter's own unit: 12.34 mbar is stored as 1234
  // and 12.34.
  m.SetValue(1, value * unit->Pascal);
  m.SetValue(2, value);
  m.DisplayText.Set(Fixed(value, 3) + " " + unit->Name);
  return TDecodeResult::Empty;
}
