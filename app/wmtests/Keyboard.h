// The real keyboard and mouse of the tests' X server (xdotool), and what the
// program's windows get of it.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStringList>

inline void Xdotool(const QStringList& args) {
  QProcess p;
  p.start("xdotool", args);
  p.waitForFinished(10000);
}

// The keys as the program's windows get them from the server: real presses and
// releases, and the presses the server repeats while a key is held.
class TKeyWatch : public QObject {
 public:
  TKeyWatch() { qApp->installEventFilter(this); }
  ~TKeyWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (!watched->isWindowType() || (type != QEvent::KeyPress && type != QEvent::KeyRelease)) return false;
    if (static_cast<QKeyEvent*>(event)->isAutoRepeat()) Repeats += type == QEvent::KeyPress;
    else (type == QEvent::KeyPress ? Presses : Releases)++;
    return false;
  }
  int Presses = 0, Releases = 0, Repeats = 0;
};
