/*
 * Opens vendor libraries at run time and keeps each one's export addresses in a list parallel to
 * its entry names. Load fills that list and Unload empties it; typed entries hold only an index
 * into it, so they stay valid across both. Each live binding is also in one shared list, which
 * ResetVendorBindings walks.
 */
#include "hardware/boards/VendorLibrary.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "hardware/framework/IO_Framework.h"
#include "platform/Files.h"

namespace {

// Created at the latest inside the first binding's constructor, so it outlives the static bindings
// whose destructors use it.
std::vector<TVendorBinding*>& Bindings() {
  static std::vector<TVendorBinding*> all;
  return all;
}

}  // namespace

TVendorBinding::TVendorBinding(TVendorLibraryOptions options, std::vector<TVendorEntryName> entries)
    : options_(std::move(options)), entries_(std::move(entries)), addresses_(entries_.size(), nullptr) {
  Bindings().push_back(this);
}

// Only leaves the shared list; the library is not freed here.
TVendorBinding::~TVendorBinding() {
  auto& all = Bindings();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

int TVendorBinding::IndexOf(const char* key) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (std::strcmp(entries_[i].Key, key) == 0) return static_cast<int>(i);
  return -1;
}

int EntryIndex(const TVendorBinding& binding, const char* key) {
  const int index = binding.IndexOf(key);
  if (index < 0)
    throw std::logic_error(std::string("vendor entry ") + key + " is not in the entry list of " +
                           binding.Options().File);
  return index;
}

// A missing export leaves its slot null and does not fail the load.
void TVendorBinding::LookUp() {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    addresses_[i] = nullptr;
    for (const char* name : entries_[i].Exports)
      if ((addresses_[i] = GetProcAddress(module_, name)) != nullptr) break;
  }
}

bool TVendorBinding::Load() {
  if (loaded_) return true;
  // loaded_ stays false for these bindings, so each later call gets here.
  if (options_.Rebind && module_) {
    LookUp();
    return true;
  }
  const auto open = [this](const std::string& file) {
    // The program folder's path is complete whether or not it ends in a separator.
    return LoadLibrary(options_.FromProgramFolder ? (files::ProgramDir() / file).string() : file);
  };
  module_ = open(options_.File);
  if (!module_ && !options_.Fallback.empty()) module_ = open(options_.Fallback);
  if (!module_) return false;
  LookUp();
  // Set before the hook, whose entry calls would otherwise find no address.
  loaded_ = !options_.Rebind;
  if (options_.AfterLoad) options_.AfterLoad();
  return true;
}

void TVendorBinding::Unload() {
  if (!module_) return;
  // Runs while the addresses still stand, so the hook can call the library.
  if (options_.BeforeUnload) options_.BeforeUnload();
  FreeLibrary(module_);
  module_ = nullptr;
  loaded_ = false;
  Device = nullptr;
  std::fill(addresses_.begin(), addresses_.end(), nullptr);
}

bool Bind(TVendorBinding& binding, const std::string& caption) {
  if (binding.Load()) return true;
  ShowDriverRequired(caption);
  return false;
}

void ResetVendorBindings() {
  for (TVendorBinding* b : Bindings()) b->Unload();
}
