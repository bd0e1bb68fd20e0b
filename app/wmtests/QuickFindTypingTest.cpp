// The palette's quick-find box typed into with the real keyboard: a name written
// with a superscript ("I²C Master") is found by the plain digit a person types,
// and the list shows the name as written. (The test server's keyboard has no key
// for "²" itself; the palette's own tests type it.)
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>

#include <memory>
#include <vector>

#include "UserInput.h"
#include "WindowManager.h"
#include "core/Registration.h"
#include "testsupport/platform/WaitCap.h"

namespace {

class QuickFindTyping : public MainWindowOnTheServerTest {
 protected:
  // The quick-find index over a palette of these classes only.
  void Palette(const std::vector<const char*>& classes) {
    for (const char* name : classes) {
      prototypes_.push_back(CreateObjectByName(name));
      ASSERT_NE(prototypes_.back(), nullptr) << name;
    }
    Form->PaletteGroupPrototypes = [this](int entry, TBibo&) {
      std::vector<TBauteil*> out;
      if (entry == 0)
        for (const auto& p : prototypes_) out.push_back(p.get());
      return out;
    };
    Form->BuildQuickFindIndex();
  }
  // The text typed into the box, replacing what it held; the names listed then.
  QStringList Typed(const QString& text) {
    QLineEdit& edit = *Form->SearchEdit;
    if (!User.Key("End") || !User.Key("shift+Home") || !User.Key("BackSpace") ||
        !QTest::qWaitFor([&] { return edit.text().isEmpty(); }, kWaitMs)) {
      ADD_FAILURE() << "the box did not empty";
      return {};
    }
    Xdotool({"type", "--delay", "120", text});
    if (!QTest::qWaitFor([&] { return edit.text() == text; }, kWaitMs))
      ADD_FAILURE() << "typed " << text.toStdString() << ", the box holds " << edit.text().toStdString();
    QStringList listed;
    for (int i = 0; i < Form->SearchList->count(); ++i) listed << Form->SearchList->item(i)->text();
    return listed;
  }

  TXUser User;

 private:
  static constexpr int kWaitMs = static_cast<int>(std::chrono::milliseconds(kWaitCap).count());
  std::vector<std::unique_ptr<TBauteil>> prototypes_;
};

TEST_F(QuickFindTyping, SuperscriptsAreFoundByThePlainDigitsTyped) {
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(Palette({"TBT_I2C_Master", "TBTAnd"}));
  QToolBar* bar = Form->findChild<QToolBar*>("BiboBar");
  ASSERT_NE(bar, nullptr);
  QWidget* button = bar->widgetForAction(Form->Action("SearchBtn"));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(User.Click(*button));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Form->SearchEdit->isVisible(); }));
  ASSERT_TRUE(User.Click(*Form->SearchEdit));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Form->SearchEdit->hasFocus() && QApplication::activeWindow() == Form.get(); }));

  // The names listed, as shown, one line each.
  const std::string master = "I\u00b2C Master";
  const struct {
    QString typed;
    std::string listed;
  } rows[] = {
      {QStringLiteral("I2C"), master},
      {QStringLiteral("i2c master"), master},
      {QStringLiteral("Master"), master},
      {QStringLiteral("I3C"), ""},
      {QStringLiteral("I2C  Master"), ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Typed(row.typed).join('\n').toStdString(), row.listed) << "typed: " << row.typed.toStdString();
    if (HasFatalFailure()) return;
  }
}

}  // namespace
