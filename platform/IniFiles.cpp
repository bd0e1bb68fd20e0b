/*
 * Keeps one parsed copy of each settings file in memory and lets any number of TIniFile objects
 * read and change it. The constructor goes through Acquire, which finds or creates the shared
 * IniCache in a registry of weak pointers and brings it up to date with the disk. Reads and writes
 * then work on its sections under the cache's mutex, and a change only marks the copy dirty.
 * Flush, reached from the destructor or UpdateFile, writes the whole copy back. A dirty copy is
 * never reloaded, so pending changes win over a file that changed on disk meanwhile.
 */
#include "platform/IniFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <list>
#include <mutex>
#include <unordered_map>

#include "platform/Files.h"
#include "platform/StringList.h"

namespace fs = std::filesystem;

namespace files::detail {
namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// What tells a changed file apart from the one in the cache.
struct FileSig {
  // Stays false, with zeros in the other fields, when stat fails; two such signatures are equal,
  // so a file that remains missing is not loaded again and again.
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const FileSig&) const = default;
};

FileSig SigOf(const fs::path& p) {
  struct stat st;
  FileSig sig;
  if (::stat(p.c_str(), &st) != 0) return sig;
  sig.exists = true;
  sig.dev = st.st_dev;
  sig.ino = st.st_ino;
  sig.size = st.st_size;
  // Widened to 64 bits before the multiplication, so whole seconds and nanoseconds fit one number:
  // 2 s and 5 ns give 2000000005.
  sig.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return sig;
}

// A line "key=value", or any other line kept as it is (comments, blank lines, lines without
// "=", later duplicates of a key) so that rewriting the file loses nothing.
struct Entry {
  std::string key;  // the whole line when raw
  std::string value;
  bool raw = false;
};

// Entries live in a list because `keys` stores iterators into it: inserting or erasing one entry
// leaves the others' iterators valid. Raw entries are never in `keys`, so lookups pass over them.
struct Section {
  std::string name;
  std::list<Entry> entries;
  std::unordered_map<std::string, std::list<Entry>::iterator> keys;  // by LowerCase(key)
};
}  // namespace

// The methods take no lock themselves; the caller must hold `mutex` around them and for as long as
// it uses a pointer or reference they return.
struct IniCache {
  std::mutex mutex;
  fs::path path;
  bool dirty = false;
  bool bom = false;
  FileSig sig;
  std::list<std::string> preamble;  // lines before the first section
  std::list<Section> sections;
  std::unordered_map<std::string, std::list<Section>::iterator> index;  // by LowerCase(name)

  Section* Find(std::string_view name) {
    auto it = index.find(LowerCase(Trim(name)));
    return it == index.end() ? nullptr : &*it->second;
  }

  // The new section goes to the end of the file under its trimmed name in the caller's spelling;
  // only the index uses lower case. A header that occurs twice in a file lands in the same
  // section, so its lines are appended to the first one's. The reference outlives later additions,
  // as list nodes do not move.
  Section& FindOrAdd(std::string_view name) {
    name = Trim(name);
    std::string low = LowerCase(name);
    auto it = index.find(low);
    if (it != index.end()) return *it->second;
    sections.push_back(Section{std::string(name), {}, {}});
    index.emplace(std::move(low), std::prev(sections.end()));
    return sections.back();
  }

  const Entry* FindKey(std::string_view section, std::string_view key) {
    Section* s = Find(section);
    if (!s) return nullptr;
    auto it = s->keys.find(LowerCase(Trim(key)));
    return it == s->keys.end() ? nullptr : &*it->second;
  }

  void Clear() {
    preamble.clear();
    sections.clear();
    index.clear();
    bom = false;
  }

  // Replaces the whole content. Text such as "[A]", "x=1", "X=2" gives one section with the key x
  // = 1 and the raw line "X=2": the first of two equal keys is the one that counts.
  void Parse(std::string_view text) {
    Clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
      bom = true;
      text.remove_prefix(3);
    }
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      pos = end;
      // CR, LF and CR LF each end one line; without the pair test a CR LF would add an empty line
      // after every line. A break at the very end of the text starts no further line, so saving
      // and loading do not make the file grow.
      if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;

      std::string_view t = Trim(line);
      if (!t.empty() && t.front() == '[') {
        // The writer puts a name between brackets as it is, "]" included (a panel's
        // title may hold one): the name ends at the line's last "]".
        std::size_t close = t.rfind(']');
        if (close != std::string_view::npos) {
          // For "[a]b]" the last "]" is at 4, and substr(1, 3) gives "a]b". A line that opens with
          // "[" but has no "]" falls through and is treated as an ordinary line.
          current = &FindOrAdd(t.substr(1, close - 1));
          continue;
        }
      }
      if (!current) {
        preamble.emplace_back(line);
        continue;
      }
      std::size_t eq = t.find('=');
      Entry e;
      // A ";" counts as a comment only at the start of the trimmed line; in "a=1;2" it belongs to
      // the value. Raw lines keep their original blanks, while keys and values are trimmed.
      if (t.empty() || t.front() == ';' || eq == std::string_view::npos) {
        e = Entry{std::string(line), {}, true};
      } else {
        e = Entry{std::string(Trim(t.substr(0, eq))), std::string(Trim(t.substr(eq + 1))), false};
        if (current->keys.count(LowerCase(e.key))) e = Entry{std::string(line), {}, true};
      }
      current->entries.push_back(std::move(e));
      // The map needs an iterator to the node in the list, so it is filled only after the entry
      // has been moved there.
      if (!current->entries.back().raw)
        current->keys.emplace(LowerCase(current->entries.back().key), std::prev(current->entries.end()));
    }
  }

  // Every line ends in CR LF, whatever the file used before. A raw entry holds its whole line in
  // `key`, so no "=" is added to it.
  std::string Serialize() const {
    std::string out;
    if (bom) out += "\xEF\xBB\xBF";
    for (const auto& line : preamble) out += line + "\r\n";
    for (const auto& s : sections) {
      out += "[" + s.name + "]\r\n";
      for (const auto& e : s.entries) {
        out += e.key;
        if (!e.raw) out += "=" + e.value;
        out += "\r\n";
      }
    }
    return out;
  }

  // A file that cannot be read gives the defaults, as a missing one does; so do a pipe
  // or a device (which need never end) and a file far larger than any settings.
  void Load() {
    // The signature is taken before the bytes are read: if the file changes in between, the stored
    // signature is the older one and the next refresh loads again. The other order could keep old
    // content under a new signature.
    sig = SigOf(path);
    dirty = false;
    std::string bytes;
    if (sig.exists) {
      try {
        bytes = ReadFileBytes(path, kMaxWholeFileBytes);
      } catch (const EFileError&) {
      }
    }
    Parse(bytes);
  }

  void RefreshIfChanged() {
    if (!dirty && !(SigOf(path) == sig)) Load();
  }

  // The order matters: when AtomicWriteFile throws, `dirty` is still set and the changes stay
  // pending for another try. The signature is taken again after the write, so that the program's
  // own save does not look like a change from outside.
  void Flush() {
    if (!dirty) return;
    AtomicWriteFile(path, Serialize());
    dirty = false;
    sig = SigOf(path);
  }
};

namespace {
std::mutex g_registryMutex;
std::unordered_map<std::string, std::weak_ptr<IniCache>> g_registry;

// The registry key is the canonical path in lower case, so different spellings of a path, or links
// to it, lead to one cache. When a canonical path cannot be had, the path is only tidied as text.
std::shared_ptr<IniCache> Acquire(const fs::path& fileName) {
  std::error_code ec;
  fs::path resolved = ResolvePath(fileName);
  fs::path abs = fs::absolute(resolved, ec);
  if (ec) abs = resolved;
  fs::path canonical = fs::weakly_canonical(abs, ec);
  if (ec) canonical = abs.lexically_normal();
  std::string key = LowerCase(canonical.string());

  std::shared_ptr<IniCache> cache;
  {
    std::lock_guard lock(g_registryMutex);
    auto it = g_registry.find(key);
    // Gives null when the last TIniFile on this file is gone; the entry is then filled with a
    // fresh cache below.
    if (it != g_registry.end()) cache = it->second.lock();
    if (!cache) {
      // Dead entries are swept only when a cache is being added and more than 64 entries have
      // gathered, so the usual lookup pays nothing for it.
      if (g_registry.size() > 64)
        std::erase_if(g_registry, [](const auto& kv) { return kv.second.expired(); });
      cache = std::make_shared<IniCache>();
      // Written by its own name, not the file a link leads to: a save follows only the
      // user's own links (AtomicWriteFile), never one that another user planted.
      cache->path = abs;
      // Taken while the registry lock is still held, so another thread asking for the same file
      // waits and cannot find a cache that is not loaded yet. The order is registry first, then
      // cache; taking them the other way round elsewhere could deadlock.
      std::lock_guard cacheLock(cache->mutex);
      cache->Load();
      g_registry[key] = cache;
      return cache;
    }
  }
  // The registry lock is released by now, so reloading this file does not hold up threads that
  // open others.
  std::lock_guard cacheLock(cache->mutex);
  cache->RefreshIfChanged();
  return cache;
}

std::string Unquote(std::string_view v) {
  // The size test keeps a lone quote from counting as both ends of a pair. Quotes must match:
  // "'a'" gives a, while "'a" stays as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// Decimal, or hexadecimal after "$" or "0x", with an optional sign; hexadecimal takes all
// 32 bits ("$FFFFFFFF" is -1).
bool ParseInteger(std::string_view s, int& out) {
  s = Trim(s);
  bool neg = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // Refuses an empty text, a lone sign and a lone "$". A lone "0x" fails the length test above,
  // stays decimal and is refused at the "x".
  if (s.empty()) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    // Checked after every digit, so `v` is below 2^32 before each multiplication and the 64-bit
    // product cannot overflow, however long the text is.
    if (v > 0xFFFFFFFFull) return false;
  }
  std::int64_t result;
  if (base == 16) {
    result = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  } else {
    // The negative side reaches one further: "-2147483648" is accepted and "2147483648" is not.
    // The result is negated in 64 bits, where that value fits.
    if (v > (neg ? 2147483648ull : 2147483647ull)) return false;
    result = static_cast<std::int64_t>(v);
  }
  out = static_cast<int>(neg ? -result : result);
  return true;
}

bool ParseFloat(std::string_view s, Extended& out) {
  std::string t(Trim(s));
  bool neg = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    neg = t.front() == '-';
    t.erase(0, 1);
  }
  if (SameText(t, "INF")) {
    out = neg ? -std::numeric_limits<Extended>::infinity() : std::numeric_limits<Extended>::infinity();
    return true;
  }
  if (SameText(t, "NAN")) {
    out = std::numeric_limits<Extended>::quiet_NaN();
    return true;
  }
  for (char& c : t) {
    // Both separators end up as a point, so "1,5" is 1.5. Thousands separators are not understood:
    // "1.234,5" becomes "1.234.5" and fails at the second point.
    if (c == ',') c = '.';
    bool ok = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    if (!ok) return false;
  }
  // One sign has been taken already; without this test from_chars would accept a second minus, as
  // in "--5".
  if (t.empty() || t.front() == '-' || t.front() == '+') return false;
  Extended v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  // The number must use up the whole text, and a value out of range is refused too, so the caller
  // falls back to its default.
  if (ec != std::errc() || end != t.data() + t.size()) return false;
  out = neg ? -v : v;
  return true;
}

// The general format with 15 significant digits: "2.5", "1E20", "1E-5".
std::string FormatFloat(Extended v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string s(buf, ec == std::errc() ? end : buf);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::size_t e = s.find('E');
  // to_chars writes a sign and at least two digits in the exponent; this shortens them, "1E+20" to
  // "1E20" and "1E-05" to "1E-5". An E counts as an exponent only after a digit.
  if (e != std::string::npos && s.find_first_of("0123456789") < e) {
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    bool negExp = !exp.empty() && exp.front() == '-';
    if (!exp.empty() && (exp.front() == '+' || exp.front() == '-')) exp.erase(0, 1);
    // Stops before the last digit, so an exponent of zeros alone keeps one "0".
    exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
    s = mant + "E" + (negExp ? "-" : "") + exp;
  }
  return s;
}
}  // namespace
}  // namespace files::detail

using files::detail::IniCache;

TIniFile::TIniFile(const std::filesystem::path& fileName) : cache_(files::detail::Acquire(fileName)) {}

// Saves all pending changes of the shared copy, including those made through other objects on the
// same file. Exceptions end here because one leaving a destructor would terminate the program.
TIniFile::~TIniFile() {
  try {
    std::lock_guard lock(cache_->mutex);
    cache_->Flush();
  } catch (const std::exception& e) {
    std::cerr << "Korvix: settings not saved: " << e.what() << '\n';
  }
}

// Needs no lock: the path is set before the cache is shared and does not change afterwards.
std::string TIniFile::FileName() const { return cache_->path.string(); }

// A key that is present with an empty value gives the empty string, not `def`. The text is copied
// before the lock is released, since the entry may change after that.
std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  std::lock_guard lock(cache_->mutex);
  const auto* e = cache_->FindKey(section, key);
  return e ? files::detail::Unquote(e->value) : std::string(def);
}

// A missing key reads as "", which is no integer, so it ends at `def` like any bad text. It must
// not lock the mutex itself: ReadString does, and std::mutex cannot be locked twice by one thread.
int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  int v;
  return files::detail::ParseInteger(ReadString(section, key, ""), v) ? v : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

Extended TIniFile::ReadFloat(std::string_view section, std::string_view key, Extended def) const {
  Extended v;
  return files::detail::ParseFloat(ReadString(section, key, ""), v) ? v : def;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  using files::detail::Trim;
  std::lock_guard lock(cache_->mutex);
  auto& s = cache_->FindOrAdd(section);
  key = Trim(key);
  value = Trim(value);
  std::string low = LowerCase(key);
  auto it = s.keys.find(low);
  if (it != s.keys.end()) {
    // An equal value leaves the copy clean and so avoids a rewrite of the file. The comparison is
    // with the stored text, quotes included. A changed value keeps the key's place and spelling.
    if (it->second->value == value) return;
    it->second->value = std::string(value);
  } else {
    // A new key goes after the last line with content, before blank lines that part sections.
    auto pos = s.entries.end();
    while (pos != s.entries.begin() && std::prev(pos)->raw && Trim(std::prev(pos)->key).empty()) --pos;
    // With the entries "a=1", blank, blank, the new key becomes the second entry and both blank
    // lines follow it.
    auto entry = s.entries.insert(pos, files::detail::Entry{std::string(key), std::string(value), false});
    s.keys.emplace(std::move(low), entry);
  }
  cache_->dirty = true;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, Extended value) {
  WriteString(section, key, files::detail::FormatFloat(value));
}

void TIniFile::ReadSection(std::string_view section, TStringList& keys) const {
  keys.Clear();
  std::lock_guard lock(cache_->mutex);
  if (auto* s = cache_->Find(section))
    for (const auto& e : s->entries)
      if (!e.raw) keys.Add(e.key);
}

void TIniFile::ReadSections(TStringList& sections) const {
  sections.Clear();
  std::lock_guard lock(cache_->mutex);
  for (const auto& s : cache_->sections) sections.Add(s.name);
}

void TIniFile::ReadSectionValues(std::string_view section, TStringList& lines) const {
  lines.Clear();
  std::lock_guard lock(cache_->mutex);
  if (auto* s = cache_->Find(section))
    for (const auto& e : s->entries)
      if (!e.raw) lines.Add(e.key + "=" + files::detail::Unquote(e.value));
}

// Takes the section's comments and blank lines along with its keys. The section is erased before
// its index item, because that item holds the iterator needed to reach it.
void TIniFile::EraseSection(std::string_view section) {
  std::lock_guard lock(cache_->mutex);
  auto it = cache_->index.find(LowerCase(files::detail::Trim(section)));
  if (it == cache_->index.end()) return;
  cache_->sections.erase(it->second);
  cache_->index.erase(it);
  cache_->dirty = true;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  std::lock_guard lock(cache_->mutex);
  auto* s = cache_->Find(section);
  if (!s) return;
  auto it = s->keys.find(LowerCase(files::detail::Trim(key)));
  if (it == s->keys.end()) return;
  // The entry goes first, while the map item still holds its iterator.
  s->entries.erase(it->second);
  s->keys.erase(it);
  cache_->dirty = true;
}

// A section holding nothing but comments is therefore absent here, though ReadSections lists it.
bool TIniFile::SectionExists(std::string_view section) const {
  // As the desktop library decides it: a section without keys does not count.
  std::lock_guard lock(cache_->mutex);
  auto* s = cache_->Find(section);
  return s && !s->keys.empty();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  std::lock_guard lock(cache_->mutex);
  return cache_->FindKey(section, key) != nullptr;
}

void TIniFile::UpdateFile() {
  std::lock_guard lock(cache_->mutex);
  if (cache_->dirty)
    cache_->Flush();
  else
    cache_->RefreshIfChanged();
}
