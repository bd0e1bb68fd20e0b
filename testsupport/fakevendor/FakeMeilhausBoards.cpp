// The Meilhaus board libraries as their drivers call them, one source built
// under each library's name: every entry point logs its call (codes in hex);
// the model holds analog input readings, input ports, the relay word, the
// counter and, as a board would, the last relay word and output words written.
// Scripts: "ai" and "in" (arrays of 32-bit values per channel or port),
// "relay", "ttl", "opto", "count" (one 32-bit value), "silent" (nothing is
// stored by any read).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "hardware/boards/MeilhausExports.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

using fakevendor::Log;

namespace {

using I = std::int32_t;

struct TModel {
  I Ai[32] = {};
  I In[16] = {};
  I Relay = 0;
  I Ttl = 0;
  I Opto = 0;
  I Count = 0;
  bool Silent = false;
};
TModel gModel;

I Port(I port) { return port >= 0 && port < 16 ? gModel.In[port] : 0; }

template <class T>
void Store(T* out, I value) {
  if (out && !gModel.Silent) *out = static_cast<T>(value);
}

}  // namespace

void FakeModelReset() { gModel = TModel{}; }

int FakeModelScript(const char* key, const void* data, int length) {
  const auto one = [&](I& v) {
    if (length < static_cast<int>(sizeof(I))) return 0;
    std::memcpy(&v, data, sizeof v);
    return 1;
  };
  const auto many = [&](I* v, int capacity) {
    const int n = std::min(capacity, length / static_cast<int>(sizeof(I)));
    std::memcpy(v, data, static_cast<std::size_t>(n) * sizeof(I));
    return 1;
  };
  if (!std::strcmp(key, "ai")) return many(gModel.Ai, 32);
  if (!std::strcmp(key, "in")) return many(gModel.In, 16);
  if (!std::strcmp(key, "relay")) return one(gModel.Relay);
  if (!std::strcmp(key, "ttl")) return one(gModel.Ttl);
  if (!std::strcmp(key, "opto")) return one(gModel.Opto);
  if (!std::strcmp(key, "count")) return one(gModel.Count);
  if (!std::strcmp(key, "silent")) {
    I v = 0;
    one(v);
    gModel.Silent = v != 0;
    return 1;
  }
  return 0;
}

extern "C" {

// The port calls the families share but for their names and the width of the word:
// a read logs board and port and stores the scripted port, a write logs the word in
// hex, a setting its code.
#define FAKE_PORT_READ(name, T)         \
  I name(I board, I port, T* value) {   \
    Log(#name " %d %d\n", board, port); \
    Store(value, Port(port));           \
    return 0;                           \
  }
#define FAKE_PORT_WRITE(name, T)                  \
  I name(I board, I port, T value) {              \
    Log(#name " %d %d %X\n", board, port, value); \
    return 0;                                     \
  }
#define FAKE_PORT_SETTING(name)                     \
  I name(I board, I port, I setting) {              \
    Log(#name " %d %d %d\n", board, port, setting); \
    return 0;                                       \
  }

// ---- ME4000 ----
I me4000AISingle(I board, I ch, I range, I mode, I trigger, I edge, I timeout, std::uint16_t* raw) {
  Log("me4000AISingle %d %d %X %X %X %d %d\n", board, ch, range, mode, trigger, edge, timeout);
  Store(raw, ch >= 0 && ch < 32 ? gModel.Ai[ch] : 0);
  return 0;
}
// One count is a millivolt, whatever the range.
I me4000AIDigitToVolt(std::uint16_t raw, I range, double* volt) {
  Log("me4000AIDigitToVolt %u %X\n", raw, range);
  if (volt && !gModel.Silent) *volt = raw / 1000.0;
  return 0;
}
I me4000AOVoltToDigit(double volt, std::uint16_t* raw) {
  Log("me4000AOVoltToDigit %.3f\n", volt);
  Store(raw, static_cast<I>((volt + 10.0) * 3276.75 + 0.5));
  return 0;
}
I me4000AOSingle(I board, I ch, I mode, I trigger, I timeout, std::uint16_t raw) {
  Log("me4000AOSingle %d %d %X %d %d %u\n", board, ch, mode, trigger, timeout, raw);
  return 0;
}
I me4000DIOConfig(I board, I port, I mode) {
  Log("me4000DIOConfig %d %d %X\n", board, port, mode);
  return 0;
}
FAKE_PORT_READ(me4000DIOGetByte, std::uint8_t)
I me4000DIOSetByte(I board, I port, std::uint8_t value) {
  Log("me4000DIOSetByte %d %d %u\n", board, port, value);
  return 0;
}

// ---- counters of ME1400, ME4000, ME8100 ----
#define FAKE_COUNTER(prefix)                                            \
  I prefix##CntWrite(I board, I counter, I mode, std::uint16_t value) { \
    Log(#prefix "CntWrite %d %d %X %u\n", board, counter, mode, value); \
    return 0;                                                           \
  }                                                                     \
  I prefix##CntRead(I board, I counter, std::uint32_t* count) {         \
    Log(#prefix "CntRead %d %d\n", board, counter);                     \
    Store(count, gModel.Count);                                         \
    return 0;                                                           \
  }
FAKE_COUNTER(me1400)
FAKE_COUNTER(me4000)
FAKE_COUNTER(me8100)
#undef FAKE_COUNTER
I me1400CntInitSrc(I board, I counter, I source) {
  Log("me1400CntInitSrc %d %d %d\n", board, counter, source);
  return 0;
}

// ---- ME630 ----
I _me630DIGetTTLByte(I board, std::uint8_t* value) {
  Log("_me630DIGetTTLByte %d\n", board);
  Store(value, gModel.Ttl);
  return 0;
}
I _me630DIGetOptoByte(I board, std::uint8_t* value) {
  Log("_me630DIGetOptoByte %d\n", board);
  Store(value, gModel.Opto);
  return 0;
}
I _me630DIGetRelayWord(I board, std::uint16_t* word) {
  Log("_me630DIGetRelayWord %d\n", board);
  Store(word, gModel.Relay);
  return 0;
}
I _me630DOSetRelayWord(I board, std::uint16_t word) {
  Log("_me630DOSetRelayWord %d %X\n", board, word);
  gModel.Relay = word;
  return 0;
}

// ---- ME9x ----
#define FAKE_DISABLE_INT(name) \
  I name(I board) {            \
    Log(#name " %d\n", board); \
    return 0;                  \
  }
FAKE_DISABLE_INT(me94DisableInt)
FAKE_DISABLE_INT(me96DisableInt)
#undef FAKE_DISABLE_INT
FAKE_PORT_READ(me94DIGetByte, std::uint8_t)
FAKE_PORT_READ(me96DIGetByte, std::uint8_t)
FAKE_PORT_WRITE(me95DOSetByte, std::uint8_t)
FAKE_PORT_WRITE(me96DOSetByte, std::uint8_t)

// ---- ME1400 ----
FAKE_PORT_SETTING(me1400DIOSetPortDirection)
FAKE_PORT_READ(me1400DIGetByte, std::uint8_t)
FAKE_PORT_WRITE(me1400DOSetByte, std::uint8_t)
I me1400EnableInt(I board) { return board * 0; }
I me1400DisableInt(I board) { return board * 0; }

// ---- ME8100 ----
FAKE_PORT_SETTING(me8100SetSinkSourceMode)
FAKE_PORT_READ(me8100DIGetWord, I)
FAKE_PORT_WRITE(me8100DOSetWord, std::uint16_t)
I me8100DIOSetTristateON(I board, I port) {
  Log("me8100DIOSetTristateON %d %d\n", board, port);
  return 0;
}
I me8100DIOSetTristateOFF(I board, I port) {
  Log("me8100DIOSetTristateOFF %d %d\n", board, port);
  return 0;
}
I me8100EnableInt(I board) { return board * 0; }
I me8100DisableInt(I board) { return board * 0; }

// ---- ME1000 ----
FAKE_PORT_SETTING(me1000DIOSetPortDirection)
FAKE_PORT_READ(me1000DIGetLong, std::uint32_t)
FAKE_PORT_WRITE(me1000DOSetLong, std::uint32_t)
#undef FAKE_PORT_READ
#undef FAKE_PORT_WRITE
#undef FAKE_PORT_SETTING
}
