#include "platform/DynLib.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cctype>

struct TDynLib {
  void* Handle = nullptr;
  link_map* Map = nullptr;
  std::string Path;
};

namespace {

thread_local std::string lastError;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A name already in Linux form is used as it is.
bool IsLinuxLibraryName(const std::string& lowerFile) {
  return EndsWith(lowerFile, ".so") || lowerFile.find(".so.") != std::string::npos;
}

std::vector<std::string> MappedFileNames(const std::string& file) {
  std::string stem = Lower(file);
  if (IsLinuxLibraryName(stem)) return {};
  if (EndsWith(stem, ".dll")) stem.resize(stem.size() - 4);
  if (stem.empty()) return {};
  if (stem.rfind("lib", 0) != 0) stem = "lib" + stem;
  return {stem + ".so", stem + ".so.1", stem + ".so.0"};
}

std::string DlError() {
  const char* e = dlerror();
  return e ? e : "unknown error";
}

}  // namespace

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
  std::string errors;
  for (const auto& candidate : DynLibCandidates(name)) {
    void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      errors += (errors.empty() ? "" : "; ") + DlError();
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
