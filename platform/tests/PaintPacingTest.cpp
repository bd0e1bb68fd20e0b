#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <chrono>
#include <memory>

#include "platform/Application.h"
#include "platform/PaintPacing.h"

namespace {

using namespace std::chrono_literals;
using TTestClock = std::chrono::steady_clock;

// A window as Qt's painting sees it: a change asks for a paint unless one is
// asked for already, and a paint carries out every change asked for so far. It
// has children, as every window has.
class TWindow : public QObject {
 public:
  TWindow() { new QObject(this); }
  int Paints = 0;
  bool Asked = false;
  TTestClock::duration PaintCost{};

  void Change() {
    if (Asked) return;
    Asked = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::UpdateRequest) return QObject::event(e);
    Asked = false;
    ++Paints;
    const auto until = TTestClock::now() + PaintCost;
    while (TTestClock::now() < until) {
    }
    return true;
  }
};

struct TPacingOff {
  ~TPacingOff() { paintpacing::SetActive(false); }
};

TEST(PaintPacing, OffEveryChangeIsPaintedAtOnce) {
  auto window = std::make_unique<TWindow>();
  paintpacing::Pace(window.get());
  paintpacing::Pace(window.get());
  paintpacing::SetActive(false);
  for (int i = 1; i <= 50; ++i) {
    window->Change();
    ProcessEvents();
    ASSERT_EQ(window->Paints, i);
  }
}

// A window that changes all the time paints once per frame, or less often when
// its paints are slow, and what is still held back is painted when pacing ends.
TEST(PaintPacing, AWindowThatChangesAllTheTimePaintsAtTheDisplaysRate) {
  const struct { TTestClock::duration paintCost; } cases[] = {{0ms}, {8ms}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(k.paintCost).count());
    TPacingOff off;
    auto window = std::make_unique<TWindow>();
    window->PaintCost = k.paintCost;
    paintpacing::Pace(window.get());
    paintpacing::SetActive(true);
    const auto t0 = TTestClock::now();
    window->Change();
    ProcessEvents();
    EXPECT_EQ(window->Paints, 1);  // the first paint waits for nothing
    while (TTestClock::now() - t0 < 300ms) {
      window->Change();
      ProcessEvents();
    }
    const auto elapsed = TTestClock::now() - t0;
    const auto interval = std::max<TTestClock::duration>(std::chrono::microseconds(paintpacing::kFrameMicroseconds),
                                                         (paintpacing::kRestPerPaint + 1) * k.paintCost);
    // A slow machine paints fewer, never more.
    EXPECT_LE(window->Paints, elapsed / interval + 2);
    EXPECT_GE(window->Paints, 2);
    const int before = window->Paints;
    window->Change();
    ProcessEvents();
    paintpacing::SetActive(false);
    for (int i = 0; i < 10 && window->Asked; ++i) ProcessEvents();
    EXPECT_FALSE(window->Asked);
    EXPECT_GT(window->Paints, before);
  }
}

}  // namespace
