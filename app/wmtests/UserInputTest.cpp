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


#include "UserInput.h"
#include "WindowManager.h"

namespace {

// A field that opens a dialog at once on the press of a double click, as element windows do,
// or of a key, as F2 and F3 do on a panel, and closes it again as soon as it is shown.
class TOpensADialog : public QWidget {
 public:
  int Opened = 0;

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override { Open(); }
  void keyPressEvent(QKeyEvent*) override { Open(); }

 private:
  void Open() {
    QDialog dialog(this);
    dialog.setModal(true);
    QTimer::singleShot(0, &dialog, [&] {
      // The release of the second click or of the key reaches the blocked field only after this.
      QTest::qWait(50);
      dialog.accept();
    });
    ++Opened;
    dialog.exec();
  }
};

class UserInput : public PanelOnTheServerTest {};

TEST_F(UserInput, AKeyThatOpensADialogIsTakenInWhateverTheReleaseReaches) {
  TOpensADialog field;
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
  TOpensADialog field;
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
// A window of another client over the one the person works in, holding the keyboard, as a
// closing window and a window manager held up by a busy machine leave it: the person's key
// and click wait until it has gone and the keyboard is back, and land in the field.
TEST_F(UserInput, AKeyOrAClickWhileAnotherWindowHoldsThePlaceWaitsUntilItHasGone) {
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
    TXUser user;
    Xdotool({"mousemove", "--window", QString::number(field.winId()), "150", "100"});
    // The other client, on a connection of its own.
    xcb_connection_t* other = xcb_connect(WindowManagerDisplay().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> closing(other, xcb_disconnect);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const QPoint at = field.mapToGlobal(QPoint(0, 0));
    const xcb_window_t cover = xcb_generate_id(other);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(other, XCB_COPY_FROM_PARENT, cover, screen->root, static_cast<std::int16_t>(at.x()),
                      static_cast<std::int16_t>(at.y()), static_cast<std::uint16_t>(field.width()),
                      static_cast<std::uint16_t>(field.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(other, cover);
    xcb_flush(other);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          xcb_set_input_focus(other, XCB_INPUT_FOCUS_POINTER_ROOT, cover, XCB_CURRENT_TIME);
          xcb_flush(other);
          return c.HadItsChance();
        },
        kWaitCapMs))
        << "the fault had no chance";
    const auto field_window = static_cast<xcb_window_t>(field.winId());
    std::thread handOn([other, cover, field_window] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      xcb_destroy_window(other, cover);
      xcb_set_input_focus(other, XCB_INPUT_FOCUS_POINTER_ROOT, field_window, XCB_CURRENT_TIME);
      xcb_flush(other);
    });
    const bool taken = c.Do(user, field);
    handOn.join();
    EXPECT_TRUE(taken);
    if (std::string(c.What) == "a key") {
      EXPECT_EQ(field.text(), "x");
    }
  }
}

}  // namespace
