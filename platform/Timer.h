// A form's timer component: OnTimer runs every Interval ms on the main thread
// while Enabled. Ticks are precise, for the 1 ms simulation and 50 ms service timers.
// Also the periodic timers of devices that complete their readings off the main
// thread: all of them tick one after another on one shared timer thread, and a
// replaceable factory hands them out, so tests fire ticks themselves.
#pragma once

#include <functional>
#include <memory>

class QTimer;

class TTimer {
 public:
  TTimer();
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  int Interval() const { return interval_; }
  // Restarts the period when the timer runs; 0 stops the ticks until a new interval is set.
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  std::function<void()> OnTimer;

 private:
  void Update();
  std::unique_ptr<QTimer> timer_;
  int interval_ = 1000;
  bool enabled_ = true;
};

// A periodic timer handed out by the timer factory.
class IPeriodicTimer {
 public:
  virtual ~IPeriodicTimer() = default;
  // Ticks every ms milliseconds from now on (a running timer restarts its
  // period); false when no timer can run.
  virtual bool Start(int ms) = 0;
  // No tick begins after it returns, and a tick running on another thread has
  // ended; a tick may stop its own timer.
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
};

enum class TTickThread {
  Shared,  // the one timer thread of the program; a long tick delays the others
  Main,    // the main thread's event loop
};

class ITimerFactory {
 public:
  virtual ~ITimerFactory() = default;
  // A stopped timer whose ticks call onTick on the given thread.
  virtual std::unique_ptr<IPeriodicTimer> Create(TTickThread thread, std::function<void()> onTick) = 0;
};

// The program's: a shared thread started at the first start (about 10 ms resolution),
// and TTimer for the main thread.
ITimerFactory& ProgramTimerFactory();
ITimerFactory& TimerFactory();
// nullptr: the program's. Returns the one it replaces.
ITimerFactory* SetTimerFactory(ITimerFactory* factory);
