/*
 * Pumps the Qt event queue and turns termination signals into ordinary main-loop work. The signal
 * handler writes to a pipe, a socket notifier wakes the event loop, and ReadSignalPipe ends the
 * dialogs before the terminate action runs. The pipe descriptors double as the installed flag: -1
 * means there is nothing to remove.
 */
#include "platform/Application.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/ModalState.h"

namespace {

int signalPipe[2] = {-1, -1};
struct sigaction previousTerm {};
struct sigaction previousInt {};
// Owned by the application object, so it never outlives the event dispatcher.
QPointer<QSocketNotifier> notifier;
std::function<void()> terminateAction;
bool terminationRequested = false;

// Limited to write(), which is async-signal-safe; errno is restored because the interrupted code
// may be about to read it. If the pipe is full, the lost byte doesn't matter: those already
// waiting wake the notifier.
extern "C" void OnTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] auto n = write(signalPipe[1], &byte, 1);
  errno = saved;
}

void ReadSignalPipe() {
  char buffer[16];
  // Draining merges several signals into one pass. The loop ends only because the read end is
  // non-blocking.
  while (read(signalPipe[0], buffer, sizeof buffer) > 0) {
  }
  // Set before the dialogs end, so code resuming after one can already see the request.
  terminationRequested = true;
  // A dialog's own event loop would keep the program waiting for a user, and the
  // code that opened it must not find its window gone: dialogs end first.
  EndModalDialogs([] {
    if (terminateAction)
      terminateAction();
    else
      QCoreApplication::quit();
  });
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
    // False means the round handled nothing, so further rounds are skipped.
    if (!dispatcher->processEvents(QEventLoop::AllEvents)) return;
  }
}

// A steady clock keeps differences valid when the system time is changed.
std::uint64_t InterfaceMilliseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void PostToMainThread(std::function<void()> fn) {
  // Queued even when called on the main thread, so fn never runs inside the caller.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

bool InstallTerminationHandler(std::function<void()> onTerminate) {
  // Without this, a second install would save our own handler as the previous action.
  RemoveTerminationHandler();
  if (!QCoreApplication::instance()) return false;
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    signalPipe[0] = signalPipe[1] = -1;
    return false;
  }
  terminateAction = std::move(onTerminate);
  terminationRequested = false;
  AllowModalDialogs();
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
  // The old actions return before the pipe closes, so our handler can't write to a closed
  // descriptor.
  sigaction(SIGTERM, &previousTerm, nullptr);
  sigaction(SIGINT, &previousInt, nullptr);
  // The pointer is null if the application object has already destroyed the notifier, and deleting
  // null does nothing.
  delete notifier.data();
  close(signalPipe[0]);
  close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
  terminateAction = nullptr;
  terminationRequested = false;
  AllowModalDialogs();
}

bool TerminationRequested() { return terminationRequested; }
