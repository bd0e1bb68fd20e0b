#include "platform/ui/Modal.h"

#include <QDialog>

#include <utility>

namespace {
TModalHandler& Current() {
  static TModalHandler handler;
  return handler;
}
}  // namespace

TModalHandler SetModalHandler(TModalHandler handler) { return std::exchange(Current(), std::move(handler)); }

int ExecModal(QDialog& dialog) {
  if (!Current()) return dialog.exec();
  // A copy: the handler may open a nested dialog that runs through the seam as well.
  TModalHandler handler = Current();
  dialog.show();
  const int result = handler(dialog);
  dialog.hide();
  return result;
}
