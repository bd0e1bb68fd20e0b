// Settings and run-time state files with the semantics of Windows profile files:
// sections and keys ignore (ASCII) case and keep their file order, values are plain bytes
// without escaping, and every TIniFile on one file shares one in-process copy of it, so what
// one object writes the others read at once. The copy goes to disk as a whole, atomically,
// when an object is freed or UpdateFile is called, and only when something changed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Types.h"

class TStringList;

namespace files::detail {
struct IniCache;
}

class TIniFile {
 public:
  // `fileName` may be a stored Windows name; an existing file is found ignoring case.
  explicit TIniFile(const std::filesystem::path& fileName);
  // Writes pending changes; a failure is reported on stderr (call UpdateFile to see it).
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  // The native path the object works on.
  std::string FileName() const;

  // Value text without the blanks around it and without one pair of enclosing quotes.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // Decimal, "$hex" or "0xhex"; text that is no 32-bit integer gives `def`.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  // Integer text other than 0 is true; anything else that is no integer gives `def`.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  // Accepts "." and "," as decimal separator; text that is no number gives `def`.
  Extended ReadFloat(std::string_view section, std::string_view key, Extended def) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
  void WriteFloat(std::string_view section, std::string_view key, Extended value);  // 15 digits, "."

  // The lists are cleared first; names come in file order.
  void ReadSection(std::string_view section, TStringList& keys) const;
  void ReadSections(TStringList& sections) const;
  void ReadSectionValues(std::string_view section, TStringList& lines) const;  // "key=value"

  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  // Writes pending changes now (EFileError on failure, the changes stay pending); without
  // pending changes, takes up a file that changed on disk.
  void UpdateFile();

 private:
  std::shared_ptr<files::detail::IniCache> cache_;
};
