// Every fake of this family notes its load and unload in "fakevendor-order.log"
// beside itself (the program folder it was staged into), so a test sees when a
// driver freed and loaded its library again.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace fakevendor {

// Of internal linkage: its address names the library it is compiled into, also where
// several fakes are loaded into one process (an exported copy would be bound to the
// first library loaded, and every fake would note in that one's folder).
static inline void NoteInFolder(const char* what, const char* name) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&NoteInFolder), &info) || !info.dli_fname) return;
  char path[4096];
  std::snprintf(path, sizeof path, "%s", info.dli_fname);
  char* slash = std::strrchr(path, '/');
  if (!slash) return;
  std::snprintf(slash + 1, sizeof path - static_cast<std::size_t>(slash + 1 - path), "fakevendor-order.log");
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %s\n", what, name);
    std::fclose(f);
  }
}

}  // namespace fakevendor

#define FAKEVENDOR_NOTE_LOADS(name)                                                          \
  namespace {                                                                                \
  __attribute__((constructor)) void NoteLoaded() { fakevendor::NoteInFolder("load", name); } \
  __attribute__((destructor)) void NoteFreed() { fakevendor::NoteInFolder("unload", name); } \
  }
