/*
 * Sets up the line of a serial instrument, keeps its COM number in the driver record, and moves
 * bytes between the port object and a bounded text. ReadWaiting and WriteText test
 * InstrumentPortOpen first, so a closed port yields 0 bytes or no output. Ports collect what they
 * read in a TReceiveText until a line or record is there, then convert its fields. The parsers
 * leave their target untouched when the text is no number.
 */
#include "hardware/meters/IO_InstrumentText.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/ByteSequence.h"
#include "platform/ObjectStream.h"

void SetupInstrumentLine(TSerialInterface& driver, TBaudRate baud, TDataBits data, TParity parity, TStopBits stop,
                         bool dtr) {
  // The qualified call runs the base version; a virtual call would land in the driver's own
  // SetupComm, which calls this function, and recurse without end.
  driver.TSerialInterface::SetupComm();
  TCate& c = driver.GetComm();
  // An open device that refuses a setting keeps the others.
  const auto quietly = [](auto f) {
    try {
      f();
    } catch (const ECommError&) {
    }
  };
  c.BisteGDM = false;
  c.Multimeter = dtr;
  quietly([&] { c.SetBaudRate(baud); });
  quietly([&] { c.SetDatabits(data); });
  quietly([&] { c.SetParity(parity); });
  quietly([&] { c.SetStopbits(stop); });
}

void TInstrumentInterface::writeToStream(TStream& stream, TWriter& writer) {
  TSerialInterface::writeToStream(stream, writer);
  const std::uint8_t b = static_cast<std::uint8_t>(ComNumber());
  writer.Write(&b, 1);
}

void TInstrumentInterface::readFromStream(TStream& stream, TReader& reader) {
  TSerialInterface::readFromStream(stream, reader);
  std::uint8_t b = 0;
  reader.Read(&b, 1);
  SetComPort(b);
}

bool InstrumentPortOpen(const TSerialPort& port) {
  const TCate* c = port.Comm();
  // A number whose device did not open counts as closed too.
  return c && c->Port() != 0 && c->Connected();
}

int ReadWaiting(const TSerialPort& port, std::uint8_t* buffer, int max) {
  TCate* c = port.Comm();
  if (!InstrumentPortOpen(port) || max <= 0) return 0;
  const int waiting = c->InQueCount();
  if (waiting <= 0) return 0;
  return std::max(0, c->Read(buffer, std::min(waiting, max)));
}

void WriteText(const TSerialPort& port, std::string_view text) {
  TCate* c = port.Comm();
  if (!InstrumentPortOpen(port) || text.empty()) return;
  c->Write(text.data(), static_cast<int>(text.size()));
}

void TReceiveText::Append(const std::uint8_t* bytes, int count, char lineEnd, bool stopAtZero) {
  std::size_t n = static_cast<std::size_t>(std::max(count, 0));
  if (stopAtZero) n = static_cast<std::size_t>(std::find(bytes, bytes + n, 0) - bytes);
  // With capacity 256, 250 characters held and 10 arriving, a text without lineEnd is emptied and
  // takes all 10; with a lineEnd in it, the 250 stay and only the first 6 new ones fit.
  if (text_.size() + n > capacity_ && text_.find(lineEnd) == std::string::npos) text_.clear();
  n = std::min(n, capacity_ - std::min(capacity_, text_.size()));
  text_.append(reinterpret_cast<const char*>(bytes), n);
}

void TReceiveText::Push(char c) {
  if (text_.size() < capacity_) text_.push_back(c);
}

bool TReceiveText::TakeLine(char lineEnd, std::size_t maxLine, std::size_t skipAfter, std::string_view& line) {
  const std::size_t end = text_.find(lineEnd);
  if (end == std::string::npos) return false;
  // The copy is cut to the shortest of line, maxLine and scratch storage, while the erase below
  // still removes the whole line.
  const std::size_t n = std::min({end, maxLine, sizeof line_});
  std::memcpy(line_, text_.data(), n);
  text_.erase(0, std::min(text_.size(), end + 1 + skipAfter));
  line = std::string_view(line_, n);
  return true;
}

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  // from_chars accepts no leading plus sign, so it is removed here.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  return s;
}

}  // namespace

bool ParseDecimal(std::string_view text, double& value) {
  const std::string_view s = Trimmed(text);
  if (s.empty()) return false;
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // Characters left after the number make the whole text invalid: 12.5 passes, 12.5C does not.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  value = v;
  return true;
}

bool ParseInteger(std::string_view text, long& value) {
  const std::string_view s = Trimmed(text);
  if (s.empty()) return false;
  long v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  value = v;
  return true;
}

int SignedHexWord(std::string_view text) { return static_cast<std::int16_t>(HexToWord(text)); }
