// The one simulation clock. Every time-based component, driver and instrument
// reads time here, so a test can run the circuit on a virtual clock that stands
// still within a cycle and moves by a fixed step from one cycle to the next.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

// A local date and time to the millisecond, as the time and date components and
// the time switches read it.
struct TLocalDateTime {
  int Year = 1970;
  int Month = 1;  // 1..12
  int Day = 1;    // 1..31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
  int DayOfWeek = 5;  // 1 = Sunday .. 7 = Saturday
  std::tm Tm{};       // the same moment for the locale's formats
};

class IClock {
 public:
  virtual ~IClock() = default;
  // Performance counter: a signed 64-bit count, and its counts per second.
  virtual std::int64_t PerformanceCounter() const = 0;
  virtual std::int64_t PerformanceFrequency() const = 0;
  // Millisecond tick of the system; wraps at 32 bits, differences are taken unsigned.
  virtual std::uint32_t TickCount() const = 0;
  // Number of 50 ms timer periods elapsed.
  virtual std::uint64_t TimerTicks() const = 0;
  // Wall clock: milliseconds since 1970-01-01 00:00 UTC.
  virtual std::int64_t WallClockMs() const = 0;
  // The wall clock as local date and time. The conversion is made once per
  // wall-clock millisecond and thread, however many components read it.
  TLocalDateTime LocalNow() const;
  virtual void Sleep(std::uint32_t ms) = 0;
  // The sheet calls this once per cycle; the real clock ignores it.
  virtual void AdvanceCycle() {}
  // One pass of a driver's busy wait that ran no circuit cycle. Time otherwise
  // stands still within a cycle; this is the one exception, so that such a wait
  // ends on a virtual clock too. The real clock returns at once.
  virtual void Spin() {}
  // Where a clock whose counter moves only when the clock is moved keeps it; none
  // for one that must be asked. Every timed component reads the counter in every
  // cycle, through here without a call.
  virtual const std::int64_t* CounterCell() const { return nullptr; }
};

constexpr std::uint32_t TimerTickMs = 50;

// steady_clock in nanoseconds; frequency 1e9.
class TRealClock final : public IClock {
 public:
  std::int64_t PerformanceCounter() const override;
  std::int64_t PerformanceFrequency() const override;
  std::uint32_t TickCount() const override;
  std::uint64_t TimerTicks() const override;
  std::int64_t WallClockMs() const override;
  void Sleep(std::uint32_t ms) override;
};

// Time moves only in AdvanceCycle (or Advance), by a fixed number of nanoseconds,
// so every read within one cycle returns the same value. All three counters are
// derived from the same elapsed time and start at values a test may choose.
struct TVirtualClockStart {
  std::int64_t Counter = 0;
  std::uint32_t Tick = 0;
  std::uint64_t TimerTicks = 0;
  std::int64_t WallClockMs = 0;
};

class TVirtualClock final : public IClock {
 public:
  explicit TVirtualClock(std::int64_t nsPerCycle = 1'000'000, TVirtualClockStart start = {});

  std::int64_t PerformanceCounter() const override;
  std::int64_t PerformanceFrequency() const override;
  std::uint32_t TickCount() const override;
  std::uint64_t TimerTicks() const override;
  std::int64_t WallClockMs() const override;
  // Returns at once: tests never wait. What was asked for is summed for inspection.
  void Sleep(std::uint32_t ms) override;
  void AdvanceCycle() override;
  // Moves time by 100 microseconds.
  void Spin() override;
  const std::int64_t* CounterCell() const override { return &counter_; }

  void Advance(std::int64_t ns);
  // Moves the wall clock alone (a clock set back an hour, a jump across midnight);
  // the counters run on undisturbed.
  void ShiftWallClock(std::int64_t ms) { wallShiftMs_ += ms; }
  void SetNsPerCycle(std::int64_t ns) { nsPerCycle_ = ns; }
  std::int64_t NsPerCycle() const { return nsPerCycle_; }
  std::int64_t ElapsedNs() const { return elapsedNs_; }
  std::uint64_t Cycles() const { return cycles_; }
  std::uint64_t SleptMs() const { return sleptMs_; }

 private:
  std::int64_t nsPerCycle_;
  TVirtualClockStart start_;
  std::int64_t elapsedNs_ = 0;
  // start_.Counter + elapsedNs_, kept as the time moves.
  std::int64_t counter_;
  std::int64_t wallShiftMs_ = 0;
  std::uint64_t cycles_ = 0;
  std::uint64_t sleptMs_ = 0;
};

// The clock the program reads; the real one unless a test installed another.
IClock& Clock();
// Installs a clock (nullptr: the real one) and returns the one it replaces. Its
// frequency is read here, once.
IClock* SetClock(IClock* clock);

// Installs a virtual clock for the lifetime of the scope (one test).
class TVirtualClockScope {
 public:
  explicit TVirtualClockScope(std::int64_t nsPerCycle = 1'000'000, TVirtualClockStart start = {});
  ~TVirtualClockScope();
  TVirtualClockScope(const TVirtualClockScope&) = delete;
  TVirtualClockScope& operator=(const TVirtualClockScope&) = delete;
  TVirtualClock& operator*() { return clock_; }
  TVirtualClock* operator->() { return &clock_; }

 private:
  TVirtualClock clock_;
  IClock* previous_;
};

namespace clock_internal {
// The installed clock; none for the real one.
extern std::atomic<IClock*> installed;
// The installed clock's counts per second, taken when it is installed (a clock's
// frequency never changes): every timed component reads it in every cycle.
extern std::atomic<std::int64_t> frequency;
// The installed clock's CounterCell.
extern std::atomic<const std::int64_t*> counterCell;
std::int64_t RealCounter();
}  // namespace clock_internal

// The names the ported code calls; timed components read the first two in every cycle.
inline std::int64_t QueryPerformanceCounter() {
  if (const std::int64_t* cell = clock_internal::counterCell.load(std::memory_order_acquire)) return *cell;
  const IClock* c = clock_internal::installed.load(std::memory_order_acquire);
  return c ? c->PerformanceCounter() : clock_internal::RealCounter();
}
inline std::int64_t QueryPerformanceFrequency() { return clock_internal::frequency.load(std::memory_order_relaxed); }
std::uint32_t GetTickCount();
void Sleep(std::uint32_t ms);
// The local calendar time of a wall-clock reading (tm_gmtoff: seconds east of UTC).
std::tm LocalTimeOf(std::int64_t wallClockMs);
TLocalDateTime LocalDateTimeOf(std::int64_t wallClockMs);
// The wall-clock reading of a local date and time (month 1..12), for a virtual
// clock's start; a time that daylight saving skips is taken as the system does.
std::int64_t WallClockMsOfLocal(int year, int month, int day, int hour, int minute, int second,
                                int millisecond = 0);
