// The real keyboard and mouse of the tests' X server (xdotool), and what the
// program's windows get of it.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "WindowManager.h"

// The keys as the program's windows get them from the server: real presses and
// releases, and the presses the server repeats while a key is held (marked as such,
// or a press of a key not released since).
class TKeyWatch : public QObject {
 public:
  TKeyWatch() { qApp->installEventFilter(this); }
  ~TKeyWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (!watched->isWindowType() || (type != QEvent::KeyPress && type != QEvent::KeyRelease)) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // What the last key did is done by now.
    if (BeforeEachKey) BeforeEachKey(*key);
    if (type == QEvent::KeyPress) {
      ++Downs[key->key()];
      if (key->isAutoRepeat() || held_.count(key->nativeScanCode())) ++Repeats;
      else ++Presses;
      held_.insert(key->nativeScanCode());
    } else if (!key->isAutoRepeat()) {
      ++Releases;
      held_.erase(key->nativeScanCode());
    }
    return false;
  }
  int Presses = 0, Releases = 0, Repeats = 0;
  // Every press of each key, repeats included.
  std::map<int, int> Downs;
  std::function<void(const QKeyEvent&)> BeforeEachKey;

 private:
  std::set<std::uint32_t> held_;
};
