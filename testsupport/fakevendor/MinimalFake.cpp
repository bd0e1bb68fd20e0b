// The least a fake can be: a library that notes in "fakevendor-order.log", in
// the folder it was loaded from, when it is loaded and when it is freed.
// Built with FAKEVENDOR_NAME naming it.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "testsupport/fakevendor/FakeVendorKit.h"

void FakeModelReset() {}
int FakeModelScript(const char*, const void*, int) { return 0; }

namespace {

void Note(const char* what) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&Note), &info) || !info.dli_fname) return;
  char path[4096];
  std::snprintf(path, sizeof path, "%s", info.dli_fname);
  char* slash = std::strrchr(path, '/');
  if (!slash) return;
  std::snprintf(slash + 1, sizeof path - static_cast<std::size_t>(slash + 1 - path), "fakevendor-order.log");
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %s\n", what, FAKEVENDOR_NAME);
    std::fclose(f);
  }
}

__attribute__((constructor)) void Loaded() { Note("load"); }
__attribute__((destructor)) void Freed() { Note("unload"); }

}  // namespace
