// The lines DDE conversations between program instances are carried in: UTF-8
// text ending in LF, fields separated by one blank, and "%", blank, CR and LF
// inside a field written "%25", "%20", "%0D", "%0A". No Qt here, so the reader
// can be fed anything a peer might send.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dde {

// A line longer than this (without its LF) ends the conversation.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

std::string EncodeField(std::string_view text);
// Undoes EncodeField; nullopt for a "%" not followed by one of the four codes.
std::optional<std::string> DecodeField(std::string_view field);

// "WORD field ..." with every field encoded, and the LF.
std::string MakeLine(std::string_view word, std::initializer_list<std::string_view> fields);

// A line as the peer's reader sees it: the word and its decoded fields.
struct TLine {
  std::string Word;
  std::vector<std::string> Fields;
};

// Splits one line (without its LF); nullopt for an empty word or a bad field.
std::optional<TLine> ParseLine(std::string_view line);

// Collects bytes as they arrive and hands out complete lines. Once a line is too
// long the reader is broken: it gives no more lines and the conversation must end.
class TLineReader {
 public:
  void Feed(std::string_view bytes);
  // The next complete line without its LF; nullopt when none is complete yet.
  std::optional<std::string> Next();
  bool Broken() const { return broken_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  bool broken_ = false;
};

}  // namespace dde
