/*
 * Sorts scroll bar actions, wheel turns and keys into scrolling, zooming or handlers set by the
 * owner. Bar actions enter through BarAction, which reports them to OnScroll or, in zoom mode
 * without the left button, passes them to ScrollCommand. There a step only stores zoomDirection_
 * and the EndScroll after it fires the zoom handler, so the two must come as a pair. Otherwise
 * ScrollCommand drives the bar itself.
 */
#include "core/ui/DLG_ScrollBoxEx.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
bool IsSpecialKey(int key) {
  switch (key) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Return: case Qt::Key_Enter:
    case Qt::Key_Escape:
      return true;
    default:
      return false;
  }
}
}  // namespace

TScrollBoxEx::TScrollBoxEx(QWidget* parent) : QScrollArea(parent) {
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int a) { BarAction(a, false); });
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int a) { BarAction(a, true); });
  connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] { ScrollCommand(sb::EndScroll, false); });
  connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] { ScrollCommand(sb::EndScroll, true); });
}

void TScrollBoxEx::BarAction(int action, bool horz) {
  // The triggerAction calls in ScrollCommand come back here; without this return OnScroll would
  // run twice for one command.
  if (inCommand_) return;
  QScrollBar* bar = horz ? horizontalScrollBar() : verticalScrollBar();
  std::uint16_t code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = sb::LineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: code = sb::LineDown; break;
    case QAbstractSlider::SliderPageStepSub: code = sb::PageUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = sb::PageDown; break;
    case QAbstractSlider::SliderToMinimum: code = sb::Top; break;
    case QAbstractSlider::SliderToMaximum: code = sb::Bottom; break;
    case QAbstractSlider::SliderMove: code = sb::ThumbTrack; break;
    default: return;
  }
  // Keep this test equal to the one in ScrollCommand, which would otherwise trigger the action
  // again and move the bar.
  if (WillsteZoom && !(QApplication::mouseButtons() & Qt::LeftButton)) {
    // The bar already moved its slider; in zoom mode nothing scrolls.
    bar->setSliderPosition(bar->value());
    ScrollCommand(code, horz);
    ScrollCommand(sb::EndScroll, horz);
    return;
  }
  // Qt emits actionTriggered before it applies the move: sliderPosition() is already new here,
  // value() still old.
  if (OnScroll) OnScroll(this, code, horz);
}

void TScrollBoxEx::ScrollCommand(std::uint16_t code, bool horz) {
  if (WillsteZoom && !(QApplication::mouseButtons() & Qt::LeftButton)) {
    switch (code) {
      case sb::LineUp: case sb::PageUp: zoomDirection_ = 1; break;
      case sb::LineDown: case sb::PageDown: zoomDirection_ = 2; break;
      case sb::EndScroll:
        if (zoomDirection_ == 2 && OnZoomDown) OnZoomDown(this);
        if (zoomDirection_ == 1 && OnZoomUp) OnZoomUp(this);
        // Back to 0, so an EndScroll without a line or page step before it zooms nothing.
        zoomDirection_ = 0;
        break;
      default: break;
    }
    return;
  }
  QScrollBar* bar = horz ? horizontalScrollBar() : verticalScrollBar();
  inCommand_ = true;
  switch (code) {
    case sb::LineUp: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case sb::LineDown: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case sb::PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case sb::PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case sb::Top: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case sb::Bottom: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
    default: break;
  }
  inCommand_ = false;
  if (OnScroll) OnScroll(this, code, horz);
  if (code == sb::ThumbTrack && SmoothScrolling) bar->setValue(bar->sliderPosition());
}

void TScrollBoxEx::wheelEvent(QWheelEvent* event) {
  if (!WillsteZoom) {
    QScrollArea::wheelEvent(event);
    return;
  }
  const int dy = event->angleDelta().y();
  if (dy == 0) return;
  // An angle of 120 stores direction 1 and then fires OnZoomUp, -120 fires OnZoomDown. With the
  // left button held, the step scrolls one line instead.
  ScrollCommand(dy > 0 ? sb::LineUp : sb::LineDown, false);
  ScrollCommand(sb::EndScroll, false);
  event->accept();
}

bool TScrollBoxEx::WantsSpecialKey(int charCode) {
  bool wanted = false;
  if (OnWantSpecialKey) OnWantSpecialKey(this, charCode, wanted);
  return wanted;
}

void TScrollBoxEx::keyPressEvent(QKeyEvent* event) {
  if (OnKeyDown) OnKeyDown(this, event);
  // Without an OnWantSpecialKey handler the answer is false, and the ignored key goes on to the
  // parent widget.
  if (IsSpecialKey(event->key()) && !WantsSpecialKey(event->key())) {
    event->ignore();
    return;
  }
  QScrollArea::keyPressEvent(event);
}

void TScrollBoxEx::keyReleaseEvent(QKeyEvent* event) {
  if (OnKeyUp) OnKeyUp(this, event);
  QScrollArea::keyReleaseEvent(event);
}

bool TScrollBoxEx::focusNextPrevChild(bool next) {
  // Qt asks this before delivering a Tab press; false lets the key reach keyPressEvent. A focused
  // child's Tab can come up here too, and hasFocus() leaves it to the normal order.
  if (hasFocus() && WantsSpecialKey(next ? Qt::Key_Tab : Qt::Key_Backtab)) return false;
  return QScrollArea::focusNextPrevChild(next);
}
