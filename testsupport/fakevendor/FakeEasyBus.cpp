// The sensor bus library: modules answer by address and function (value =
// address × 100 + function + 0.5, integer = the one sent + 1, priority = the
// address), unless the test set silence. EBTransmit can be held until the test
// releases it; "entered" answers whether a call is held now.
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "hardware/boards/EasyBusExports.h"
#include "testsupport/fakevendor/FakeLoadLog.h"
#include "testsupport/fakevendor/FakeScript.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

FAKEVENDOR_NOTE_LOADS("b32e")

using fakevendor::Log;
using Int = std::int32_t;

namespace {
struct TModel {
  bool Hold = false;
  bool Held = false;
  bool Silent = false;
  // Answers set by the test in place of the modules: priority, integer, and the value's 8 bytes.
  bool Scripted = false;
  Int Priority = 0, Integer = 0;
  double Value = 0;
};
TModel gModel;
std::mutex gMutex;
std::condition_variable gRelease;
}  // namespace

void FakeModelReset() {
  std::lock_guard lock(gMutex);
  gModel = TModel{};
  gRelease.notify_all();
}

int FakeModelScript(const char* key, const void* data, int length) {
  std::int32_t on = 0;
  std::lock_guard lock(gMutex);
  if (!std::strcmp(key, "entered")) return gModel.Held ? 1 : 0;
  if (!std::strcmp(key, "result")) {
    if (!data || length != 16) return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::memcpy(&gModel.Priority, bytes, 4);
    std::memcpy(&gModel.Integer, bytes + 4, 4);
    std::memcpy(&gModel.Value, bytes + 8, 8);
    gModel.Scripted = true;
    return 1;
  }
  if (!fakevendor::Numbers(data, length, &on, 1)) return 0;
  if (!std::strcmp(key, "hold")) {
    gModel.Hold = on != 0;
    gRelease.notify_all();
    return 1;
  }
  if (!std::strcmp(key, "silent")) return gModel.Silent = on != 0, 1;
  return 0;
}

extern "C" {
Int EBOpenCom(Int com, Int baud, Int converter) {
  std::lock_guard lock(gMutex);
  Log("EBOpenCom %d %d %d\n", com, baud, converter);
  return 0;
}
Int EBCloseCom() {
  std::lock_guard lock(gMutex);
  Log("EBCloseCom\n");
  return 0;
}
Int EBTransmit(Int address, Int function, Int* priority, double* value, Int* intValue) {
  std::unique_lock lock(gMutex);
  Log("EBTransmit %d %d %d %g %d\n", address, function, priority ? *priority : 0, value ? *value : 0,
      intValue ? *intValue : 0);
  gModel.Held = gModel.Hold;
  gRelease.wait(lock, [] { return !gModel.Hold; });
  gModel.Held = false;
  Log("EBTransmit-return\n");
  if (gModel.Silent) return 1;
  if (gModel.Scripted) {
    if (priority) *priority = gModel.Priority;
    if (intValue) *intValue = gModel.Integer;
    if (value) *value = gModel.Value;
    return 0;
  }
  if (priority) *priority = address;
  if (value) *value = address * 100 + function + 0.5;
  // Wraps as the device's 32-bit register does; a test may send the largest value.
  if (intValue) *intValue = static_cast<Int>(static_cast<std::uint32_t>(*intValue) + 1u);
  return 0;
}
Int GetType(Int) { return 0; }
Int GetUnit(Int) { return 0; }
}
