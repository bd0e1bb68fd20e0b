#include "platform/ModalState.h"

#include <QCoreApplication>

#include <utility>

namespace {

int loopDepth = 0;
bool ended = false;
std::function<void()> afterLastLoop;
std::function<void()> windowCloser;

// Queued, not called: the code that opened the last dialog is still on the stack
// and must finish before anything it uses may go away.
void RunAfterLastLoop() {
  if (loopDepth > 0 || !afterLastLoop || !QCoreApplication::instance()) return;
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::exchange(afterLastLoop, nullptr),
                            Qt::QueuedConnection);
}

}  // namespace

TModalLoopScope::TModalLoopScope() { ++loopDepth; }

TModalLoopScope::~TModalLoopScope() {
  --loopDepth;
  RunAfterLastLoop();
}

void EndModalDialogs(std::function<void()> then) {
  ended = true;
  if (then) afterLastLoop = std::move(then);
  if (windowCloser) windowCloser();
  RunAfterLastLoop();
}

bool ModalDialogsEnded() { return ended; }

void AllowModalDialogs() {
  ended = false;
  afterLastLoop = nullptr;
}

void SetModalWindowCloser(std::function<void()> closer) { windowCloser = std::move(closer); }
