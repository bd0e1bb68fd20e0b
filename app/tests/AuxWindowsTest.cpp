// The configuration tree of the whole circuit, the about box and the splash
// window, and the small number-format dialog.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include <QCheckBox>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "TestPaths.h"
#include "app/DLG_Info.h"
#include "app/DLG_Objektliste.h"
#include "app/DLG_ValueFormat.h"
#include "app/Main.h"
#include "core/PanelServices.h"
#include "platform/GraphicsQt.h"
#include "testsupport/app/AppFixture.h"
#include "testsupport/platform/Screenshots.h"
#include "testsupport/platform/SwappedPipe.h"
#include "testsupport/platform/TestModal.h"

namespace {

// A component whose settings dialog only counts its openings.
class TEditable : public TGrundBT {
 public:
  void Init() override {
    TGrundBT::Init();
    SetInputCount(1);
    SetOutputCount(1);
    // The rows show this prefix with a number. Numbering starts anew on each sheet, so the
    // component inside the macro is ED1 again.
    Prefix = "ED";
    HasProperties = true;
  }
  std::string GetTypeName() const override { return "Editable"; }
  // The comma operator counts the call and then yields mrOk, so the caller sees a dialog closed
  // with OK although none opened.
  int EditProperties() override { return ++Edits, mrOk; }
  int Edits = 0;
};

// Counts separately from TEditable, so a test can tell an edit of the panel element from one of
// the component that carries it.
class TCountingElement : public TFP_Element {
 public:
  int EditProperties() override { return ++Edits, mrOk; }
  int Edits = 0;
};

// One tree row reduced to the compared properties. It is a copy, so it stays valid after the tree
// has been emptied.
struct TTreeItem {
  std::string Text;
  int Depth;
  bool Green;
  bool Bold;
};

// Flattens the tree depth first, a parent before its children, which is the order the expected
// rows are written in.
std::vector<TTreeItem> Items(const TObjektliste& w) {
  std::vector<TTreeItem> out;
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    out.push_back({item->text(0).toStdString(), depth, item->foreground(0).color() == QColor(0, 128, 0),
                   item->font(0).bold()});
    // Checked on each read of the tree: a node with children must stand open, or its rows would be
    // hidden from the user.
    EXPECT_TRUE(item->childCount() == 0 || item->isExpanded()) << item->text(0).toStdString();
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < w.VTree->topLevelItemCount(); ++i) walk(w.VTree->topLevelItem(i), 0);
  return out;
}

class ConfigTreeTest : public AppTest {
 protected:
  // Two components on the main sheet (one changeable while running, with a panel
  // element), a label, and a macro with one component inside.
  void Build(TPlatine& sheet) {
    // The order of placing matters: a becomes ED1 and b ED2, and the expected texts and the row
    // indexes in the tests rely on it.
    a = Place<TEditable>(sheet, 200, 200);
    b = Place<TEditable>(sheet, 600, 200);
    // Component and element are marked separately because each has a row of its own in the list.
    b->RuntimeEditable = true;
    element.RuntimeEditable = true;
    element.Hint = "LED";
    b->PanelElement = &element;
    auto label = MakeObject<TText>();
    // The label has no row in the expected lists; it stands for an object that the tree must leave
    // out.
    label->SetText("Hinweis");
    sheet.Add(std::move(label));
    macro = PlaceMacro(sheet, 1200, 200, "M1");
    inner = Place<TEditable>(*macro->InnerSheet, 200, 200);
  }
  void TearDown() override {
    // The element is a member of this fixture and dies before the AppTest base does, so a
    // component still alive then must not point to it. b is null if Build never ran.
    if (b) b->PanelElement = nullptr;
    // The flag is global: a failed ASSERT in the running case would otherwise leave it set for the
    // next test.
    globals::SimulationRunning = false;
  }
  TEditable* a = nullptr;
  TEditable* b = nullptr;
  TEditable* inner = nullptr;
  TMakro* macro = nullptr;
  TCountingElement element;
};

TEST_F(ConfigTreeTest, ListsEveryChangeableObjectAndEditsOnDoubleClick) {
  TForm1& form = Make();
  Build(*form.RootSheet);
  TObjektliste& w = *form.Objektliste;
  const std::string elementText = "Editable (ED2) (->LED)";
  struct Row {
    bool running;
    std::vector<TTreeItem> expected;
  } rows[] = {
      // The macro stands twice: its own settings, and the node of its inner sheet.
      {false,
       {{"Editable (ED1)", 0, false, false},
        {"Editable (ED2)", 0, true, true},
        {elementText, 0, true, true},
        {"M1 (MCR1)", 0, false, false},
        {"Editable (ED1)", 1, false, false},
        {"Makro (MCR1)", 0, false, false}}},
      // While running only what may change then, and nothing stands out.
      {true, {{"Editable (ED2)", 0, false, false}, {elementText, 0, false, false}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.running ? "running" : "stopped");
    // FillFrom reads the state from this global, so it is set first. With the same circuit, six
    // rows shrink to two when it is true.
    globals::SimulationRunning = r.running;
    w.FillFrom(form.RootSheet.get());
    const std::vector<TTreeItem> items = Items(w);
    // Must stop the test on a mismatch, since the loop indexes r.expected by the position in items
    // and could run past its end.
    ASSERT_EQ(items.size(), r.expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].Text, r.expected[i].Text) << i;
      EXPECT_EQ(items[i].Depth, r.expected[i].Depth) << items[i].Text;
      EXPECT_EQ(items[i].Green, r.expected[i].Green) << items[i].Text;
      EXPECT_EQ(items[i].Bold, r.expected[i].Bold) << items[i].Text;
    }
  }
  globals::SimulationRunning = false;
  // The last case left the two rows of the running state. Refilled, the top level is 0 for ED1, 1
  // for ED2, 2 for the panel element, 3 for the macro node with the inner component below it, and
  // 4 for the macro's second row.
  w.FillFrom(form.RootSheet.get());
  // A double click opens the settings of a component or of a panel element, and nothing for a macro.
  TModalScript noDialog;
  // edits is the counter that the click must raise, or null for a row that must open nothing.
  struct Click {
    QTreeWidgetItem* item;
    int* edits;
  } clicks[] = {{w.VTree->topLevelItem(3)->child(0), &inner->Edits},
                {w.VTree->topLevelItem(0), &a->Edits},
                {w.VTree->topLevelItem(3), nullptr},
                {w.VTree->topLevelItem(4), nullptr}};
  for (const Click& c : clicks) {
    ASSERT_NE(c.item, nullptr);
    // VTreeDblClick takes no argument and works on the current item, so the row has to be made
    // current first.
    w.VTree->setCurrentItem(c.item);
    w.VTreeDblClick();
    if (c.edits) {
      EXPECT_EQ(*c.edits, 1) << c.item->text(0).toStdString();
    }
  }
  // The component's own row begins with the same words, so the search text includes "(->LED)" to
  // match the element alone. front() needs at least one match.
  w.VTree->setCurrentItem(w.VTree->findItems(QString::fromStdString(elementText), Qt::MatchStartsWith).front());
  w.VTreeDblClick();
  EXPECT_EQ(element.Edits, 1);
  EXPECT_EQ(b->Edits, 0);
  // The counting classes open no dialog, so an entry here would come from a click on one of the
  // macro's rows.
  EXPECT_TRUE(noDialog.Shown.empty());
}

// A window narrower than its entries widens to them: no name ends in "...".
TEST_F(ConfigTreeTest, EveryEntryIsShownWhole) {
  TForm1& form = Make();
  Build(*form.RootSheet);
  TObjektliste& w = *form.Objektliste;
  // Set before the fill, so the widening has to come from FillFrom or show.
  w.resize(120, 297);
  w.FillFrom(form.RootSheet.get());
  w.show();
  QTreeWidget& tree = *w.VTree;
  int seen = 0;
  // The iterator also visits child items, so the indented row inside the macro is measured too.
  for (QTreeWidgetItemIterator it(&tree); *it; ++it, ++seen) {
    const QString text = (*it)->text(0);
    // Measured with the item's own font, because the bold rows are wider than plain ones.
    const int wanted = QFontMetrics((*it)->font(0)).horizontalAdvance(text);
    const QRect shown = tree.visualItemRect(*it);
    // The row's left edge already includes its indentation: in a viewport of 200 pixels, a row
    // starting at 20 has 180 left for its text.
    EXPECT_GE(tree.viewport()->width() - shown.left(), wanted) << text.toStdString();
    EXPECT_EQ(tree.textElideMode(), Qt::ElideNone);
  }
  // On an empty tree the loop would check nothing and still pass.
  EXPECT_GE(seen, 5);
  w.hide();
}

TEST_F(ConfigTreeTest, MenuOpensTheTreeOfTheShownSheet) {
  TForm1& form = Make();
  Build(*form.RootSheet);
  // This sheet holds a single component, so one row instead of six proves which sheet was listed.
  form.ShowMacroSheet(macro);
  TModalScript script;
  std::vector<TTreeItem> seen;
  // Runs while trigger() below has the dialog open, the one moment when the tree is filled. The
  // cast to a reference throws if another kind of dialog appears.
  script.Then([&](QDialog& d) {
    seen = Items(dynamic_cast<TObjektliste&>(d));
    return mrOk;
  });
  form.Action("Anwendung1")->trigger();
  ASSERT_EQ(script.Shown, (std::vector<std::string>{"Konfiguration"}));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Text, "Editable (ED1)");
  // Closed, it holds nothing that could outlive the objects.
  EXPECT_EQ(form.Objektliste->VTree->topLevelItemCount(), 0);
}

class AboutTest : public AppTest {};

TEST_F(AboutTest, AboutBoxSitsBelowThePictureAndSplashIsThePicture) {
  // Has to be there before Make, which creates the splash window; without the picture there is
  // none.
  std::filesystem::copy_file(KORVIX_TITLE_PICTURE, Dir / "titel.bmp");
  TForm1& form = Make();
  // The splash window is the picture alone, from creation to the first show.
  ASSERT_NE(form.SplashWindow, nullptr);
  EXPECT_TRUE(form.SplashWindow->Splash);
  EXPECT_EQ(form.SplashWindow->size(), QSize(270, 150));
  EXPECT_EQ(form.SplashWindow->P_Image->pos(), QPoint(0, 0));
  form.FormShow();
  EXPECT_EQ(form.SplashWindow, nullptr);

  TModalScript script;
  script.Then([](QDialog& d) {
    auto& about = dynamic_cast<TInfoDlg&>(d);
    EXPECT_FALSE(about.Splash);
    EXPECT_EQ(about.width(), 288);
    // In Qt, bottom() is the last pixel row inside a widget, hence the + 1. A picture at y 0 and
    // 150 high has its bottom at 149, which puts the label at 149 + 1 + 14 = 164.
    EXPECT_EQ(about.L_Adresse->y(), about.P_Image->geometry().bottom() + 1 + 14);
    EXPECT_EQ(about.WebLabel->y(), about.L_Adresse->geometry().bottom() + 1 + 10);
    EXPECT_EQ(about.OKBtn->y(), about.WebLabel->geometry().bottom() + 1 + 34);
    EXPECT_LE(about.OKBtn->geometry().bottom(), about.height());
    EXPECT_FALSE(about.Titel->pixmap().isNull());
    // Records the call that WebLabelClick makes, so it must exist before the click.
    TRecordingShell shell;
    about.WebLabelClick();
    EXPECT_EQ(shell.Calls.size(), 1u);
    // An ASSERT cannot be used in a lambda that returns a value; at(0) throws on an empty list
    // instead of reading past it.
    EXPECT_EQ(shell.Calls.at(0).Target, kHomepage);
    return mrOk;
  });
  form.Action("Info1")->trigger();
  EXPECT_EQ(script.Shown, (std::vector<std::string>{"Info"}));
}

TEST_F(AboutTest, MissingPictureStopsTheAboutBoxAndLeavesOutTheSplash) {
  TForm1& form = Make();
  EXPECT_EQ(form.SplashWindow, nullptr);
  TModalScript script;
  form.InfoClick();
  EXPECT_TRUE(script.Shown.empty());
  // Last() needs a message to return, so the test stops here if there was none.
  ASSERT_EQ(Messages(), 1u);
  EXPECT_NE(Dialogs.Last().Text.find("TITEL.BMP"), std::string::npos) << Dialogs.Last().Text;
}

// The program's own pictures, the about box's and a compiled program's window icon, come
// from files in folders that others may write into: a pipe put there under the name is
// never opened (the open would wait for a writer, and the program with it).
using PictureFromAPipe = AppTest;

TEST_F(PictureFromAPipe, TheAboutBoxDoesNotOpenIt) {
  const std::filesystem::path pipe = Dir / "TITEL.BMP";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  TInfoDlg about(nullptr);
  std::string error;
  // Starts as true, so the false checked below can only come from LoadTitle.
  bool loaded = true;
  EXPECT_FALSE(PipeOpenedWhile(pipe, [&] { loaded = about.LoadTitle(pipe, error); }));
  EXPECT_FALSE(loaded);
  EXPECT_NE(error.find("TITEL.BMP"), std::string::npos) << error;
}

TEST_F(PictureFromAPipe, TheWindowIconDoesNotOpenIt) {
  const std::filesystem::path pipe = Dir / "ICON.ICO";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  QIcon icon;
  // The icon is null beforehand as well, so the proof lies in the pipe staying unopened; the null
  // check adds that no picture was made up for it.
  EXPECT_FALSE(PipeOpenedWhile(pipe, [&] { icon = IconFile(pipe); }));
  EXPECT_TRUE(icon.isNull());
}

// A real icon file still gives its picture.
TEST_F(PictureFromAPipe, AnIconFileGivesItsPicture) {
  const std::filesystem::path file = Dir / "ICON.ICO";
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(Qt::blue);
  // save returns false if Qt has no ICO writer; stopping here keeps that from looking like a
  // failure of IconFile.
  ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "ico"));
  const QIcon icon = IconFile(file);
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
  EXPECT_EQ(icon.pixmap(32, 32).toImage().pixelColor(5, 5), QColor(Qt::blue));
}

TEST(ValueFormat, RangeLabels) {
  using namespace valueformat;
  struct Row {
    std::uint8_t flags;
    // vk and nk are the digits before and after the comma and shape the Fixed rows: 4 and 2 give
    // 0000,01 to 9999,99. stellen is the digit count for Floating: 4 gives 0,001 to 9999, and 2
    // gives 0,1 to 99. language changes the words but not the comma.
    int vk, nk, stellen, language;
    std::string von, bis;
  } rows[] = {
      {Exponential, 4, 2, 4, 0, "-1.234567890E+/-99", " 1.234567890E+/-99"},
      {Floating, 4, 2, 4, 0, "von  +/- 0,001", "bis    +/- 9999"},
      {Floating, 4, 2, 2, 1, "from  +/- 0,1", "to    +/- 99"},
      {Fixed, 4, 2, 4, 2, "depuis  +/- 0000,01", "jusqu´à    +/- 9999,99"},
      {Fixed | NoLeadingZeros, 4, 2, 4, 0, "von  +/- 0,01", "bis    +/- 9999,99"},
      // No decimals: the comma is the place that becomes the "1".
      {Fixed, 4, 0, 4, 0, "von  +/- 00001", "bis    +/- 9999,"},
      {0, 4, 2, 4, 0, "", ""},
  };
  for (const Row& r : rows) {
    const auto [von, bis] = FormatRangeLabels(r.flags, r.vk, r.nk, r.stellen, r.language);
    // The cast prints the flags as a number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(von, r.von) << int(r.flags);
    EXPECT_EQ(bis, r.bis) << int(r.flags);
  }
}

TEST_F(AboutTest, NumberFormatDialogFollowsItsFlags) {
  TForm1& form = Make();
  TFormat_Dlg& d = *form.Format_Dlg;
  EXPECT_EQ(d.Flags, 0);
  EXPECT_EQ(d.VK->value(), 4);
  EXPECT_EQ(d.NK->value(), 2);
  EXPECT_EQ(d.fStellen->value(), 4);
  d.Flags = valueformat::Floating | valueformat::NoLeadingZeros;
  // Called directly to carry the flags into the controls without opening the dialog.
  d.FormShow();
  EXPECT_TRUE(d.FloatBtn->isChecked());
  EXPECT_TRUE(d.Zero->isChecked());
  EXPECT_FALSE(d.VK->isEnabled());
  EXPECT_TRUE(d.fStellen->isEnabled());
  // NoLeadingZeros is set here too but leaves the floating text as it is.
  EXPECT_EQ(d.von->text().toStdString(), "von  +/- 0,001");
  d.FixedBtn->click();
  // Choosing a format replaces the previous format flag and keeps NoLeadingZeros.
  EXPECT_EQ(d.Flags, valueformat::Fixed | valueformat::NoLeadingZeros);
  EXPECT_TRUE(d.VK->isEnabled());
  EXPECT_FALSE(d.fStellen->isEnabled());
  d.Zero->click();
  EXPECT_EQ(d.Flags, valueformat::Fixed);
  // The labels follow a changed value at once, with no further FormShow.
  d.NK->setValue(0);
  EXPECT_EQ(d.von->text().toStdString(), "von  +/- 00001");
  EXPECT_EQ(d.bis->text().toStdString(), "bis    +/- 9999,");
  d.ExpBtn->click();
  EXPECT_EQ(d.Flags, valueformat::Exponential);
  EXPECT_FALSE(d.Zero->isEnabled() || d.VK->isEnabled() || d.NK->isEnabled() || d.fStellen->isEnabled());
}

TEST_F(AboutTest, ScreenshotOfTheAboutBox) {
  // Without the picture a message takes the place of the about box, and the lambda that saves the
  // screenshot never runs.
  std::filesystem::copy_file(KORVIX_TITLE_PICTURE, Dir / "titel.bmp");
  TForm1& form = Make();
  form.FormShow();
  TModalScript script;
  script.Then([](QDialog& d) {
    EXPECT_TRUE(SaveScreenshot(d, "about.png"));
    return mrOk;
  });
  form.Action("Info1")->trigger();
}

}  // namespace
