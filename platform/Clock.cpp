/*
 * Supplies the program's time, either from the machine's clocks or from a virtual clock that moves
 * only when told to. Readers go through atomics that SetClock fills: the installed clock, its
 * frequency and, if it has one, the address of its counter. The virtual clock derives its readings
 * from one sum of elapsed nanoseconds, so they stay in step. The remaining functions convert
 * between wall-clock milliseconds and local calendar time.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Built on first use, so it is ready even for a caller that runs during static initialisation.
TRealClock& RealClock() {
  static TRealClock clock;
  return clock;
}

}  // namespace

// Driver threads read the clock too; installing happens only in tests, between runs.
std::atomic<IClock*> clock_internal::installed{nullptr};
std::int64_t clock_internal::RealCounter() { return SteadyNs(); }

// The real clock's, until another is installed.
std::atomic<std::int64_t> clock_internal::frequency{kNanosecondsPerSecond};
std::atomic<const std::int64_t*> clock_internal::counterCell{nullptr};

std::int64_t TRealClock::PerformanceCounter() const { return SteadyNs(); }
std::int64_t TRealClock::PerformanceFrequency() const { return kNanosecondsPerSecond; }
std::uint32_t TRealClock::TickCount() const { return static_cast<std::uint32_t>(SteadyNs() / 1'000'000); }
std::uint64_t TRealClock::TimerTicks() const {
  return static_cast<std::uint64_t>(SteadyNs() / (std::int64_t{TimerTickMs} * 1'000'000));
}
std::int64_t TRealClock::WallClockMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
void TRealClock::Sleep(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TVirtualClock::TVirtualClock(std::int64_t nsPerCycle, TVirtualClockStart start)
    : nsPerCycle_(nsPerCycle), start_(start), counter_(start.Counter) {}

std::int64_t TVirtualClock::PerformanceCounter() const { return counter_; }
std::int64_t TVirtualClock::PerformanceFrequency() const { return 1'000'000'000; }
// A start tick of 4294967295 reads 0 after 1 ms. Parts of a millisecond are cut off, so 999999 ns
// elapsed still add nothing.
std::uint32_t TVirtualClock::TickCount() const {
  // Unsigned arithmetic wraps at 32 bits as the system tick does.
  return start_.Tick + static_cast<std::uint32_t>(static_cast<std::uint64_t>(elapsedNs_ / 1'000'000));
}
std::uint64_t TVirtualClock::TimerTicks() const {
  return start_.TimerTicks + static_cast<std::uint64_t>(elapsedNs_ / (std::int64_t{TimerTickMs} * 1'000'000));
}
std::int64_t TVirtualClock::WallClockMs() const {
  return start_.WallClockMs + wallShiftMs_ + elapsedNs_ / 1'000'000;
}
void TVirtualClock::Sleep(std::uint32_t ms) { sleptMs_ += ms; }
void TVirtualClock::AdvanceCycle() {
  Advance(nsPerCycle_);
  // Counts whole cycles only; time moved by Advance or Spin leaves it alone.
  ++cycles_;
}
void TVirtualClock::Advance(std::int64_t ns) {
  elapsedNs_ += ns;
  // Stored rather than computed on reading, because CounterCell hands out its address and readers
  // look there without a call.
  counter_ = start_.Counter + elapsedNs_;
}
void TVirtualClock::Spin() { Advance(100'000); }

IClock& Clock() {
  // Pairs with the exchange in SetClock, so a reader that sees the new pointer also sees the
  // clock's finished state.
  IClock* c = clock_internal::installed.load(std::memory_order_acquire);
  return c ? *c : RealClock();
}

IClock* SetClock(IClock* clock) {
  clock_internal::frequency.store((clock ? *clock : RealClock()).PerformanceFrequency(), std::memory_order_relaxed);
  // No reader takes the old clock's cell once the new clock is in.
  clock_internal::counterCell.store(nullptr, std::memory_order_release);
  IClock* previous = clock_internal::installed.exchange(clock, std::memory_order_acq_rel);
  // Set last, so that a cell is published only once its clock is installed. Until then readers
  // find none and ask the installed clock through a call.
  clock_internal::counterCell.store(clock ? clock->CounterCell() : nullptr, std::memory_order_release);
  // The result is never null, so it can be handed back to SetClock to restore the former state.
  return previous ? previous : &RealClock();
}

// clock_ is declared before previous_ and is therefore complete when SetClock reads its frequency
// and cell.
TVirtualClockScope::TVirtualClockScope(std::int64_t nsPerCycle, TVirtualClockStart start)
    : clock_(nsPerCycle, start), previous_(SetClock(&clock_)) {}

// Nested scopes must end in reverse order, as each one puts back the clock it found.
TVirtualClockScope::~TVirtualClockScope() { SetClock(previous_); }

std::uint32_t GetTickCount() { return Clock().TickCount(); }
void Sleep(std::uint32_t ms) { Clock().Sleep(ms); }

std::tm LocalTimeOf(std::int64_t wallClockMs) {
  // Floor division: a moment before 1970 still falls into its own second.
  std::int64_t seconds = wallClockMs / 1000;
  // Division rounds toward zero: -1 ms gives second 0 with remainder -1, and the step down makes
  // it second -1.
  if (wallClockMs % 1000 < 0) --seconds;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

TLocalDateTime LocalDateTimeOf(std::int64_t wallClockMs) {
  TLocalDateTime t;
  t.Tm = LocalTimeOf(wallClockMs);
  t.Year = t.Tm.tm_year + 1900;
  t.Month = t.Tm.tm_mon + 1;
  t.Day = t.Tm.tm_mday;
  t.Hour = t.Tm.tm_hour;
  t.Minute = t.Tm.tm_min;
  t.Second = t.Tm.tm_sec;
  // Matches the floored seconds: -1 ms becomes 999, where a plain remainder would be negative.
  t.Millisecond = static_cast<int>(((wallClockMs % 1000) + 1000) % 1000);
  // tm counts the week from Sunday = 0.
  t.DayOfWeek = t.Tm.tm_wday + 1;
  return t;
}

TLocalDateTime IClock::LocalNow() const {
  // Converting takes the time-zone rules; within one millisecond the answer is the same.
  thread_local std::int64_t convertedMs = 0;
  // 0 is a valid reading, so convertedMs alone could not tell that nothing has been converted yet.
  thread_local bool converted = false;
  thread_local TLocalDateTime local;
  const std::int64_t now = WallClockMs();
  if (!converted || now != convertedMs) {
    local = LocalDateTimeOf(now);
    convertedMs = now;
    converted = true;
  }
  return local;
}

std::int64_t WallClockMsOfLocal(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value leaves it to mktime to find out whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  // mktime knows whole seconds only, so the milliseconds are added afterwards.
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1000 + millisecond;
}
