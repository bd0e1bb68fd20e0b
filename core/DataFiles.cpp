/*
 * Turns stored names into paths on this machine. A relative name is anchored at ProgramFolder, so
 * its result does not hang on the working directory; the project folder and the main window's
 * program folder come from globals and must be set before the lookups that need them.
 */
#include "core/DataFiles.h"

#include <cstdlib>

#include "core/Globals.h"
#include "platform/Files.h"
#include "platform/Shell.h"
#include "platform/StringList.h"

std::filesystem::path ProgramFolder() {
  return globals::ProgramDir.empty() ? files::ProgramDir() : globals::ProgramDir;
}

std::filesystem::path StoredFilePath(std::string_view storedPath) {
  std::filesystem::path native = files::NativePath(storedPath);
  if (native.is_relative()) native = ProgramFolder() / native;
  return files::ResolvePath(native);
}

std::string ResolveDataFile(std::string_view storedPath) {
  const std::string name = files::ExtractFileName(storedPath);
  std::filesystem::path result = StoredFilePath(storedPath);
  bool found = !storedPath.empty() && files::FileExists(result);
  if (!name.empty()) {
    const std::filesystem::path inProject = files::ResolvePath(globals::ProjectDir / name);
    // Without a project folder the joined path would be the bare name, looked up in the working
    // directory, so it does not count.
    if (!globals::ProjectDir.empty() && files::FileExists(inProject)) {
      result = inProject;
      found = true;
    }
    // Checked last and overriding the earlier finds, which is what lets "Data" win.
    const std::filesystem::path inData = files::ResolvePath(ProgramFolder() / "Data" / name);
    if (files::FileExists(inData)) {
      result = inData;
      found = true;
    }
    if (!found) result = inData;
  }
  return storedPath.empty() ? std::string() : result.string();
}

namespace {

// The last two parts of a file name ("Data/Bytes.txt"), either separator, written with "/".
std::string FolderAndName(std::string_view path) {
  // Each pass moves cut back to the separator before it: "C:\Prog\Data\Bytes.txt" leaves
  // "Data/Bytes.txt". At cut == 0 the search must stop, as cut - 1 would wrap round and search the
  // whole path again. A path with fewer than two separators is kept whole.
  std::size_t cut = path.size();
  for (int parts = 0; parts < 2 && cut != std::string_view::npos; ++parts)
    cut = cut == 0 ? std::string_view::npos : path.find_last_of("/\\", cut - 1);
  std::string tail(cut == std::string_view::npos ? path : path.substr(cut + 1));
  for (char& c : tail)
    if (c == '\\') c = '/';
  return tail;
}

}  // namespace

std::string LibraryDefaultFile(std::string stored, const std::string& ownDefault) {
  // Only the last folder and the name are compared, so a default written under another program
  // folder still matches.
  if (globals::LoadingLibrary && SameText(FolderAndName(stored), FolderAndName(ownDefault))) return ownDefault;
  return stored;
}

std::string MakeValidFileName(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '_';
  return s;
}

std::filesystem::path WebServerDataDir() {
  std::filesystem::path base;
  // A relative XDG_DATA_HOME is passed over, as the XDG rules ask, and HOME is tried next.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::filesystem::path(home) / ".local" / "share";
  else base = ProgramFolder();
  // Joining the empty part adds the trailing separator.
  return base / "KXWebServer10" / "";
}

void ShowHelpContext(int helpContext) {
  const std::filesystem::path page = ProgramFolder() / "help" / (std::to_string(helpContext) + ".html");
  if (files::FileExists(page)) OpenDocument(page.string());
}
