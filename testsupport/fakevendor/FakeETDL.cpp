// The ETDL network library as the drivers call it: one connection for the
// process, every call logged with its arguments, digital inputs and an analog
// value per module, and results that can be scripted to fail.
#include <cstdint>
#include <cstring>

#include "hardware/boards/ETDLExports.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

using fakevendor::Log;
using fakevendor::ScriptWord;

namespace {

using U32 = std::uint32_t;
using R = std::int16_t;

struct TModel {
  bool Connected = false;
  R ConnectResult = 0;
  R DigitalResult = 0;
  R AnalogResult = 0;
  U32 Inputs = 0;
  float Analog = 0;
  int Reads = 0;  // the first read of each pair answers stale inputs
};
TModel gModel;

}  // namespace

void FakeModelReset() { gModel = TModel{}; }

int FakeModelScript(const char* key, const void* data, int length) {
  if (!std::strcmp(key, "connected")) return ScriptWord(data, length, gModel.Connected);
  if (!std::strcmp(key, "connect")) return ScriptWord(data, length, gModel.ConnectResult);
  if (!std::strcmp(key, "digital")) return ScriptWord(data, length, gModel.DigitalResult);
  if (!std::strcmp(key, "analog")) return ScriptWord(data, length, gModel.AnalogResult);
  if (!std::strcmp(key, "inputs")) return ScriptWord(data, length, gModel.Inputs);
  if (!std::strcmp(key, "value")) return ScriptWord(data, length, gModel.Analog);
  return 0;
}

extern "C" {

R ETDL_Status() {
  Log("Status\n");
  return gModel.Connected ? 1 : 0;
}
R ETDL_Connect(U32 ip) {
  Log("Connect %08X\n", ip);
  if (gModel.ConnectResult == 0) gModel.Connected = true;
  return gModel.ConnectResult;
}
void ETDL_Disconnect() {
  Log("Disconnect\n");
  gModel.Connected = false;
}
R ReadDigital(U32 ip, U32 zero, U32 module, U32* value) {
  Log("ReadDigital %08X %u %u\n", ip, zero, module);
  if (value) *value = (gModel.Reads++ % 2 == 0) ? 0xEE : gModel.Inputs;
  return gModel.DigitalResult;
}
R WriteDigital(U32 ip, U32 zero, U32 module, U32 byte) {
  Log("WriteDigital %08X %u %u %02X\n", ip, zero, module, byte);
  return 0;
}
R ReadAnalog(U32 ip, U32 zero, U32 type, U32 module, U32 channel, std::uint8_t* record) {
  Log("ReadAnalog %08X %u %u %u %u\n", ip, zero, type, module, channel);
  if (record && gModel.AnalogResult == 0) {
    std::memcpy(record, &gModel.Analog, 4);
    record[7] = 0x5A;
  }
  return gModel.AnalogResult;
}

}  // extern "C"
