// The Wasco card library as the drivers call it: a number of boards with
// names, each opened into the handle entry it is given (a new handle every
// open), a register space of 256 bytes per board, every call logged.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hardware/boards/WascoExports.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

using fakevendor::Log;

namespace {

using U32 = std::uint32_t;
using H = std::uint16_t;

struct TModel {
  int Boards = 2;
  int Opens = 0;
  bool LongName = false;  // a name that fills the whole record
  U32 Registers[256] = {};
};
TModel gModel;

}  // namespace

void FakeModelReset() { gModel = TModel{}; }

int FakeModelScript(const char* key, const void* data, int length) {
  if (length != 4 && length != 8) return 0;
  std::int32_t v[2] = {};
  std::memcpy(v, data, static_cast<std::size_t>(length));
  if (!std::strcmp(key, "boards") && length == 4) gModel.Boards = v[0];
  else if (!std::strcmp(key, "longname") && length == 4) gModel.LongName = v[0] != 0;
  else if (!std::strcmp(key, "register") && length == 8 && v[0] >= 0 && v[0] < 256)  // {offset, value}
    gModel.Registers[v[0]] = static_cast<U32>(v[1]);
  else return 0;
  return 1;
}

extern "C" {

std::int32_t wasco_getBoardInfo(U32 board, char* info) {
  Log("getBoardInfo %u\n", board);
  if (board < 1 || static_cast<int>(board) > gModel.Boards) return 1;
  if (gModel.LongName) std::memset(info, 'W', 336);
  else std::snprintf(info, 336, "WITIO-%u", board);
  return 0;
}
std::int32_t wasco_openBoard(H* handle, char* info) {
  Log("openBoard %s\n", gModel.LongName ? "long" : info);
  *handle = static_cast<H>(0x100 + ++gModel.Opens);
  return 0;
}
std::int32_t wasco_readAnalogInp() { return 0; }
std::int32_t wasco_setChannelProperties() { return 0; }
std::int32_t wasco_writeAnalogOut() { return 0; }
std::int32_t wasco_writeAnalogOutEx() { return 0; }
std::uint8_t wasco_inportB(H h, U32 offset) {
  Log("inportB %X %02X\n", h, offset);
  return static_cast<std::uint8_t>(gModel.Registers[offset & 0xFF]);
}
std::uint16_t wasco_inportW(H h, U32 offset) {
  Log("inportW %X %02X\n", h, offset);
  return static_cast<std::uint16_t>(gModel.Registers[offset & 0xFF]);
}
U32 wasco_inportD(H h, U32 offset) {
  Log("inportD %X %02X\n", h, offset);
  return gModel.Registers[offset & 0xFF];
}
std::int32_t wasco_outportB(H h, U32 offset, std::uint8_t v) {
  Log("outportB %X %02X %X\n", h, offset, v);
  return 0;
}
std::int32_t wasco_outportW(H h, U32 offset, std::uint16_t v) {
  Log("outportW %X %02X %X\n", h, offset, v);
  return 0;
}
std::int32_t wasco_outportD(H h, U32 offset, U32 v) {
  Log("outportD %X %02X %X\n", h, offset, v);
  return 0;
}

}  // extern "C"
