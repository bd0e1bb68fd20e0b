// The IO-Warrior library as the drivers call it: chips with product ids, the
// first one's handle from the open call, a queue of input reports per chip
// that non-blocking reads take from (0 when it is empty), and every write
// logged with its report.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "hardware/boards/IowKitExports.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

using fakevendor::EndLine;
using fakevendor::Log;
using fakevendor::LogBytes;

namespace {

using Ulong = unsigned long;
constexpr int kChips = 8;
constexpr int kReports = 64;
constexpr int kReportSize = 8;

struct TChip {
  std::int32_t ProductId = 0;
  std::uint8_t Reports[kReports][kReportSize] = {};
  int Lengths[kReports] = {};
  int Head = 0, Tail = 0;
};

struct TModel {
  TChip Chips[kChips];
  int Count = 0;
  std::int32_t Repeat = 0;  // an empty queue gives its last report again
};
TModel gModel;
char gTokens[kChips];

int ChipOf(void* h) {
  const char* p = static_cast<const char*>(h);
  return p >= gTokens && p < gTokens + gModel.Count ? static_cast<int>(p - gTokens) : -1;
}

}  // namespace

void FakeModelReset() { gModel = TModel{}; }

int FakeModelScript(const char* key, const void* data, int length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (!std::strcmp(key, "chip")) {
    if (length != 4 || gModel.Count >= kChips) return 0;
    std::memcpy(&gModel.Chips[gModel.Count++].ProductId, data, 4);
    return 1;
  }
  if (!std::strcmp(key, "repeat")) {
    if (length != 4) return 0;
    std::memcpy(&gModel.Repeat, data, 4);
    return 1;
  }
  if (!std::strcmp(key, "report")) {
    // The chip's index, then one report.
    if (length < 2 || length > kReportSize + 1 || bytes[0] >= kChips) return 0;
    TChip& c = gModel.Chips[bytes[0]];
    if (c.Tail >= kReports) return 0;
    std::memcpy(c.Reports[c.Tail], bytes + 1, static_cast<std::size_t>(length - 1));
    c.Lengths[c.Tail++] = length - 1;
    return 1;
  }
  return 0;
}

extern "C" {

// The library opens its chips when it is bound, before a test can name them:
// the first chip's handle stands for whichever chip is scripted first.
void* IowKitOpenDevice() {
  Log("IowKitOpenDevice");
  EndLine();
  return &gTokens[0];
}

void IowKitCloseDevice(void* h) {
  const char* p = static_cast<const char*>(h);
  Log("IowKitCloseDevice %d", p >= gTokens && p < gTokens + kChips ? static_cast<int>(p - gTokens) : -1);
  EndLine();
}

Ulong IowKitWrite(void* h, Ulong pipe, char* buffer, Ulong length) {
  Log("IowKitWrite %d %lu", ChipOf(h), pipe);
  LogBytes(buffer, static_cast<std::uint32_t>(std::min<Ulong>(length, 64)));
  EndLine();
  return ChipOf(h) < 0 ? 0 : length;
}

Ulong IowKitReadNonBlocking(void* h, Ulong pipe, char* buffer, Ulong length) {
  const int i = ChipOf(h);
  if (i < 0 || pipe != 0) return 0;
  TChip& c = gModel.Chips[i];
  if (c.Head == c.Tail) {
    if (!gModel.Repeat || c.Tail == 0) return 0;
    --c.Head;
  }
  const Ulong n = std::min<Ulong>(length, static_cast<Ulong>(c.Lengths[c.Head]));
  std::memcpy(buffer, c.Reports[c.Head], n);
  ++c.Head;
  return n;
}

Ulong IowKitRead(void* h, Ulong pipe, char* buffer, Ulong length) {
  return IowKitReadNonBlocking(h, pipe, buffer, length);
}
int IowKitReadImmediate(void*, std::uint32_t*) { return 0; }
Ulong IowKitGetNumDevs() { return static_cast<Ulong>(gModel.Count); }

void* IowKitGetDeviceHandle(Ulong n) {
  return n >= 1 && n <= static_cast<Ulong>(gModel.Count) ? &gTokens[n - 1] : nullptr;
}

int IowKitSetLegacyOpenMode(Ulong) { return 1; }
Ulong IowKitGetProductId(void* h) {
  const int i = ChipOf(h);
  return i < 0 ? 0 : static_cast<Ulong>(gModel.Chips[i].ProductId);
}
Ulong IowKitGetRevision(void*) { return 0; }
void* IowKitGetThreadHandle(void*) { return nullptr; }
int IowKitGetSerialNumber(void*, wchar_t*) { return 0; }
int IowKitSetTimeout(void* h, Ulong ms) {
  Log("IowKitSetTimeout %d %lu", ChipOf(h), ms);
  EndLine();
  return 1;
}
int IowKitSetWriteTimeout(void*, Ulong) { return 1; }
int IowKitCancelIo(void*, Ulong) { return 1; }
const char* IowKitVersion() { return "fake"; }
}
