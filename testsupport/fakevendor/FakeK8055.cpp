// The USB experiment board's library: two analog inputs, the digital input
// word (returned whole, so a test sees which bits the driver keeps), two
// counters that a reset clears; every call is logged.
#include <cstdint>
#include <cstring>

// The C declarations of the entry points, for the definitions below to meet.
#define FAKEVENDOR_DEFINES_EXPORTS
#include "hardware/boards/K8055Exports.h"

#include "testsupport/fakevendor/FakeLoadLog.h"
#include "testsupport/fakevendor/FakeScript.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

FAKEVENDOR_NOTE_LOADS("k8055")

using fakevendor::Log;

namespace {
struct TModel {
  std::int32_t Analog[2] = {};
  std::int32_t Digital = 0;
  std::int32_t Counter[2] = {};
};
TModel gModel;
}  // namespace

void FakeModelReset() { gModel = TModel{}; }

int FakeModelScript(const char* key, const void* data, int length) {
  if (!std::strcmp(key, "analog")) return fakevendor::Numbers(data, length, gModel.Analog, 2);
  if (!std::strcmp(key, "digital")) return fakevendor::Numbers(data, length, &gModel.Digital, 1);
  if (!std::strcmp(key, "counters")) return fakevendor::Numbers(data, length, gModel.Counter, 2);
  return 0;
}

// The library's interface has 32-bit integers (the Windows `long`), not a C `long`.
using Int = std::int32_t;

extern "C" {
Int OpenDevice(Int card) {
  Log("OpenDevice %d\n", card);
  return card;
}
void CloseDevice() { Log("CloseDevice\n"); }
void ReadAllAnalog(Int* a, Int* b) {
  Log("ReadAllAnalog\n");
  if (a) *a = gModel.Analog[0];
  if (b) *b = gModel.Analog[1];
}
Int ReadAllDigital() {
  Log("ReadAllDigital\n");
  return gModel.Digital;
}
void OutputAllAnalog(Int a, Int b) { Log("OutputAllAnalog %d %d\n", a, b); }
void WriteAllDigital(Int w) { Log("WriteAllDigital %d\n", w); }
Int ReadCounter(Int n) {
  Log("ReadCounter %d\n", n);
  return n >= 1 && n <= 2 ? gModel.Counter[n - 1] : 0;
}
void ResetCounter(Int n) {
  Log("ResetCounter %d\n", n);
  if (n >= 1 && n <= 2) gModel.Counter[n - 1] = 0;
}
void SetCounterDebounceTime(Int n, Int t) { Log("SetCounterDebounceTime %d %d\n", n, t); }
}
