// The library palette on the main window: placing a prototype, the groups and
// their paging, quick find, the text-only layout and the macro palette.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QTest>
#include <QToolBar>

#include "TestPaths.h"
#include "app/Bibo.h"
#include "app/LibraryFile.h"
#include "app/SheetView.h"
#include "components/digital/BT_Gates.h"
#include "core/Registration.h"
#include "registry/Families.h"
#include "testsupport/app/LibraryFixture.h"
#include "testsupport/platform/Screenshots.h"

namespace {

// The palette group used by most tests here; its first prototype is a TBTAnd and its library file
// is gatter.bib.
constexpr int kGates = 2;

class PaletteTest : public LibraryAppTest {
 protected:
  // Reads the result list from the widget from top to bottom, so comparing it with an expected
  // list checks the order as well as the content.
  std::vector<std::string> Listed() {
    std::vector<std::string> out;
    for (int i = 0; i < Form->SearchList->count(); ++i) out.push_back(Form->SearchList->item(i)->text().toStdString());
    return out;
  }
};

TEST_F(PaletteTest, ClickOnAPrototypeHangsANewCopyAtTheMouse) {
  TForm1& form = Shown();
  // The group shown at the start is not the gates, so the test has to switch to them before it
  // looks at the prototypes.
  EXPECT_EQ(form.PaletteGroupShown, 16);
  form.ShowPaletteGroup(GroupItem(kGates));
  ASSERT_FALSE(form.Bibo->Prototypes.empty());
  ASSERT_STREQ(form.Bibo->Prototypes[0]->ClassName(), "TBTAnd");
  EXPECT_EQ(form.Action("BiboGroup")->text().toStdString(), "Gatter");

  // The click alone makes the copy, selects it and puts the sheet into paste mode; the gate is not
  // yet put down until the second click, on the sheet.
  QTest::mouseClick(form.Bibo, Qt::LeftButton, {}, Inside(0));
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Paste);
  ASSERT_EQ(All<TBTAnd>().size(), 1u);
  TBTAnd* gate = All<TBTAnd>().front();
  EXPECT_TRUE(gate->Selected);
  EXPECT_FALSE(form.Bibo->Transfer);

  // The new gate follows the mouse and stays where it is released.
  QWidget* port = form.SheetView->viewport();
  const QPoint at(400, 300);
  // Two moves, the second ending exactly at the release point, let the gate follow the mouse
  // before the button is clicked.
  QTest::mouseMove(port, at - QPoint(3, 3));
  QTest::mouseMove(port, at);
  QTest::mouseClick(port, Qt::LeftButton, {}, at);
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Standard);
  const TRect b = gate->GetBounds();
  const QPoint centre = form.SheetView->SheetToScreen({(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2});
  // The bounds are in sheet units, so their centre is converted to viewport pixels first. The
  // distances in x and y together may reach 12 pixels, for example 5 across and 7 down.
  EXPECT_LE((centre - at).manhattanLength(), 12) << centre.x() << "," << centre.y();
}

TEST_F(PaletteTest, HelpBoxAndSpaceBelowThePrototypesPlaceNothing) {
  TForm1& form = Shown();
  form.ShowPaletteGroup(GroupItem(kGates));
  TBibo& p = *form.Bibo;
  // Positions holds the lower end of each entry, in palette units. The help box is hit 20 units
  // above the end of the first entry and 20 units from the left; mouse events need pixels, hence
  // ToPixels().
  const int e = p.Positions[0];
  const QPoint help(p.ToPixels(20), p.ToPixels(e - 20));
  EXPECT_TRUE(p.HitHelpBox(help));
  EXPECT_FALSE(p.HitInfoBox(help));
  QTest::mouseClick(&p, Qt::LeftButton, {}, help);
  // Ten units below the end of the last entry there is no prototype to pick.
  QTest::mouseClick(&p, Qt::LeftButton, {}, {p.ToPixels(200), p.ToPixels(p.Positions.back() + 10)});
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Standard);
  EXPECT_TRUE(All<TBTAnd>().empty());
}

TEST_F(PaletteTest, PagingWrapsAcrossTheTopLevelItems) {
  TForm1& form = Shown();
  // Each row starts at one group, pages once and names the group that has to be shown. A start of
  // -1 stands for the macro palette, which has no group item of its own.
  struct Row {
    int from;
    bool plus;
    int to;
  } rows[] = {
      {49, true, 16},  // last of "Hardware" to the first of "Frontplattenelemente"
      {-1, false, 49},  // from the macro palette back to the last of "Hardware"
      {-1, true, 16},
      {16, false, 49},
      {22, true, 14},   // into the next top-level item
      {13, false, 4},   // back into the previous one
      {45, true, 15},   // over a separator
      {15, false, 45},
  };
  for (const Row& r : rows) {
    // There is no item to show for the macro palette, so the state is set directly; paging starts
    // from this number.
    if (r.from < 0)
      form.PaletteGroupShown = -1;
    else
      form.ShowPaletteGroup(GroupItem(r.from));
    r.plus ? form.SB_BiboPlusClick() : form.SB_BiboMinusClick();
    EXPECT_EQ(form.PaletteGroupShown, r.to) << r.from << (r.plus ? " plus" : " minus");
  }
}

TEST_F(PaletteTest, TextOnlyGivesEachEntryNinetyNineUnits) {
  TForm1& form = Shown();
  form.ShowPaletteGroup(GroupItem(kGates));
  TBibo& p = *form.Bibo;
  const TRect first = p.Prototypes[0]->GetBounds();
  // With pictures, an entry takes the height of its prototype plus 20 units above and 75 below: a
  // height of 80 would end the first entry at 175.
  EXPECT_EQ(p.Positions[0], 20 + first.Bottom - first.Top + 75);
  // setChecked() from code does not emit triggered(), so the handler of a user's click is called
  // by hand.
  form.Action("cb_NurText")->setChecked(true);
  form.CB_NurTextClick();
  // The comparison below copies three positions, so a shorter list has to stop the test here.
  ASSERT_GE(p.Positions.size(), 3u);
  EXPECT_EQ(std::vector<int>(p.Positions.begin(), p.Positions.begin() + 3), (std::vector<int>{99, 198, 297}));
  EXPECT_TRUE(form.TextOnly);
}

TEST_F(PaletteTest, QuickFindListsTheNamesHoldingEveryWord) {
  TForm1& form = Shown();
  ASSERT_FALSE(form.QuickFindNames().empty());
  // Every name at first.
  EXPECT_EQ(Listed().size(), form.QuickFindNames().size());
  // The expected result, worked out independently of the window: the names that hold all the
  // words, in any order and anywhere in the name. The words must be passed in upper case, since
  // only the names are converted here.
  auto holding = [&](std::vector<QString> words) {
    std::vector<std::string> out;
    for (const std::string& n : form.QuickFindNames()) {
      const QString upper = QString::fromStdString(n).toUpper();
      if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return upper.contains(w); })) out.push_back(n);
    }
    // The list sorts as the user's language does ("Random" before "RS-FF" in German).
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
      return QString::localeAwareCompare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
    });
    return out;
  };
  for (const QString& word : {QStringLiteral("UND"), QStringLiteral("AND"), QStringLiteral("nand")}) {
    form.SearchEdit->setText(word);
    EXPECT_EQ(Listed(), holding({word.toUpper()})) << word.toStdString();
  }
  // Two empty lists would be equal too; this makes sure that the last word really found something.
  EXPECT_FALSE(Listed().empty());

  // A name of two words is found by both in any case; two blanks find nothing.
  const auto two = std::find_if(form.QuickFindNames().begin(), form.QuickFindNames().end(),
                                [](const std::string& n) { return n.find(' ') != std::string::npos; });
  ASSERT_NE(two, form.QuickFindNames().end());
  // The words are cut at the first and at the last blank, so a name of three words, "A B C", is
  // searched for by "A" and "C".
  const QString first = QString::fromStdString(two->substr(0, two->find(' ')));
  const QString last = QString::fromStdString(two->substr(two->rfind(' ') + 1));
  form.SearchEdit->setText(first.toLower() + " " + last);
  EXPECT_EQ(Listed(), holding({first.toUpper(), last.toUpper()}));
  form.SearchEdit->setText(first + "  " + last);
  EXPECT_TRUE(Listed().empty());
}

// The superscript two and the plain 2 have to match in both directions, whichever of them is
// typed, also when the search holds a second word.
TEST_F(PaletteTest, QuickFindReadsSuperscriptsAsThePlainCharactersAndKeepsEveryNameFound) {
  TForm1& form = Shown();
  const std::string master = "I\u00b2C Master";
  ASSERT_NE(std::find(form.QuickFindNames().begin(), form.QuickFindNames().end(), master), form.QuickFindNames().end());
  for (const QString& typed : {QStringLiteral("I2C"), QStringLiteral("i\u00b2c"), QStringLiteral("\u00b2C MAST"),
                               QStringLiteral("2c")}) {
    form.SearchEdit->setText(typed);
    const std::vector<std::string> listed = Listed();
    EXPECT_NE(std::find(listed.begin(), listed.end(), master), listed.end()) << typed.toStdString();
  }
  // Every name, typed as it is written (one blank between its words), still finds
  // itself, shown as written.
  for (const std::string& name : form.QuickFindNames()) {
    // simplified() turns any run of blanks into one, because a search with two blanks in a row
    // finds nothing.
    form.SearchEdit->setText(QString::fromStdString(name).simplified());
    const std::vector<std::string> listed = Listed();
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
  }
}

TEST_F(PaletteTest, ResultListPlacesTheChosenComponentAtTheMouse) {
  TForm1& form = Shown();
  // The main window's tests know no panel element classes: a component without an element.
  std::size_t index = 0;
  // Looks for the first class that needs no panel element by making a trial object of each. The
  // lists of classes and names run in parallel, so the index found here also gives the name to
  // search for.
  while (index < form.QuickFindClasses().size()) {
    const auto c = CreateObjectByName(form.QuickFindClasses()[index]);
    const auto* io = dynamic_cast<const TIOBauteil*>(c.get());
    if (io && io->PanelElementClass.empty()) break;
    ++index;
  }
  // Reaching the end means that no class was suitable; going on would read past both lists.
  ASSERT_LT(index, form.QuickFindClasses().size());
  const QString name = QString::fromStdString(form.QuickFindNames()[index]);
  form.SearchEdit->setText(name);
  const QList<QListWidgetItem*> found = form.SearchList->findItems(name, Qt::MatchExactly);
  // The search also lists longer names that contain this one, so the exact entry is picked; it
  // must be there just once.
  ASSERT_EQ(found.size(), 1);
  // A filtered list has no current entry yet, so there is nothing to add.
  EXPECT_FALSE(form.Action("SearchAdd")->isEnabled());
  form.SearchList->setCurrentItem(found.front());
  EXPECT_TRUE(form.Action("SearchAdd")->isEnabled());
  // The double click only remembers the choice. The component is made when the button comes up, so
  // the two handlers have to be called in this order.
  form.SearchResultListboxDblClick();
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Standard) << "placed only when the button is released";
  form.SearchResultListboxMouseUp();
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Paste);
  ASSERT_EQ(form.RootSheet->CountSelected(), 1);
  auto* c = dynamic_cast<TIOBauteil*>(form.RootSheet->GetSingleSelected());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ClassName(), form.QuickFindClasses()[index]);
}

TEST_F(PaletteTest, BadOrMissingLibraryFilesGiveEmptyGroups) {
  TForm1& form = Shown();
  // Each row gives the content of the group's file and the number of messages that reading it may
  // show. Content with zero bytes is built with an explicit length, as a plain literal would end
  // at the first zero.
  struct Row {
    const char* name;
    std::string bytes;  // empty: the file is missing
    std::size_t messages;
  } rows[] = {
      {"missing", "", 0},
      {"one byte", "\x02", 0},
      {"no objects", std::string("\x02\x00\x00\x2c\x00\x02\x00\x00\x00\x00", 10), 0},
      {"another program's", "NOT A LIBRARY FILE", 1},
      {"unknown class", std::string("\x02\x00\x00\x2c\x00\x02\x01\x00\x00\x00\x06\x05TNone", 17), 1},
  };
  for (const Row& r : rows) {
    const std::filesystem::path file = Dir / "TAV_BIBO" / "gatter.bib";
    // Removed for each row, so that nothing of the row before is left and the "missing" row really
    // has no file.
    std::filesystem::remove(file);
    if (!r.bytes.empty()) WriteBytes(file, r.bytes);
    const std::size_t before = Messages();
    // Showing the group that is already shown has to read the file afresh, or the later rows would
    // test nothing.
    form.ShowPaletteGroup(GroupItem(kGates));
    EXPECT_TRUE(form.Bibo->Prototypes.empty()) << r.name;
    EXPECT_EQ(Messages() - before, r.messages) << r.name;
  }
}

TEST_F(PaletteTest, MacroPaletteShowsTheReadableMacrosAndDeletesOne) {
  TForm1& form = Shown();
  const std::filesystem::path folder = Dir / "Makros";
  std::filesystem::create_directories(folder);
  MakeMacroFile(form, Dialogs, folder / "Zaehler.mak");
  WriteBytes(folder / "Kaputt.mak", "no macro at all");
  form.MacroFolder = folder.string();
  // Counted only after the macro file has been made, so that messages from making it are left out.
  const std::size_t before = Messages();
  std::vector<int> progress;
  // Connected before the palette is opened, since the progress is reported while the macros are
  // being read. With two files each step is 50.
  QObject::connect(form.MacroProgress, &QProgressBar::valueChanged, [&](int v) { progress.push_back(v); });
  form.Action("Makros1")->trigger();
  EXPECT_EQ(Messages() - before, 1u) << "the unreadable macro is noted";
  // Every file counts, readable or not: "Kaputt.mak" is the first of two.
  EXPECT_EQ(progress, (std::vector<int>{0, 50, 100}));
  EXPECT_TRUE(form.MacroProgress->isHidden());
  EXPECT_EQ(form.PaletteGroupShown, -1);
  EXPECT_FALSE(form.SB_Bibliothek->isHidden());
  EXPECT_FALSE(form.MacroFolderEdit->isHidden());
  ASSERT_EQ(form.Bibo->Prototypes.size(), 1u);
  auto* macro = dynamic_cast<TMakro*>(form.Bibo->Prototypes[0].get());
  ASSERT_NE(macro, nullptr);
  EXPECT_EQ(macro->Name, "Zaehler");
  EXPECT_EQ(macro->PinCount, 2);
  // Once the macros are read, the current design has to be that of the main window's panel, not
  // one belonging to a macro.
  EXPECT_EQ(form.CurrentDesign, form.FrontPanel->RootDesign());

  // A left click inserts it; a right click marks it for "Makro löschen".
  QTest::mouseClick(form.Bibo, Qt::LeftButton, {}, Inside(0));
  EXPECT_EQ(All<TMakro>().size(), 1u);
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Paste);
  QTest::mouseClick(form.Bibo, Qt::RightButton, {}, Inside(0));
  // The menu's preparation is called without opening the menu; it shows the delete item and puts
  // the name of the marked macro into its text.
  form.PopupBiboPopup();
  EXPECT_TRUE(form.Action("Del1")->isVisible());
  EXPECT_EQ(form.Action("Del1")->text().toStdString(), "Makro löschen: Zaehler");
  // The answer has to be queued first, because Del1Click() asks while it runs.
  Dialogs.Answer(mrOk);
  form.Del1Click();
  // The message about the unreadable macro may be recorded too, so the question is looked up by
  // its caption rather than by its place.
  const auto asked = std::find_if(Dialogs.Requests.begin(), Dialogs.Requests.end(),
                                  [](const TDialogRequest& r) { return r.Caption == "Makro löschen"; });
  ASSERT_NE(asked, Dialogs.Requests.end());
  EXPECT_EQ(asked->Text, "Möchten Sie das Makro \"Zaehler\" wirklich löschen?");
  EXPECT_FALSE(std::filesystem::exists(folder / "Zaehler.mak"));
  // The unreadable file is still in the folder but gives no prototype, so the palette ends up
  // empty.
  EXPECT_TRUE(form.Bibo->Prototypes.empty());
}

// The hidden maintenance commands: create by class name, save the sheet as a library
// file, load a library file as ordinary objects.
TEST_F(PaletteTest, HiddenCommandsBuildAndReadALibraryFile) {
  TForm1& form = Shown();
  // The entry is added first because setCurrentText() on a combo box that is not editable picks
  // only an entry it already holds.
  form.CreateCombo->addItem(QStringLiteral("TBTNor"));
  form.CreateCombo->setCurrentText(QStringLiteral("TBTNor"));
  form.Button1Click();
  ASSERT_EQ(All<TBTNor>().size(), 1u);
  EXPECT_TRUE(All<TBTNor>().front()->Selected);
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Paste);
  // Ends the paste without the mouse, so that the gate lies on the sheet as an ordinary object
  // before it is saved.
  form.RootSheet->EditMode = TEditMode::Standard;

  const std::filesystem::path library = Dir / "TAV_BIBO" / "eigene.bib";
  // Kept for the comparison after loading: a library file must change neither the project folder
  // nor the working directory.
  const std::filesystem::path projectDir = globals::ProjectDir;
  Dialogs.AnswerValue(library.string());
  form.SaveBibo1Click();
  EXPECT_FALSE(form.RootSheet->LibraryMode);
  // The palette reads it as a group: the gate, without a panel part.
  form.Bibo->LoadFile(library.string());
  ASSERT_EQ(form.Bibo->Prototypes.size(), 1u);
  EXPECT_STREQ(form.Bibo->Prototypes[0]->ClassName(), "TBTNor");

  // The sheet is emptied first, so the one gate counted after loading can only come from the file.
  form.NewProject();
  ASSERT_TRUE(All<TBTNor>().empty());
  const std::filesystem::path current = std::filesystem::current_path();
  Dialogs.AnswerValue(library.string());
  form.LoadBibo1Click();
  EXPECT_EQ(All<TBTNor>().size(), 1u);
  // Left set, this flag would make later reads treat a project's components as library ones, which
  // are not given a panel element.
  EXPECT_FALSE(globals::LoadingLibrary);
  EXPECT_EQ(globals::ProjectDir, projectDir) << "a library file is no project";
  EXPECT_EQ(std::filesystem::current_path(), current);
}

TEST_F(PaletteTest, ScreenshotWithThePaletteOnTheGates) {
  TForm1& form = Shown();
  form.showNormal();
  // A fixed size keeps the picture comparable from run to run, whatever size the window was shown
  // with.
  form.resize(1280, 800);
  form.ShowPaletteGroup(GroupItem(kGates));
  ProcessEvents();
  const QPixmap picture = form.grab();
  ASSERT_FALSE(picture.isNull());
  // The palette painted its prototypes: more than its background.
  const QImage palette = form.Bibo->grab().toImage();
  // Every third pixel across and down is enough to tell drawn prototypes from a bare background,
  // which would give only a few colours.
  std::set<QRgb> colours;
  for (int y = 0; y < palette.height(); y += 3)
    for (int x = 0; x < palette.width(); x += 3) colours.insert(palette.pixel(x, y));
  EXPECT_GT(colours.size(), 10u);
  // QPixmap::save() does not create folders, so the target folder is made first.
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(picture.save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/main-window-palette.png")));
}

// The palette at its default width in German and French: the quick-find button is
// on the bar (no overflow menu), and every caption fits right of the help boxes,
// broken into two lines where it has to be.
class PaletteLanguage : public PaletteTest, public ::testing::WithParamInterface<int> {};

TEST_P(PaletteLanguage, EveryCaptionAndButtonFitsAtTheDefaultWidth) {
  const int language = GetParam();
  WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=" + std::to_string(language) + "\n");
  TForm1& form = Shown();
  for (const char* bar : {"BiboBar", "BiboGroupBar"}) {
    auto* tools = form.findChild<QToolBar*>(QString::fromLatin1(bar));
    ASSERT_NE(tools, nullptr);
    for (QAction* a : tools->actions()) {
      QWidget* w = tools->widgetForAction(a);
      // A tool bar that is too narrow hides the button's widget while its action stays visible;
      // that difference shows the overflow.
      if (a->isVisible() && w) {
        EXPECT_TRUE(w->isVisible()) << a->objectName().toStdString() << " overflows";
      }
    }
  }
  // Without a hint of its own, an action's tool tip is derived from its text, so a bare "T" would
  // mean that no hint was set.
  EXPECT_NE(form.Action("cb_NurText")->toolTip(), QStringLiteral("T"));
  EXPECT_FALSE(form.Action("cb_NurText")->toolTip().isEmpty());
  // This canvas only measures text, with a font and scale set up for the palette's units; nothing
  // is shown from it.
  QImage image(form.Bibo->size(), QImage::Format_RGB32);
  TCanvas canvas(&image);
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 44;
  canvas.SetMapMode(mmAnisotropic);
  canvas.SetWindowExt(254, 254);
  const int perInch = static_cast<int>(form.Bibo->Zoom * 16);
  // 254 units are mapped to Zoom * 16 pixels: at a zoom of 6 that is 96 pixels, so a caption 127
  // units wide takes 48 of them. Widths are then measured in the same units as UnitWidth.
  canvas.SetViewportExt(perInch, perInch);
  int displays = -1;
  for (int group = 0; group < kPaletteGroupCount; ++group) {
    QAction* item = GroupItem(group);
    // Not every number has a menu item; the gaps are skipped.
    if (!item) continue;
    form.ShowPaletteGroup(item);
    ProcessEvents();
    // 50 units of the width are kept for the help boxes, so a palette 400 units wide leaves 350
    // for a caption.
    const int room = form.Bibo->UnitWidth - 50;
    for (const auto& p : form.Bibo->Prototypes) {
      auto* c = dynamic_cast<TIOBauteil*>(p.get());
      if (!c) continue;
      const std::string caption = c->GetTypeName();
      if (c->ClassName() == std::string("TBTNumDisplay")) displays = group;
      std::vector<std::string> lines;
      // A caption that brings its own line break is split there, and each half has to fit.
      if (const std::size_t cr = caption.find('\r'); cr != std::string::npos) {
        lines = {caption.substr(0, cr), caption.substr(cr + 1)};
      } else if (canvas.TextWidth(caption) > room && caption.find(' ') != std::string::npos) {
        // Broken at a blank: each word fits at least.
        for (std::size_t from = 0, at; from <= caption.size(); from = at + 1) {
          // After the last word find() gives npos, which min() turns into the length, and the next
          // start lies beyond it and ends the loop. "RS FF" gives "RS" up to 2, then "FF" from 3
          // up to 5, and 6 stops.
          at = std::min(caption.find(' ', from), caption.size());
          lines.push_back(caption.substr(from, at - from));
        }
      } else {
        // A caption that fits, or has no blank to break at, is measured as a whole.
        lines = {caption};
      }
      for (const std::string& line : lines)
        EXPECT_LE(canvas.TextWidth(line), room) << "\"" << line << "\" in group " << group;
    }
  }
  // Fails if no group holds the number display, which would leave no group to show below.
  ASSERT_GE(displays, 0);
  form.ShowPaletteGroup(GroupItem(displays));
  ProcessEvents();
}

// The values apply to each TEST_P of this suite, including the one defined below.
INSTANTIATE_TEST_SUITE_P(Languages, PaletteLanguage, ::testing::Values(0, 1, 2));

TEST_P(PaletteLanguage, ScreenshotOfTheDisplaysGroup) {
  const int language = GetParam();
  WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=" + std::to_string(language) + "\n");
  TForm1& form = Shown();
  QAction* displays = nullptr;
  // The loop ends with the group that holds the number display. That group is also the one last
  // shown, so the window is ready for the picture.
  for (int group = 0; group < kPaletteGroupCount && !displays; ++group) {
    QAction* item = GroupItem(group);
    if (!item) continue;
    form.ShowPaletteGroup(item);
    ProcessEvents();
    for (const auto& p : form.Bibo->Prototypes) {
      auto* c = dynamic_cast<TIOBauteil*>(p.get());
      // The conversion to std::string compares the characters; two plain C strings would be
      // compared by address.
      if (c && c->ClassName() == std::string("TBTNumDisplay")) displays = item;
    }
  }
  ASSERT_NE(displays, nullptr);
  // Indexed by the language number, so the order has to match the values 0, 1 and 2 above, and a
  // further language needs a further name here.
  const char* names[] = {"palette-displays.png", "palette-displays-en.png", "palette-displays-fr.png"};
  EXPECT_TRUE(SaveScreenshot(form, names[language]));
}

}  // namespace
