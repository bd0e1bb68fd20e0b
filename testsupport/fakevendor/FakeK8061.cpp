// The extended USB board's library: eight analog inputs and the digital
// input word per card; every call is logged, outputs with all they carry.
#include <cstdint>
#include <cstring>

// The C declarations of the entry points, for the definitions below to meet.
#define FAKEVENDOR_DEFINES_EXPORTS
#include "hardware/boards/K8061Exports.h"

#include "testsupport/fakevendor/FakeLoadLog.h"
#include "testsupport/fakevendor/FakeScript.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

FAKEVENDOR_NOTE_LOADS("k8061")

using fakevendor::Log;

namespace {
struct TModel {
  std::int32_t Analog[8] = {};
  std::int32_t Digital = 0;
  std::int32_t Opened = 0;
};
TModel gModel;
}  // namespace

void FakeModelReset() { gModel = TModel{}; }

int FakeModelScript(const char* key, const void* data, int length) {
  if (!std::strcmp(key, "analog")) return fakevendor::Numbers(data, length, gModel.Analog, 8);
  if (!std::strcmp(key, "digital")) return fakevendor::Numbers(data, length, &gModel.Digital, 1);
  return 0;
}

extern "C" {
std::int32_t OpenDevice() {
  Log("OpenDevice\n");
  return gModel.Opened++ == 0 ? 0 : -1;
}
void CloseDevices() { Log("CloseDevices\n"); }
void ReadAllAnalog(std::int32_t card, std::int32_t* buffer) {
  Log("ReadAllAnalog %d\n", card);
  if (buffer) std::memcpy(buffer, gModel.Analog, sizeof gModel.Analog);
}
std::int32_t ReadAllDigital(std::int32_t card) {
  Log("ReadAllDigital %d\n", card);
  return gModel.Digital;
}
void OutputAllAnalog(std::int32_t card, std::int32_t* b) {
  if (!b) return;
  Log("OutputAllAnalog %d %d %d %d %d %d %d %d %d\n", card, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}
void OutputAllDigital(std::int32_t card, std::int32_t w) { Log("OutputAllDigital %d %d\n", card, w); }
void OutputPWM(std::int32_t card, std::int32_t raw) { Log("OutputPWM %d %d\n", card, raw); }
}
