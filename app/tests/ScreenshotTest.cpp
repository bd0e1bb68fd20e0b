// A picture of the main window with a circuit, for a look at the whole, in each
// language; no caption of the menu bar, the tool bar or the sheet tabs is cut off.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QMenuBar>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include "TestPaths.h"
#include "testsupport/app/AppFixture.h"

namespace {

// The text as drawn: "&&" is an ampersand, a single "&" marks the mnemonic.
QString Drawn(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// A caption shown in `rect` of `owner` is as wide as its text and lies inside the owner.
void ExpectWhole(const QWidget& owner, const QRect& rect, const QString& text) {
  const std::string what = owner.objectName().toStdString() + " \"" + text.toStdString() + "\"";
  EXPECT_GE(rect.width(), owner.fontMetrics().horizontalAdvance(Drawn(text))) << what;
  EXPECT_TRUE(owner.rect().contains(rect)) << what;
}

void ExpectNoCaptionCutOff(TForm1& form) {
  QMenuBar& menu = *form.menuBar();
  menu.setObjectName(QStringLiteral("menu bar"));
  for (QAction* a : menu.actions())
    if (a->isVisible()) ExpectWhole(menu, menu.actionGeometry(a), a->text());
  if (auto* ext = menu.findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"))) {
    EXPECT_FALSE(ext->isVisible()) << "the menu bar overflows";
  }

  QToolBar& tools = *form.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
  for (QAction* a : tools.actions()) {
    QWidget* w = tools.widgetForAction(a);
    if (!a->isVisible() || a->isSeparator() || !w) continue;
    EXPECT_TRUE(w->isVisible()) << a->objectName().toStdString() << " is pushed out of the tool bar";
    auto* button = qobject_cast<QToolButton*>(w);
    if (button && button->icon().isNull()) ExpectWhole(*button, button->rect(), button->text());
  }
  if (auto* ext = tools.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
    EXPECT_FALSE(ext->isVisible()) << "the tool bar overflows";
  }
  QComboBox& speed = *form.cbSpeed;
  QStyleOptionComboBox option;
  option.initFrom(&speed);
  const QRect field = speed.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &speed);
  for (int i = 0; i < speed.count(); ++i) ExpectWhole(speed, field, speed.itemText(i));

  QTabBar& tabs = *form.TabSet;
  for (int i = 0; i < tabs.count(); ++i) ExpectWhole(tabs, tabs.tabRect(i), tabs.tabText(i));
}

class Screenshot : public AppTest, public ::testing::WithParamInterface<int> {};

TEST_P(Screenshot, MainWindowShowsEveryCaptionWhole) {
  const int language = GetParam();
  WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=" + std::to_string(language) + "\n");
  TForm1& form = Make();
  const auto macroFile = MakeMacroFile(form, Dialogs, Dir / "Zaehler.mak");
  BuildCircuit(*form.RootSheet);
  form.ImportMacroFile(macroFile.string(), false, form.RootSheet.get());
  TMakro* macro = All<TMakro>().empty() ? nullptr : All<TMakro>().front();
  ASSERT_NE(macro, nullptr);
  macro->MoveBy({1100, 500});
  form.RootSheet->SetAllSelected(false);
  form.show();
  ProcessEvents();
  form.RootSheet->ShowGrid = true;
  form.showNormal();
  form.resize(1280, 800);
  ProcessEvents();
  form.ShowMacroSheet(macro);
  form.SwitchToSheet(0);
  // Labels know their size once painted.
  form.grab();
  form.ZoomAllObjects();
  ProcessEvents();
  const QPixmap picture = form.grab();
  ASSERT_FALSE(picture.isNull());
  ExpectNoCaptionCutOff(form);
  const char* names[] = {"main-window.png", "main-window-en.png", "main-window-fr.png"};
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(picture.save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/") + names[language]));
}

INSTANTIATE_TEST_SUITE_P(Languages, Screenshot, ::testing::Values(0, 1, 2));

}  // namespace
