// The ROBO Interface library as the driver calls it: a list of interfaces
// with their names, opening one, and a transfer area the fake owns. Once
// asked to ("churn"), a thread of the fake keeps changing the extension
// inputs and the timers while the area runs, as the real library's exchange
// with the interface does; it touches the area only with single aligned
// accesses, as the driver does.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "hardware/boards/FTLibExports.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

using fakevendor::EndLine;
using fakevendor::Log;

namespace {

constexpr int kDevices = 4;
// One area serves every interface. Its alignment puts the 16-bit timers on even addresses, as
// atomic_ref requires.
alignas(16) std::uint8_t gArea[512];
char gTokens[kDevices];
char gLongNames[kDevices][32] = {"ROBO Interface", "ROBO I/O Extension", "ROBO RF Data Link", "ROBO Interface"};
char gShortName[] = "ROBO IF";

struct TModel {
  std::int32_t Count = 1;
  std::int32_t OpenResult = 0;
  std::int32_t Churn = 0;
};
TModel gModel;

class TChurn {
 public:
  void Start() {
    // Assigning to a std::thread that is still joinable ends the program, so an earlier run is
    // joined first.
    Stop();
    // Set before the thread exists, or its loop could see false and end at once.
    run_.store(true);
    thread_ = std::thread([this] {
      std::uint16_t n = 0;
      while (run_.load(std::memory_order_relaxed)) {
        ++n;
        // In round 5 bytes 1 to 3 become 6, 7 and 8; the cast wraps them past 255.
        for (std::size_t i = 1; i <= 3; ++i)
          std::atomic_ref<std::uint8_t>(gArea[i]).store(static_cast<std::uint8_t>(n + i), std::memory_order_relaxed);
        // Six 16-bit timers from offset 0x30 to 0x3A. Timer t changes every 2^t rounds: n = 40
        // gives 40, 20, 10, 5, 2, 1.
        for (std::size_t t = 0; t < 6; ++t)
          std::atomic_ref<std::uint16_t>(*reinterpret_cast<std::uint16_t*>(gArea + 0x30 + 2 * t))
              .store(static_cast<std::uint16_t>(n >> t), std::memory_order_relaxed);
        std::this_thread::yield();
      }
    });
  }
  // May be called when nothing runs. Because it joins, the thread writes nothing to the area after
  // it returns.
  void Stop() {
    run_.store(false);
    if (thread_.joinable()) thread_.join();
  }
  // Destroying a joinable std::thread would terminate the process.
  ~TChurn() { Stop(); }

 private:
  std::atomic<bool> run_{false};
  std::thread thread_;
};
TChurn gChurn;

// Depends on the scripted count, not on whether the interface was opened: lowering the count makes
// the later handles unknown.
int DeviceOf(void* h) {
  const char* p = static_cast<const char*>(h);
  return p >= gTokens && p < gTokens + gModel.Count ? static_cast<int>(p - gTokens) : -1;
}

}  // namespace

void FakeModelReset() {
  // The thread must end before the area is cleared, or it could write over the zeros.
  gChurn.Stop();
  gModel = TModel{};
  std::memset(gArea, 0, sizeof gArea);
}

int FakeModelScript(const char* key, const void* data, int length) {
  auto number = [&](auto& field) { return fakevendor::ScriptWord(data, length, field) ? 1 : 0; };
  if (!std::strcmp(key, "count")) return number(gModel.Count) && gModel.Count >= 0 && gModel.Count <= kDevices;
  if (!std::strcmp(key, "openresult")) return number(gModel.OpenResult);
  if (!std::strcmp(key, "churn")) return number(gModel.Churn);
  return 0;
}

extern "C" {

long InitFtLib() {
  Log("InitFtLib");
  EndLine();
  return 0;
}
long CloseFtLib() { return 0; }
long InitFtUsbDeviceList() {
  Log("InitFtUsbDeviceList");
  EndLine();
  return 0;
}
unsigned GetAnzFtUsbDevice() {
  Log("GetAnzFtUsbDevice");
  EndLine();
  return static_cast<unsigned>(gModel.Count);
}
unsigned GetNumFtUsbDevice() {
  Log("GetNumFtUsbDevice");
  EndLine();
  return static_cast<unsigned>(gModel.Count);
}
void* GetFtUsbDeviceHandle(unsigned char n) {
  Log("GetFtUsbDeviceHandle %u", n);
  EndLine();
  return n < gModel.Count ? &gTokens[n] : nullptr;
}
long OpenFtUsbDevice(void* h) {
  Log("OpenFtUsbDevice %d", DeviceOf(h));
  EndLine();
  // An unknown handle gives -1 whatever result is scripted.
  return DeviceOf(h) < 0 ? -1 : gModel.OpenResult;
}
long CloseFtDevice(void* h) {
  Log("CloseFtDevice %d", DeviceOf(h));
  EndLine();
  return 0;
}
long StartFtTransferArea(void* h, void* events) {
  Log("StartFtTransferArea %d %s", DeviceOf(h), events ? "events" : "0");
  EndLine();
  // The setting is read only here, so changing it while the area runs takes effect at the next
  // start.
  if (gModel.Churn) gChurn.Start();
  return 0;
}
long StopFtTransferArea(void* h) {
  // Joined before the call is logged, so the area is at rest by the time the driver gets control
  // back.
  gChurn.Stop();
  Log("StopFtTransferArea %d", DeviceOf(h));
  EndLine();
  return 0;
}
void* GetFtTransferAreaAddress(void* h) {
  Log("GetFtTransferAreaAddress %d", DeviceOf(h));
  EndLine();
  return DeviceOf(h) < 0 ? nullptr : gArea;
}
// Takes the entry point's name so the log shows which of the two spellings the driver called.
static long DistanceMode(const char* name, void* h, long a, long b, long c, long d, long e, long f, long g) {
  Log("%s %d %ld %ld %ld %ld %ld %ld %ld", name, DeviceOf(h), a, b, c, d, e, f, g);
  EndLine();
  return 0;
}
long SetDistanceSensorMode(void* h, long a, long b, long c, long d, long e, long f, long g) {
  return DistanceMode("SetDistanceSensorMode", h, a, b, c, d, e, f, g);
}
long SetFtDistanceSensorMode(void* h, long a, long b, long c, long d, long e, long f, long g) {
  return DistanceMode("SetFtDistanceSensorMode", h, a, b, c, d, e, f, g);
}
char* GetFtShortNameStrg(void*) { return gShortName; }
char* GetFtLongNameStrg(void* h) {
  const int i = DeviceOf(h);
  return i < 0 ? nullptr : gLongNames[i];
}
}
