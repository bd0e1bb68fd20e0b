// The main window's commands around the library palette: the palette menu and
// its groups, paging, the macro palette, placing prototypes, quick find and the
// hidden commands that build library files.
#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryFile>

#include <algorithm>

#include "app/Bibo.h"
#include "app/LibraryFile.h"
#include "app/Main.h"
#include "app/SheetView.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Platine.h"
#include "core/Registration.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/FlagScope.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/QtText.h"
#include "platform/RegularFile.h"
#include "platform/StringList.h"

namespace {

// Negative, so it can't be mistaken for a group number, which indexes the palette group table from
// 0.
constexpr int kSeparator = -1;

// The groups under each top-level item, in menu order; kSeparator between blocks.
const std::array<std::vector<int>, 5> kMenuGroups{{
    {16, 1, 0, 36, 22},
    {14, 8, 23, 3, 2, 7, 9, 5, 6, 10, 4},
    {13, 46, 47, 34, 44, 45, kSeparator, 15},
    {48, 37, 38, 39, 35, kSeparator, 11},
    {12, 43, 52, 51, 24, 42, 26, 25, 21, kSeparator, 53, 28, 54, 40, 50, 58, 19, 33, 56, 32, 18, 31, 29, 20, 30, 57,
     59, 55, 41, kSeparator, 49},
}};

// Indexed by a group's Kind cast to int, so the order here must follow that enum, and a new kind
// needs its own bitmap name.
const char* const kKindBitmaps[] = {"LED", "GATTER", "ANALOG", "DIVERSES", "HARDWARE"};

// Opened when ShowPaletteGroup gets no menu item, as at start-up.
constexpr int kDefaultGroup = 16;

// An empty folder stays empty, because an added slash would turn it into the root directory.
// Either slash counts as an ending, so no second one is added.
std::string WithAnySeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// Words at every blank: two blanks in a row give an empty word, which no name contains.
std::vector<QString> SearchWords(const QString& text) {
  std::vector<QString> words;
  QString word;
  for (const QChar ch : text) {
    if (ch == QLatin1Char(' ')) {
      words.push_back(word);
      word.clear();
    } else {
      word += ch;
    }
  }
  // A blank at the end adds nothing: "AND " gives just "AND", while " AND" gives an empty word
  // first. Empty text gives no words at all.
  if (!word.isEmpty()) words.push_back(word);
  return words;
}

// Names write "I²C" where a person types "I2C" on an ordinary keyboard:
// superscripts, subscripts, ligatures and the like count as the plain
// characters they stand for. Only the compare folds; the list shows the names
// as they are, and the unfolded compare still holds, so nothing found before
// is lost.
QString CompatibilityFolded(const QString& upper) {
  // The second toUpper is needed because normalizing can bring out small letters: a superscript n
  // has no capital of its own, becomes a plain "n" here and only then "N".
  return upper.normalized(QString::NormalizationForm_KC).toUpper();
}

}  // namespace

// ---- the palette area ----

void TForm1::BuildPaletteArea(QWidget* parent) {
  P_Bibo = new QWidget(parent);
  P_Bibo->setObjectName("P_Bibo");
  auto* pl = new QVBoxLayout(P_Bibo);
  pl->setContentsMargins(2, 2, 2, 2);
  // The group's title has a row of its own: a long title never pushes the
  // page and quick-find buttons into an overflow menu at the default width.
  auto* groupBar = new QToolBar(P_Bibo);
  groupBar->setObjectName("BiboGroupBar");
  groupBar->setIconSize(QSize(16, 16));
  groupBar->installEventFilter(this);
  QAction* group = AddToolAction(groupBar, "BiboGroup", "BIBO");
  connect(group, &QAction::triggered, this, [this, groupBar, group] {
    PopupBibo->popup(groupBar->mapToGlobal(groupBar->actionGeometry(group).bottomLeft()));
  });
  if (auto* b = qobject_cast<QToolButton*>(groupBar->widgetForAction(group)))
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  pl->addWidget(groupBar);
  auto* paletteBar = new QToolBar(P_Bibo);
  paletteBar->setObjectName("BiboBar");
  paletteBar->setIconSize(QSize(16, 16));
  paletteBar->installEventFilter(this);
  for (auto [name, text] : {std::pair{"cb_NurText", "T"}, {"sb_BiboMinus", "<"}, {"sb_BiboPlus", ">"},
                            {"SearchBtn", "?"}}) {
    QAction* a = AddToolAction(paletteBar, name, nullptr);
    a->setIconText(QString::fromLatin1(text));
  }
  Action("cb_NurText")->setCheckable(true);
  // Looks the action up by name while connecting, so each action must have been added before its
  // line here runs.
  auto on = [this](const char* control, auto fn) { connect(Action(control), &QAction::triggered, this, fn); };
  on("cb_NurText", [this] { CB_NurTextClick(); });
  on("sb_BiboMinus", [this] { SB_BiboMinusClick(); });
  on("sb_BiboPlus", [this] { SB_BiboPlusClick(); });
  on("SearchBtn", [this] { SearchBtnClick(); });
  pl->addWidget(paletteBar);
  SearchPanel = new QWidget(P_Bibo);
  SearchPanel->setObjectName("SearchPanel");
  auto* sp = new QVBoxLayout(SearchPanel);
  sp->setContentsMargins(0, 0, 0, 0);
  SearchEdit = new QLineEdit(SearchPanel);
  SearchEdit->setObjectName("SearchEdit");
  sp->addWidget(SearchEdit);
  SearchList = new QListWidget(SearchPanel);
  SearchList->setObjectName("SearchList");
  // Sorted rows don't follow the order of the quick find's names, so SearchAddClick looks an entry
  // up by its text and not by its row.
  SearchList->setSortingEnabled(true);
  SearchList->setMaximumHeight(90);
  SearchList->addAction(AddAction(nullptr, "SearchAdd"));
  SearchList->setContextMenuPolicy(Qt::ActionsContextMenu);
  // A list's mouse events arrive at its viewport, so a filter on the list itself would miss them.
  SearchList->viewport()->installEventFilter(this);
  sp->addWidget(SearchList);
  SearchPanel->hide();
  pl->addWidget(SearchPanel);
  connect(SearchEdit, &QLineEdit::textChanged, this, [this] { SearchEditChange(); });
  connect(SearchList, &QListWidget::itemDoubleClicked, this, [this] { SearchResultListboxDblClick(); });
  connect(SearchList, &QListWidget::currentRowChanged, this, [this] { SearchPopupPopup(); });
  on("SearchAdd", [this] { SearchAddClick(); });
  MacroFolderEdit = new QLineEdit(P_Bibo);
  MacroFolderEdit->setObjectName("MakroDir");
  // Hidden until the macro palette is shown; MakroPathEditChange ignores text changes while it is
  // not visible.
  MacroFolderEdit->hide();
  pl->addWidget(MacroFolderEdit);
  connect(MacroFolderEdit, &QLineEdit::textChanged, this, [this] { MakroPathEditChange(); });
  MacroProgress = new QProgressBar(P_Bibo);
  MacroProgress->setObjectName("ProgressBar1");
  MacroProgress->setRange(0, 100);
  MacroProgress->hide();
  pl->addWidget(MacroProgress);
  SB_Bibliothek = new QScrollArea(P_Bibo);
  SB_Bibliothek->setObjectName("SB_Bibliothek");
  SB_Bibliothek->setWidgetResizable(true);
  SB_Bibliothek->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SB_Bibliothek->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(SB_Bibliothek, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { PopupBibo->popup(SB_Bibliothek->mapToGlobal(at)); });
  Bibo = new TBibo(SB_Bibliothek);
  Bibo->OnDrop = [this](TBibo* palette) { PaletteDrop(palette); };
  Bibo->OnInsertMacro = [this](TBibo* palette) { PaletteInsertMacro(palette); };
  Bibo->OnDropDrag = [this](QPoint globalPixel, bool released) { PaletteDropDrag(globalPixel, released); };
  Bibo->OnReadHeader = [](TReader& reader) { return ReadLibraryHeader(reader); };
  // The scroll area takes ownership of the palette here.
  SB_Bibliothek->setWidget(Bibo);
  pl->addWidget(SB_Bibliothek, 1);
  // Loads a group into the caller's palette, so the one on screen keeps its contents. The returned
  // pointers still belong to that palette and last only as long as its prototypes do. The entry is
  // not range-checked, and a missing library file gives an empty list.
  PaletteGroupPrototypes = [this](int entry, TBibo& into) {
    std::vector<TBauteil*> prototypes;
    const std::string file = LibraryFolder + PaletteGroupTable()[static_cast<std::size_t>(entry)].FileName;
    if (!files::FileExists(files::NativePath(file))) return prototypes;
    into.OnReadHeader = Bibo->OnReadHeader;
    into.LoadFile(file);
    for (auto& p : into.Prototypes) prototypes.push_back(p.get());
    return prototypes;
  };

  // The tool column beside the palette: the button that hides and shows it.
  auto* column = new QToolBar(this);
  column->setObjectName("ToolColumn");
  column->setMovable(false);
  addToolBar(Qt::LeftToolBarArea, column);
  AddToolAction(column, "CloseBibo", nullptr)->setIconText(QStringLiteral("<<<"));
  on("CloseBibo", [this] { CloseBiboClick(); });
  // The hidden maintenance commands.
  CreateCombo = new QComboBox(P_Bibo);
  CreateCombo->setObjectName("CreateCombo");
  CreateCombo->hide();
  for (const char* c : {"Button1", "SaveBibo1", "LoadBibo1"}) AddAction(nullptr, c)->setVisible(false);
  on("Button1", [this] { Button1Click(); });
  on("SaveBibo1", [this] { SaveBibo1Click(); });
  on("LoadBibo1", [this] { LoadBibo1Click(); });
}

// ---- groups and menu ----

void TForm1::BuildPaletteGroups() {
  const int language = globals::LanguageIndex;
  for (std::size_t top = 0; top < kMenuGroups.size(); ++top) {
    QMenu* menu = PaletteMenus[top];
    // Refilling starts from empty menus, so the groups can be rebuilt without doubling. Clearing
    // deletes the old items and their connections with them.
    menu->clear();
    for (const int group : kMenuGroups[top]) {
      if (group == kSeparator) {
        menu->addSeparator()->setData(999);
        continue;
      }
      QAction* item = menu->addAction(ToolbarIcon("BIBO"), Q(PaletteGroupCaption(group, language)));
      // The group number travels with the item. ShowPaletteGroup and ShownGroupItem read it back,
      // so neither depends on the translated caption.
      item->setData(group);
      connect(item, &QAction::triggered, this, [this, item] { ShowPaletteGroup(item); });
    }
  }
}

// Separators are left out so that paging can step by position: in the third menu, group 15 follows
// the separator and has position 6, right after group 45 at 5. The top level must be 0 to 4.
std::vector<QAction*> TForm1::PaletteGroupItems(int topLevel) const {
  std::vector<QAction*> items;
  for (QAction* a : PaletteMenus[static_cast<std::size_t>(topLevel)]->actions())
    if (!a->isSeparator()) items.push_back(a);
  return items;
}

void TForm1::PreparePalette() {
  BuildPaletteGroups();
  // At run time only the menus are filled; the class list and the first group are left alone.
  if (globals::RuntimeMode) return;
  CreateCombo->clear();
  for (const std::string& name : ClassRegistry().Names()) CreateCombo->addItem(Q(name));
  // The quick find's list fills at its first use; nothing is chosen in it until then.
  SearchPopupPopup();
  ShowPaletteGroup(nullptr);
}

// Shows the group whose number the item carries, or the default group for a null item. A number
// outside the table returns before the title or the palette changes, though the macro folder field
// is hidden by then.
void TForm1::ShowPaletteGroup(QAction* item) {
  MacroFolderEdit->hide();
  const int group = item ? item->data().toInt() : kDefaultGroup;
  if (group < 0 || group >= kPaletteGroupCount) return;
  const TPaletteGroup& g = PaletteGroupTable()[static_cast<std::size_t>(group)];
  QAction* title = Action("BiboGroup");
  title->setText(Q(PaletteGroupCaption(group, globals::LanguageIndex)));
  title->setIconText(title->text());
  title->setIcon(ToolbarIcon(kKindBitmaps[static_cast<int>(g.Kind)]));
  PaletteGroupShown = group;
  // MacroFiles pairs with the prototypes by index. Left filled, it would tie the new group's
  // prototypes to macro files in PaletteInsertMacro and PopupBiboPopup.
  MacroFiles.clear();
  Bibo->LoadFile(LibraryFolder + g.FileName);
  if (!Bibo->LoadError.empty()) ShowError(LibraryFolder + g.FileName + ":\r" + Bibo->LoadError);
  // The previous group's scroll position means nothing in the new one, so each group starts at its
  // top.
  SB_Bibliothek->verticalScrollBar()->setValue(0);
}

namespace {

// The top-level item and the position under it of the shown group's item; (0, -1)
// when none shows it (the macro palette).
std::pair<int, int> ShownGroupItem(const TForm1& form) {
  for (int t = 0; t < 5; ++t) {
    const std::vector<QAction*> items = form.PaletteGroupItems(t);
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i]->data().toInt() == form.PaletteGroupShown) return {t, static_cast<int>(i)};
  }
  return {0, -1};
}

}  // namespace

// Steps to the next group and runs on into the next menu that has items: from group 22, the last
// of the first menu, to group 14. From the macro palette the position is -1, so the next one is 0,
// group 16. Step 5 comes back to the starting menu, which therefore wraps onto itself if the
// others are empty.
void TForm1::SB_BiboPlusClick() {
  const auto [top, pos] = ShownGroupItem(*this);
  std::vector<QAction*> items = PaletteGroupItems(top);
  if (pos + 1 < static_cast<int>(items.size())) return ShowPaletteGroup(items[static_cast<std::size_t>(pos + 1)]);
  for (int step = 1; step <= 5; ++step) {
    items = PaletteGroupItems((top + step) % 5);
    if (!items.empty()) return ShowPaletteGroup(items.front());
  }
}

// Mirrors SB_BiboPlusClick: the first item of a menu leads to the last item of the menu before it.
// Group 16 and the macro palette, at positions 0 and -1, both lead to group 49, the end of the
// last menu.
void TForm1::SB_BiboMinusClick() {
  const auto [top, pos] = ShownGroupItem(*this);
  std::vector<QAction*> items = PaletteGroupItems(top);
  if (pos > 0) return ShowPaletteGroup(items[static_cast<std::size_t>(pos - 1)]);
  for (int step = 1; step <= 5; ++step) {
    // Adding 5 keeps the left side of the remainder from going negative: top 0 and step 1 give 4,
    // the last menu.
    items = PaletteGroupItems((top + 5 - step) % 5);
    if (!items.empty()) return ShowPaletteGroup(items.back());
  }
}

// With the middle button the wheel pages through the groups, upwards to the previous one; without
// it, it scrolls the palette.
void TForm1::PaletteWheel(int delta, bool middleButton) {
  if (delta == 0) return;
  if (middleButton) {
    if (delta > 0)
      SB_BiboMinusClick();
    else
      SB_BiboPlusClick();
    return;
  }
  QScrollBar* bar = SB_Bibliothek->verticalScrollBar();
  // One notch moves a tenth of the scroll range, whatever the size of delta: a range of 950 gives
  // steps of 95. The scroll bar itself stops the value at its ends.
  const int step = (bar->maximum() - bar->minimum()) / 10;
  bar->setValue(bar->value() + (delta > 0 ? -step : step));
}

void TForm1::CloseBiboClick() {
  // isHidden asks for the panel's own flag. isVisible would also be false whenever the main window
  // is not on screen, and the toggle would then go the wrong way.
  P_Bibo->setHidden(!P_Bibo->isHidden());
  Action("CloseBibo")->setIconText(QString::fromLatin1(P_Bibo->isHidden() ? ">>>" : "<<<"));
}

void TForm1::CB_NurTextClick() {
  TextOnly = Action("cb_NurText")->isChecked();
  Bibo->TextOnly = TextOnly;
  // The new setting has to be in the palette before it is laid out, and the repaint comes after
  // both.
  Bibo->Layout();
  Bibo->update();
}

// ---- placing ----

void TForm1::PaletteDrop(TBibo* palette) {
  // Without a shown sheet or a stream from the palette there is nothing to paste.
  if (!ShownSheet || !palette->Transfer) return;
  // Set ahead of the paste, so the sheet already knows where the object comes from while it reads
  // the stream.
  ShownSheet->FromPalette = true;
  try {
    ShownSheet->PasteFromStream(*palette->Transfer, kProjectFileVersion);
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
  PanelDesigns().BringSelectionToFront(CurrentDesign);
}

// Press, drag, release: the object follows the pointer over the sheet and is
// placed where the button comes up. Released over the palette (a click), it
// keeps hanging at the mouse for the click that places it.
void TForm1::PaletteDropDrag(QPoint globalPixel, bool released) {
  // Applies only while an object hangs at the mouse; in another edit mode the drag must not reach
  // the sheet as mouse input.
  if (!ShownSheet || !SheetView || ShownSheet->EditMode != TEditMode::Paste) return;
  QWidget* under = QApplication::widgetAt(globalPixel);
  // Only the topmost widget under the pointer counts. Over the palette, or over a window covering
  // the sheet, nothing is forwarded and the object keeps hanging.
  if (under != SheetView->viewport()) return;
  const QPoint p = SheetView->viewport()->mapFromGlobal(globalPixel);
  if (released)
    SheetView->MouseUp(Qt::LeftButton, QApplication::keyboardModifiers(), p);
  else
    SheetView->MouseMove(QApplication::keyboardModifiers(), p);
}

// Finds the clicked macro's position and imports the file at the same position in MacroFiles. For
// an ordinary group that list is empty, so nothing is imported.
void TForm1::PaletteInsertMacro(TBibo* palette) {
  const auto& protos = palette->Prototypes;
  for (std::size_t i = 0; i < protos.size() && i < MacroFiles.size(); ++i)
    if (protos[i].get() == palette->ClickedMacro) ImportMacroFile(MacroFiles[i], true, ShownSheet);
}

namespace {

// A new object hangs at the mouse over the shown sheet, as a paste from the copy buffer does.
void PlaceAtMouse(TForm1& form, std::unique_ptr<TBauteil> object) {
  TPlatine* sheet = form.ShownSheet;
  if (!sheet || !object) return;
  // CopySelection and DeleteSelected work on the whole selection. Without this, objects the user
  // had selected would be copied and deleted along with the new one.
  sheet->SetAllSelected(false);
  TBauteil* o = sheet->AddObject(std::move(object));
  sheet->SetObjectSelected(o, true);
  sheet->CopySelection();
  // The object was on the sheet only to get into the copy buffer. The paste below creates the one
  // that hangs at the mouse, so the pointer from AddObject must not be used from here on.
  sheet->DeleteSelected();
  // The paste reads from the current position, so the buffer is rewound to its start first.
  form.CopyBuffer.SetPosition(0);
  sheet->PasteFromStream(form.CopyBuffer, kProjectFileVersion);
  form.PanelDesigns().BringSelectionToFront(form.CurrentDesign);
  if (sheet->View) sheet->View->Repaint();
}

// A class created by name; a driver goes into a new hardware component.
std::unique_ptr<TBauteil> CreatePlaceable(const std::string& name) {
  std::unique_ptr<TObject> o = ClassRegistry().CreateObject(name);
  // The type is tested before ownership is released, so an object of another class is still owned
  // and can be handed to WrapDriver, or is freed at the end.
  if (dynamic_cast<TBauteil*>(o.get())) return std::unique_ptr<TBauteil>(static_cast<TBauteil*>(o.release()));
  if (hardware::Classes) return hardware::Classes->WrapDriver(std::move(o));
  return nullptr;
}

}  // namespace

// The class name comes from the list that PreparePalette filled from the registry. A null result
// places nothing, and an exception on the way is shown as a message.
void TForm1::Button1Click() {
  try {
    PlaceAtMouse(*this, CreatePlaceable(CreateCombo->currentText().toStdString()));
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

void TForm1::SaveBibo1Click() {
  const TFileDialogTexts texts = FileDialogTexts(globals::LanguageIndex);
  const std::string name = AskFileName(true, texts.SaveFilter, texts.SaveTitle, "bib", LibraryFolder);
  if (name.empty() || !ShownSheet) return;
  // The flag is held until the method ends, so the whole of SaveProjectFile runs in library mode.
  TFlagScope library(ShownSheet->LibraryMode, true);
  SaveProjectFile(name);
}

void TForm1::LoadBibo1Click() {
  const std::string name =
      AskFileName(false, FileDialogTexts(globals::LanguageIndex).OpenFilter, {}, "bib", LibraryFolder);
  if (name.empty()) return;
  // Must be set before the file is opened and covers the whole load.
  TFlagScope library(globals::LoadingLibrary, true);
  OpenProjectFile(name);
}

// ---- macro palette ----

void TForm1::MakroClick() {
  if (!files::DirectoryExists(files::NativePath(MacroFolder))) {
    MacroFolder = files::DirectoryExists(globals::ProgramDir / "MAKROS") ? (globals::ProgramDir / "Makros").string()
                                                                          : globals::ProgramDir.string();
    // Setting the text would otherwise signal a change, and with the field visible
    // MakroPathEditChange would call this method again from inside itself.
    const QSignalBlocker block(MacroFolderEdit);
    MacroFolderEdit->setText(Q(MacroFolder));
  }
  QAction* title = Action("BiboGroup");
  title->setText(QStringLiteral("%1").arg(ByLanguage({"Makros", "Macros", "Macros"}, "Macros")));
  title->setIconText(title->text());
  title->setIcon(ToolbarIcon("MAKRO"));
  // No menu item carries -1, so ShownGroupItem reports position -1 and paging starts from the ends
  // of the menus.
  PaletteGroupShown = -1;
  MacroFolder = WithAnySeparator(MacroFolder);

  std::vector<std::string> names;
  // With the error code, a folder that can't be opened gives an empty list instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(files::NativePath(MacroFolder), ec)) {
    const std::string file = entry.path().filename().string();
    // The extension is compared in small letters, so "X.MAK" is found as well as "x.mak".
    const std::string ext = LowerCase(entry.path().extension().string());
    if (entry.is_regular_file(ec) && ext == ".mak") names.push_back(file);
  }
  // A directory is listed in no set order; sorting gives the palette the same order each time. The
  // compare goes by character code, so capitals come before small letters.
  std::sort(names.begin(), names.end());

  // Every readable macro goes onto a scratch sheet, which is written as a library; the
  // window's state comes back on every path, and a macro that cannot be read is left out.
  // A large macro folder takes a while: the palette's place shows how far the reading is.
  SB_Bibliothek->hide();
  MacroProgress->setValue(0);
  MacroProgress->show();
  // The loop below does not go back to the event loop, so the bar is painted at once.
  MacroProgress->repaint();
  // Declared before the scratch sheet and therefore destroyed after it: the previous design only
  // comes back once the scratch sheet and its objects are gone.
  struct TRestore {
    TForm1& form;
    IPanelDesign* design;
    ~TRestore() {
      form.CurrentDesign = design;
      form.MacroProgress->hide();
      form.SB_Bibliothek->show();
    }
  } restore{*this, CurrentDesign};
  CurrentDesign = PanelDesigns().RootDesign();
  TPlatine scratch;
  scratch.CopyBuffer = &CopyBuffer;
  scratch.OnObjectRemoved = [this](TPlatine* s, TIOBauteil* c) { ObjectRemoved(s, c); };
  // Both lists grow together, so files[i] is the file that macros[i] was read from. Files that
  // gave no macro are in neither.
  std::vector<std::string> files;
  std::vector<TMakro*> macros;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // Objects from this index on were added by the file being read; the first macro among them
    // stands for it.
    const std::size_t before = scratch.Objects.size();
    ImportMacroFile(MacroFolder + name, false, &scratch);
    // Rounded percentage of files tried, readable or not: the first of three gives 33. The
    // division can't meet a zero, because the loop doesn't run for an empty list.
    MacroProgress->setValue(static_cast<int>(
        DelphiRound(static_cast<Extended>(i + 1) / static_cast<Extended>(names.size()) * 100)));
    TMakro* macro = nullptr;
    for (std::size_t i = before; i < scratch.Objects.size() && !macro; ++i)
      macro = dynamic_cast<TMakro*>(scratch.Objects[i]);
    if (!macro) continue;
    // The block handlers are detached so that writing the library below does not go through them.
    macro->OnReadBlock = nullptr;
    macro->OnWriteBlock = nullptr;
    files.push_back(MacroFolder + name);
    macros.push_back(macro);
  }

  // Deletes its file when the method ends, so the palette has to load the library before then.
  QTemporaryFile temp;
  bool written = false;
  if (temp.open()) {
    TMemoryStream image;
    {
      TWriter writer(image);
      WriteFileHeader(writer);
      TFlagScope library(scratch.LibraryMode, true);
      scratch.WriteObjects(image, writer, false);
      // Bytes still held in the writer must reach the image before its memory and size are used
      // below.
      writer.FlushBuffer();
    }
    // A short write or a failed flush counts as not written, so a cut-off library is never loaded.
    written = temp.write(reinterpret_cast<const char*>(image.Memory()), image.Size()) == image.Size() && temp.flush();
  }
  MacroFiles.clear();
  if (!written) {
    Bibo->LoadFile({});
    // Qt's own text would come in the desktop's words; the message table has these.
    ShowError(temp.isOpen() ? "Cannot write the temporary file " + temp.fileName().toStdString()
                            : std::string("Cannot create a temporary file"));
  } else {
    Bibo->LoadFile(temp.fileName().toStdString());
  }
  // Pairs the loaded prototypes with the macros by position, which relies on the library keeping
  // the order in which the scratch sheet was written.
  for (std::size_t i = 0; i < Bibo->Prototypes.size() && i < macros.size(); ++i) {
    auto* prototype = dynamic_cast<TMakro*>(Bibo->Prototypes[i].get());
    if (!prototype) continue;
    // The palette shows the file's title, cut to ten characters: "Counter16bit" becomes
    // "Counter16b".
    prototype->Name = files::ExtractFileTitle(files[i]).substr(0, 10);
    // Pins are counted on the macro still on the scratch sheet, not on the prototype, so that
    // sheet must live until this loop is done.
    TPlatine* inner = macros[i]->InnerSheet.get();
    prototype->SetPinCount(inner ? inner->CountMacroPins() : 0);
    // Pins are numbered from 1. A number with no matching pin gets an empty name, and a macro
    // without an inner sheet gets no pins.
    for (int n = 1; inner && n <= prototype->PinCount; ++n) {
      const auto* pin = dynamic_cast<const TBTPin*>(inner->FindMacroPin(n));
      prototype->SetPinName(n, pin ? pin->Name : std::string());
    }
    MacroFiles.push_back(files[i]);
  }
  // Names and pin counts have changed since the library was loaded, so the entries are laid out
  // again.
  Bibo->Layout();
  MacroFolderEdit->setToolTip(Q(MacroFolder));
  MacroFolderEdit->show();
}

void TForm1::MakroPathEditChange() {
  if (!MacroFolderEdit->isVisible()) return;
  const std::string text = MacroFolderEdit->text().toStdString();
  // While a path is being typed, text that names no folder is passed over and the last folder
  // stays. Folders along the way do load: typing "/home" first shows "/".
  if (text.empty() || !files::DirectoryExists(files::NativePath(text))) return;
  MacroFolder = text;
  MacroFolderEdit->setToolTip(Q(text));
  MakroClick();
}

// Decides whether the menu offers to delete a macro. Only a clicked prototype with an entry in
// MacroFiles qualifies, so the command stays hidden for ordinary groups.
void TForm1::PopupBiboPopup() {
  QAction* del = Action("Del1");
  TMakro* clicked = Bibo->ClickedMacro;
  std::string file;
  for (std::size_t i = 0; clicked && i < Bibo->Prototypes.size() && i < MacroFiles.size(); ++i)
    if (Bibo->Prototypes[i].get() == clicked) file = MacroFiles[i];
  if (clicked && !file.empty()) {
    // Name and file are copied because the clicked macro is forgotten just below, before Del1Click
    // runs.
    MacroToDeleteName = clicked->GetTypeName();
    MacroToDeleteFile = file;
    // The fixed part of the caption is kept in a property; adding to the current text would pile
    // up names each time the menu opens.
    del->setText(del->property("hint").toString() + Q(MacroToDeleteName));
    del->setVisible(true);
    // Forgotten at once, so that the next menu opened without a click on a macro doesn't offer
    // this one again.
    Bibo->ClickedMacro = nullptr;
  } else {
    del->setVisible(false);
  }
}

void TForm1::Del1Click() {
  if (MacroToDeleteFile.empty()) return;
  const int lang = globals::LanguageIndex;
  const char* caption = lang == 1 ? "Delete macro" : lang == 2 ? "Effacer macro" : "Makro löschen";
  const char* before = lang == 1   ? "OK to delete macro "
                       : lang == 2 ? "OK pour effacer la macro "
                                   : "Möchten Sie das Makro ";
  const char* after = lang == 1 || lang == 2 ? " ?" : " wirklich löschen?";
  // The brackets make a std::string first; two plain character pointers can't be joined with +.
  const std::string text = before + ("\"" + MacroToDeleteName + "\"") + after;
  if (MessageBox(text, caption, MB_OKCANCEL | MB_ICONQUESTION | MB_TASKMODAL) != IDOK) return;
  std::error_code ec;
  // A file that is already gone makes remove return false without an error code, hence the
  // separate "not found" text.
  if (!std::filesystem::remove(files::NativePath(MacroToDeleteFile), ec) || ec)
    ShowError(MacroToDeleteFile + ":\r" + (ec ? files::ErrnoText(ec.value()) : std::string("not found")));
  // Cleared even after a failure, so the command can't act twice on one choice; the palette is
  // then read afresh from the folder.
  MacroToDeleteFile.clear();
  MakroClick();
}

// ---- quick find ----

void TForm1::SearchBtnClick() {
  SearchPanel->setVisible(!SearchPanel->isVisible());
  if (!SearchPanel->isVisible()) return;
  EnsureQuickFindIndex();
  SearchEdit->setFocus();
}

void TForm1::SearchEditChange() {
  if (!quickFindBuilt_) {
    // Building fills the list.
    BuildQuickFindIndex();
    return;
  }
  const std::vector<QString> words = SearchWords(SearchEdit->text().toUpper());
  std::vector<QString> foldedWords;
  // The search words are folded too, so a typed "I²C" also finds a name written "I2C".
  for (const QString& w : words) foldedWords.push_back(CompatibilityFolded(w));
  SearchList->clear();
  for (const std::string& name : quickFindNames_) {
    const QString upper = Q(name).toUpper();
    const QString folded = CompatibilityFolded(upper);
    bool all = true;
    for (std::size_t i = 0; all && i < words.size(); ++i) {
      // Each word must occur somewhere in the name, in any order. With no words at all the
      // condition holds from the start, so an empty field lists all names.
      all = !words[i].isEmpty() && (upper.contains(words[i]) || folded.contains(foldedWords[i]));
    }
    if (all) SearchList->addItem(Q(name));
  }
  // Clearing the list dropped its selection, so the add command has to be brought into line with
  // it.
  SearchPopupPopup();
}

// The double click is signalled while the button is still down. Only a flag is set here, and
// SearchResultListboxMouseUp places the object.
void TForm1::SearchResultListboxDblClick() { SearchWait = true; }

void TForm1::SearchResultListboxMouseUp() {
  if (!SearchWait) return;
  // Reset before placing, so one double click places one object and ordinary releases do nothing.
  SearchWait = false;
  SearchAddClick();
}

void TForm1::SearchAddClick() {
  QListWidgetItem* item = SearchList->currentItem();
  if (!item || !item->isSelected()) return;
  const std::vector<std::string>& names = QuickFindNames();
  // Names and classes are parallel lists, so the position of the name gives the class. If a name
  // occurs twice, the first one is taken.
  const auto it = std::find(names.begin(), names.end(), item->text().toStdString());
  if (it == names.end()) return;
  const std::string& key = QuickFindClasses()[static_cast<std::size_t>(it - names.begin())];
  try {
    std::unique_ptr<TBauteil> object;
    // The prefix is 8 characters long: "HardwareTAbc" creates TAbc and wraps it as a driver.
    // Without the hardware classes the whole key goes to CreateObjectByName.
    if (key.starts_with("Hardware") && hardware::Classes) {
      object = hardware::Classes->WrapDriver(ClassRegistry().CreateObject(key.substr(8)));
    } else {
      object = CreateObjectByName(key);
    }
    PlaceAtMouse(*this, std::move(object));
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

void TForm1::SearchPopupPopup() {
  QListWidgetItem* item = SearchList->currentItem();
  // A list can have a current item that is not selected, so both are checked, as in
  // SearchAddClick.
  Action("SearchAdd")->setEnabled(item && item->isSelected());
}
