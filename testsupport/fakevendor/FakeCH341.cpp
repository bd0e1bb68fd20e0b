// The CH341 bridge's library as the drivers call it: every entry point logs its
// call; the model holds the status word, the input lines, the bytes a read
// returns, and the maker's I2C converter, which answers each request with the
// conversion the previous request started.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "hardware/boards/CH341Exports.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

using fakevendor::EndLine;
using fakevendor::Log;
using fakevendor::LogBytes;

namespace {

using U32 = std::uint32_t;

// The defaults describe a bridge that works: transfers succeed, lengths stay as asked and the
// converter answers I2C. One model serves every device index.
struct TModel {
  U32 Status = 0;
  U32 Input = 0;
  std::int32_t Result = 1;     // what the transfer calls answer
  std::int32_t ReadLength = -1;  // the length a read reports back; -1: as asked
  std::uint8_t Read[4096] = {};
  std::int32_t ReadCount = 0;  // scripted read bytes; 0: the converter answers I2C
  std::int32_t Counts[12] = {};  // the converter's input per channel, in counts
  std::uint8_t Pending = 0;      // the command whose conversion the converter holds
  bool Silent = false;           // nothing answers, nothing is written
};
TModel gModel;

// Reduces the scripted result to 1 or 0, so a scripted 5 is answered as 1. Silence wins over any
// result.
bool Answer() { return !gModel.Silent && gModel.Result != 0; }

void FillRead(void* buffer, U32 length) {
  if (gModel.Silent || !buffer) return;
  // Copies no more than was scripted, and the rest of the caller's buffer keeps its content: with
  // 4 scripted bytes and a length of 10, the last 6 stay as they were.
  std::memcpy(buffer, gModel.Read, std::min<U32>(length, static_cast<U32>(gModel.ReadCount)));
}

void ReportLength(U32* length) {
  // A scripted 0 is a real answer and replaces the length; only a negative value leaves it alone.
  if (length && gModel.ReadLength >= 0) *length = static_cast<U32>(gModel.ReadLength);
}

// The result lies in 0..11 for every command byte, which keeps it inside Counts. With bit 7 set,
// bits 5..4 choose a pair and bit 6 its odd member: 0xD0 gives 1 * 2 + 1 = 3.
int ChannelOf(std::uint8_t command) {
  // Single-ended: 0x00 CH0, 0x40 CH1, 0x10 CH2, 0x50 CH3, ... in bits 6..4.
  if (command & 0x80) return ((command >> 4) & 0x03) * 2 + ((command >> 6) & 0x01);
  // Without bit 7 the command names one of four pairs, kept in slots 8..11: 0x20 gives 10. Bit 6
  // plays no part here; Conversion uses it to swap the polarity.
  return 8 + ((command >> 4) & 0x03);
}

// 12 bits as the converter delivers them: unipolar 0..4095, bipolar with bit 11 as sign.
U32 Conversion(std::uint8_t command) {
  std::int32_t v = gModel.Counts[ChannelOf(command)];
  // Bit 6 of a pair command reverses the inputs. With 100 counts in slot 8, command 0x48 makes v
  // -100, which the unipolar branch below then clamps to 0.
  if (!(command & 0x80) && (command & 0x40)) v = -v;
  if (command & 0x08) return static_cast<U32>(std::clamp(v, 0, 4095));
  v = std::clamp(v, -2047, 2047);
  return v >= 0 ? static_cast<U32>(v) : 0x800u | static_cast<U32>(v + 2047);
}

bool Transfer(const char* name, void* buffer, U32* length, bool reads) {
  // Logged first, because ReportLength may overwrite the length that was asked for. The line stays
  // open until EndLine, so written bytes land on it.
  Log("%s 0x%X", name, length ? *length : 0u);
  if (!reads) LogBytes(buffer, length ? std::min<U32>(*length, 4096) : 0);
  EndLine();
  // The buffer is filled by the length asked for and only then is the reported length stored. A
  // request for 16 with a scripted length of 4 may thus fill 16 bytes and report 4.
  if (reads && length) FillRead(buffer, *length);
  ReportLength(length);
  return Answer();
}

// The end of a full-duplex call: the bytes sent are logged, the scripted ones answer in their place.
bool Exchange(void* buffer, U32 length) {
  // One buffer carries both directions, so the sent bytes must be logged before FillRead
  // overwrites them.
  LogBytes(buffer, std::min<U32>(length, 4096));
  EndLine();
  FillRead(buffer, length);
  return Answer();
}

}  // namespace

void FakeModelReset() { gModel = TModel{}; }

int FakeModelScript(const char* key, const void* data, int length) {
  // Generic, since the fields differ in type; it turns ScriptWord's answer into 1 or 0.
  auto number = [&](auto& field) { return fakevendor::ScriptWord(data, length, field) ? 1 : 0; };
  if (!std::strcmp(key, "status")) return number(gModel.Status);
  if (!std::strcmp(key, "input")) return number(gModel.Input);
  if (!std::strcmp(key, "result")) return number(gModel.Result);
  if (!std::strcmp(key, "readlength")) return number(gModel.ReadLength);
  if (!std::strcmp(key, "silent")) return number(gModel.Silent);
  if (!std::strcmp(key, "read")) {
    // Bounded by the array, so longer scripts are cut at 4096 bytes. A length of 0 hands I2C back
    // to the converter.
    gModel.ReadCount = std::clamp(length, 0, static_cast<int>(sizeof gModel.Read));
    if (data) std::memcpy(gModel.Read, data, static_cast<std::size_t>(gModel.ReadCount));
    return 1;
  }
  if (!std::strcmp(key, "channel")) {  // {channel, counts as int32}
    if (length != 8) return 0;
    std::int32_t v[2];
    // Copied rather than cast, as the data pointer need not be aligned for int32. {3, 1000} puts
    // 1000 counts on channel 3.
    std::memcpy(v, data, 8);
    if (v[0] < 0 || v[0] >= 12) return 0;
    gModel.Counts[v[0]] = v[1];
    return 1;
  }
  return 0;
}

extern "C" {

void* CH341OpenDevice(U32 index) {
  Log("OpenDevice %u\n", index);
  // The added 1 keeps index 0 from yielding a null handle, which stands for a failed open.
  return gModel.Silent ? nullptr : reinterpret_cast<void*>(static_cast<std::uintptr_t>(index + 1));
}
void CH341CloseDevice(U32 index) { Log("CloseDevice %u\n", index); }

// The index is unnamed in these wrappers, so the log doesn't show which device was addressed.
std::int32_t CH341MemWriteAddr0(U32, void* b, U32* l) { return Transfer("MemWriteAddr0", b, l, false); }
std::int32_t CH341MemWriteAddr1(U32, void* b, U32* l) { return Transfer("MemWriteAddr1", b, l, false); }
std::int32_t CH341MemReadAddr0(U32, void* b, U32* l) { return Transfer("MemReadAddr0", b, l, true); }
std::int32_t CH341MemReadAddr1(U32, void* b, U32* l) { return Transfer("MemReadAddr1", b, l, true); }
std::int32_t CH341EppReadData(U32, void* b, U32* l) { return Transfer("EppReadData", b, l, true); }
std::int32_t CH341EppWriteData(U32, void* b, U32* l) { return Transfer("EppWriteData", b, l, false); }
std::int32_t CH341EppReadAddr(U32, void* b, U32* l) { return Transfer("EppReadAddr", b, l, true); }
std::int32_t CH341EppWriteAddr(U32, void* b, U32* l) { return Transfer("EppWriteAddr", b, l, false); }
std::int32_t CH341EppSetAddr(U32, std::uint8_t a) {
  Log("EppSetAddr %02X\n", a);
  return Answer();
}
std::int32_t CH341GetStatus(U32 index, U32* status) {
  Log("GetStatus %u\n", index);
  // A scripted result of 0 still stores the status word; only silence leaves the caller's variable
  // untouched.
  if (status && !gModel.Silent) *status = gModel.Status;
  return Answer();
}
std::int32_t CH341GetInput(U32 index, U32* status) {
  Log("GetInput %u\n", index);
  if (status && !gModel.Silent) *status = gModel.Input;
  return Answer();
}
// Only logged: the output data doesn't feed back into what CH341GetInput returns.
std::int32_t CH341SetOutput(U32 index, U32 enable, U32 direction, U32 data) {
  Log("SetOutput %u %X %X %X\n", index, enable, direction, data);
  return Answer();
}
std::int32_t CH341Set_D5_D0(U32 index, U32 direction, U32 data) {
  Log("Set_D5_D0 %u %X %X\n", index, direction, data);
  return Answer();
}
std::int32_t CH341StreamI2C(U32 index, U32 writeLength, void* write, U32 readLength, void* read) {
  Log("StreamI2C %u %u", index, writeLength);
  LogBytes(write, std::min<U32>(writeLength, 4096));
  Log(" %u\n", readLength);
  if (gModel.Silent) return 0;
  // Scripted bytes take precedence over the converter and leave its pending command as it was.
  if (gModel.ReadCount > 0) {
    FillRead(read, readLength);
  } else if (writeLength >= 2 && readLength >= 2 && write && read) {
    // The 12 bits are left-aligned in 16 and sent high byte first: 0x123 becomes 0x1230, read as
    // 12 30.
    const U32 word = Conversion(gModel.Pending) << 4;
    static_cast<std::uint8_t*>(read)[0] = static_cast<std::uint8_t>(word >> 8);
    static_cast<std::uint8_t*>(read)[1] = static_cast<std::uint8_t>(word);
    // Stored after the conversion above, which gives the delay of one request. After a reset, a
    // first command 0x88 is answered from slot 8 (command 0), and the next request gets channel 0.
    gModel.Pending = static_cast<const std::uint8_t*>(write)[1];
  }
  return Answer();
}
std::int32_t CH341ReadI2C(U32, std::uint8_t device, std::uint8_t address, std::uint8_t* byte) {
  Log("ReadI2C %02X %02X\n", device, address);
  // Takes the first scripted byte whatever the address, or 0 if none is scripted; the converter
  // isn't involved.
  if (byte && !gModel.Silent) *byte = gModel.ReadCount > 0 ? gModel.Read[0] : 0;
  return Answer();
}
std::int32_t CH341WriteI2C(U32, std::uint8_t device, std::uint8_t address, std::uint8_t byte) {
  Log("WriteI2C %02X %02X %02X\n", device, address, byte);
  return Answer();
}
std::int32_t CH341ReadEEPROM(U32, std::int32_t type, U32 offset, U32 length, std::uint8_t* buffer) {
  Log("ReadEEPROM %d %u %u\n", type, offset, length);
  FillRead(buffer, length);
  return Answer();
}
// The bytes are logged but not kept, so CH341ReadEEPROM goes on returning the scripted ones.
std::int32_t CH341WriteEEPROM(U32, std::int32_t type, U32 offset, U32 length, std::uint8_t* buffer) {
  Log("WriteEEPROM %d %u %u", type, offset, length);
  LogBytes(buffer, std::min<U32>(length, 4096));
  EndLine();
  return Answer();
}
std::int32_t CH341SetStream(U32 index, U32 mode) {
  Log("SetStream %u %u\n", index, mode);
  return Answer();
}
std::int32_t CH341BitStreamSPI(U32 index, U32 length, void* buffer) {
  Log("BitStreamSPI %u %u", index, length);
  return Exchange(buffer, length);
}
std::int32_t CH341StreamSPI4(U32, U32 select, U32 length, void* buffer) {
  Log("StreamSPI4 %u %u", select, length);
  return Exchange(buffer, length);
}
std::int32_t CH341StreamSPI3(U32, U32 select, U32 length, void* buffer) {
  Log("StreamSPI3 %u %u", select, length);
  return Exchange(buffer, length);
}
}
