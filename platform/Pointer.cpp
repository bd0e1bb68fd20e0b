/*
 * Reads, moves, hides and shows the mouse pointer through Qt. Moving works only on platforms
 * listed by name, while hiding is ruled out only on two, so a Wayland session can hide the pointer
 * but not move it.
 */
#include "platform/Pointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <Qt>

namespace {

bool CanMovePointer() {
  if (!QGuiApplication::instance()) return false;
  const QString name = QGuiApplication::platformName();
  return name == QLatin1String("xcb") || name == QLatin1String("windows") || name == QLatin1String("cocoa");
}

}  // namespace

TPoint GetCursorPos() {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

bool SetCursorPos(TPoint p) {
  if (!CanMovePointer()) return false;
  QCursor::setPos(p.X, p.Y);
  return true;
}

namespace {
// True only while our override cursor is on Qt's stack, so ShowPointer never pops a cursor that
// other code pushed.
bool pointerHidden = false;
bool HasPointer() {
  return QGuiApplication::instance() && QGuiApplication::platformName() != QLatin1String("offscreen") &&
         QGuiApplication::platformName() != QLatin1String("minimal");
}
}  // namespace

void HidePointer() {
  if (pointerHidden || !HasPointer()) return;
  QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
  pointerHidden = true;
}

void ShowPointer() {
  if (!pointerHidden) return;
  QGuiApplication::restoreOverrideCursor();
  pointerHidden = false;
}
