#include "core/ui/WheelFocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QVariant>
#include <QWidget>

namespace {

// A wheel turned over a drop-down or spin field while the person scrolls a list, or only
// rests the pointer there, must not change the setting under the pointer: only the field
// the person chose takes the wheel, by a click on it or by Tab, Shift+Tab or a shortcut
// into it. A dialog gives its first field the focus as it opens, without the person
// choosing it, so that focus alone does not count; a click on that field does. One filter
// per field, a child of the field, also watching the field's own parts (the edit of a
// spin field, the list a drop-down opens) for the click.
class TWheelOnlyWhenFocused final : public QObject {
 public:
  explicit TWheelOnlyWhenFocused(QWidget* field) : QObject(field), field_(field) {
    field->installEventFilter(this);
    for (QWidget* part : field->findChildren<QWidget*>()) part->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != field_) {
      if (event->type() == QEvent::MouseButtonPress && field_->isActiveWindow()) taken_ = true;
      return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (field_->isActiveWindow()) taken_ = true;
        break;
      case QEvent::FocusIn:
        // The dialog gives its first field the focus as it opens, with a Tab's reason
        // but before it is the active window; a person clicks or tabs in an active one.
        if (field_->isActiveWindow() && ChosenByPerson(static_cast<QFocusEvent*>(event)->reason())) taken_ = true;
        break;
      case QEvent::FocusOut:
        // Only the person choosing another field undoes the choice: leaving for another
        // window, the field's own drop-down opening and closing again keep it.
        if (ChosenByPerson(static_cast<QFocusEvent*>(event)->reason())) taken_ = false;
        break;
      case QEvent::Hide:
        // Closing the dialog ends the choice: shown again, a dialog kept for the whole run
        // gives the focus back to the field that had it, which the person has not chosen anew.
        taken_ = false;
        break;
      case QEvent::Wheel:
        if (!field_->hasFocus() || !taken_) {
          // Ignored and filtered: the application hands it on to the parents.
          event->ignore();
          return true;
        }
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static bool ChosenByPerson(Qt::FocusReason reason) {
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
  }

  QWidget* field_;
  bool taken_ = false;
};

constexpr const char* kGuarded = "korvixWheelOnlyWhenFocused";

}  // namespace

void WheelOnlyWhenFocused(QWidget* root) {
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractSpinBox*>(w)) continue;
    if (w->property(kGuarded).toBool()) continue;
    w->setProperty(kGuarded, true);
    // A wheel would otherwise give the field the focus first and then change it.
    if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
    new TWheelOnlyWhenFocused(w);
  }
}

TWheelOnlyWhenFocusedInShownWindows::TWheelOnlyWhenFocusedInShownWindows() { qApp->installEventFilter(this); }

TWheelOnlyWhenFocusedInShownWindows::~TWheelOnlyWhenFocusedInShownWindows() { qApp->removeEventFilter(this); }

bool TWheelOnlyWhenFocusedInShownWindows::eventFilter(QObject* watched, QEvent* event) {
  // Seen before the window's own show handling; its fields were built with it.
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->isWindow()) WheelOnlyWhenFocused(w);
  }
  return QObject::eventFilter(watched, event);
}
