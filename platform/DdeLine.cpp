/*
 * Turns DDE messages into text lines and back. MakeLine encodes each field and ends the line with
 * LF; on the receiving side bytes enter through TLineReader::Feed, Next is called until it yields
 * nothing, and ParseLine splits and decodes each line. Because fields are encoded, a raw blank or
 * LF is a separator and never data.
 */
#include "platform/DdeLine.h"

namespace dde {

std::string EncodeField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      // The escape sign itself is escaped, so a text holding "%20" travels as "%2520" and comes
      // back unchanged.
      case '%': out += "%25"; break;
      case ' ': out += "%20"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<std::string> DecodeField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    // Two characters must follow the sign: in "a%2" i is 1, and 3 >= 3 rejects the field.
    if (i + 2 >= field.size()) return std::nullopt;
    const std::string_view code = field.substr(i + 1, 2);
    if (code == "25") out += '%';
    else if (code == "20") out += ' ';
    else if (code == "0D" || code == "0d") out += '\r';
    else if (code == "0A" || code == "0a") out += '\n';
    else return std::nullopt;
    i += 2;
  }
  return out;
}

std::string MakeLine(std::string_view word, std::initializer_list<std::string_view> fields) {
  std::string line(word);
  for (std::string_view f : fields) {
    line += ' ';
    line += EncodeField(f);
  }
  line += '\n';
  return line;
}

std::optional<TLine> ParseLine(std::string_view line) {
  TLine parsed;
  std::size_t pos = line.find(' ');
  parsed.Word = std::string(line.substr(0, pos));
  if (parsed.Word.empty()) return std::nullopt;
  while (pos != std::string_view::npos) {
    const std::size_t next = line.find(' ', pos + 1);
    // Two blanks in a row, or one at the end, give an empty field, so empty texts survive the
    // trip.
    const std::string_view raw = line.substr(pos + 1, next == std::string_view::npos ? std::string_view::npos : next - pos - 1);
    std::optional<std::string> field = DecodeField(raw);
    if (!field) return std::nullopt;
    parsed.Fields.push_back(std::move(*field));
    pos = next;
  }
  return parsed;
}

void TLineReader::Feed(std::string_view bytes) {
  if (broken_) return;
  // What was handed out is dropped before the buffer grows, so it never holds more
  // than one line and what came after it.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<std::string> TLineReader::Next() {
  if (broken_) return std::nullopt;
  const std::size_t end = buffer_.find('\n', start_);
  if (end == std::string::npos) {
    // An unfinished line over the limit breaks the reader before its LF arrives, so the wait for
    // an LF cannot go on without end.
    if (buffer_.size() - start_ > kMaxLineBytes) {
      broken_ = true;
      buffer_.clear();
      start_ = 0;
    }
    return std::nullopt;
  }
  if (end - start_ > kMaxLineBytes) {
    broken_ = true;
    buffer_.clear();
    start_ = 0;
    return std::nullopt;
  }
  std::string line = buffer_.substr(start_, end - start_);
  start_ = end + 1;
  return line;
}

}  // namespace dde
