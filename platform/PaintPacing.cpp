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

using TPacingClock = std::chrono::steady_clock;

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
    const auto now = TPacingClock::now();
    if (gActive && now < next_) {
      held_ = true;
      if (!timer_.isActive()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_ - now);
        timer_.start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, wait.count())));
      }
      return true;
    }
    // Carried out here, to learn what the paint costs.
    held_ = false;
    timer_.stop();
    delivering_ = true;
    QCoreApplication::sendEvent(window_, event);
    delivering_ = false;
    const auto done = TPacingClock::now();
    next_ = std::max(now + std::chrono::microseconds(kFrameMicroseconds), done + kRestPerPaint * (done - now));
    return true;
  }

 private:
  QObject* window_;
  QTimer timer_;
  TPacingClock::time_point next_{};
  bool held_ = false;
  bool delivering_ = false;
};

}  // namespace

void Pace(QObject* window) {
  if (!window || window->findChild<TPacer*>(QString(), Qt::FindDirectChildrenOnly)) return;
  new TPacer(window);
}

void SetActive(bool on) {
  gActive = on;
  if (on) return;
  for (TPacer* p : TPacer::All()) p->Release();
}

bool Active() { return gActive; }

}  // namespace paintpacing
