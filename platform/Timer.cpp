/*
 * Two timers share this code. The first restarts or stops a Qt timer whenever its interval or
 * enabled state changes. The second serves all its users from one thread, which sleeps until the
 * earliest entry of a heap of due times, runs that tick and queues the next one. Starting or
 * stopping raises the entry's generation, so a queued due time with an older number is recognised
 * as stale. One mutex guards the heap and the entries' state, but ticks run without it.
 */
#include "platform/Timer.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

TTimer::TTimer() : timer_(std::make_unique<QTimer>()) {
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    if (OnTimer) OnTimer();
  });
  Update();
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int ms) {
  // The same value leaves a running period undisturbed; only a change restarts it.
  if (ms == interval_) return;
  interval_ = ms < 0 ? 0 : ms;
  Update();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void TTimer::Update() {
  if (enabled_ && interval_ > 0)
    timer_->start(interval_);
  else
    timer_->stop();
}

// ---- the shared timer thread ----


namespace {

using TSteady = std::chrono::steady_clock;

struct TTickEntry {
  std::function<void()> OnTick;
  // Guarded by the thread's mutex. A start or stop begins a new generation:
  // due times of an older one are dropped.
  std::chrono::milliseconds Period{0};
  // Raised instead of searching the heap: stale due times stay queued until they reach the front.
  std::uint64_t Generation = 0;
  bool Active = false;
};

class TTimerThread {
 public:
  static TTimerThread& Instance() {
    static TTimerThread thread;
    return thread;
  }
  ~TTimerThread() {
    {
      // Set under the mutex, so the thread cannot miss the wake between testing quit_ and going to
      // sleep.
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  bool Start(const std::shared_ptr<TTickEntry>& e, int ms) {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        return false;
      }
    }
    e->Period = std::chrono::milliseconds(std::max(1, ms));
    e->Active = true;
    Push({TSteady::now() + e->Period, ++e->Generation, e});
    // The new due time may be earlier than the one the thread sleeps for.
    wake_.notify_all();
    return true;
  }

  void Stop(const std::shared_ptr<TTickEntry>& e) {
    std::unique_lock lock(mutex_);
    e->Active = false;
    ++e->Generation;
    // A tick stopping its own timer would otherwise wait for itself to end.
    if (std::this_thread::get_id() == threadId_) return;
    // The caller must not hold a lock that the tick needs, or neither can go on.
    ended_.wait(lock, [&] { return ticking_ != e.get(); });
  }

  bool Running(const TTickEntry& e) {
    std::lock_guard lock(mutex_);
    return e.Active;
  }

 private:
  struct TDue {
    TSteady::time_point At;
    std::uint64_t Generation;
    std::shared_ptr<TTickEntry> Entry;
  };
  // Reversed comparison: the standard heap keeps its largest element in front, here the earliest
  // due time.
  static bool Later(const TDue& a, const TDue& b) { return a.At > b.At; }
  void Push(TDue d) {
    due_.push_back(std::move(d));
    std::push_heap(due_.begin(), due_.end(), Later);
  }

  void Run() {
    std::unique_lock lock(mutex_);
    threadId_ = std::this_thread::get_id();
    while (!quit_) {
      if (due_.empty()) {
        wake_.wait(lock);
        continue;
      }
      const TDue& next = due_.front();
      if (next.Generation != next.Entry->Generation) {
        std::pop_heap(due_.begin(), due_.end(), Later);
        due_.pop_back();
        continue;
      }
      if (TSteady::now() < next.At) {
        // A copy: a timer started while this waits may grow the heap and move the entry.
        const TSteady::time_point at = next.At;
        wake_.wait_until(lock, at);
        continue;
      }
      std::pop_heap(due_.begin(), due_.end(), Later);
      // This copy's shared pointer keeps the callback alive even if the tick destroys its own
      // timer.
      TDue d = std::move(due_.back());
      due_.pop_back();
      ticking_ = d.Entry.get();
      // Unlocked so that the tick can itself start, stop or query timers, which take this mutex.
      lock.unlock();
      d.Entry->OnTick();
      lock.lock();
      ticking_ = nullptr;
      ended_.notify_all();
      // After a restart within the tick, Start has already queued the new due time.
      if (d.Entry->Active && d.Entry->Generation == d.Generation) {
        // A tick that ran late does not make up the ticks it missed.
        const TSteady::time_point now = TSteady::now();
        d.At += d.Entry->Period;
        // With a 10 ms period, a tick due at 100 that ends at 135 is next due at 135, not 110, and
        // then at 145.
        if (d.At < now) d.At = now;
        Push(std::move(d));
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable ended_;
  std::vector<TDue> due_;
  const TTickEntry* ticking_ = nullptr;
  std::thread thread_;
  std::thread::id threadId_;
  bool quit_ = false;
};

class TSharedThreadTimer : public IPeriodicTimer {
 public:
  explicit TSharedThreadTimer(std::function<void()> onTick) : entry_(std::make_shared<TTickEntry>()) {
    entry_->OnTick = std::move(onTick);
  }
  ~TSharedThreadTimer() override { Stop(); }
  bool Start(int ms) override { return TTimerThread::Instance().Start(entry_, ms); }
  void Stop() override { TTimerThread::Instance().Stop(entry_); }
  bool Running() const override { return TTimerThread::Instance().Running(*entry_); }

 private:
  std::shared_ptr<TTickEntry> entry_;
};

class TMainThreadTimer : public IPeriodicTimer {
 public:
  explicit TMainThreadTimer(std::function<void()> onTick) {
    timer_.SetEnabled(false);
    timer_.OnTimer = std::move(onTick);
  }
  bool Start(int ms) override {
    // Switched off first, because with an unchanged interval both setters would return early and
    // the period would not restart.
    timer_.SetEnabled(false);
    timer_.SetInterval(std::max(1, ms));
    timer_.SetEnabled(true);
    return true;
  }
  void Stop() override { timer_.SetEnabled(false); }
  bool Running() const override { return timer_.Enabled(); }

 private:
  TTimer timer_;
};

class TProgramTimerFactory : public ITimerFactory {
 public:
  std::unique_ptr<IPeriodicTimer> Create(TTickThread thread, std::function<void()> onTick) override {
    if (thread == TTickThread::Main) return std::make_unique<TMainThreadTimer>(std::move(onTick));
    return std::make_unique<TSharedThreadTimer>(std::move(onTick));
  }
};

// Not owned: an installed factory must outlive its use here.
ITimerFactory* gTimerFactory = nullptr;

}  // namespace

ITimerFactory& ProgramTimerFactory() {
  static TProgramTimerFactory factory;
  return factory;
}

ITimerFactory& TimerFactory() { return gTimerFactory ? *gTimerFactory : ProgramTimerFactory(); }

ITimerFactory* SetTimerFactory(ITimerFactory* factory) { return std::exchange(gTimerFactory, factory); }
