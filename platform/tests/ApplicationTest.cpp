/*
 * Sends termination signals, calls posted from another thread and timer ticks through the event
 * loop, and checks that the callbacks run from there and not at the point of the request. Both
 * callback tests compare the running thread with the one the application object lives on, so that
 * object must exist before they start. Waiting is done by processing events until a condition
 * holds or time runs out.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <thread>

#include "platform/Application.h"
#include "platform/Timer.h"
#include "testsupport/platform/ProcessUntil.h"

class TerminationSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignal, ClosesThroughTheCloseActionOnTheMainThread) {
  int closes = 0;
  bool onMainThread = false;
  ASSERT_TRUE(InstallTerminationHandler([&] {
    ++closes;
    onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
  }));
  // raise returns after the handler has run on this thread, so a count of zero below proves that
  // closing is put off.
  raise(GetParam());
  EXPECT_EQ(closes, 0);  // the signal handler itself does nothing but note it
  EXPECT_TRUE(ProcessUntil([&] { return closes > 0; }));
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(onMainThread);
  RemoveTerminationHandler();
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, ::testing::Values(SIGTERM, SIGINT));

TEST(Application, RemovingTheHandlerRestoresThePreviousSignalAction) {
  // SIG_IGN serves as a marker: the last line must get it back, and in the same call puts the
  // first action in place again.
  auto* before = signal(SIGTERM, SIG_IGN);
  ASSERT_TRUE(InstallTerminationHandler([] {}));
  RemoveTerminationHandler();
  EXPECT_EQ(signal(SIGTERM, before), SIG_IGN);
}

TEST(Application, PostedCallsRunLaterOnTheMainThreadInOrder) {
  std::vector<int> order;
  bool onMainThread = false;
  std::thread worker([&] {
    PostToMainThread([&] {
      order.push_back(1);
      onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
  });
  // Joining first fixes the order: call 1 is queued before call 2 is posted.
  worker.join();
  PostToMainThread([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(ProcessUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(onMainThread);
}

TEST(Timer, RunsOnTimerWhileEnabled) {
  TTimer timer;
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000);
  int ticks = 0;
  timer.OnTimer = [&] { ++ticks; };
  timer.SetInterval(1);
  QElapsedTimer guard;
  guard.start();
  while (ticks < 3 && guard.elapsed() < 30000) ProcessEvents();
  EXPECT_GE(ticks, 3);

  timer.SetEnabled(false);
  const int stopped = ticks;
  guard.restart();
  while (guard.elapsed() < 20) ProcessEvents();
  EXPECT_EQ(ticks, stopped);
}
