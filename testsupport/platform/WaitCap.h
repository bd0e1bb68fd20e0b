// How long a test waits for what it expects (a reply, a transmission, a program's
// window) before it gives up. Only a wait that fails runs to the cap, so it is
// wide: a CI machine of two busy cores has taken over ten seconds for what takes
// milliseconds on an idle one.
#pragma once

#include <chrono>
#include <thread>

inline constexpr std::chrono::seconds kWaitCap{30};
// The same in milliseconds, for the waits of Qt and of the window system.
inline constexpr int kWaitCapMs = static_cast<int>(std::chrono::milliseconds(kWaitCap).count());

// Polls until done() holds; false when the cap passed first.
template <class F>
bool WaitFor(F done, std::chrono::milliseconds cap = kWaitCap) {
  const auto end = std::chrono::steady_clock::now() + cap;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
