/*
 * Runs a dialog through the installed handler, or through its own event loop when there is none.
 * Ending modal dialogs from outside closes the open modal windows, which lets their loops return.
 */
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QDialog>

#include <utility>

#include "platform/Dialogs.h"

namespace {
TModalHandler& Current() {
  static TModalHandler handler;
  return handler;
}

void CloseModalWindows() {
  // Without a QApplication there are no widgets to ask for.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || !w->isModal()) continue;
    if (auto* d = qobject_cast<QDialog*>(w))
      d->reject();
    else
      w->close();
  }
}
}  // namespace

void InstallModalWindowCloser() {
  // The static's initialiser runs once, so repeated calls register the closer a single time.
  static const bool installed = (SetModalWindowCloser(CloseModalWindows), true);
  (void)installed;
}

TModalHandler SetModalHandler(TModalHandler handler) { return std::exchange(Current(), std::move(handler)); }

int ExecModal(QDialog& dialog) {
  if (ModalDialogsEnded()) return mrCancel;
  if (!Current()) {
    InstallModalWindowCloser();
    TModalLoopScope loop;
    const int result = dialog.exec();
    // A result reached while dialogs were being ended counts as cancelled.
    return ModalDialogsEnded() ? mrCancel : result;
  }
  // A copy: the handler may open a nested dialog that runs through the seam as well.
  TModalHandler handler = Current();
  dialog.show();
  const int result = handler(dialog);
  dialog.hide();
  return result;
}
