// The person the window tests stand in for: a double click whose first press already opens a
// modal dialog still counts as taken in, although its window, blocked by the dialog, never
// sees the release that follows.
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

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

class UserInput : public PanelOnTheServerTest {};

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

}  // namespace
