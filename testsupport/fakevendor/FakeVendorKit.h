// Inside a fake vendor library: the log every fake keeps of the calls it got,
// and the control side a test calls by name on the loaded file. Nothing here
// allocates, so the drivers' cycles stay free of allocations with a fake behind.
#pragma once

#include <cstdint>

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
}  // namespace fakevendor

// Each fake defines these two: its model's reset and its script keys.
void FakeModelReset();
int FakeModelScript(const char* key, const void* data, int length);
