// A vendor library bound at run time: loaded by file name the first time a
// driver needs it, every entry point looked up by name, and the program running
// on without it. One binding per library file, shared by every driver (and every
// driver class) that uses the library; it stays loaded until its unloader runs.
//
// Adding a library: give it a binding (file, options, entry names) in
// VendorLibraries.cpp, then in its DLL_ unit one TVendorEntry per entry point,
// typed after the library's published interface (KORVIX_VENDOR_ENTRY where that
// interface declares the function, KORVIX_VENDOR_EXPORT where its types are named
// after the exports), and a Load...Library function.
// Drivers call entry points only through TVendorEntry::Call, which never calls an
// empty pointer and answers with the caller's "failed" value instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DynLib.h"

// One entry point: the key drivers name it by and the export names tried, in
// order (a library exporting the first name is bound to that one).
struct TVendorEntryName {
  TVendorEntryName(const char* name) : Key(name), Exports{name} {}  // NOLINT: a plain name is the usual case
  TVendorEntryName(const char* key, std::vector<const char*> exports) : Key(key), Exports(std::move(exports)) {}
  const char* Key;
  std::vector<const char*> Exports;
};

struct TVendorLibraryOptions {
  explicit TVendorLibraryOptions(std::string file) : File(std::move(file)) {}
  TVendorLibraryOptions& ElseFile(std::string file) { Fallback = std::move(file); return *this; }
  TVendorLibraryOptions& InProgramFolder() { FromProgramFolder = true; return *this; }
  TVendorLibraryOptions& Rebinding() { Rebind = true; return *this; }
  TVendorLibraryOptions& OnLoad(std::function<void()> f) { AfterLoad = std::move(f); return *this; }
  TVendorLibraryOptions& OnUnload(std::function<void()> f) { BeforeUnload = std::move(f); return *this; }

  // The Windows file name; the Linux names tried for it are platform/DynLib's table.
  std::string File;
  // Tried into the same handle when File does not load.
  std::string Fallback;
  // Loaded by full path from the program folder instead of by name.
  bool FromProgramFolder = false;
  // No loaded flag: loads only while the handle is empty, and looks every entry
  // point up again on each call once it is set.
  bool Rebind = false;
  // After the lookups, and before the library is freed (the bindings that own a device).
  std::function<void()> AfterLoad;
  std::function<void()> BeforeUnload;
};

class TVendorBinding {
 public:
  TVendorBinding(TVendorLibraryOptions options, std::vector<TVendorEntryName> entries);
  ~TVendorBinding();
  TVendorBinding(const TVendorBinding&) = delete;
  TVendorBinding& operator=(const TVendorBinding&) = delete;

  // The loader: true once the file is loaded and its entry points looked up. A
  // failed load is not remembered: the next call tries again.
  bool Load();
  // The unloader: frees the library when it is loaded, else nothing.
  void Unload();
  bool Loaded() const { return loaded_; }
  HMODULE Module() const { return module_; }
  const TVendorLibraryOptions& Options() const { return options_; }

  // The slot of an entry point by its key; -1 for a key the binding lacks.
  int IndexOf(const char* key) const;
  void* Address(int index) const {
    return index >= 0 && index < static_cast<int>(addresses_.size()) ? addresses_[static_cast<std::size_t>(index)]
                                                                     : nullptr;
  }
  const std::vector<TVendorEntryName>& Entries() const { return entries_; }

  // A device handle the binding itself owns (only the libraries that open their devices when loaded).
  void* Device = nullptr;

 private:
  void LookUp();

  TVendorLibraryOptions options_;
  std::vector<TVendorEntryName> entries_;
  std::vector<void*> addresses_;
  HMODULE module_ = nullptr;
  bool loaded_ = false;
};

// The driver's bind step: loads the library and, when it is still missing, shows
// the driver-required message with `caption` and answers false.
bool Bind(TVendorBinding& binding, const std::string& caption);

// Every binding back to unloaded, as at program start (the tests, between runs).
void ResetVendorBindings();

// The typed pointer of one entry point of a binding, read at every call (a
// binding that is unloaded or lacks the export gives none).
// An entry whose key its binding lacks would never be bound, and every call to it
// would answer "failed" as if the library lacked the export: it throws where it is
// made instead, which for the entries at namespace scope is the program's start.
int EntryIndex(const TVendorBinding& binding, const char* key);

template <class Fn>
class TVendorEntryBase {
 public:
  TVendorEntryBase(TVendorBinding& binding, const char* key) : binding_(binding), index_(EntryIndex(binding, key)) {}
  bool Bound() const { return Get() != nullptr; }
  Fn Get() const {
    void* p = binding_.Loaded() || binding_.Options().Rebind ? binding_.Address(index_) : nullptr;
    return reinterpret_cast<Fn>(p);
  }

 private:
  TVendorBinding& binding_;
  int index_;
};

template <class F>
class TVendorEntry;

template <class R, class... A>
class TVendorEntry<R(A...)> : public TVendorEntryBase<R (*)(A...)> {
 public:
  using TVendorEntryBase<R (*)(A...)>::TVendorEntryBase;
  // The call's result, or `failed` when the library or the export is missing.
  template <class... B>
  R Call(R failed, B&&... args) const {
    const auto f = this->Get();
    return f ? f(std::forward<B>(args)...) : failed;
  }
};

template <class... A>
class TVendorEntry<void(A...)> : public TVendorEntryBase<void (*)(A...)> {
 public:
  using TVendorEntryBase<void (*)(A...)>::TVendorEntryBase;
  // True when the call was made.
  template <class... B>
  bool Call(B&&... args) const {
    const auto f = this->Get();
    if (f) f(std::forward<B>(args)...);
    return f != nullptr;
  }
};

// Defines `entry`, the export `name` of `binding`, typed after the function `::name`
// that the library's header declares: the type and the export looked up are
// spelt by one name, so they cannot come apart.
#define KORVIX_VENDOR_ENTRY(entry, binding, name) TVendorEntry<decltype(::name)> entry(binding, #name)
// The same for a library whose function types are declared after its exports' names
// in the namespace `types` (libraries that export one name with different types).
#define KORVIX_VENDOR_EXPORT(entry, binding, types, name) TVendorEntry<types::name> entry(binding, #name)
