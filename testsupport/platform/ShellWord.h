// A file name as one word of a shell command line, whatever it holds (blanks, umlauts,
// quotes), for the tests that check our output with a command-line tool.
#pragma once

#include <filesystem>
#include <string>

inline std::string ShellWord(const std::filesystem::path& name) {
  std::string word = "'";
  for (const char c : name.string()) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}
