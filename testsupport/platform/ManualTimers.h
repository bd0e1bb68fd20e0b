// Timers whose time the test moves on: Advance fires, in time order, every tick
// that falls due meanwhile. Ticks of shared-thread timers run on a thread of
// their own (Advance waits for each), so what they hand to the main thread
// really crosses threads; main-thread ticks run inside Advance. Installed for
// the life of the object.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Timer.h"

class TManualTimers : public ITimerFactory {
 public:
  TManualTimers() : previous_(SetTimerFactory(this)) {}
  ~TManualTimers() override { SetTimerFactory(previous_); }
  TManualTimers(const TManualTimers&) = delete;
  TManualTimers& operator=(const TManualTimers&) = delete;

  // Every start fails from now on (no timer can run).
  std::atomic<bool> FailStarts{false};

  std::unique_ptr<IPeriodicTimer> Create(TTickThread thread, std::function<void()> onTick) override {
    auto s = std::make_shared<TState>();
    s->Owner = this;
    s->Thread = thread;
    s->OnTick = std::move(onTick);
    std::lock_guard lock(mutex_);
    s->Order = next_++;
    states_.push_back(s);
    return std::make_unique<TManualTimer>(s);
  }

  void Advance(std::uint64_t ms) {
    const std::uint64_t target = Now() + ms;
    for (;;) {
      std::shared_ptr<TState> due;
      {
        std::lock_guard lock(mutex_);
        for (auto& s : states_)
          if (s->Running && s->Due <= target && (!due || s->Due < due->Due || (s->Due == due->Due && s->Order < due->Order)))
            due = s;
        if (!due) {
          now_ = target;
          return;
        }
        now_ = due->Due;
        due->Due += due->Period;
      }
      if (due->Thread == TTickThread::Main) {
        due->OnTick();
      } else {
        std::thread worker([&] { due->OnTick(); });
        worker.join();
      }
    }
  }

  std::uint64_t Now() const {
    std::lock_guard lock(mutex_);
    return now_;
  }
  // Timers of the kind that run now, and their periods.
  std::vector<int> RunningPeriods(TTickThread thread) const {
    std::lock_guard lock(mutex_);
    std::vector<int> periods;
    for (auto& s : states_)
      if (s->Running && s->Thread == thread) periods.push_back(static_cast<int>(s->Period));
    return periods;
  }

 private:
  struct TState {
    TManualTimers* Owner = nullptr;
    TTickThread Thread = TTickThread::Shared;
    std::function<void()> OnTick;
    std::uint64_t Order = 0;
    // Guarded by the owner's mutex.
    bool Running = false;
    std::uint64_t Period = 1;
    std::uint64_t Due = 0;
  };
  class TManualTimer : public IPeriodicTimer {
   public:
    explicit TManualTimer(std::shared_ptr<TState> s) : s_(std::move(s)) {}
    ~TManualTimer() override {
      std::lock_guard lock(s_->Owner->mutex_);
      s_->Running = false;
      auto& all = s_->Owner->states_;
      std::erase(all, s_);
    }
    bool Start(int ms) override {
      std::lock_guard lock(s_->Owner->mutex_);
      if (s_->Owner->FailStarts) return false;
      s_->Period = static_cast<std::uint64_t>(ms < 1 ? 1 : ms);
      s_->Due = s_->Owner->now_ + s_->Period;
      s_->Running = true;
      return true;
    }
    void Stop() override {
      std::lock_guard lock(s_->Owner->mutex_);
      s_->Running = false;
    }
    bool Running() const override {
      std::lock_guard lock(s_->Owner->mutex_);
      return s_->Running;
    }

   private:
    std::shared_ptr<TState> s_;
  };

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<TState>> states_;
  std::uint64_t now_ = 0;
  std::uint64_t next_ = 0;
  ITimerFactory* previous_;
};
