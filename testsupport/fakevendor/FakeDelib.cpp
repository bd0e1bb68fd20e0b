// DEDITEC's module library as the drivers call it: modules open with a handle
// made from id and number (0 when scripted "open" 0), inputs and analog
// readings scripted, every call logged with its arguments.
#include <cstdint>
#include <cstring>

#include "hardware/boards/DEDITECExports.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

using fakevendor::Log;
using fakevendor::ScriptWord;

namespace {

using U32 = std::uint32_t;

// One set of values serves every module and channel; handles are logged but never select anything.
struct TModel {
  bool Opens = true;
  U32 Inputs = 0;
  U32 Count = 0;
  // Answers both DapiADGetVolt and DapiADGetmA, so one script value sets the voltage and the
  // current.
  float Volts = 0;
};
TModel gModel;

}  // namespace

void FakeModelReset() { gModel = TModel{}; }

int FakeModelScript(const char* key, const void* data, int length) {
  if (!std::strcmp(key, "open")) return ScriptWord(data, length, gModel.Opens);
  if (!std::strcmp(key, "inputs")) return ScriptWord(data, length, gModel.Inputs);
  if (!std::strcmp(key, "count")) return ScriptWord(data, length, gModel.Count);
  if (!std::strcmp(key, "volts")) return ScriptWord(data, length, gModel.Volts);
  return 0;
}

extern "C" {

U32 DapiOpenModule(U32 id, U32 number) {
  Log("OpenModule %u %u\n", id, number);
  // Id 2 with number 3 gives 0x204. The added 1 keeps id 0, number 0 from producing 0, the value
  // of a failed open.
  return gModel.Opens ? 0x100 * id + number + 1 : 0;
}
U32 DapiCloseModule(U32 h) {
  Log("CloseModule %X\n", h);
  return 1;
}
// The name is pasted into the function's identifier and also turned into the log text, so the two
// can't drift apart.
#define FAKE_GET(NAME)            \
  U32 Dapi##NAME(U32 h, U32 ch) { \
    Log(#NAME " %X %u\n", h, ch); \
    return gModel.Inputs;         \
  }
// The whole Inputs word is returned without masking to the width in the name: with 0xFF scripted,
// DapiDIGet1 returns 0xFF. DapiDOReadback32 also returns Inputs, not what a DOSet call wrote.
FAKE_GET(DIGet1)
FAKE_GET(DIGet8)
FAKE_GET(DIGet16)
FAKE_GET(DIGet32)
FAKE_GET(DOReadback32)
#define FAKE_SET(NAME) \
  void Dapi##NAME(U32 h, U32 ch, U32 v) { Log(#NAME " %X %u %X\n", h, ch, v); }
FAKE_SET(DOSet1)
FAKE_SET(DOSet8)
FAKE_SET(DOSet16)
FAKE_SET(DOSet32)
FAKE_SET(ADSetMode)
FAKE_SET(DASetMode)
FAKE_SET(DASet)
void DapiDASetVolt(U32 h, U32 ch, float v) { Log("DASetVolt %X %u %g\n", h, ch, static_cast<double>(v)); }
void DapiDASetmA(U32 h, U32 ch, float v) { Log("DASetmA %X %u %g\n", h, ch, static_cast<double>(v)); }
U32 DapiADGet(U32 h, U32 ch) {
  Log("ADGet %X %u\n", h, ch);
  // Count is scripted apart from Volts; neither is derived from the other.
  return gModel.Count;
}
float DapiADGetVolt(U32 h, U32 ch) {
  Log("ADGetVolt %X %u\n", h, ch);
  return gModel.Volts;
}
float DapiADGetmA(U32 h, U32 ch) {
  Log("ADGetmA %X %u\n", h, ch);
  return gModel.Volts;
}
U32 DapiSpecialCommand(U32 h, U32 cmd, U32 p1, U32 p2, U32 p3) {
  Log("SpecialCommand %X %u %u %u %u\n", h, cmd, p1, p2, p3);
  return 0;
}

}  // extern "C"
