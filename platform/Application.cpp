#include "platform/Application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
struct sigaction previousTerm {};
struct sigaction previousInt {};
// Owned by the application object, so it never outlives the event dispatcher.
QPointer<QSocketNotifier> notifier;
std::function<void()> terminateAction;

extern "C" void OnTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] auto n = write(signalPipe[1], &byte, 1);
  errno = saved;
}

void ReadSignalPipe() {
  char buffer[16];
  while (read(signalPipe[0], buffer, sizeof buffer) > 0) {
  }
  if (terminateAction)
    terminateAction();
  else
    CloseApplication();
}

}  // namespace

void ProcessEvents(bool excludeUserInput) {
  QCoreApplication::processEvents(excludeUserInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
}

void ProcessEventsRounds(int rounds) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  for (int i = 0; i < rounds; ++i) {
    if (!dispatcher) {
      QCoreApplication::processEvents();
      continue;
    }
    if (!dispatcher->processEvents(QEventLoop::AllEvents)) return;
  }
}

std::uint64_t InterfaceMilliseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void PostToMainThread(std::function<void()> fn) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void CloseApplication() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QApplication::closeAllWindows();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) return;  // a window refused to close (it asked, and the user said no)
  }
  QCoreApplication::quit();
}

bool InstallTerminationHandler(std::function<void()> onTerminate) {
  RemoveTerminationHandler();
  if (!QCoreApplication::instance()) return false;
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    signalPipe[0] = signalPipe[1] = -1;
    return false;
  }
  terminateAction = std::move(onTerminate);
  notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] { ReadSignalPipe(); });

  struct sigaction sa {};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, &previousTerm);
  sigaction(SIGINT, &sa, &previousInt);
  return true;
}

void RemoveTerminationHandler() {
  if (signalPipe[0] < 0) return;
  sigaction(SIGTERM, &previousTerm, nullptr);
  sigaction(SIGINT, &previousInt, nullptr);
  delete notifier.data();
  close(signalPipe[0]);
  close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
  terminateAction = nullptr;
}
