// The test side of the fake-library kit (FakeVendorKit.h is the library side):
// a fake copied into the test's program folder, and its control side reached
// through the library a binding loaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/DynLib.h"

// Copies the built fake into the program folder under its file name; returns the new path.
std::filesystem::path StageFakeVendor(const std::filesystem::path& built);
// Removes it again (a library already loaded stays loaded).
void UnstageFakeVendor(const std::filesystem::path& built);

// The control side of a loaded fake; every call is a no-op without one.
class TFakeVendor {
 public:
  explicit TFakeVendor(HMODULE module);

  void Reset() const;
  bool Script(const char* key, const void* data, int length) const;
  bool Script(const char* key, std::int32_t value) const { return Script(key, &value, sizeof value); }
  bool Script(const char* key, const std::vector<std::uint8_t>& bytes) const {
    return Script(key, bytes.data(), static_cast<int>(bytes.size()));
  }
  // The log's lines since the last reset.
  std::vector<std::string> Log() const;
  // Lines of the log that begin with `call`.
  std::vector<std::string> Calls(const std::string& call) const;

 private:
  void (*reset_)() = nullptr;
  int (*script_)(const char*, const void*, int) = nullptr;
  int (*log_)(char*, int) = nullptr;
};
