#include "LinkReader.h"

#include "Request.h"

namespace kxweb {

void TLineSplitter::Feed(std::string_view bytes) {
  if (overlong_) return;
  // What was handed out is dropped once it is most of the buffer, so many short
  // lines in one read cost no more than their bytes.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<std::string> TLineSplitter::Next() {
  if (overlong_) return std::nullopt;
  const std::size_t lf = buffer_.find('\n', start_);
  if (lf == std::string::npos) {
    if (buffer_.size() - start_ > kMaxAnswerLine) overlong_ = true;
    return std::nullopt;
  }
  if (lf - start_ > kMaxAnswerLine) {
    overlong_ = true;
    return std::nullopt;
  }
  std::string line = buffer_.substr(start_, lf - start_);
  start_ = lf + 1;
  return line;
}

std::string_view StripOneCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string CleanCaption(std::string_view line) {
  std::string out;
  std::size_t characters = 0;
  for (const char c : StripOneCr(line)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) continue;
    // A UTF-8 continuation byte belongs to the character before it.
    const bool starts = (u & 0xC0) != 0x80;
    if (starts && ++characters > 200) break;
    out += c;
  }
  return out;
}

TPageReader::TState TPageReader::Line(std::string_view line) {
  if (!count_) {
    const auto count = Digits(StripOneCr(line), 6, static_cast<std::int64_t>(kMaxPageLines));
    if (!count) return TState::Bad;
    count_ = static_cast<std::size_t>(*count);
  } else {
    const std::string_view text = StripOneCr(line);
    if (body_.size() + text.size() > kMaxPageBytes) return TState::Bad;
    body_.append(text);
    ++got_;
  }
  return got_ == *count_ ? TState::Done : TState::More;
}

}  // namespace kxweb
