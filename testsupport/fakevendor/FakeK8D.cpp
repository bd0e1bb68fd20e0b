// The printer-port card's library: up to four cards on one bus, AD channels
// 1..16 and I/O chips 0..7 answering what the test set; every call is logged.
#include <cstdint>
#include <cstring>

#include "hardware/boards/K8DExports.h"
#include "testsupport/fakevendor/FakeLoadLog.h"
#include "testsupport/fakevendor/FakeScript.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

FAKEVENDOR_NOTE_LOADS("k8d")

using fakevendor::Log;

namespace {
struct TModel {
  // Sized 17 so that channels 1 to 16 index it directly; slot 0 is not used.
  std::int32_t AD[17] = {};
  std::int32_t Chip[8] = {};
};
TModel gModel;
}  // namespace

void FakeModelReset() { gModel = TModel{}; }

int FakeModelScript(const char* key, const void* data, int length) {
  std::int32_t v[2];
  // Checked before the key, so data that is not two numbers is refused for every key.
  if (!fakevendor::Numbers(data, length, v, 2)) return 0;  // {channel or chip, value}
  // The comma stores the value and then returns 1: {3, 200} makes channel 3 read 200. A channel
  // out of range falls through to 0.
  if (!std::strcmp(key, "ad") && v[0] >= 1 && v[0] <= 16) return gModel.AD[v[0]] = v[1], 1;
  if (!std::strcmp(key, "chip") && v[0] >= 0 && v[0] < 8) return gModel.Chip[v[0]] = v[1], 1;
  return 0;
}

extern "C" {
std::int32_t ReadADchannel(std::int32_t ch) {
  Log("ReadADchannel %d\n", ch);
  // A channel outside 1 to 16 reads 0, just like one never scripted, but the call is still logged.
  return ch >= 1 && ch <= 16 ? gModel.AD[ch] : 0;
}
void OutputDACchannel(std::int32_t ch, std::int32_t raw) { Log("OutputDACchannel %d %d\n", ch, raw); }
void OutputDAchannel(std::int32_t ch, std::int32_t raw) { Log("OutputDAchannel %d %d\n", ch, raw); }
std::int32_t ReadIOchip(std::int32_t chip) {
  Log("ReadIOchip %d\n", chip);
  return chip >= 0 && chip < 8 ? gModel.Chip[chip] : 0;
}
// Outputs are only logged: ReadIOchip keeps giving the scripted value, not what was written here.
void IOoutput(std::int32_t chip, std::int32_t v) { Log("IOoutput %d %d\n", chip, v); }
void ConfigAllIOasOutput() { Log("ConfigAllIOasOutput\n"); }
void Start_K8000() { Log("Start_K8000\n"); }
void Stop_K8000() { Log("Stop_K8000\n"); }
void SelectI2CprinterPort(std::int32_t n) { Log("SelectI2CprinterPort %d\n", n); }
void SetI2CprinterPortAddress(std::int32_t a) { Log("SetI2CprinterPortAddress %d\n", a); }
void ClearIOchannel(std::int32_t ch) { Log("ClearIOchannel %d\n", ch); }
void SetIOchannel(std::int32_t ch) { Log("SetIOchannel %d\n", ch); }
}
