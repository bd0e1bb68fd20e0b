/*
 * Keeps an ordered vector of lines and converts it to and from plain text, comma text, name=value
 * pairs and files. Both parsers empty the list and pass each piece to Add, so on a sorted list the
 * parsed lines are reordered and filtered by the duplicate setting. While sorted_ is set, Add and
 * IndexOf rely on the binary search in Find, which needs items_ ordered by CompareText; SetStrings
 * and Insert therefore refuse a sorted list. Lookups by name scan the lines in either mode.
 */
#include "platform/StringList.h"

#include <algorithm>

#include "platform/Files.h"

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerChar(c);
  return r;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperChar(c);
  return r;
}

// The first differing byte decides, else the shorter text sorts first: "ab" against "ABC" gives
// -1. Letters are folded to lower case, so "_" (95) sorts before "A" (compared as 97).
int CompareText(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Without the unsigned cast, bytes above 127 would sort before ASCII wherever char is signed.
    auto x = static_cast<unsigned char>(LowerChar(a[i]));
    auto y = static_cast<unsigned char>(LowerChar(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

// `limit` is inclusive: Count() - 1 for an existing line, Count() for an insert position. On an
// empty list the former is -1, so every index throws.
void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index > limit)
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TStringList::operator[](int index) const {
  CheckIndex(index, Count() - 1);
  return items_[static_cast<std::size_t>(index)];
}

void TStringList::SetStrings(int index, std::string_view s) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index, Count() - 1);
  items_[static_cast<std::size_t>(index)] = std::string(s);
}

bool TStringList::Find(std::string_view s, int& index) const {
  // Lower bound, so among equal lines the first is found.
  auto it = std::lower_bound(items_.begin(), items_.end(), s,
                             [](const std::string& a, std::string_view b) { return CompareText(a, b) < 0; });
  // Set on a miss too: it is then the position where `s` keeps the order, Count() if it sorts
  // last. Add inserts there.
  index = static_cast<int>(it - items_.begin());
  return it != items_.end() && CompareText(*it, s) == 0;
}

int TStringList::Add(std::string_view s) {
  if (!sorted_) {
    items_.emplace_back(s);
    return Count() - 1;
  }
  int index;
  if (Find(s, index)) {
    // The line already stored keeps its spelling: adding "ABC" beside "abc" changes nothing.
    if (duplicates_ == TDuplicates::dupIgnore) return index;
    if (duplicates_ == TDuplicates::dupError) throw EStringListError("String list does not allow duplicates");
    // Accepted duplicates go after the equal lines already there.
    while (index < Count() && CompareText(items_[static_cast<std::size_t>(index)], s) == 0) ++index;
  }
  items_.insert(items_.begin() + index, std::string(s));
  return index;
}

void TStringList::Insert(int index, std::string_view s) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index, Count());
  items_.insert(items_.begin() + index, std::string(s));
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count() - 1);
  items_.erase(items_.begin() + index);
}

int TStringList::IndexOf(std::string_view s) const {
  if (sorted_) {
    int index;
    return Find(s, index) ? index : -1;
  }
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i], s)) return static_cast<int>(i);
  return -1;
}

void TStringList::SetSorted(bool sorted) {
  // Sorting must come before binary searches start. Equal lines already present stay, whatever
  // duplicates_ says.
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

void TStringList::Sort() {
  // Stable, so lines that differ only in case keep their relative order.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
}

std::string TStringList::Text() const {
  std::string text;
  for (const auto& line : items_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// A break ends a line rather than starting one: "a\r\n" gives one line, "a\n\nb" gives three with
// an empty one between.
void TStringList::SetText(std::string_view text) {
  Clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      Add(text.substr(pos));
      break;
    }
    Add(text.substr(pos, end - pos));
    pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
}

std::string TStringList::CommaText() const {
  std::string out;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const std::string& s = items_[i];
    if (i) out += ',';
    // An empty line is written as "" in quotes, which tells a list of one empty line from an empty
    // list.
    bool quote = s.empty() || std::any_of(s.begin(), s.end(), [](char c) {
                   return static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"';
                 });
    if (!quote) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

// Blanks outside quotes separate items just as commas do, and a quote left open runs to the end.
// The text a, "b ""c""" d gives three items: a, then b "c", then d.
void TStringList::SetCommaText(std::string_view text) {
  Clear();
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < text.size() && text[i] != ',' && !blank(text[i])) item += text[i++];
    }
    Add(item);
    while (i < text.size() && blank(text[i])) ++i;
    if (i < text.size() && text[i] == ',') {
      ++i;
      while (i < text.size() && blank(text[i])) ++i;
      if (i == text.size()) Add("");  // a trailing comma ends with an empty item
    }
  }
}

std::string TStringList::Names(int index) const {
  const std::string& s = (*this)[index];
  // Only the first "=" splits: "a=b=c" has the name "a" and the value "b=c".
  std::size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& s = (*this)[index];
  std::size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

// Lines without "=" never match. A sorted list is scanned too, because its order is that of whole
// lines, not names.
int TStringList::IndexOfName(std::string_view name) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    std::size_t eq = items_[i].find('=');
    if (eq != std::string::npos && SameText(std::string_view(items_[i]).substr(0, eq), name))
      return static_cast<int>(i);
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  if (i < 0) {
    Add(line);
  } else if (sorted_) {
    // The new line may sort elsewhere, so it cannot be written in place. Deleting first matters:
    // under dupIgnore, changing "a=x" to "a=X" would otherwise find the old line and keep it.
    Delete(i);
    Add(line);
  } else {
    items_[static_cast<std::size_t>(i)] = line;
  }
}

void TStringList::LoadFromFile(const std::filesystem::path& fileName) {
  std::string bytes = files::ReadFileBytes(fileName, files::kMaxWholeFileBytes);
  std::string_view text(bytes);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // The list is cleared only here, so a read that throws leaves the old lines intact.
  SetText(text);
}

// Text ends each line with CR LF, so a file loaded with LF breaks is saved with CR LF.
void TStringList::SaveToFile(const std::filesystem::path& fileName) const { files::AtomicWriteFile(fileName, Text()); }
