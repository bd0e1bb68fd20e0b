#include "platform/DynLib.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>

#include <unistd.h>

#include "platform/Files.h"
#include "platform/RegularFile.h"
#include "platform/StringList.h"

struct TDynLib {
  void* Handle = nullptr;
  link_map* Map = nullptr;
  std::string Path;
};

namespace {

thread_local std::string lastError;
bool gProgramFolderOnly = false;
dynlib::TOpenHook gOpenHook;

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A name already in Linux form is used as it is.
bool IsLinuxLibraryName(const std::string& lowerFile) {
  return EndsWith(lowerFile, ".so") || lowerFile.find(".so.") != std::string::npos;
}

std::vector<std::string> MappedFileNames(const std::string& file) {
  std::string stem = LowerCase(file);
  if (IsLinuxLibraryName(stem)) return {};
  std::vector<std::string> out;
  for (const TLinuxLibraryNames& row : LinuxLibraryTable())
    if (LowerCase(row.Windows) == stem) out.assign(row.Linux.begin(), row.Linux.end());
  if (EndsWith(stem, ".dll") || EndsWith(stem, ".drv")) stem.resize(stem.size() - 4);
  if (stem.empty()) return out;
  if (stem.rfind("lib", 0) != 0) stem = "lib" + stem;
  for (const std::string& name : {stem + ".so", stem + ".so.1", stem + ".so.0"})
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  return out;
}

std::string DlError() {
  const char* e = dlerror();
  return e ? e : "unknown error";
}

// The loaded library, or null with the reason in `error`.
void* Open(const std::string& file, std::string& error) {
  if (gOpenHook) gOpenHook(file);
  // A path names one file. When there is none the loader need not search and raise
  // its error to say so: a start asks for dozens of vendor libraries that are absent.
  if (file.find('/') != std::string::npos) {
    if (::access(file.c_str(), F_OK) != 0) {
      error = file + ": cannot open shared object file: No such file or directory";
      return nullptr;
    }
    // Nor need it wait on a pipe for a writer, which it would.
    std::string reason;
    const int fd = files::OpenRegularFile(file, O_RDONLY, reason);
    if (fd < 0) {
      error = file + ": cannot open shared object file: " + reason;
      return nullptr;
    }
    ::close(fd);
  }
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) error = DlError();
  return handle;
}

// A value of type T at `offset` of the image; false when it does not fit.
template <class T>
bool ReadAt(std::string_view image, std::uint64_t offset, T& out) {
  if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, image.data() + offset, sizeof(T));
  return true;
}

// The dynamic section and its string table, found through the section headers; every
// offset and size is checked against the image before it is used.
template <class Ehdr, class Shdr, class Dyn>
std::vector<std::string> NeededNames(std::string_view image) {
  std::vector<std::string> names;
  Ehdr header;
  if (!ReadAt(image, 0, header) || header.e_shentsize != sizeof(Shdr)) return names;
  for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
    Shdr dynamic;
    if (!ReadAt(image, header.e_shoff + i * sizeof(Shdr), dynamic)) return names;
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    Shdr strings;
    if (dynamic.sh_link >= header.e_shnum ||
        !ReadAt(image, header.e_shoff + std::uint64_t{dynamic.sh_link} * sizeof(Shdr), strings) ||
        strings.sh_offset > image.size() || image.size() - strings.sh_offset < strings.sh_size)
      return names;
    const std::string_view table = image.substr(strings.sh_offset, strings.sh_size);
    for (std::uint64_t at = 0; at + sizeof(Dyn) <= dynamic.sh_size; at += sizeof(Dyn)) {
      Dyn entry;
      if (!ReadAt(image, dynamic.sh_offset + at, entry) || entry.d_tag == DT_NULL) break;
      if (entry.d_tag != DT_NEEDED || entry.d_un.d_val >= table.size()) continue;
      const std::string_view rest = table.substr(entry.d_un.d_val);
      const std::size_t end = rest.find('\0');
      if (end != std::string_view::npos && end > 0) names.emplace_back(rest.substr(0, end));
    }
    return names;
  }
  return names;
}

}  // namespace

std::vector<std::string> ElfNeededNames(std::string_view image) {
  if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0 || image[EI_DATA] != ELFDATA2LSB)
    return {};
  if (image[EI_CLASS] == ELFCLASS64) return NeededNames<Elf64_Ehdr, Elf64_Shdr, Elf64_Dyn>(image);
  if (image[EI_CLASS] == ELFCLASS32) return NeededNames<Elf32_Ehdr, Elf32_Shdr, Elf32_Dyn>(image);
  return {};
}

std::vector<std::string> NeededLibrariesBeside(const std::string& path) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  std::set<std::string> seen{fs::path(path).filename().string()};
  std::vector<fs::path> pending{path};
  while (!pending.empty()) {
    const fs::path library = pending.back();
    pending.pop_back();
    // Read through the opener: the library's name comes from a project, and its folder may
    // be one that others write into, so a pipe or a device may stand there by now.
    std::string image;
    try {
      image = files::ReadFileBytes(library, files::kMaxWholeFileBytes);
    } catch (const files::EFileError&) {
      continue;
    }
    for (const std::string& name : ElfNeededNames(image)) {
      // Only plain names: a needed entry with a folder is not looked for beside the library.
      if (name.find('/') != std::string::npos || !seen.insert(name).second) continue;
      const fs::path beside = library.parent_path() / name;
      std::error_code ec;
      if (!fs::is_regular_file(beside, ec)) continue;
      out.push_back(beside.string());
      pending.push_back(beside);
    }
  }
  return out;
}

const std::vector<TLinuxLibraryNames>& LinuxLibraryTable() {
  static const std::vector<TLinuxLibraryNames> table{
      {"UIO88.DLL", {"libuio88.so", "libftd2xx.so"}},
      {"FTD2XX.DLL", {"libftd2xx.so"}},
      {"CH341DLL.dll", {"libch341dll.so"}},
      {"PRV9DLL.dll", {"libprv9dll.so"}},
      {"B32E.drv", {"libb32e.so"}},
      {"USB8IO.DLL", {"libusb8io.so"}},
      {"USB32IO.DLL", {"libusb32io.so"}},
      {"USB8IOADD.DLL", {"libusb8ioadd.so"}},
      {"iowkit.dll", {"libiowkit.so"}},
      {"phidget20.dll", {"libphidget20.so"}},
      {"FTLib.dll", {"libroboint.so"}},
      {"ME4000.dll", {"libme4000.so"}},
      {"ME630.dll", {"libme630.so"}},
      {"ME9x_32.dll", {"libme9x_32.so"}},
      {"ME1400.dll", {"libme1400.so"}},
      {"ME8100.dll", {"libme8100.so"}},
      {"ME1000.dll", {"libme1000.so"}},
      {"meIDSmain.dll", {"libMEiDS.so", "libmedriver.so"}},
      {"cbw32.dll", {"libcbw32.so"}},
      {"Wasco.dll", {"libwasco.so"}},
      {"Wasco64.dll", {"libwasco64.so"}},
      {"LabJackUD.dll", {"liblabjackud.so"}},
      {"K8055D.dll", {"libk8055.so"}},
      {"K8061.dll", {"libk8061.so"}},
      {"K8D.dll", {"libk8d.so"}},
      {"QLIB32.dll", {"libqlib32.so"}},
      {"delib.dll", {"libdelib.so"}},
      {"ETDL.dll", {"libetdl.so"}},
      {"Oldaapi32.dll", {"liboldaapi32.so"}},
  };
  return table;
}

std::vector<std::string> DynLibCandidates(const std::string& name) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    std::vector<std::string> out = MappedFileNames(path);
    if (std::find(out.begin(), out.end(), path) == out.end() && !path.empty()) out.push_back(path);
    return out;
  }
  const std::string folder = path.substr(0, slash + 1);
  std::vector<std::string> out{path};
  if (slash + 1 == path.size()) return out;
  for (const auto& file : MappedFileNames(path.substr(slash + 1))) {
    if (folder + file != path) out.push_back(folder + file);
  }
  return out;
}

HMODULE LoadLibrary(const std::string& name) {
  // dlopen("") would hand back the program itself.
  if (name.empty()) {
    lastError = "LoadLibrary: empty library name";
    return nullptr;
  }
  const std::vector<std::string> candidates = DynLibCandidates(name);
  std::vector<std::string> tries;
  if (name.find_first_of("/\\") == std::string::npos) {
    // As the Windows search order starts with the program's own folder.
    const std::filesystem::path folder = files::ProgramDir();
    for (const auto& candidate : candidates) tries.push_back((folder / candidate).string());
    if (!gProgramFolderOnly) tries.insert(tries.end(), candidates.begin(), candidates.end());
  } else {
    tries = candidates;
  }
  std::string errors;
  for (const auto& candidate : tries) {
    std::string error;
    void* handle = Open(candidate, error);
    if (!handle) {
      errors += (errors.empty() ? "" : "; ") + error;
      continue;
    }
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) {
      errors += (errors.empty() ? "" : "; ") + DlError();
      dlclose(handle);
      continue;
    }
    lastError.clear();
    auto* lib = new TDynLib{handle, map, map->l_name && *map->l_name ? map->l_name : candidate};
    return lib;
  }
  lastError = "Library \"" + name + "\" could not be loaded: " + errors;
  return nullptr;
}

void* GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name || !*name) {
    lastError = "GetProcAddress: no library or no symbol name";
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(module->Handle, name);
  if (!symbol) {
    lastError = "Symbol \"" + std::string(name) + "\" not found in " + module->Path + ": " + DlError();
    return nullptr;
  }
  // dlsym also searches the libraries this one depends on; a vendor library
  // lacking a function must not hand out a namesake from libc or elsewhere.
  Dl_info info{};
  link_map* owner = nullptr;
  if (!dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || owner != module->Map) {
    lastError = "Symbol \"" + std::string(name) + "\" is not defined in " + module->Path +
                (info.dli_fname ? " (it belongs to " + std::string(info.dli_fname) + ")" : std::string());
    return nullptr;
  }
  lastError.clear();
  return symbol;
}

bool FreeLibrary(HMODULE module) {
  if (!module) return false;
  const bool ok = dlclose(module->Handle) == 0;
  lastError = ok ? std::string() : DlError();
  delete module;
  return ok;
}

std::string DynLibPath(HMODULE module) { return module ? module->Path : std::string(); }

std::string DynLibError() { return lastError; }

namespace dynlib {
void SetProgramFolderOnly(bool on) { gProgramFolderOnly = on; }
bool ProgramFolderOnly() { return gProgramFolderOnly; }
TOpenHook SetOpenHook(TOpenHook hook) {
  std::swap(gOpenHook, hook);
  return hook;
}
}  // namespace dynlib
