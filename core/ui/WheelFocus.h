// The wheel in a dialog: a drop-down or spin field changes under it only once the person
// chose that field (a click, Tab, Shift+Tab or a shortcut in the active window); over any
// other field the wheel passes on to what lies around it, a list to scroll or nothing.
#pragma once

#include <QObject>

class QWidget;

// Guards every drop-down and spin field under `root` as it stands now; fields guarded
// before stay guarded once, so a dialog may call it again after adding fields.
void WheelOnlyWhenFocused(QWidget* root);

// While it lives, every window the application shows gets its fields guarded as it
// comes up: for dialogs that code outside the program builds, such as a user
// library's own settings dialog run from the program's call of that library.
class TWheelOnlyWhenFocusedInShownWindows final : public QObject {
 public:
  TWheelOnlyWhenFocusedInShownWindows();
  ~TWheelOnlyWhenFocusedInShownWindows() override;
  TWheelOnlyWhenFocusedInShownWindows(const TWheelOnlyWhenFocusedInShownWindows&) = delete;
  TWheelOnlyWhenFocusedInShownWindows& operator=(const TWheelOnlyWhenFocusedInShownWindows&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
