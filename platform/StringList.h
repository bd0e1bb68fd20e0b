// A list of strings as the desktop library has it: case-insensitive search, an optional
// sorted mode, text with Windows line breaks, "name=value" lines, and files saved atomically.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Case rules of the desktop library's LowerCase, SameText and CompareText: ASCII letters
// only, every other byte (UTF-8 or Windows-1252) compares as it is.
inline char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);  // <0, 0, >0

class EStringListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
 public:
  TStringList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& operator[](int index) const;
  const std::string& Strings(int index) const { return (*this)[index]; }
  void SetStrings(int index, std::string_view s);  // not allowed on a sorted list

  // Returns the index of the new line; in a sorted list a duplicate that is ignored gives the
  // index of the line already there, and dupError raises EStringListError.
  int Add(std::string_view s);
  void Insert(int index, std::string_view s);  // not allowed on a sorted list
  void Delete(int index);
  void Clear() { items_.clear(); }

  // Comparison ignores ASCII case, as the desktop default; -1 when missing.
  int IndexOf(std::string_view s) const;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);  // switching it on sorts the list
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  void Sort();

  // Every line followed by CR LF; setting splits at CR LF, LF or CR.
  std::string Text() const;
  void SetText(std::string_view text);
  // Lines separated by ",", quoted with '"' when they hold blanks, commas or quotes.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  // "name=value" lines: the name is the text before the first "=".
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  std::string Values(std::string_view name) const;  // "" when missing
  void SetValue(std::string_view name, std::string_view value);  // "" removes the line
  int IndexOfName(std::string_view name) const;

  // Bytes pass through unchanged (a UTF-8 byte order mark is dropped when loading).
  void LoadFromFile(const std::filesystem::path& fileName);
  void SaveToFile(const std::filesystem::path& fileName) const;

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  void CheckIndex(int index, int limit) const;
  bool Find(std::string_view s, int& index) const;  // binary search of a sorted list

  std::vector<std::string> items_;
  bool sorted_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
};
