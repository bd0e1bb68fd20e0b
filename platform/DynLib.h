// Dynamic libraries as the Windows calls see them. A vendor library named the
// Windows way ("FTD2XX.DLL") is found under the names its Linux build ships with.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TDynLib;
using HMODULE = TDynLib*;

// A vendor library known by its Windows file name, and the Linux files that offer
// the same entry points, in the order they are tried. The one place these names
// are kept: loaders and the compiler's copy list both go through DynLibCandidates.
struct TLinuxLibraryNames {
  const char* Windows;
  std::vector<const char*> Linux;
};
const std::vector<TLinuxLibraryNames>& LinuxLibraryTable();

// The file names tried for a library, in order: for a Windows name of the table
// above its Linux names; then, for a Windows name (".dll", ".drv" or no extension),
// the lower-case stem with "lib" prefix as ".so" and ".so.<n>"; then the name as
// given. With a folder, the name as given comes first, then the other names in
// that folder. Backslashes count as folder separators. Empty name: none.
std::vector<std::string> DynLibCandidates(const std::string& name);

// Null when no candidate loads; the reason is in DynLibError(). A name without a
// folder is looked for in the program folder first (every candidate), then by the
// system's search order.
HMODULE LoadLibrary(const std::string& name);
// Only symbols defined by the library itself, never those of libraries it depends on.
void* GetProcAddress(HMODULE module, const char* name);
bool FreeLibrary(HMODULE module);

// The libraries an ELF shared library or program names as needed (its DT_NEEDED entries),
// in file order; none for bytes that are no ELF file or whose tables do not fit in them.
std::vector<std::string> ElfNeededNames(std::string_view image);
// The libraries that the library at `path` needs and that lie in its own folder, and in turn
// theirs, as full paths: what has to go with the library when it is copied elsewhere.
std::vector<std::string> NeededLibrariesBeside(const std::string& path);

// The file the library was loaded from.
std::string DynLibPath(HMODULE module);
// Text of the last failure in this thread; empty after a success.
std::string DynLibError();

namespace dynlib {
// Limits the search of names without a folder to the program folder, so that no
// library installed on the machine takes part (the test programs switch it on).
void SetProgramFolderOnly(bool on);
bool ProgramFolderOnly();
// Sees every path or name handed to the system's loader; returns the one it replaces.
using TOpenHook = std::function<void(const std::string&)>;
TOpenHook SetOpenHook(TOpenHook hook);
}  // namespace dynlib
