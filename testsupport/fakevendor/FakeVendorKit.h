// Inside a fake vendor library: the log every fake keeps of the calls it got,
// and the control side a test calls by name on the loaded file. Nothing here
// allocates, so the drivers' cycles stay free of allocations with a fake behind.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

extern "C" {
// Back to the state of a freshly loaded library: model and log.
void fakevendor_reset();
// Sets a value of the fake's model by name; answers 0 for a name it does not know.
int fakevendor_script(const char* key, const void* data, int length);
// Copies the log (one line per call) into `out`; answers its whole length.
int fakevendor_log(char* out, int capacity);
}

namespace fakevendor {
// One line appended to the log, formatted as printf does.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// " 0A 1B ..." appended to the line being built.
void LogBytes(const void* data, std::uint32_t length);
void EndLine();

// A scripted value of four bytes into a field of the model: a float takes the bytes as
// they are, a flag is set by any whole number but 0, other fields take the number. False
// (the field untouched) for another length.
template <class T>
bool ScriptWord(const void* data, int length, T& field) {
  if (length != 4) return false;
  if constexpr (std::is_same_v<T, float>) {
    std::memcpy(&field, data, 4);
  } else {
    std::int32_t v = 0;
    std::memcpy(&v, data, 4);
    if constexpr (std::is_same_v<T, bool>) field = v != 0;
    else field = static_cast<T>(v);
  }
  return true;
}
}  // namespace fakevendor

// Each fake defines these two: its model's reset and its script keys.
void FakeModelReset();
int FakeModelScript(const char* key, const void* data, int length);
