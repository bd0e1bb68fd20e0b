// Paints of windows paced to the display while a circuit runs: a window whose
// contents change thousands of times a second paints at most once per frame, and
// never spends more than a small share of the time painting, so the circuit's
// cycle rate does not depend on what its windows show.
#pragma once

class QObject;

namespace paintpacing {

// The interval of one frame of a 60 Hz display, in microseconds.
constexpr long long kFrameMicroseconds = 16667;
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

}  // namespace paintpacing
