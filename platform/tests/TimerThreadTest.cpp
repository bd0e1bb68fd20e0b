// The periodic timers that tick off the main thread: every one of them on the
// one shared timer thread, and a tick that stops its own timer.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "platform/Timer.h"

namespace {

TEST(SharedTimerThread, EveryTimerTicksOnOneThreadApartFromTheMain) {
  std::mutex m;
  std::condition_variable ticked;
  std::set<std::thread::id> threads;
  int ticks[3] = {};
  // Declared after the mutex, condition and counters that the ticks use, so the timers are
  // destroyed before them.
  std::unique_ptr<IPeriodicTimer> timers[3];
  for (int k = 0; k < 3; ++k) {
    // k is captured by value, because the loop variable changes while the ticks run.
    timers[k] = ProgramTimerFactory().Create(TTickThread::Shared, [&, k] {
      std::lock_guard lock(m);
      threads.insert(std::this_thread::get_id());
      ++ticks[k];
      ticked.notify_all();
    });
    ASSERT_TRUE(timers[k]->Start(1 + k));
    EXPECT_TRUE(timers[k]->Running());
  }
  {
    std::unique_lock lock(m);
    // The limit only keeps a failing run from hanging; a good run leaves as soon as each timer has
    // ticked three times.
    EXPECT_TRUE(ticked.wait_for(lock, std::chrono::seconds(10),
                                [&] { return ticks[0] >= 3 && ticks[1] >= 3 && ticks[2] >= 3; }));
  }
  // Stopped without holding m, so a tick waiting for it can finish.
  for (auto& t : timers) t->Stop();
  std::lock_guard lock(m);
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
  for (auto& t : timers) EXPECT_FALSE(t->Running());
}

TEST(SharedTimerThread, ATickMayStopItsOwnTimer) {
  std::mutex m;
  std::condition_variable ticked;
  int ticks = 0;
  std::unique_ptr<IPeriodicTimer> once;
  once = ProgramTimerFactory().Create(TTickThread::Shared, [&] {
    // Stopping before counting means that once the main thread sees ticks == 1, the stop is done
    // and Running must be false.
    once->Stop();
    std::lock_guard lock(m);
    ++ticks;
    ticked.notify_all();
  });
  ASSERT_TRUE(once->Start(1));
  std::unique_lock lock(m);
  EXPECT_TRUE(ticked.wait_for(lock, std::chrono::seconds(10), [&] { return ticks == 1; }));
  EXPECT_FALSE(once->Running());
  // The next tick needs m to count itself.
  lock.unlock();
  // Restarted, it ticks again.
  ASSERT_TRUE(once->Start(1));
  lock.lock();
  EXPECT_TRUE(ticked.wait_for(lock, std::chrono::seconds(10), [&] { return ticks == 2; }));
}

}  // namespace
