// The instrument drivers' cycles allocate nothing on the main thread once they
// run, with their devices answering all the time (each a scripted device that
// plays its bytes over and over), and with silent devices their waits stay
// within the waits their protocols prescribe. Operator new is counted here.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "InstrumentFixtures.h"
#include "testsupport/platform/QuietSerialDevice.h"

namespace {
std::atomic<long> gMainThreadNews{0};
const std::thread::id gMainThread = std::this_thread::get_id();

void* CountedAllocate(std::size_t n) {
  if (std::this_thread::get_id() == gMainThread) gMainThreadNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return CountedAllocate(n); }
void* operator new[](std::size_t n) { return CountedAllocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return CountedAllocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A device that always has the next `chunk` bytes of its script waiting (none
// when silent), takes every write, and never wakes the event thread for input.
class TScriptedDevice : public TQuietSerialDevice {
 public:
  TScriptedDevice(std::string script, int chunk) : script_(std::move(script)), chunk_(chunk) {}
  int ReadSome(std::uint8_t* buffer, int count) override {
    if (script_.empty()) return 0;
    const int n = std::min(count, chunk_);
    for (int i = 0; i < n; ++i) {
      buffer[i] = static_cast<std::uint8_t>(script_[at_]);
      at_ = (at_ + 1) % script_.size();
    }
    return n;
  }
  int WriteSome(const std::uint8_t*, int count) override {
    written_ += count;
    return count;
  }
  int InQueue() override { return script_.empty() ? 0 : chunk_; }
  void Purge(bool, bool) override {}
  long Written() const { return written_; }

 private:
  std::string script_;
  int chunk_;
  std::size_t at_ = 0;
  std::atomic<long> written_{0};
};

class TScriptedBackend : public ISerialBackend {
 public:
  std::string Script;
  int Chunk = 1;
  TScriptedDevice* Last = nullptr;
  std::unique_ptr<ISerialDevice> Open(const std::string&, int& error) override {
    error = 0;
    auto d = std::make_unique<TScriptedDevice>(Script, Chunk);
    Last = d.get();
    return d;
  }
};

struct TDriverCase {
  const char* Class;
  std::string Script;
  int Chunk;
  // An output pin toggled every cycle (port, pin), or -1.
  int TogglePort = -1;
  int TogglePin = -1;
};

const TDriverCase kCases[] = {
    {"TLCR4080", "CDAPA12345000000 56785432120000000000\r\n", 39},
    {"TAN80",
     "\x02"
     "AN090100001234\r",
     16},
    {"TWettersensor", std::string("\x02\x7F\x0D\x0E\x0F\x08\x09\x03", 8), 1},
    {"THT_Temp16", "I00000128AB3C0D1E2F\rV01FF38\rI000001AAAAAAAAAAAA\rV010190\r", 9},
    {"THT_Feuchte", "  V020FA0\rV01FF38\r", 5},
    {"THT_Wetter", "V028000\rV0947C35000\rV048000\r", 7},
    {"TP500", "12.3\r\n", 1},
    {"TMotech_LPS305", "12.50\r\n3.30\r\n72\r\nOK\r\n", 5, 0, 0},
    {"TVoltcraft_Digi35CPU", "", 1, 0, 0},
    {"TVoltcraft_MXG9810A", "   12.3456KHzA 01FRQH  \r", 24},
};

class InstrumentAllocation : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    MapCom(9, "scripted");
    previous_ = SetSerialBackend(&Backend);
  }
  void TearDown() override {
    SetSerialBackend(previous_);
    InstrumentTest::TearDown();
  }
  std::unique_ptr<TSerialInterface> Make(const char* cls) {
    std::unique_ptr<TSerialInterface> driver = CreateObjectAs<TSerialInterface>(cls);
    if (!driver) return nullptr;
    // A wait runs cycles of the circuit, as on a sheet: here each moves the clock on.
    for (auto& p : driver->Ports) p->OnWait = [] { ::Clock().AdvanceCycle(); };
    if (auto* w = dynamic_cast<TWettersensor*>(driver.get())) w->SetCode(127);
    driver->SetComPort(9);
    return driver;
  }
  TScriptedBackend Backend;

 private:
  ISerialBackend* previous_ = nullptr;
};

TEST_F(InstrumentAllocation, AnsweringDevicesCostTheCyclesNoAllocation) {
  for (const TDriverCase& c : kCases) {
    SCOPED_TRACE(c.Class);
    TVirtualClockScope clock(1'000'000);
    Backend.Script = c.Script;
    Backend.Chunk = c.Chunk;
    auto d = Make(c.Class);
    ASSERT_TRUE(d);
    d->SimStart();
    ASSERT_TRUE(d->GetComm().Connected());
    TPin* toggled =
        c.TogglePort >= 0
            ? d->Ports[static_cast<std::size_t>(c.TogglePort)]->Pins[static_cast<std::size_t>(c.TogglePin)].get()
            : nullptr;
    const auto cycle = [&](int i) {
      if (toggled) toggled->SetValue(1 + (i & 1));
      d->MachEsJetzt();
      clock->AdvanceCycle();
      if (i % 100 == 0) Timers.Advance(1000);
    };
    for (int i = 0; i < 10; ++i) cycle(i);
    const long written = Backend.Last->Written();
    const long before = gMainThreadNews.load();
    ASSERT_GT(before, 0) << "the counting operator new is in use";
    for (int i = 10; i < 1010; ++i) cycle(i);
    EXPECT_EQ(gMainThreadNews.load() - before, 0);
    EXPECT_GT(Backend.Last->Written() + (c.Script.empty() ? 0 : 1), written) << "the driver talked";
    d->SimStop();
  }
}

TEST_F(InstrumentAllocation, SilentDevicesWaitOnlyTheirProtocolsWaits) {
  // The wait each cycle may cost when nothing answers: the dual supply's
  // status query waits 150 ms every other cycle; the others never wait.
  struct TCase {
    const char* Class;
    double MaxWaitPerCycleMs;
  } cases[] = {{"TLCR4080", 0},
               {"TAN80", 0},
               {"TWettersensor", 0},
               {"THT_Temp16", 0},
               {"THT_Feuchte", 0},
               {"THT_Wetter", 0},
               {"TP500", 0},
               {"TMotech_LPS305", 75.1},
               {"TVoltcraft_Digi35CPU", 0},
               {"TVoltcraft_MXG9810A", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class);
    TVirtualClockScope clock(1'000'000);
    Backend.Script.clear();
    auto d = Make(c.Class);
    ASSERT_TRUE(d);
    d->SimStart();
    const std::int64_t start = clock->ElapsedNs();
    for (int i = 0; i < 1000; ++i) {
      d->MachEsJetzt();
      clock->AdvanceCycle();
      if (i % 100 == 0) Timers.Advance(1000);
    }
    const double waitedMs = static_cast<double>(clock->ElapsedNs() - start - 1000 * clock->NsPerCycle()) / 1e6;
    EXPECT_LE(waitedMs, 1000 * c.MaxWaitPerCycleMs);
    if (c.MaxWaitPerCycleMs > 0) {
      EXPECT_GE(waitedMs, 1000 * 75.0) << "the queries wait as prescribed";
    }
    d->SimStop();
  }
}

}  // namespace
