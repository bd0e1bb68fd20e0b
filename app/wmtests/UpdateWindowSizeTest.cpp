// The update window on a real window manager: a fixed dialog, which a resize asked
// of the window manager leaves as it is.
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "WindowManager.h"
#include "app/DLG_Updater.h"
#include "platform/ui/Modal.h"
#include "testsupport/platform/WaitCap.h"

namespace {

using UpdateWindowOnTheServerTest = MainWindowOnTheServerTest;

QString Num(int v) { return QString::number(v); }

TEST_F(UpdateWindowOnTheServerTest, AResizeLeavesItsSize) {
  QSize before, after;
  QPoint placed;
  bool moved = false;
  int step = 0, looks = 0;
  // xdotool runs beside the window's own modal loop, which keeps answering the window
  // manager while it resizes.
  QProcess person;
  const auto xdotool = [&](const QStringList& args) { person.start(QStringLiteral("xdotool"), args); };
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* d = dynamic_cast<TIUpdater*>(QApplication::activeModalWidget());
    // Active: the window manager has taken it in hand.
    if (!d || !d->isVisible() || !d->isActiveWindow()) return;
    const bool capped = ++looks * look.interval() > kWaitCapMs;
    if (person.state() != QProcess::NotRunning && !capped) return;
    if (step == 0) {
      before = d->size();
      placed = d->pos();
      // Stretched through the window manager, as its resize handles or a pager ask for.
      xdotool({"windowsize", Num(static_cast<int>(d->winId())), Num(before.width() + 150), Num(before.height() + 250)});
    } else if (step == 1) {
      // The window manager handles the resize before this move, so once the move has
      // arrived any change of size has arrived too.
      xdotool({"windowmove", Num(static_cast<int>(d->winId())), Num(placed.x() + 9), Num(placed.y() + 7)});
    } else {
      moved = d->pos() != placed;
      if (!moved && !capped) return;
      after = d->size();
      d->done(mrCancel);
    }
    ++step;
  });
  look.start(20);
  // The program's own modal loop, not the tests' stand-in for the user.
  TModalHandler user = SetModalHandler(nullptr);
  Form->Action("InternetUpdate1")->trigger();
  SetModalHandler(std::move(user));
  look.stop();
  person.waitForFinished(static_cast<int>(kWaitCapMs));
  ASSERT_GE(step, 2);
  ASSERT_TRUE(moved) << "the window manager did not move the window";
  EXPECT_TRUE(after == before) << before.width() << "x" << before.height() << " became " << after.width() << "x"
                               << after.height();
  EXPECT_GE(before.width(), 255);
}

}  // namespace
