// Paints of windows paced to the display while a circuit runs: a window whose
// contents change thousands of times a second paints at most once per frame, and
// never spends more than a small share of the time painting, so the circuit's
// cycle rate does not depend on what its windows show.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

class QObject;

namespace paintpacing {

// The interval of one frame of a 60 Hz display, in microseconds.
constexpr std::int64_t kFrameMicroseconds = 16667;
// While paced, a window waits after each paint this many times as long as the
// paint took (when that is longer than a frame): painting takes at most a sixth.
constexpr int kRestPerPaint = 5;

// Paces the paints of a top-level window from now on (a second call changes
// nothing); the pacing goes with the window.
void Pace(QObject* window);
// On: paced windows paint at most once per frame; a paint asked for sooner waits
// and is carried out when its time comes. Off: every paint at once, and the
// paints that wait are carried out now.
void SetActive(bool on);
bool Active();

// A steady clock in microseconds, for pacing what is shown; never simulation time.
std::int64_t Microseconds();

// Spaces rounds of work that only show something (a window's paint, the state
// displays of a sheet) as the paced windows are spaced: while pacing is on, a
// round may run when a frame has passed since the last one began and the rest
// after it is over; while off, at any time.
class TFrameGate {
 public:
  bool Open(std::int64_t now) const { return !Active() || now >= next_; }
  void Ran(std::int64_t began, std::int64_t ended) {
    next_ = std::max(began + kFrameMicroseconds, ended + kRestPerPaint * (ended - began));
  }
  // Runs `round` when the gate is open; whether it ran.
  template <class F>
  bool RunIfOpen(F&& round) {
    const std::int64_t began = Microseconds();
    if (!Open(began)) return false;
    round();
    Ran(began, Microseconds());
    return true;
  }
  std::int64_t Next() const { return next_; }

 private:
  std::int64_t next_ = std::numeric_limits<std::int64_t>::min();
};

}  // namespace paintpacing
