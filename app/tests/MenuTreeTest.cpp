// The main window's menus and tool bar as the user meets them, in German,
// English and French: every item's name, text, shortcut, order, separators,
// check boxes, visibility and enable state, against the tree as it is known
// to be right (tests/data/main-menus-<language>.txt).
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <fstream>
#include <sstream>
#include <string>

#include "TestPaths.h"
#include "testsupport/app/AppFixture.h"

namespace {

// One line per action: name, "text", shortcut and what differs from a plain item;
// a sub-menu's items follow, indented.
void DumpActions(std::ostringstream& out, const QList<QAction*>& actions, int depth, bool withHints) {
  // Writes each action as one line in a fixed field order, which the expected files have to follow
  // exactly. Two blanks indent each level, so a menu at depth 1 starts with two and its sub-menu's
  // items with four.
  for (QAction* a : actions) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ');
    if (a->isSeparator()) {
      out << "----";
      if (!a->objectName().isEmpty()) out << ' ' << a->objectName().toStdString();
    } else {
      // An action without an object name still gets a line, so a new item that nobody named shows
      // up as a difference.
      out << (a->objectName().isEmpty() ? std::string("(unnamed)") : a->objectName().toStdString()) << " \""
          << a->text().toStdString() << '"';
      // PortableText keeps the key names the same on each platform and in each language.
      if (!a->shortcut().isEmpty()) out << ' ' << a->shortcut().toString(QKeySequence::PortableText).toStdString();
      if (a->shortcutContext() == Qt::ApplicationShortcut) out << " app-wide";
      // Qt derives the icon text from the text when none is set, so it is written only where the
      // two differ.
      if (withHints && !a->iconText().isEmpty() && a->iconText() != a->text())
        out << " label=\"" << a->iconText().toStdString() << '"';
      if (withHints) out << " hint=\"" << a->toolTip().toStdString() << '"';
      if (!a->icon().isNull()) out << " icon";
      if (a->isCheckable()) out << (a->isChecked() ? " checked" : " checkable");
      if (a->actionGroup()) out << (a->actionGroup()->isExclusive() ? " exclusive" : " grouped");
      if (a->data().isValid()) out << " data=" << a->data().toString().toStdString();
    }
    // Stands after both branches, so a hidden or disabled separator is marked as well.
    if (!a->isVisible()) out << " hidden";
    if (!a->isEnabled()) out << " disabled";
    out << '\n';
    // The line is ended first, so the sub-menu's items follow below their parent.
    if (QMenu* sub = a->menu()) DumpActions(out, sub->actions(), depth + 1, withHints);
  }
}

// Puts the four action lists under fixed headings, always in this order. Only the tool bar is
// written with labels and hints.
std::string MenuTreeText(TForm1& form) {
  std::ostringstream out;
  out << "[menu bar]\n";
  DumpActions(out, form.menuBar()->actions(), 1, false);
  out << "[palette menu]\n";
  DumpActions(out, form.PopupBibo->actions(), 1, false);
  out << "[component menu]\n";
  DumpActions(out, form.ComponentMenu->actions(), 1, false);
  out << "[tool bar]\n";
  auto* bar = form.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
  // A window without this tool bar leaves the section empty, so the comparison fails instead of
  // the test crashing.
  if (bar) DumpActions(out, bar->actions(), 1, true);
  return out.str();
}

// Reads the file in binary, byte for byte. A file that cannot be opened gives an empty text, which
// the test reports by itself before it compares.
std::string Expected(const std::string& language) {
  std::ifstream in(std::string(KORVIX_TEST_DATA_DIR) + "/main-menus-" + language + ".txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct TMenuLanguage {
  int Language;
  const char* Name;
};

class MenuTree : public AppTest, public ::testing::WithParamInterface<TMenuLanguage> {};

TEST_P(MenuTree, MenusAndToolBarAreTheKnownOnes) {
  const TMenuLanguage& c = GetParam();
  // The language file has to be there before Make() builds the window with its menus.
  WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=" + std::to_string(c.Language) + "\n");
  TForm1& form = Make();
  const std::string want = Expected(c.Name);
  ASSERT_FALSE(want.empty()) << "no menu tree for " << c.Name;
  EXPECT_EQ(MenuTreeText(form), want);
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuTree,
                         ::testing::Values(TMenuLanguage{0, "de"}, TMenuLanguage{1, "en"}, TMenuLanguage{2, "fr"}),
                         [](const ::testing::TestParamInfo<TMenuLanguage>& info) {
                           // The short name ends the test's name, so a failure reads as ".../de"
                           // rather than as a bare index.
                           return std::string(info.param.Name);
                         });

}  // namespace
