// File names and folders: the program folder, Windows-style relative names,
// case-insensitive lookup and saves that never leave half a file behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

namespace files {

// Every failure to read or write a file; the message names the path.
class EFileError : public std::runtime_error {
 public:
  EFileError(const std::string& what, const std::filesystem::path& path);
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The folder of the running executable (symlinks resolved), unless overridden.
std::filesystem::path ProgramDir();
// Tests give every process its own program folder; an empty path removes the override.
void SetProgramDirOverride(const std::filesystem::path& dir);

// A name as projects and settings store it ("Settings\HARDWARE.INI", "C:\Projekte\Anlage.prj")
// as a native path: '\' becomes '/', a drive letter is dropped and its path starts at the root.
std::filesystem::path NativePath(std::string_view name);

// The native path of `name` with every component that exists on disk spelled as it is there,
// matched ignoring ASCII case ("SPRACHE.INI" finds "Sprache.ini"). From the first component
// that exists in no spelling on, the name stays as given, so the result can be created.
std::filesystem::path ResolvePath(const std::filesystem::path& name);
// `folder` if it is a folder on disk, else its nearest ancestor that is (the root at last):
// where a file dialog can open for a name in a folder that is not there.
std::filesystem::path NearestFolder(const std::filesystem::path& folder);
// ResolvePath of `name` inside ProgramDir ("Settings\SPEED.INI").
std::filesystem::path ProgramFile(std::string_view name);

// Name helpers over stored names: both '\' and '/' separate folders, "X:" is a drive.
std::string ExtractFileName(std::string_view name);   // "C:\a\b.prj" -> "b.prj"
std::string ExtractFilePath(std::string_view name);   // "C:\a\b.prj" -> "C:\a\" (keeps the separator)
std::string ExtractFileDir(std::string_view name);    // "C:\a\b.prj" -> "C:\a"
std::string ExtractFileExt(std::string_view name);    // "C:\a\b.prj" -> ".prj", "" without one
std::string ExtractFileTitle(std::string_view name);  // "C:\a\b.prj" -> "b"
std::string ChangeFileExt(std::string_view name, std::string_view ext);  // ext with its dot

// These take stored or native names; backslashes and case are resolved as by ResolvePath.
bool FileExists(const std::filesystem::path& name);       // a file, not a folder
bool DirectoryExists(const std::filesystem::path& name);
bool ForceDirectories(const std::filesystem::path& name);  // false when it cannot be created
bool DeleteFile(const std::filesystem::path& name);        // false when there was nothing to delete

// The whole file as bytes; EFileError when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& name);

// A file a reader refuses for its size alone, so that the caller can say so in its own words.
class EFileTooLarge : public EFileError {
 public:
  using EFileError::EFileError;
};
// Readers of files a project names take only regular files: a pipe, a device or a
// folder throws EFileError as an unreadable file does, since none of them need ever
// end (and opening a pipe would wait for a writer).
// The file piece by piece (at most 64 KiB each) until it ends or `take` returns false.
void ReadFilePieces(const std::filesystem::path& name, const std::function<bool(std::string_view)>& take);
// The whole file; EFileTooLarge when it holds more than `maxBytes`.
std::string ReadFileBytes(const std::filesystem::path& name, std::uint64_t maxBytes);
// The most a reader takes into memory at once from a file a project or the user names
// (pictures, settings): more than any such file of the program holds (the picture
// decoder takes no larger image), far less than would exhaust the machine.
constexpr std::uint64_t kMaxWholeFileBytes = std::uint64_t{256} << 20;

// Replace a file as a whole: the bytes go to a temporary file in the same folder, are synced
// and renamed over the target. Whatever fails, including an exception from `writer`, the
// previous file stays byte-identical and no temporary file remains; the error is rethrown
// (EFileError for failures of the file system). The folder must exist. The saving user's own
// file keeps its permission bits (a new file gets the usual ones); a name that is a link of
// the user's own is saved through: the file it leads to is replaced, and the link stays.
void AtomicWriteFile(const std::filesystem::path& name, std::string_view bytes);
void AtomicSave(const std::filesystem::path& name, const std::function<void(std::ostream&)>& writer);
// Copies `source` over `dest` as AtomicWriteFile replaces a file, so a program running from
// `dest` keeps its old file. The copy gets `mode` (0755 for a program), with -1 the source's
// permission bits, or with kModeOfSave the bits a save gives `dest` (AtomicWriteFile); its
// date is the time of the copy. EFileError on failure.
constexpr int kModeOfSave = -2;
void AtomicCopyFile(const std::filesystem::path& source, const std::filesystem::path& dest, int mode = -1);
// A save that was killed leaves its temporary file (".<name>.tmp<pid>-…"); the next save of
// that file removes it, and this removes every one in `folder` whose process is gone.
void RemoveStaleSaveFiles(const std::filesystem::path& folder);

namespace testing {
// Called with the temporary file once all bytes are in it, before it replaces the target;
// tests throw from it to stand for a failure in the middle of a save. Empty: no hook.
void SetAtomicSaveHook(std::function<void(const std::filesystem::path& tempFile)> hook);
}  // namespace testing

}  // namespace files
