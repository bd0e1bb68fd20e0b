#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <thread>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Modal.h"
#include "platform/Timer.h"

namespace {

// Lets the queue run until done() holds; a bounded number of rounds, no sleeping.
template <class F>
bool ProcessUntil(F done) {
  for (int i = 0; i < 1000 && !done(); ++i) ProcessEvents();
  return done();
}

}  // namespace

class TerminationSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignal, ClosesThroughTheCloseActionOnTheMainThread) {
  int closes = 0;
  bool onMainThread = false;
  ASSERT_TRUE(InstallTerminationHandler([&] {
    ++closes;
    onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
  }));
  raise(GetParam());
  EXPECT_EQ(closes, 0);  // the signal handler itself does nothing but note it
  EXPECT_TRUE(ProcessUntil([&] { return closes > 0; }));
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(onMainThread);
  RemoveTerminationHandler();
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, ::testing::Values(SIGTERM, SIGINT));

// The real dialogs with their own event loops: a window, a question opened from it,
// and the signal while the question waits. Both end as cancelled, the code that
// opened them goes on, and only then does the close action run.
TEST_P(TerminationSignal, EndsNestedDialogsAsCancelledBeforeTheCloseAction) {
  TDialogServiceScope qtDialogs(nullptr);
  TModalHandler script = SetModalHandler({});
  std::vector<std::string> events;
  ASSERT_TRUE(InstallTerminationHandler([&] { events.push_back("close"); }));
  // Should a dialog stay open, the test ends it rather than hang.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  });
  watchdog.start(5000);

  QDialog window;
  int question = -1, later = -1;
  QTimer::singleShot(0, &window, [&] {
    QTimer::singleShot(0, [&] { raise(GetParam()); });
    question = MessageBox("Speichern?", "Korvix", MB_YESNOCANCEL | MB_ICONQUESTION);
    events.push_back("question returned");
    later = MessageBox("Noch eine Frage?", "Korvix", MB_YESNO);
  });
  const int windowResult = ExecModal(window);
  events.push_back("window returned");
  EXPECT_TRUE(ProcessUntil([&] { return events.back() == "close"; }));
  const bool watchdogFired = !watchdog.isActive();
  RemoveTerminationHandler();
  SetModalHandler(std::move(script));

  EXPECT_FALSE(watchdogFired);
  EXPECT_EQ(question, IDCANCEL);
  EXPECT_EQ(later, IDNO);
  EXPECT_EQ(windowResult, mrCancel);
  EXPECT_EQ(events, (std::vector<std::string>{"question returned", "window returned", "close"}));
  EXPECT_FALSE(ModalDialogsEnded());
}

TEST(Application, RemovingTheHandlerRestoresThePreviousSignalAction) {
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
  while (ticks < 3 && guard.elapsed() < 2000) ProcessEvents();
  EXPECT_GE(ticks, 3);

  timer.SetEnabled(false);
  const int stopped = ticks;
  guard.restart();
  while (guard.elapsed() < 20) ProcessEvents();
  EXPECT_EQ(ticks, stopped);
}
