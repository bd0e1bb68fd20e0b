// The LCD screen editor typed into and clicked on the real keyboard and mouse
// (xdotool on the test's X server): typing edits an insert's text where the
// caret is and can be undone, a double click on a program entry that was not yet
// selected opens its format dialog, and that dialog shows each of its texts whole
// in every language.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>

#include <string>

#include "Keyboard.h"
#include "UserInput.h"
#include "WindowManager.h"
#include "core/Globals.h"
#include "hardware/modules/DLG_LCD.h"
#include "hardware/modules/IO_LCD.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace {

// Drives the LCD dialog, a single object reached through LCDDlg(), from outside with xdotool and
// reads the result back from its widgets and from the inserts of its screen 2. SetUp leaves that
// screen with a text insert and an integer insert, which the tests meet as list rows 0 and 1, with
// row 0 current. The dialog is freed after each test, so no edit carries over to the next.
class LcdEditorKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WindowManagerMissing().empty())
      SKIP_FOR_MISSING_PEER() << "needs an X server with a window manager: " << WindowManagerMissing();
    TLCDDlg& e = LCDDlg();
    // The inserts are written straight into the screen's data while the dialog is still hidden.
    e.cbScreen->setCurrentIndex(2);
    e.Screens[2]->Inserts.front()->Text = "ABC";
    auto second = std::make_unique<TInsert>();
    second->Kind = ikInt;
    second->Row = 2;
    e.Screens[2]->Inserts.push_back(std::move(second));
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    // xdotool sends its keys to whichever window is active, so the tests start only once Qt too
    // reports the editor as active.
    Xdotool({"windowactivate", "--sync", QString::number(e.winId())});
    ASSERT_TRUE(QTest::qWaitFor([&e] { return QApplication::activeWindow() == &e; }, kWaitCapMs));
  }
  // GoogleTest runs this after a skipped SetUp as well, when the test has not called LCDDlg().
  void TearDown() override { FreeLCDDlg(); }

  static TLCDDlg& Editor() { return LCDDlg(); }
  static TInsert& First() { return *Editor().Screens[2]->Inserts.front(); }

  // Keys typed, once the program has had the release of the last one.
  void Keys(const QStringList& keys) {
    for (const QString& key : keys) {
      // Taken before the key is sent, so that a release arriving early still counts as new.
      const int released = Watch.Releases;
      Xdotool({"key", key});
      ASSERT_TRUE(QTest::qWaitFor([&] { return Watch.Releases > released; }, kWaitCapMs)) << key.toStdString();
    }
  }

  // Filters the application's events from before SetUp until after TearDown; its counts only grow,
  // so Keys compares them with an earlier value.
  TKeyWatch Watch;
};

TEST_F(LcdEditorKeys, TypingEditsTheTextWhereTheCaretIsAndUndoTakesItBack) {
  TLCDDlg& e = Editor();
  ASSERT_EQ(e.lbProgramm->currentRow(), 0);
  // The caret's place does not matter here, since the first step begins with Home.
  e.TextEdit->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&e] { return QApplication::focusWidget() == e.TextEdit; }, kWaitCapMs));
  // Each step continues from the text the one before it left. Home and Right put the caret behind
  // A, so X and Y turn ABC into AXYBC; two BackSpaces take them out again, and a single ctrl+z
  // must bring both back.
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
    // A failed ASSERT inside Keys only leaves Keys; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(Keys(s.Keys));
    EXPECT_EQ(e.TextEdit->text().toStdString(), s.Text);
    // The insert must follow the field at every step, with no OK pressed.
    EXPECT_EQ(First().Text, s.Text);
  }
  EXPECT_EQ(e.lbProgramm->item(0)->text().toStdString(), "TEXT(\"AXYBCZ\")");
}

TEST_F(LcdEditorKeys, ADoubleClickOnAnEntryNotYetSelectedOpensItsFormat) {
  TLCDDlg& e = Editor();
  ASSERT_EQ(e.lbProgramm->count(), 2);
  ASSERT_EQ(e.lbProgramm->currentRow(), 0);
  // In place before the click, since it has to note the dialog the click opens.
  TModalScript user;
  QListWidgetItem* entry = e.lbProgramm->item(1);
  // visualItemRect is relative to the list's viewport, while xdotool moves the mouse in screen
  // coordinates.
  const QPoint at = e.lbProgramm->viewport()->mapToGlobal(e.lbProgramm->visualItemRect(entry).center());
  Xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
  Xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
  ASSERT_TRUE(QTest::qWaitFor([&user] { return !user.Shown.empty(); }, kWaitCapMs)) << "no format dialog opened";
  // Comparing the whole list also demands that the two clicks open exactly one dialog.
  EXPECT_EQ(user.Shown, std::vector<std::string>{"INT(IN0)"});
  EXPECT_EQ(e.lbProgramm->currentRow(), 1);
}

// Opened with its button as a person does, in German, English and French: every label
// holds its whole text and ends before the field of its row, the boxes hold theirs,
// and all lies inside the dialog.
TEST_F(LcdEditorKeys, TheFormatDialogShowsEachTextWholeInEveryLanguage) {
  TLCDDlg& e = Editor();
  e.lbProgramm->setCurrentRow(1);
  const int language = globals::LanguageIndex;
  TXUser user;
  for (int l : {0, 1, 2}) {
    SCOPED_TRACE("language " + std::to_string(l));
    globals::LanguageIndex = l;
    std::vector<std::string> cut;
    TModalScript modal;
    // Runs while the dialog is open. It returns a value, which rules out the ASSERT macros, so
    // problems go to ADD_FAILURE or into cut.
    modal.Then([&](QDialog& d) {
      auto& f = static_cast<TLCDFormatDLG&>(d);
      if (!QTest::qWaitForWindowExposed(&f)) ADD_FAILURE() << "the format dialog did not come up";
      // geometry() is in the parent's coordinates, so outer has to be the direct parent of w.
      const auto inside = [](const QWidget& w, const QWidget& outer) {
        return QRect(QPoint(), outer.size()).contains(w.geometry());
      };
      const std::pair<QLabel*, QWidget*> rows[] = {{f.DigitsLabel, f.seDigits},
                                                   {f.DecimalsLabel, f.seDecimals},
                                                   {f.HighLabel, f.HighEdit},
                                                   {f.LowLabel, f.LowEdit}};
      for (const auto& [label, field] : rows) {
        const std::string text = label->text().toStdString();
        const int needs = label->fontMetrics().horizontalAdvance(label->text());
        if (needs > label->contentsRect().width())
          cut.push_back("\"" + text + "\" needs " + std::to_string(needs) + " px, has " +
                        std::to_string(label->contentsRect().width()));
        // right() is the last pixel inside: a label at x 10, 50 wide, ends at 59, so a field at 60
        // passes and one at 59 does not.
        if (label->geometry().right() >= field->x()) cut.push_back("\"" + text + "\" runs into its field");
        if (!inside(*field, *f.FormatGroup)) cut.push_back("the field of \"" + text + "\" leaves the group");
      }
      for (QCheckBox* box : {f.SignBox, f.ZeroBox, f.RightBox}) {
        // The size hint counts the check mark's square along with the text, which the text's width
        // alone would miss.
        if (box->sizeHint().width() > box->width())
          cut.push_back("\"" + box->text().toStdString() + "\" needs " + std::to_string(box->sizeHint().width()) +
                        " px, has " + std::to_string(box->width()));
        if (!inside(*box, *f.FormatGroup)) cut.push_back("\"" + box->text().toStdString() + "\" leaves the group");
      }
      for (const QWidget* w :
           {static_cast<QWidget*>(f.FormatGroup), static_cast<QWidget*>(f.OkBtn), static_cast<QWidget*>(f.CancelBtn)})
        if (!inside(*w, f)) cut.push_back(w->metaObject()->className() + std::string(" leaves the dialog"));
      if (f.OkBtn->geometry().intersects(f.CancelBtn->geometry())) cut.push_back("OK lies on Cancel");
      if (!user.Click(*f.CancelBtn)) ADD_FAILURE() << "Cancel took no click";
      return f.result();
    });
    ASSERT_TRUE(user.Click(*e.FormatBtn));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modal.Shown.empty(); }, kWaitCapMs)) << "no format dialog opened";
    // Compared with an empty list so that a failure prints every text that did not fit in this
    // language.
    EXPECT_EQ(cut, std::vector<std::string>{});
  }
  globals::LanguageIndex = language;
}

}  // namespace
