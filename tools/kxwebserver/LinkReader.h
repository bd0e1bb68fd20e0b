// Reading what a program answers on its link: lines end at LF and are bounded,
// a page is a decimal count and that many lines, and the page body is the lines
// put together without separators, each losing exactly one CR of its CR LF end.
// No sockets here: the fuzz target feeds bytes in pieces as a socket would.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kxweb {

inline constexpr std::size_t kMaxAnswerLine = 1u << 20;
inline constexpr std::size_t kMaxPageLines = 100000;
inline constexpr std::size_t kMaxPageBytes = 16u << 20;

class TLineSplitter {
 public:
  void Feed(std::string_view bytes);
  // The next whole line without its LF; none while the line is incomplete or the
  // reader is overlong.
  std::optional<std::string> Next();
  // A line longer than the limit arrived (or is arriving): the link is broken.
  bool Overlong() const { return overlong_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  bool overlong_ = false;
};

// One line less its last CR, when it has one.
std::string_view StripOneCr(std::string_view line);
// A caption as the index shows it: no control characters, at most 200 characters.
std::string CleanCaption(std::string_view line);

class TPageReader {
 public:
  enum class TState { More, Done, Bad };
  // The count line first, then the page's lines.
  TState Line(std::string_view line);
  std::size_t Count() const { return count_.value_or(0); }
  // "<html>", the lines, "</html>"; complete once Line said Done.
  std::string Body() const { return "<html>" + body_ + "</html>"; }

 private:
  std::optional<std::size_t> count_;
  std::size_t got_ = 0;
  std::string body_;
};

}  // namespace kxweb
