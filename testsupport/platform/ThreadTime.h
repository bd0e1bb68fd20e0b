// The processor time the calling thread has used, for the hang guards of tests.
// A busy machine stretches the wall clock of the same work ten times over and
// more, while the work the thread does stays much the same: a bound on the
// thread's processor time trips on a hang (minutes) and not on load.
#pragma once

#include <time.h>

// Processor seconds the thread used since the timer was made.
class TThreadTimer {
 public:
  double Seconds() const { return Now() - start_; }

 private:
  static double Now() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  double start_ = Now();
};
