// Dynamic libraries as the Windows calls see them. A vendor library named the
// Windows way ("FTD2XX.DLL") is found under the names its Linux build ships with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TDynLib;
using HMODULE = TDynLib*;

// The file names tried for a library, in order: for a Windows name (".dll" or no
// extension) the lower-case stem with "lib" prefix as ".so" and ".so.<n>", then the
// name as given. With a folder, the name as given comes first, then the mapped
// names in that folder. Backslashes count as folder separators. Empty name: none.
std::vector<std::string> DynLibCandidates(const std::string& name);

// Null when no candidate loads; the reason is in DynLibError().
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
