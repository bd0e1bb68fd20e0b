// The Orvik and SENDRA drivers' cycles on the main thread allocate nothing
// while fake modules answer every request, and with every module silent their
// cycles never wait: only the starts sleep, as long as the protocol prescribes.
// Its own program: it replaces the global operator new to count the main
// thread's allocations inside the drivers' steps.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "OrvikFixtures.h"

namespace {
std::atomic<long> gMainNews{0};
thread_local bool tCounting = false;

void* Allocate(std::size_t n) {
  if (tCounting) gMainNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// What a module answers to one request; the answer is queued without counting.
using TAnswer = std::function<std::vector<std::uint8_t>(const std::uint8_t*, int)>;

struct TModuleRow {
  const char* Name;
  std::function<std::unique_ptr<TSerialInterface>()> Make;
  TAnswer Answer;
  // What the start may sleep (ms) and spin (ms of waiting for a line).
  std::uint64_t StartSleepMs;
  std::uint64_t StartSpinMs;
};

std::vector<std::uint8_t> ValueLine() {
  std::string line;
  for (int i = 0; i < 16; ++i) line += "K" + std::to_string(i) + (i % 2 ? ";EIN;" : ";21.5;");
  line.resize(200, ' ');
  line += "\n";
  return {line.begin(), line.end()};
}

std::vector<TModuleRow> Rows(bool answering) {
  const auto sized = [answering](std::size_t request, std::size_t answer) -> TAnswer {
    return [=](const std::uint8_t*, int n) {
      return answering && static_cast<std::size_t>(n) == request ? std::vector<std::uint8_t>(answer, 0x11)
                                                                 : std::vector<std::uint8_t>{};
    };
  };
  const std::vector<std::uint8_t> line = ValueLine();
  return {
      {"FREQ", [] { return std::make_unique<TNelmorFreq>(); }, sized(10, 33), 100, 0},
      {"HALVEK", [] { return std::make_unique<TNelmor_Multi>(); }, sized(7, 15), 100, 0},
      {"ZIMTAK", [] { return std::make_unique<TNelmor_Incr>(); }, sized(5, 21), 100, 0},
      {"SENDRA", [] { return std::make_unique<TNelmor_SENDRA>(); },
       [answering, line](const std::uint8_t* data, int n) {
         if (!answering || n != kSendraFrameSize) return std::vector<std::uint8_t>{};
         if (data[0] == 'B') return line;
         return std::vector<std::uint8_t>{'O', 'K', '\r', '\n'};
       },
       // With Auto-Upload: the two pauses of the upload; silent, the first frame's line wait.
       600, answering ? 0u : 2000u},
  };
}

class OrvikAllocation : public OrvikRigTest {
 protected:
  // Starts the driver behind a module that answers as the row says.
  std::unique_ptr<TSerialInterface> Run(const TModuleRow& row, TFakeSerialLine*& line) {
    line = &FakeCom(3);
    line->With([&](TFakeSerialLine& l) {
      l.Log.reserve(1 << 20);
      l.Out.reserve(1 << 22);
      l.Responder = [answer = row.Answer](TFakeSerialLine& self, const std::uint8_t* data, int n) {
        const bool was = tCounting;
        tCounting = false;
        for (std::uint8_t b : answer(data, n)) self.In.push_back(b);
        tCounting = was;
      };
      return 0;
    });
    std::unique_ptr<TSerialInterface> d = row.Make();
    d->SetComPort(3);
    d->SimStart();
    return d;
  }
  void Cycles(TSerialInterface& d, int n) {
    for (int i = 0; i < n; ++i) {
      clock_->AdvanceCycle();
      tCounting = true;
      d.MachEsJetzt();
      tCounting = false;
    }
  }
};

TEST_F(OrvikAllocation, AnsweredCyclesAllocateNothingOnTheMainThread) {
  for (const TModuleRow& row : Rows(true)) {
    TFakeSerialLine* line = nullptr;
    std::unique_ptr<TSerialInterface> d = Run(row, line);
    const auto out = [line] { return line->With([](TFakeSerialLine& l) { return l.Out.size(); }); };
    const std::size_t started = out();
    Cycles(*d, 10);
    const std::size_t warm = out();
    const long before = gMainNews.load();
    Cycles(*d, 1000);
    EXPECT_EQ(gMainNews.load() - before, 0) << row.Name;
    EXPECT_GT(out() - warm, 20 * (warm - started)) << row.Name << ": requests and answers kept going";
    d->SimStop();
    line->With([](TFakeSerialLine& l) { return l.Responder = nullptr, 0; });
  }
}

TEST_F(OrvikAllocation, SilentModulesNeverMakeTheCycleWait) {
  for (const TModuleRow& row : Rows(false)) {
    const std::uint64_t slept = clock_->SleptMs();
    const std::int64_t elapsed = clock_->ElapsedNs();
    TFakeSerialLine* line = nullptr;
    std::unique_ptr<TSerialInterface> d = Run(row, line);
    EXPECT_EQ(clock_->SleptMs() - slept, row.StartSleepMs) << row.Name;
    // The line wait spins the clock in steps of 0.1 ms up to just past its 2000 ms.
    const std::int64_t spun = (clock_->ElapsedNs() - elapsed) / 1'000'000;
    EXPECT_GE(spun, static_cast<std::int64_t>(row.StartSpinMs)) << row.Name;
    EXPECT_LE(spun, static_cast<std::int64_t>(row.StartSpinMs) + 1) << row.Name;
    const std::uint64_t sleptBefore = clock_->SleptMs();
    const std::int64_t before = clock_->ElapsedNs();
    Cycles(*d, 1000);
    EXPECT_EQ(clock_->SleptMs(), sleptBefore) << row.Name;
    EXPECT_EQ(clock_->ElapsedNs() - before, 1000 * clock_->NsPerCycle()) << row.Name << ": no wait inside a cycle";
    d->SimStop();
  }
}

}  // namespace
