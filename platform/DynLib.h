// Dynamic libraries as the Windows calls see them. A vendor library named the
// Windows way ("FTD2XX.DLL") is found under the names its Linux build ships with.
#pragma once

#include <string>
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

// The file the library was loaded from.
std::string DynLibPath(HMODULE module);
// Text of the last failure in this thread; empty after a success.
std::string DynLibError();
