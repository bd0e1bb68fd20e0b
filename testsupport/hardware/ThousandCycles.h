// What the drivers' allocation suites measure: ten cycles to settle, then a
// thousand whose allocations, virtual time and asked-for sleeps are counted.
// Included after testsupport/platform/CountingNew.h by the one file that counts.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Clock.h"

struct TThousandCycles {
  long News = 0;
  // The virtual time the thousand cycles took, and the sleeps they asked for (ms).
  double ElapsedMs = 0;
  double SleptMs = 0;
};

// step(i) runs cycle i: feeds the driver, steps it, moves the clock where the suite does.
inline TThousandCycles RunThousandCycles(TVirtualClock& clock, const std::function<void(int)>& step) {
  for (int i = 0; i < 10; ++i) step(i);
  const long before = gNews.load();
  const std::int64_t start = clock.ElapsedNs();
  const std::uint64_t slept = clock.SleptMs();
  for (int i = 10; i < 1010; ++i) step(i);
  TThousandCycles run;
  run.News = gNews.load() - before;
  run.ElapsedMs = static_cast<double>(clock.ElapsedNs() - start) / 1e6;
  run.SleptMs = static_cast<double>(clock.SleptMs() - slept);
  return run;
}
