// The person the window tests stand in for: a double click whose first press already opens a
// modal dialog still counts as taken in, although its window, blocked by the dialog, never
// sees the release that follows.
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <signal.h>

#include "UserInput.h"
#include "WindowManager.h"

namespace {

// A field that opens a dialog at once on the press of a double click, as element windows do,
// and closes it again as soon as it is shown.
class TOpensOnDoubleClick : public QWidget {
 public:
  int Opened = 0;

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override {
    QDialog dialog(this);
    dialog.setModal(true);
    QTimer::singleShot(0, &dialog, [&] {
      // The release of the second click reaches the blocked field only after this.
      QTest::qWait(50);
      dialog.accept();
    });
    ++Opened;
    dialog.exec();
  }
};

// A field that opens a dialog at once on a key's press, as F2 and F3 do on a panel.
class TOpensOnKey : public QWidget {
 public:
  int Opened = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override {
    QDialog dialog(this);
    dialog.setModal(true);
    QTimer::singleShot(0, &dialog, [&] {
      // The key's release reaches the blocked field only after this.
      QTest::qWait(50);
      dialog.accept();
    });
    ++Opened;
    dialog.exec();
  }
};

class UserInput : public PanelOnTheServerTest {};

TEST_F(UserInput, AKeyThatOpensADialogIsTakenInWhateverTheReleaseReaches) {
  TOpensOnKey field;
  field.setFocusPolicy(Qt::StrongFocus);
  field.resize(200, 120);
  field.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
  ASSERT_TRUE(TXUser::Activate(field));
  field.setFocus();
  TXUser user;
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(TXUser::Activate(field));
    ASSERT_TRUE(user.Key("F3"));
    EXPECT_EQ(field.Opened, i);
  }
}

TEST_F(UserInput, ADoubleClickThatOpensADialogIsTakenInWhateverTheReleaseReaches) {
  TOpensOnDoubleClick field;
  field.resize(200, 120);
  field.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
  ASSERT_TRUE(TXUser::Activate(field));
  TXUser user;
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(user.DoubleClick(field));
    EXPECT_EQ(field.Opened, i);
    // A click after it counts its own release, not one left over (the right button, so that
    // it makes no double click with the next one).
    const int before = user.MouseReleases;
    ASSERT_TRUE(user.RightClick(field, QPoint(10, 10)));
    EXPECT_EQ(user.MouseReleases, before + 1);
  }
}

// The window manager held, as a busy machine holds it, just when a window over the one the
// person works in goes away: the keyboard stays on the root and the empty frame over the
// window until it goes on. The person's key and click wait for the window and land in it.
TEST_F(UserInput, AKeyOrAClickRightAfterAWindowWentWaitsUntilTheWindowManagerHandsOn) {
  const pid_t wm = WindowManagerProcess();
  ASSERT_GT(wm, 0);
  struct TCase {
    const char* What;
    std::function<bool(TXUser&, QLineEdit&)> Do;
    std::function<bool()> HadItsChance;
  };
  const TCase cases[] = {
      {"a key", [](TXUser& u, QLineEdit&) { return u.Key("x"); }, [] { return !TXUser::KeyboardIsOurs(); }},
      {"a click", [](TXUser& u, QLineEdit& e) { return u.Click(e, QPoint(e.width() / 2, e.height() / 2)); }, [] {
         const std::vector<xcb_window_t> chain = TXUser::UnderThePointer();
         return std::none_of(chain.begin(), chain.end(), [](xcb_window_t w) {
           for (QWindow* ours : QGuiApplication::allWindows())
             if (ours->handle() && static_cast<xcb_window_t>(ours->winId()) == w) return true;
           return false;
         });
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    QLineEdit field;
    field.setGeometry(100, 100, 300, 200);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    ASSERT_TRUE(TXUser::Activate(field));
    QWidget over;
    over.setGeometry(field.geometry());
    over.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&over));
    ASSERT_TRUE(TXUser::Activate(over));
    TXUser user;
    // The pointer already over where the field will be, the frame of the other one between.
    Xdotool({"mousemove", "--window", QString::number(field.winId()), "150", "100"});
    ASSERT_EQ(::kill(wm, SIGSTOP), 0);
    // Whatever fails below, the window manager goes on for the tests after this one.
    const std::unique_ptr<const pid_t, void (*)(const pid_t*)> goOn(&wm, [](const pid_t* p) { ::kill(*p, SIGCONT); });
    over.hide();
    // The window is gone for X once the program has seen it go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.HadItsChance(); }, kWaitCapMs)) << "the fault had no chance";
    std::thread resume([wm] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      ::kill(wm, SIGCONT);
    });
    const bool taken = c.Do(user, field);
    resume.join();
    EXPECT_TRUE(taken);
    if (std::string(c.What) == "a key") {
      EXPECT_EQ(field.text(), "x");
    }
  }
}

}  // namespace
