// The byte-protocol modules' cycles allocate nothing on the main thread and
// wait no longer than they should: operator new is counted while each driver runs 1,000 cycles
// after ten warm-up cycles against a device that answers every request (and
// sends on its own where the module does); against a silent device the
// virtual time waited and slept in 1,000 cycles stays within the drivers' own
// waits.
#include "testsupport/platform/CountingNew.h"

#include <array>
#include <mutex>
#include <string_view>

#include "FastSerialIoTest.h"
#include "SerialIoFixtures.h"
#include "hardware/boards/Vendor.h"
#include "hardware/modules/IO_DLP.h"
#include "hardware/modules/IO_SerialModules.h"
#include "hardware/modules/IO_TextLines.h"
#include "testsupport/platform/QuietSerialDevice.h"

namespace {

// Answers each request at once from a fixed ring; a module that reports on its
// own gets its frame whenever nothing waits.
class TModuleDevice : public TRingSerialDevice {
 public:
  std::string_view Spontaneous;

  int WriteSome(const std::uint8_t* d, int count) override {
    std::lock_guard lock(Mutex);
    const auto at = [&](int i) -> int { return i < count ? d[i] : -1; };
    ++Requests;
    const std::string_view dlpReads = "ZXCVBNM,";
    if (count == 1 && (at(0) == ':' || at(0) == ';')) Put({0x01, 0x2C});
    else if (count == 1 && dlpReads.find(static_cast<char>(at(0))) != std::string_view::npos) Put({0x03, 0xFF});
    else if (count == 1 && at(0) >= 'a' && at(0) <= 'c') Put({0x5A});
    else if (count == 3 && at(0) == 'c' && at(1) == '0') Put({0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0});
    else if ((count == 5 || count == 4) && at(0) == 'c' && at(1) == '1') Put({0, 0, 0, 0, 0, 0});
    else if (count == 3 && at(0) == 'D' && at(1) == '0') Put("  12.34567kHz \r");
    else if (count == 4 && at(0) == 'h') Put("12.5/7\n");
    else if (count == 2 && (at(0) == 0xC9 || at(0) == 0xC5)) Put({0x81, 0x02, 0x00});
    else if (count == 3 && (at(0) == 0xCA || at(0) == 0xC6)) Put({0x81, 0x18, 0x02, 0x00});
    return count;
  }
  int InQueue() override {
    std::lock_guard lock(Mutex);
    if (Queued() == 0) Put(Spontaneous);
    return Queued();
  }
};

// Never answers, never sends: every read finds nothing.
class TSilentDevice : public TQuietSerialDevice {
 public:
  int ReadSome(std::uint8_t*, int) override { return 0; }
  int WriteSome(const std::uint8_t*, int count) override { return count; }
  int InQueue() override { return 0; }
  void Purge(bool, bool) override {}
};

class TModuleBackend : public ISerialBackend {
 public:
  std::string_view Spontaneous;
  bool Silent = false;
  std::unique_ptr<ISerialDevice> Open(const std::string&, int& error) override {
    error = 0;
    if (Silent) return std::make_unique<TSilentDevice>();
    auto d = std::make_unique<TModuleDevice>();
    d->Spontaneous = Spontaneous;
    Last = d.get();
    return d;
  }
  TModuleDevice* Last = nullptr;
};

class SerialModulesAlloc : public FastSerialIoTest {
 protected:
  void SetUp() override {
    FastSerialIoTest::SetUp();
    RegisterVendorDrivers(ClassRegistry());
  }
};

const std::string_view kIr365 = std::string_view("\x00\x01\x00\x00\x0E\x0B\x00\x00\x00\x01\x00\x00\x00\xE0", 14);
const std::string_view kSla1 = std::string_view("\x02\x01\x00\x00\x10\x10\x27\x00\x00\x03", 10);

const struct {
  const char* Class;
  std::string_view Spontaneous;
  // Least requests in the 1,000 cycles.
  long Requests;
} kDrivers[] = {
    {"TAD210", {}, 100},
    {"TWR64", {}, 100},
    {"TRD30", "\x85\x45", 0},
    {"TRelInt", {}, 100},
    {"TIR365RF", kIr365, 0},
    {"THTronic_BT_Modul", {}, 100},
    {"THTronic_HB627", {}, 100},
    {"THTronic_HB628", {}, 100},
    {"TELV_SLA1", kSla1, 0},
    {"TDLP_IO8", {}, 100},
    {"TDLP_IOR4", {}, 100},
    {"TChromoFlex", {}, 50},
    {"TBK1856D", "", 100},
    {"TIBP", {}, 100},
    {"TUserInterface", "1\\2\r\n", 0},
    {"TFT_Intelligent", {}, 10},
    {"TFT_IntelligentExtension", {}, 10},
    {"TRavar_USB_IO24", {}, 100},
    {"TK8056", {}, 100},
};

TEST_F(SerialModulesAlloc, ThousandAnsweredCyclesAllocateNothing) {
  for (const auto& k : kDrivers) {
    SCOPED_TRACE(k.Class);
    TVirtualClockScope clock(1'000'000);
    TModuleBackend backend;
    backend.Spontaneous = k.Spontaneous;
    ISerialBackend* previous = SetSerialBackend(&backend);
    MapCom(3, "answering");
    auto d = Make(k.Class);
    static_cast<TSerialInterface&>(*d).SetComPort(3);
    d->SimStart();
    ASSERT_NE(backend.Last, nullptr);
    // The drivers' waits run the circuit; the toolkit's own event loop is not theirs to count.
    for (auto& p : d->Ports) p->NoMessagePump = true;
    // Outputs that change now and then.
    const auto cycle = [&](int i) {
      for (int o = 0; o < d->NumOutputs; ++o) d->SetPinValue(o, (i / 7 + o) % 2 ? 5.0L : 0.0L);
      d->MachEsJetzt();
      clock->AdvanceCycle();
    };
    for (int i = 0; i < 10; ++i) cycle(i);
    const long requests = backend.Last->Requests;
    const long before = gThreadNews;
    for (int i = 10; i < 1010; ++i) cycle(i);
    EXPECT_EQ(gThreadNews - before, 0);
    EXPECT_GE(backend.Last->Requests - requests, k.Requests);
    d->SimStop();
    d.reset();
    ClearComPortTable();
    SetSerialBackend(previous);
  }
}

TEST_F(SerialModulesAlloc, SilentDevicesWaitOnlyWhatTheDriversPrescribe) {
  // Virtual milliseconds a driver may wait or sleep per cycle against a silent
  // device with steady outputs: only the counter's display request waits.
  const struct {
    const char* Class;
    std::int64_t MsPerCycle;
  } cases[] = {{"TAD210", 0},
               {"TWR64", 0},
               {"TRD30", 0},
               {"TRelInt", 0},
               {"TIR365RF", 0},
               {"THTronic_BT_Modul", 0},
               {"THTronic_HB627", 0},
               {"THTronic_HB628", 0},
               {"TELV_SLA1", 0},
               {"TDLP_IO8", 0},
               {"TDLP_IOR4", 0},
               {"TChromoFlex", 0},
               {"TBK1856D", 100},
               {"TIBP", 0},
               {"TUserInterface", 0},
               {"TFT_Intelligent", 0},
               {"TFT_IntelligentExtension", 0},
               {"TRavar_USB_IO24", 0},
               {"TK8056", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Class);
    TVirtualClockScope clock(1'000'000);
    TModuleBackend backend;
    backend.Silent = true;
    ISerialBackend* previous = SetSerialBackend(&backend);
    MapCom(3, "silent");
    auto d = Make(c.Class);
    static_cast<TSerialInterface&>(*d).SetComPort(3);
    d->SimStart();
    const std::int64_t elapsed = clock->ElapsedNs();
    const std::uint64_t slept = clock->SleptMs();
    for (int i = 0; i < 1000; ++i) {
      d->MachEsJetzt();
      clock->AdvanceCycle();
    }
    const std::int64_t waitedMs =
        (clock->ElapsedNs() - elapsed) / 1'000'000 - 1000 + static_cast<std::int64_t>(clock->SleptMs() - slept);
    // The H-TRONIC modules restart after 5 s of silence; 1,000 cycles of 1 ms stay below it.
    EXPECT_LE(waitedMs, c.MsPerCycle * 1000 + c.MsPerCycle);
    EXPECT_GE(waitedMs, c.MsPerCycle * 1000);
    d->SimStop();
    d.reset();
    ClearComPortTable();
    SetSerialBackend(previous);
  }
}

}  // namespace
