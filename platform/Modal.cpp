#include "platform/Modal.h"

#include <QApplication>
#include <QDialog>

#include <utility>

#include "platform/Dialogs.h"

namespace {
TModalHandler& Current() {
  static TModalHandler handler;
  return handler;
}

int loopDepth = 0;
bool ended = false;
std::function<void()> afterLastLoop;

// Queued, not called: the code that opened the last dialog is still on the stack
// and must finish before anything it uses may go away.
void RunAfterLastLoop() {
  if (loopDepth > 0 || !afterLastLoop || !QCoreApplication::instance()) return;
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::exchange(afterLastLoop, nullptr),
                            Qt::QueuedConnection);
}

}  // namespace

TModalHandler SetModalHandler(TModalHandler handler) { return std::exchange(Current(), std::move(handler)); }

int ExecModal(QDialog& dialog) {
  if (ended) return mrCancel;
  if (!Current()) {
    TModalLoopScope loop;
    const int result = dialog.exec();
    return ended ? mrCancel : result;
  }
  // A copy: the handler may open a nested dialog that runs through the seam as well.
  TModalHandler handler = Current();
  dialog.show();
  const int result = handler(dialog);
  dialog.hide();
  return result;
}

TModalLoopScope::TModalLoopScope() { ++loopDepth; }

TModalLoopScope::~TModalLoopScope() {
  --loopDepth;
  RunAfterLastLoop();
}

void EndModalDialogs(std::function<void()> then) {
  ended = true;
  if (then) afterLastLoop = std::move(then);
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || !w->isModal()) continue;
      if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
      else
        w->close();
    }
  }
  RunAfterLastLoop();
}

bool ModalDialogsEnded() { return ended; }

void AllowModalDialogs() {
  ended = false;
  afterLastLoop = nullptr;
}
