// A form's timer component: OnTimer runs every Interval ms on the main thread
// while Enabled. Ticks are precise, for the 1 ms simulation and 50 ms service timers.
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
