// The three HYGROSENS module libraries (one source, built under each name):
// devices 0..31, each with the id OpenDevice answers (0: none there, so
// GetDeviceError reports it), the byte PB_ReadByte answers, the block a read
// gives and the I2C converter's bytes; every call is logged with its data.
#include <cstdint>
#include <cstring>

// The C declarations of the entry points, for the definitions below to meet.
#define FAKEVENDOR_DEFINES_EXPORTS
#include "hardware/boards/HygrosensExports.h"

#include "testsupport/fakevendor/FakeLoadLog.h"
#include "testsupport/fakevendor/FakeScript.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

FAKEVENDOR_NOTE_LOADS(FAKEVENDOR_NAME)

using fakevendor::EndLine;
using fakevendor::Log;
using fakevendor::LogBytes;
using Int = std::int32_t;

namespace {
struct TModel {
  Int Ids[32] = {};
  Int Answer = 0;               // what PB_ReadByte returns
  std::uint8_t Block[64] = {};  // what the block and I2C reads fill in
};
TModel gModel;
bool Known(Int dev) { return dev >= 0 && dev < 32 && gModel.Ids[dev] != 0; }
void Fill(std::uint8_t* block, Int length) {
  if (block && length > 0) std::memcpy(block, gModel.Block, static_cast<std::size_t>(length < 64 ? length : 64));
}
}  // namespace

void FakeModelReset() { gModel = TModel{}; }

int FakeModelScript(const char* key, const void* data, int length) {
  if (!std::strcmp(key, "device")) {  // {device, id}
    Int v[2];
    if (!fakevendor::Numbers(data, length, v, 2) || v[0] < 0 || v[0] >= 32) return 0;
    gModel.Ids[v[0]] = v[1];
    return 1;
  }
  if (!std::strcmp(key, "answer")) return fakevendor::Numbers(data, length, &gModel.Answer, 1);
  if (!std::strcmp(key, "block")) {
    if (!data || length < 0 || length > 64) return 0;
    std::memcpy(gModel.Block, data, static_cast<std::size_t>(length));
    return 1;
  }
  return 0;
}

extern "C" {
Int OpenDevice(Int dev, const char* name, Int a, Int b) {
  Log("OpenDevice %d %s %d %d\n", dev, name ? name : "-", a, b);
  return Known(dev) ? gModel.Ids[dev] : 0;
}
Int CloseDevice(Int dev) {
  Log("CloseDevice %d\n", dev);
  return 0;
}
Int SetDeviceEnabled(Int dev, Int on) {
  Log("SetDeviceEnabled %d %d\n", dev, on);
  return 0;
}
Int SetDeviceDisabled(Int dev) {
  Log("SetDeviceDisabled %d\n", dev);
  return 0;
}
Int GetDeviceError(Int dev) {
  Log("GetDeviceError %d\n", dev);
  return Known(dev) ? 0 : 1;
}
Int PB_ReadByte(Int dev, Int out) {
  Log("PB_ReadByte %d %02X\n", dev, static_cast<unsigned>(out));
  return gModel.Answer;
}
Int PB_WriteBlockInc(Int dev, Int address, std::uint8_t* block, Int length) {
  Log("PB_WriteBlockInc %d %d %d", dev, address, length);
  LogBytes(block, length > 0 && length <= 64 ? static_cast<std::uint32_t>(length) : 0);
  EndLine();
  return 0;
}
Int PB_ReadBlockInc(Int dev, Int address, std::uint8_t* block, Int length) {
  Log("PB_ReadBlockInc %d %d %d\n", dev, address, length);
  Fill(block, length);
  return 0;
}
Int I2C_ReadBlock(Int dev, Int address, std::uint8_t* block, Int length) {
  Log("I2C_ReadBlock %d %02X %d\n", dev, static_cast<unsigned>(address), length);
  Fill(block, length);
  return 0;
}
Int I2C_WriteBlock(Int dev, Int address, std::uint8_t* block, Int length) {
  Log("I2C_WriteBlock %d %02X %d", dev, static_cast<unsigned>(address), length);
  LogBytes(block, length > 0 && length <= 64 ? static_cast<std::uint32_t>(length) : 0);
  EndLine();
  return 0;
}
}
