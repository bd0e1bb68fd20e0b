// The maker-information window on a real window manager: it opens maximised,
// filling the screen's work area, not as a small box.
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QTest>

#include "WindowManager.h"
#include "hardware/boards/IO_Velleman.h"
#include "hardware/framework/DLG_Hardware.h"
#include "platform/ui/Modal.h"
#include "testsupport/platform/WaitCap.h"

namespace {


TEST(MakerInfoWindow, OpensMaximised) {
  if (!WindowManagerMissing().empty())
    SKIP_FOR_MISSING_PEER() << "needs an X server with a window manager: " << WindowManagerMissing();
  TK8055 driver;
  QRect work, frame;
  bool shown = false, maximised = false;
  // The window runs its own modal loop: looked at from a timer inside it, and
  // closed once the window manager has answered or the cap has passed.
  QTimer look;
  int looks = 0;
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* d = dynamic_cast<THerstellerDlg*>(QApplication::activeModalWidget());
    if (!d) return;
    shown = true;
    work = d->screen()->availableGeometry();
    frame = d->frameGeometry();
    maximised = d->isMaximized() && frame.width() >= work.width() * 9 / 10 && frame.height() >= work.height() * 9 / 10;
    if (maximised || ++looks * look.interval() > kWaitCapMs) d->done(mrOk);
  });
  look.start(20);
  // The program's own modal loop, not the tests' stand-in for the user.
  TModalHandler user = SetModalHandler(nullptr);
  ShowManufacturerInfo(driver, nullptr);
  SetModalHandler(std::move(user));
  look.stop();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(maximised) << "frame " << frame.width() << "x" << frame.height() << " of a work area " << work.width()
                         << "x" << work.height();
}

}  // namespace
