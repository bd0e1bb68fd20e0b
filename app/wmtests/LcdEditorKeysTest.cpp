// The LCD screen editor typed into and clicked on the real keyboard and mouse
// (xdotool on the test's X server): typing edits an insert's text where the
// caret is and can be undone, and a double click on a program entry that was
// not yet selected opens its format dialog.
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <string>

#include "Keyboard.h"
#include "WindowManager.h"
#include "hardware/modules/DLG_LCD.h"
#include "hardware/modules/IO_LCD.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace {


class LcdEditorKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WindowManagerMissing().empty())
      SKIP_FOR_MISSING_PEER() << "needs an X server with a window manager: " << WindowManagerMissing();
    TLCDDlg& e = LCDDlg();
    e.cbScreen->setCurrentIndex(2);
    e.Screens[2]->Inserts.front()->Text = "ABC";
    auto second = std::make_unique<TInsert>();
    second->Kind = ikInt;
    second->Row = 2;
    e.Screens[2]->Inserts.push_back(std::move(second));
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    Xdotool({"windowactivate", "--sync", QString::number(e.winId())});
    ASSERT_TRUE(QTest::qWaitFor([&e] { return QApplication::activeWindow() == &e; }, kWaitCapMs));
  }
  void TearDown() override { FreeLCDDlg(); }

  static TLCDDlg& Editor() { return LCDDlg(); }
  static TInsert& First() { return *Editor().Screens[2]->Inserts.front(); }

  // Keys typed, once the program has had the release of the last one.
  void Keys(const QStringList& keys) {
    for (const QString& key : keys) {
      const int released = Watch.Releases;
      Xdotool({"key", key});
      ASSERT_TRUE(QTest::qWaitFor([&] { return Watch.Releases > released; }, kWaitCapMs)) << key.toStdString();
    }
  }

  TKeyWatch Watch;
};

TEST_F(LcdEditorKeys, TypingEditsTheTextWhereTheCaretIsAndUndoTakesItBack) {
  TLCDDlg& e = Editor();
  ASSERT_EQ(e.lbProgramm->currentRow(), 0);
  e.TextEdit->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&e] { return QApplication::focusWidget() == e.TextEdit; }, kWaitCapMs));
  const struct {
    QStringList Keys;
    const char* Text;
  } steps[] = {
      {{"Home", "Right", "X", "Y"}, "AXYBC"},
      {{"BackSpace", "BackSpace"}, "ABC"},
      {{"ctrl+z"}, "AXYBC"},
      {{"End", "Z"}, "AXYBCZ"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Keys.join(' ').toStdString());
    ASSERT_NO_FATAL_FAILURE(Keys(s.Keys));
    EXPECT_EQ(e.TextEdit->text().toStdString(), s.Text);
    EXPECT_EQ(First().Text, s.Text);
  }
  EXPECT_EQ(e.lbProgramm->item(0)->text().toStdString(), "TEXT(\"AXYBCZ\")");
}

TEST_F(LcdEditorKeys, ADoubleClickOnAnEntryNotYetSelectedOpensItsFormat) {
  TLCDDlg& e = Editor();
  ASSERT_EQ(e.lbProgramm->count(), 2);
  ASSERT_EQ(e.lbProgramm->currentRow(), 0);
  TModalScript user;
  QListWidgetItem* entry = e.lbProgramm->item(1);
  const QPoint at = e.lbProgramm->viewport()->mapToGlobal(e.lbProgramm->visualItemRect(entry).center());
  Xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
  Xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
  ASSERT_TRUE(QTest::qWaitFor([&user] { return !user.Shown.empty(); }, kWaitCapMs)) << "no format dialog opened";
  EXPECT_EQ(user.Shown, std::vector<std::string>{"INT(IN0)"});
  EXPECT_EQ(e.lbProgramm->currentRow(), 1);
}

}  // namespace
