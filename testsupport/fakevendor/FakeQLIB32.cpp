// Quancom's card library as the drivers call it: every entry point logs its
// call with its arguments; the model answers opens with a handle made from card
// id and device (0 when scripted "open" 0 or silent), reads with the scripted
// input bits and converter count.
#include <cstdint>
#include <cstring>

#include "hardware/boards/QuancomExports.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

using fakevendor::Log;

namespace {

using I32 = std::int32_t;

// The defaults are a card that opens with all inputs 0. FakeModelReset assigns a fresh TModel, so
// a new field needs its default here to be reset too.
struct TModel {
  std::int64_t Inputs = 0;
  I32 Count = 0;
  bool Opens = true;
  bool Silent = false;
};
TModel gModel;

}  // namespace

void FakeModelReset() { gModel = TModel{}; }

// "inputs" needs exactly 8 bytes; with another length it falls through to the final 0. The other
// keys take four bytes, and ScriptWord leaves the field alone otherwise.
int FakeModelScript(const char* key, const void* data, int length) {
  if (!std::strcmp(key, "inputs") && length == 8) {
    std::memcpy(&gModel.Inputs, data, 8);
    return 1;
  }
  using fakevendor::ScriptWord;
  if (!std::strcmp(key, "count")) return ScriptWord(data, length, gModel.Count);
  if (!std::strcmp(key, "open")) return ScriptWord(data, length, gModel.Opens);
  if (!std::strcmp(key, "silent")) return ScriptWord(data, length, gModel.Silent);
  return 0;
}

extern "C" {

I32 QAPIExtOpenCard(I32 card, I32 device) {
  Log("OpenCard %d %d\n", card, device);
  // Card 2, device 1 gives 0x1000 + 32 + 1 = 0x1021. Handles stay distinct while device is within
  // 0 to 15.
  return gModel.Opens && !gModel.Silent ? 0x1000 + card * 16 + device : 0;
}
I32 QAPIExtCloseCard(I32 h) {
  Log("CloseCard %X\n", h);
  return 1;
}

// The pasted N gives each width its own export and log name. A written value goes to the log only,
// so later reads don't show it.
#define FAKE_WRITE(N)                                              \
  I32 QAPIExtWriteDO##N(I32 h, I32 channel, I32 value, I32 mode) { \
    Log("WriteDO" #N " %X %d %X %d\n", h, channel, value, mode);   \
    return 1;                                                      \
  }
FAKE_WRITE(1)
FAKE_WRITE(8)
FAKE_WRITE(16)
FAKE_WRITE(32)
I32 QAPIExtWriteDO64(I32 h, I32 channel, std::int64_t value, I32 mode) {
  Log("WriteDO64 %X %d %llX %d\n", h, channel, static_cast<unsigned long long>(value), mode);
  return 1;
}

// The mask keeps the low bits whatever the channel, which is only logged: with inputs 0x1234,
// ReadDI8 returns 0x34 and ReadDI16 returns 0x1234.
#define FAKE_READ(N, MASK)                                               \
  I32 QAPIExtReadDI##N(I32 h, I32 channel, I32 mode) {                   \
    Log("ReadDI" #N " %X %d %d\n", h, channel, mode);                    \
    return gModel.Silent ? 0 : static_cast<I32>(gModel.Inputs & (MASK)); \
  }
FAKE_READ(1, 0x1)
FAKE_READ(8, 0xFF)
FAKE_READ(16, 0xFFFF)
FAKE_READ(32, 0xFFFFFFFF)
std::int64_t QAPIExtReadDI64(I32 h, I32 channel, I32 mode) {
  Log("ReadDI64 %X %d %d\n", h, channel, mode);
  return gModel.Silent ? 0 : gModel.Inputs;
}
I32 QAPIExtWriteDA(I32 h, I32 channel, I32 value, I32 mode) {
  Log("WriteDA %X %d %d %d\n", h, channel, value, mode);
  return 1;
}
I32 QAPIExtLatchDA(I32 h) {
  Log("LatchDA %X\n", h);
  return 1;
}
I32 QAPIExtReadAD(I32 h, I32 channel, I32 mode) {
  Log("ReadAD %X %d %d\n", h, channel, mode);
  // One scripted count serves all channels.
  return gModel.Silent ? 0 : gModel.Count;
}
I32 QAPIGetLastErrorStringEx(char* out, I32) {
  Log("GetLastErrorStringEx\n");
  // Writes just the terminator, so a caller reads an empty text; a null buffer is skipped.
  if (out) out[0] = 0;
  return 0;
}

}  // extern "C"
