// The Open Layers library as the drivers call it: named boards, each with
// subsystems of a scriptable resolution, encoding and range, single values
// answered from a script, every call logged in order.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hardware/boards/OpenLayersExports.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

using fakevendor::Log;

namespace {

using U32 = std::uint32_t;
using Callback = std::int32_t (*)(const char*, const char*, void*);

// These initial values are what a reset restores, so a test that scripts nothing still finds two
// boards with a 12 bit, -10 to 10 subsystem.
struct TModel {
  int Boards = 2;
  U32 Resolution = 12;
  U32 Encoding = 200;
  double Min = -10.0, Max = 10.0;
  bool ChannelRangeFails = false;
  std::int32_t Value = 0;
  U32 Events = 0;
  // Counted up before use, so the first subsystem handle is 0x11. No script key sets it; only a
  // reset starts the numbering again.
  U32 NextHandle = 0x10;
};
TModel gModel;

}  // namespace

void FakeModelReset() { gModel = TModel{}; }

int FakeModelScript(const char* key, const void* data, int length) {
  // The one key that takes two doubles, and only at exactly 16 bytes; at another length it matches
  // no key below and is refused with 0. The order is min first, whereas the range calls of the
  // library take max first.
  if (length == 16 && !std::strcmp(key, "range")) {  // {min, max}
    double v[2];
    std::memcpy(v, data, 16);
    gModel.Min = v[0];
    gModel.Max = v[1];
    return 1;
  }
  using fakevendor::ScriptWord;
  if (!std::strcmp(key, "boards")) return ScriptWord(data, length, gModel.Boards);
  if (!std::strcmp(key, "resolution")) return ScriptWord(data, length, gModel.Resolution);
  if (!std::strcmp(key, "encoding")) return ScriptWord(data, length, gModel.Encoding);
  if (!std::strcmp(key, "channelrangefails")) return ScriptWord(data, length, gModel.ChannelRangeFails);
  if (!std::strcmp(key, "value")) return ScriptWord(data, length, gModel.Value);
  if (!std::strcmp(key, "events")) return ScriptWord(data, length, gModel.Events);
  return 0;
}

extern "C" {

// Offers the boards as DT9800, DT9801 and so on, until the count is reached or the callback
// returns 0. The name buffer is reused for each board and gone after the return, so a callback
// that keeps the name must copy it.
std::int32_t olDaEnumBoards(Callback callback, void* record) {
  Log("EnumBoards\n");
  char name[32];
  for (int n = 0; n < gModel.Boards; ++n) {
    std::snprintf(name, sizeof name, "DT%d", 9800 + n);
    if (!callback(name, "DTDRV", record)) break;
  }
  return 0;
}
std::int32_t olDaInitialize(const char* name, U32* device) {
  Log("Initialize %s\n", name);
  int n = -1;
  // Accepts just the numbers olDaEnumBoards hands out: with two boards, DT9801 gives handle
  // 0x1001, while DT9802 gives handle 0 and the return value 1.
  if (std::sscanf(name, "DT%d", &n) == 1 && n >= 9800 && n < 9800 + gModel.Boards)
    *device = 0x1000 + static_cast<U32>(n - 9800);
  else *device = 0;
  // A known board's handle starts at 0x1000 and so is not 0, which lets the handle itself decide
  // the result.
  return *device ? 0 : 1;
}
std::int32_t olDaTerminate(U32 device) {
  Log("Terminate %X\n", device);
  return 0;
}
// Each call hands out a fresh number, even for the same device, type and element. Nothing is
// recorded under it, so the calls below do not check the handle they get.
std::int32_t olDaGetDASS(U32 device, U32 type, U32 element, U32* subsystem) {
  *subsystem = ++gModel.NextHandle;
  Log("GetDASS %X %u %u\n", device, type, element);
  return 0;
}
std::int32_t olDaReleaseDASS(U32 s) {
  Log("ReleaseDASS %X\n", s);
  return 0;
}
// One scripted value serves all subsystems, channels and gains; channel and gain show up only in
// the log.
std::int32_t olDaGetSingleValue(U32, std::int32_t* value, U32 channel, double gain) {
  Log("GetSingleValue %u %g\n", channel, gain);
  *value = gModel.Value;
  return 0;
}
std::int32_t olDaPutSingleValue(U32, std::int32_t value, U32 channel, double gain) {
  Log("PutSingleValue %d %u %g\n", value, channel, gain);
  return 0;
}
std::int32_t olDaSetDataFlow(U32, U32 flow) {
  Log("SetDataFlow %u\n", flow);
  return 0;
}
std::int32_t olDaConfig(U32) {
  Log("Config\n");
  return 0;
}
// This call and the next succeed without a line in the log.
std::int32_t olDaSetChannelListEntry() { return 0; }
std::int32_t olDaSetChannelListSize() { return 0; }
// Only logged: olDaGetRange keeps answering the scripted range, whatever was set here.
std::int32_t olDaSetRange(U32, double max, double min) {
  Log("SetRange %g %g\n", max, min);
  return 0;
}
std::int32_t olDaGetRange(U32, double* max, double* min) {
  Log("GetRange\n");
  *max = gModel.Max;
  *min = gModel.Min;
  return 0;
}
std::int32_t olDaSetChannelRange(U32, U32 channel, double max, double min) {
  Log("SetChannelRange %u %g %g\n", channel, max, min);
  return 0;
}
std::int32_t olDaGetChannelRange(U32, U32 channel, double* max, double* min) {
  Log("GetChannelRange %u\n", channel);
  // Scripted failure: the call is logged, but max and min stay as the caller left them. Otherwise
  // the default range of -10 to 10 comes back as -5 to 5.
  if (gModel.ChannelRangeFails) return 1;
  // Channels report half the subsystem's range.
  *max = gModel.Max / 2;
  *min = gModel.Min / 2;
  return 0;
}
std::int32_t olDaSetChannelType(U32, U32 type) {
  Log("SetChannelType %u\n", type);
  return 0;
}
// A fixed code, independent of what olDaSetChannelType was given.
std::int32_t olDaGetChannelType(U32, U32* type) {
  Log("GetChannelType\n");
  *type = 100;
  return 0;
}
std::int32_t olDaGetEncoding(U32, U32* e) {
  Log("GetEncoding\n");
  *e = gModel.Encoding;
  return 0;
}
std::int32_t olDaGetResolution(U32, U32* bits) {
  Log("GetResolution\n");
  *bits = gModel.Resolution;
  return 0;
}
// The log line carries the full exported name, as in "olDaSetCTMode 5", unlike the handwritten
// calls around it, which log without the prefix.
#define FAKE_CT_SETTER(fn)         \
  std::int32_t fn(U32, U32 code) { \
    Log(#fn " %u\n", code);        \
    return 0;                      \
  }
FAKE_CT_SETTER(olDaSetCTMode)
FAKE_CT_SETTER(olDaSetClockSource)
FAKE_CT_SETTER(olDaSetGateType)
FAKE_CT_SETTER(olDaSetCascadeMode)
FAKE_CT_SETTER(olDaSetPulseType)
FAKE_CT_SETTER(olDaSetMeasureStartEdge)
FAKE_CT_SETTER(olDaSetMeasureStopEdge)
std::int32_t olDaSetClockFrequency(U32, double f) {
  Log("SetClockFrequency %g\n", f);
  return 0;
}
std::int32_t olDaSetPulseWidth(U32, double w) {
  Log("SetPulseWidth %g\n", w);
  return 0;
}
// The scripted count, which olDaStart and olDaStop neither advance nor clear.
std::int32_t olDaReadEvents(U32, U32* count) {
  Log("ReadEvents\n");
  *count = gModel.Events;
  return 0;
}
std::int32_t olDaStart(U32) {
  Log("Start\n");
  return 0;
}
std::int32_t olDaStop(U32) {
  Log("Stop\n");
  return 0;
}

}  // extern "C"
