#include "platform/PaintPacing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

namespace paintpacing {
namespace {

bool gActive = false;

// Sits on a window as its child and holds back the window's requests to paint
// what changed. Qt asks once and asks no more until that request has been
// carried out, so a request held back stands for every change that follows it.
class TPacer final : public QObject {
 public:
  explicit TPacer(QObject* window) : QObject(window), window_(window) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Release(); });
    All().push_back(this);
    window->installEventFilter(this);
  }
  ~TPacer() override { std::erase(All(), this); }

  QObject* Window() const { return window_; }

  static std::vector<TPacer*>& All() {
    static std::vector<TPacer*> pacers;
    return pacers;
  }

  // The paint that waits goes now.
  void Release() {
    timer_.stop();
    if (!held_) return;
    held_ = false;
    QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::UpdateRequest || delivering_) return false;
    const std::int64_t now = Microseconds();
    if (!gate_.Open(now)) {
      held_ = true;
      if (!timer_.isActive())
        timer_.start(static_cast<int>(std::max<std::int64_t>(1, (gate_.Next() - now + 999) / 1000)));
      return true;
    }
    // Carried out here, to learn what the paint costs.
    held_ = false;
    timer_.stop();
    delivering_ = true;
    QCoreApplication::sendEvent(window_, event);
    delivering_ = false;
    gate_.Ran(now, Microseconds());
    return true;
  }

 private:
  QObject* window_;
  QTimer timer_;
  TFrameGate gate_;
  bool held_ = false;
  bool delivering_ = false;
};

}  // namespace

void Pace(QObject* window) {
  if (!window) return;
  for (const TPacer* p : TPacer::All())
    if (p->Window() == window) return;
  new TPacer(window);
}

void SetActive(bool on) {
  gActive = on;
  if (on) return;
  for (TPacer* p : TPacer::All()) p->Release();
}

bool Active() { return gActive; }

std::int64_t Microseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace paintpacing
