// The FTDI D2XX library as the USB-bridge drivers call it: a list of attached
// devices (description, serial number, location), handles that stand for a
// device of that list, the calls that set a device up logged with their
// arguments, every write logged with its bytes, and per device a queue of bytes
// that reads take from. A scripted reply can follow every write ending in a
// chosen byte, so request/answer drivers run on their own. A count far beyond the
// list can be reported, its extra entries all alike.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hardware/boards/FTD2XXExports.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

using fakevendor::EndLine;
using fakevendor::Log;
using fakevendor::LogBytes;

namespace {

using Status = std::uint32_t;
using Dword = std::uint32_t;
using Handle = void*;

// These are the numbers the D2XX API itself gives for FT_OK, FT_INVALID_HANDLE,
// FT_DEVICE_NOT_FOUND, FT_DEVICE_NOT_OPENED and FT_INVALID_PARAMETER, so callers can compare them
// unchanged.
constexpr Status kOk = 0, kInvalidHandle = 1, kNotFound = 2, kNotOpened = 3, kInvalidParameter = 6;
constexpr int kDevices = 16;
constexpr std::size_t kQueue = 8192;

struct TDevice {
  char Description[64] = {};
  char Serial[16] = {};
  Dword Location = 0;
  bool Open = false;
  std::uint8_t Queue[kQueue] = {};
  // Bytes from Head up to Tail are waiting. The queue is not a ring: room before Head comes back
  // only when both return to 0, on a read that empties it or a receive purge.
  std::size_t Head = 0, Tail = 0;
};

struct TModel {
  TDevice Devices[kDevices];
  int Count = 0;
  std::int32_t CountStatus = 0;
  std::int32_t ReadStatus = 0;
  std::int32_t OpenFails = 0;  // the next opens that fail
  std::uint8_t Reply[64] = {};
  std::size_t ReplyLength = 0;
  std::int32_t ReplyAfter = -1;  // the last byte of a write that the reply follows; -2: every write
  std::int32_t ReplyDevice = 0;
  // A count reported beyond the list (0: the list's own); its extra entries all carry
  // the phantom description.
  Dword Reported = 0;
  char Phantom[64] = {};
  // Counts every FT_ListDevices call that does not ask for the number, including those then
  // refused.
  std::uint64_t IndexCalls = 0;
};
TModel gModel;

// A handle is the address of a device slot's token; nothing else is one.
char gTokens[kDevices];

Handle HandleOf(int i) { return &gTokens[i]; }
// Gives -1 for a closed device as well as for a foreign pointer, so a handle kept after FT_Close
// is refused until its slot is opened again.
int DeviceOf(Handle h) {
  const char* p = static_cast<const char*>(h);
  if (p < gTokens || p >= gTokens + kDevices) return -1;
  const int i = static_cast<int>(p - gTokens);
  return gModel.Devices[i].Open ? i : -1;
}

// Does not need the device to be open. Bytes that no longer fit before the end of the queue are
// dropped without a sign.
void Enqueue(int i, const std::uint8_t* bytes, std::size_t n) {
  TDevice& d = gModel.Devices[i];
  for (std::size_t k = 0; k < n && d.Tail < kQueue; ++k) d.Queue[d.Tail++] = bytes[k];
}

// Common end of FT_Open and FT_OpenEx. The index is checked first, so asking for a device that is
// not listed does not use up one of the scripted failures. Opening an open device succeeds again
// with the same handle.
Status Opened(int i, Handle* h) {
  if (i < 0 || i >= gModel.Count) return kNotFound;
  if (gModel.OpenFails > 0) {
    --gModel.OpenFails;
    return kNotOpened;
  }
  gModel.Devices[i].Open = true;
  if (h) *h = HandleOf(i);
  return kOk;
}

// Cuts text to capacity - 1 characters and always terminates it: with 16, at most 15 characters
// survive. The capacity must be at least 1, or the subtraction wraps.
void CopyText(char* out, const char* in, std::size_t capacity) {
  const std::size_t n = std::min(std::strlen(in), capacity - 1);
  std::memcpy(out, in, n);
  out[n] = '\0';
}

}  // namespace

// Also closes every device, so handles given out before a reset are refused afterwards.
void FakeModelReset() { gModel = TModel{}; }

int FakeModelScript(const char* key, const void* data, int length) {
  auto number = [&](auto& field) { return fakevendor::ScriptWord(data, length, field) ? 1 : 0; };
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (!std::strcmp(key, "device")) {
    // "description|serial|location in hex"
    if (gModel.Count >= kDevices || length <= 0) return 0;
    // The order of these scripts fixes each device's index, which FT_Open, the log and "answer"
    // use.
    TDevice& d = gModel.Devices[gModel.Count++];
    char text[160] = {};
    // Copying at most 159 bytes into the zeroed buffer keeps a terminator for the searches below,
    // as the script data need not carry one.
    std::memcpy(text, data, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof text - 1));
    // "A|B|1F" gives description A, serial B and location 31. With no separators the whole text is
    // the description, the serial is empty and the location is 0.
    char* serial = std::strchr(text, '|');
    char* location = serial ? std::strchr(serial + 1, '|') : nullptr;
    if (serial) *serial++ = '\0';
    if (location) *location++ = '\0';
    CopyText(d.Description, text, sizeof d.Description);
    CopyText(d.Serial, serial ? serial : "", sizeof d.Serial);
    d.Location = location ? static_cast<Dword>(std::strtoul(location, nullptr, 16)) : 0;
    return 1;
  }
  if (!std::strcmp(key, "answer")) {
    // The device's list index, then the bytes its reads will deliver.
    if (length < 1 || bytes[0] >= kDevices) return 0;
    // The index is checked against the slots, not the list, so bytes may be queued before the
    // device is scripted or opened; neither step clears them.
    Enqueue(bytes[0], bytes + 1, static_cast<std::size_t>(length - 1));
    return 1;
  }
  if (!std::strcmp(key, "reply")) {
    if (length < 1 || static_cast<std::size_t>(length) > sizeof gModel.Reply) return 0;
    std::memcpy(gModel.Reply, data, static_cast<std::size_t>(length));
    // The reply stays set and follows each matching write until it is replaced or the model is
    // reset.
    gModel.ReplyLength = static_cast<std::size_t>(length);
    return 1;
  }
  if (!std::strcmp(key, "reported")) return number(gModel.Reported);
  if (!std::strcmp(key, "phantom")) {
    // One byte is kept free for the terminator, so 63 characters is the longest phantom text; the
    // reply above is raw bytes and may fill its buffer.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof gModel.Phantom) return 0;
    std::memcpy(gModel.Phantom, data, static_cast<std::size_t>(length));
    gModel.Phantom[length] = '\0';
    return 1;
  }
  if (!std::strcmp(key, "indexcalls")) {
    // Answers into the caller's 8 bytes how many entries were looked up by index.
    if (length != 8) return 0;
    std::memcpy(const_cast<void*>(data), &gModel.IndexCalls, 8);
    return 1;
  }
  if (!std::strcmp(key, "replyafter")) return number(gModel.ReplyAfter);
  if (!std::strcmp(key, "countstatus")) return number(gModel.CountStatus);
  if (!std::strcmp(key, "readstatus")) return number(gModel.ReadStatus);
  if (!std::strcmp(key, "openfails")) return number(gModel.OpenFails);
  return 0;
}

extern "C" {

// The top flag bit asks for the number of devices, the next one for an entry by index. The low
// byte then picks what is copied out: 1 serial, 2 description, 4 location.
Status FT_ListDevices(void* arg1, void* arg2, Dword flags) {
  if (flags & 0x80000000u) {
    if (!arg1) return kInvalidParameter;
    *static_cast<Dword*>(arg1) = gModel.Reported ? gModel.Reported : static_cast<Dword>(gModel.Count);
    // The number is written even when the scripted status is an error, so a test can pair a
    // failure with a plausible count.
    return static_cast<Status>(gModel.CountStatus);
  }
  ++gModel.IndexCalls;
  // Here arg1 is the index itself, not a pointer to it. With 2 devices listed and 1000 reported, 0
  // and 1 come from the list, 2 to 999 give the phantom description, and 1000 is refused.
  const auto wide = reinterpret_cast<std::uintptr_t>(arg1);
  if ((flags & 0x40000000u) && arg2 && wide >= static_cast<std::uintptr_t>(gModel.Count) && wide < gModel.Reported &&
      (flags & 0xFF) == 2) {
    CopyText(static_cast<char*>(arg2), gModel.Phantom, 64);
    return kOk;
  }
  // The narrowed index is used only once wide has been found below Count.
  const auto index = static_cast<int>(wide);
  if (!(flags & 0x40000000u) || wide >= static_cast<std::uintptr_t>(gModel.Count) || !arg2) return kInvalidParameter;
  const TDevice& d = gModel.Devices[index];
  switch (flags & 0xFF) {
    case 1: CopyText(static_cast<char*>(arg2), d.Serial, 16); return kOk;
    case 2: CopyText(static_cast<char*>(arg2), d.Description, 64); return kOk;
    case 4: *static_cast<Dword*>(arg2) = d.Location; return kOk;
    default: return kInvalidParameter;
  }
}

Status FT_Open(int index, Handle* h) {
  Log("FT_Open %d", index);
  EndLine();
  return Opened(index, h);
}

Status FT_OpenEx(void* arg, Dword flags, Handle* h) {
  // The first match in list order wins, so of two devices with the same description only the
  // earlier can be reached this way, even if it is already open.
  for (int i = 0; i < gModel.Count; ++i) {
    const TDevice& d = gModel.Devices[i];
    // For a location, arg holds the number itself; for the other two it points to text. The
    // comparison covers the stored terminator, so a longer text does not match a cut one.
    const bool match = flags == 4   ? d.Location == static_cast<Dword>(reinterpret_cast<std::uintptr_t>(arg))
                       : flags == 1 ? arg && !std::strncmp(d.Serial, static_cast<const char*>(arg), sizeof d.Serial)
                       : flags == 2 ? arg && !std::strncmp(d.Description, static_cast<const char*>(arg), 64)
                                    : false;
    if (!match) continue;
    Log("FT_OpenEx %d", i);
    EndLine();
    return Opened(i, h);
  }
  if (flags == 1 && arg) Log("FT_OpenEx serial \"%.15s\"", static_cast<const char*>(arg));
  else Log("FT_OpenEx none");
  EndLine();
  return kNotFound;
}

Status FT_Close(Handle h) {
  const int i = DeviceOf(h);
  Log("FT_Close %d", i);
  EndLine();
  if (i < 0) return kInvalidHandle;
  // The queue is left alone, so unread bytes are still there after the device is opened again.
  gModel.Devices[i].Open = false;
  return kOk;
}

// Body of the calls that only log and check the handle. A bad handle is logged as -1 before it is
// refused. The variable part needs at least one argument, which is why FT_ResetDevice passes an
// empty string.
#define FAKE_D2XX_CALL(name, format, ...) \
  const int i = DeviceOf(h);              \
  Log(name " %d" format, i, __VA_ARGS__); \
  EndLine();                              \
  return i < 0 ? kInvalidHandle : kOk;

Status FT_ResetDevice(Handle h){FAKE_D2XX_CALL("FT_ResetDevice", "%s", "")} Status FT_Purge(Handle h, Dword mask) {
  const int i = DeviceOf(h);
  Log("FT_Purge %d %u", i, mask);
  EndLine();
  // Must come before the queue is touched, since -1 would index outside the device list.
  if (i < 0) return kInvalidHandle;
  // Purging the receive side drops what was waiting.
  if (mask & 1) gModel.Devices[i].Head = gModel.Devices[i].Tail = 0;
  return kOk;
}
// None of these settings is stored, so they have no effect on what reads deliver.
Status FT_SetBaudRate(Handle h, Dword baud){FAKE_D2XX_CALL("FT_SetBaudRate", " %u", baud)} Status
    FT_SetDataCharacteristics(Handle h, std::uint8_t bits, std::uint8_t stop, std::uint8_t parity){
        FAKE_D2XX_CALL("FT_SetDataCharacteristics", " %u %u %u", bits, stop, parity)} Status
    FT_SetFlowControl(Handle h, std::uint16_t flow, std::uint8_t on,
                      std::uint8_t off){FAKE_D2XX_CALL("FT_SetFlowControl", " %u %02X %02X", flow, on, off)} Status
    FT_SetChars(Handle h, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                std::uint8_t d){FAKE_D2XX_CALL("FT_SetChars", " %u %u %u %u", a, b, c, d)} Status
    FT_SetTimeouts(Handle h, Dword read, Dword write){FAKE_D2XX_CALL("FT_SetTimeouts", " %u %u", read, write)} Status
    FT_SetBitMode(Handle h, std::uint8_t mask,
                  std::uint8_t mode){FAKE_D2XX_CALL("FT_SetBitMode", " %02X %u", mask, mode)}

Status FT_Write(Handle h, void* buffer, Dword count, Dword* written) {
  const int i = DeviceOf(h);
  Log("FT_Write %d", i);
  // Only the first 64 bytes reach the log, though the whole count is reported as written.
  LogBytes(buffer, std::min<Dword>(count, 64));
  EndLine();
  if (written) *written = 0;
  if (i < 0) return kInvalidHandle;
  if (written) *written = count;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  // With ReplyAfter 13, a write ending in 0D queues the reply and one ending in 41 does not. The
  // default -1 equals no byte value, so nothing is answered. The count check guards the look at
  // the last byte.
  if (count > 0 && gModel.ReplyLength > 0 && (gModel.ReplyAfter == -2 || bytes[count - 1] == gModel.ReplyAfter))
    Enqueue(i, gModel.Reply, gModel.ReplyLength);
  return kOk;
}

Status FT_Read(Handle h, void* buffer, Dword count, Dword* got) {
  const int i = DeviceOf(h);
  if (got) *got = 0;
  if (i < 0) return kInvalidHandle;
  // A scripted read failure takes nothing from the queue and is not logged.
  if (gModel.ReadStatus) return static_cast<Status>(gModel.ReadStatus);
  TDevice& d = gModel.Devices[i];
  // Never waits: a short queue gives a short read. With 5 bytes waiting, a read of 3 gets 3 and a
  // following read of 8 gets 2.
  const std::size_t n = std::min<std::size_t>(count, d.Tail - d.Head);
  Log("FT_Read %d %u %zu", i, count, n);
  EndLine();
  std::memcpy(buffer, d.Queue + d.Head, n);
  d.Head += n;
  // Regains the whole queue once it is empty; without this, Tail would reach the end and later
  // answers would be lost.
  if (d.Head == d.Tail) d.Head = d.Tail = 0;
  if (got) *got = static_cast<Dword>(n);
  return kOk;
}

// Not logged, so polling for input leaves no trace in the log.
Status FT_GetQueueStatus(Handle h, Dword* count) {
  const int i = DeviceOf(h);
  if (count) *count = i < 0 ? 0 : static_cast<Dword>(gModel.Devices[i].Tail - gModel.Devices[i].Head);
  return i < 0 ? kInvalidHandle : kOk;
}
}
