/*
 * Runs the program's main window from start to shutdown. The constructor builds the window in
 * FormCreate; the first show queues FormShow, which loads options and the first project, or starts
 * a compiled circuit; closing goes through FormCloseQuery and ends in ShutDownNow. Menu and tool
 * bar controls live in one map by name, through which texts and enabled states are set. Open
 * sheets are kept in SheetList in step with the tabs of TabSet: index 0 is the root sheet, the
 * others are macro sheets owned by their macros. Code that adds or removes a tab must change both
 * and normally blocks the tab bar's signals meanwhile.
 */
#include "app/Main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBitmap>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "app/Bibo.h"
#include "app/FrontPanelStandIn.h"
#include "app/SheetView.h"
#include "app/StatusProgress.h"
#include "app/ToolbarBitmaps.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Messages.h"
#include "core/PanelWindowBlock.h"
#include "core/Platine.h"
#include "core/Registration.h"
#include "core/Services.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/SheetDialogs.h"
#include "core/ui/ToolIcons.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/FlagScope.h"
#include "platform/GraphicsQt.h"
#include "platform/IniFiles.h"
#include "platform/LocaleFree.h"
#include "platform/PaintPacing.h"
#include "platform/QtText.h"
#include "platform/StringList.h"
#include "platform/ui/QtLanguage.h"

namespace {

// A folder as the settings keep it: with its trailing separator.
std::string FolderText(const std::filesystem::path& p) {
  // An empty path stays empty, so that it does not turn into the root folder "/".
  std::string s = p.string();
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

}  // namespace

// Pixels in the picture's mask colour become transparent. The colour comes from the bitmap table,
// with silver as the default, and a name without a picture gives a null icon.
QIcon ToolbarIcon(const char* name) {
  std::unique_ptr<TBitmap> bmp = DrawToolbarBitmap(name);
  if (!bmp) return {};
  TColor mask = clr::Silver;
  for (const TToolbarBitmap& b : ToolbarBitmaps())
    if (std::string_view(b.Name) == name) mask = b.Mask;
  QPixmap pixmap = QPixmap::fromImage(BitmapImage(*bmp));
  pixmap.setMask(pixmap.createMaskFromColor(ToQColor(mask)));
  return QIcon(pixmap);
}

// The program's own file name chooses the mode: "Korvix40.exe" and "korvix40" give the editor, any
// other name a compiled circuit. The length test leaves a file named just ".exe" as it is.
bool IsRuntimeProgramName(const std::string& programFileName) {
  std::string name = LowerCase(files::ExtractFileName(programFileName));
  if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
  return name != "korvix40";
}

// Joining with single spaces puts a path back together that the shell split at its blanks: {"My",
// "plan.prj", "/run"} gives "My plan.prj" with run set. The first empty argument ends the list.
// The switch is found in any case, but only behind a space, so "/RUN" as the sole argument stays
// in the text.
std::string JoinCommandLine(const std::vector<std::string>& args, bool& run) {
  std::string text;
  for (const std::string& a : args) {
    if (a.empty()) break;
    if (!text.empty()) text += ' ';
    text += a;
  }
  run = false;
  if (const std::size_t at = UpperCase(text).find(" /RUN"); at != std::string::npos) {
    run = true;
    text.erase(at, 5);
  }
  return text;
}

// ---- construction ----

TForm1::TForm1(TStartOptions options) : options_(std::move(options)) {
  setObjectName(QStringLiteral("Form1"));
  FormCreate();
}

// Does the shutdown itself if no close has done it. Afterwards the globals that point into this
// window are cleared before its members go; those compared first are left alone when another
// object has been entered there in the meantime.
TForm1::~TForm1() {
  if (!ShutDown) ShutDownNow();
  if (&services::Progress() == Progress.get()) services::SetProgress(nullptr);
  services::StatusMessage = nullptr;
  UnloadVendorLibraries();
  // ProgramEnd runs while HardwareLinks is still set; the file object is released only after that.
  if (hardware::Classes) hardware::Classes->ProgramEnd();
  if (hardware::Classes && hardware::Classes->HardwareLinks == HardwareLinks.get()) hardware::Classes->HardwareLinks = nullptr;
  HardwareLinks.reset();
  FreeTranslationTable();
  ResetQtLanguage();
  SetMessageLocalizer(nullptr);
  if (panel::FrontPanel == FrontPanel.get()) panel::FrontPanel = nullptr;
  globals::UndoSnapshotHook = nullptr;
}

// The order matters throughout: the language is set before texts are applied, the controls exist
// before they are named or enabled, and Settings is open before the history is read from it.
void TForm1::FormCreate() {
  if (!TranslationTableExists()) BuildTranslationTable();
  globals::UseGradients = true;
  globals::LanguageIndex = LanguageFromIndex(ReadLanguageIndex());
  // Qt's own texts (dialog buttons, file dialogs) follow the program's language.
  SetQtLanguage(globals::LanguageIndex);
  // Errors composed below the windows reach the user in the program's language too.
  SetMessageLocalizer(&LocalizedMessage);
  // Saves that a crash or a kill interrupted in an earlier run left their temporary files.
  files::RemoveStaleSaveFiles(files::ProgramDir());
  files::RemoveStaleSaveFiles(files::ProgramFile("Settings"));

  BuildMenus();
  BuildToolBar();
  BuildCentralArea();
  // Sets texts on actions, on the first tab and on the speed box, so all three builders above must
  // have run.
  ApplyLanguageTexts();
  Progress = std::make_unique<TStatusProgress>(statusBar());
  services::SetProgress(Progress.get());
  services::StatusMessage = [this](const std::string& text) {
    statusBar()->showMessage(QString::fromStdString(LocalizedMessage(text)));
  };

  // Known before the splash, the panel's parent, the history and the window bounds, each of which
  // differs for a compiled program.
  globals::RuntimeMode = IsRuntimeProgramName(OwnProgramFile());
  globals::ProgramDir = files::ProgramDir();
  globals::ColorFileDir = globals::ProgramDir;
  globals::WebServerProgramPath = globals::ProgramDir / "KXWebServer" / "KXWebServer10.exe";
  globals::WebRefreshSeconds = 5;
  if (globals::RuntimeMode)
    if (const QIcon icon = IconFile("ICON.ICO"); !icon.isNull()) QApplication::setWindowIcon(icon);
  if (!globals::RuntimeMode) ShowSplash();

  // Opened here so that the hardware classes have the file by the time ProgramStart is called
  // further down.
  HardwareLinks = std::make_unique<TIniFile>(files::ProgramFile("Settings\\HardwareLinks.ini"));
  if (hardware::Classes) hardware::Classes->HardwareLinks = HardwareLinks.get();
  Settings = std::make_unique<TIniFile>(files::ProgramFile("Settings\\TAVKOR.INI"));
  // The same five bytes that LibraryFileBytes writes: 2 in front and the format version in byte 3.
  FileHeader = {2, 0, 0, kProjectFileVersion, 0};

  // Objects are created by class name when projects and libraries are read, so the classes are
  // registered before the first sheet exists.
  RegisterBaseClasses(ClassRegistry());
  RegisterCircuitClasses(ClassRegistry());
  RegisterComponentClasses(ClassRegistry());

  // Without a registered factory the simple built-in panel is used. The window owns the panel; the
  // global pointer set next only refers to it.
  FrontPanel = panel::FrontPanelFactory ? panel::FrontPanelFactory() : std::make_unique<TFrontPanelStandIn>();
  panel::FrontPanel = FrontPanel.get();
  CurrentDesign = PanelDesigns().RootDesign();
  // The panel window belongs to this one: the window manager keeps it in front of it.
  if (auto* panelWindow = dynamic_cast<QWidget*>(FrontPanel.get()); panelWindow && !globals::RuntimeMode)
    panelWindow->setParent(this, panelWindow->windowFlags() | Qt::Window);
  // Gives the screen area that the start and stop buttons cover together, or an empty rectangle
  // while neither is visible. QRect's right edge is the last pixel inside, hence the + 1: a button
  // at x 100 with width 24 has right() 123 and ends at 124.
  FrontPanel->KeepClearArea = [this] {
    QRect area;
    for (const char* name : {"SB_Start", "SB_Stop"})
      if (QWidget* b = toolBar_ ? toolBar_->widgetForAction(Action(name)) : nullptr; b && b->isVisible())
        area |= QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
    return area.isEmpty() ? TRect{0, 0, 0, 0} : TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
  };
  // The sheet's area lies below the tool bars and right of the palette with its header.
  FrontPanel->DefaultPlaceArea = [this] {
    const QRect sheet(SheetView->mapToGlobal(QPoint(0, 0)), SheetView->size());
    return TRect{sheet.left(), sheet.top(), sheet.right() + 1, sheet.bottom() + 1};
  };

  globals::UndoSnapshotHook = [this] { PushUndoSnapshot(); };
  InstallSheetDialogs();
  InstallPropertyDialogs();
  // The root sheet takes index 0 of SheetList, matching the tab that BuildCentralArea added.
  // RootSheet is still null while CreateSheet runs, so the sheet starts in the standard mode.
  RootSheet.reset(CreateSheet());
  ShownSheet = RootSheet.get();
  SheetList = {RootSheet.get()};
  SheetView->Show(ShownSheet);
  LibraryFolder = FolderText(globals::ProgramDir / "TAV_BIBO");

  UpdateCaption("");
  globals::SimulationRunning = false;
  Loading = CompiledModule = false;
  // Needs Settings, the history actions from BuildMenus and the runtime flag, because it ends in
  // UpdateHistoryMenu, which also writes the list back.
  ReadHistory();
  // Checks the button and sets the mode of the sheets in SheetList, so it follows their setup.
  SpeedBtnClick(TSpeedButton::Standard);
  globals::ProjectDir = globals::ProgramDir;
  globals::LoadingLibrary = false;
  StartRequest = false;
  UpdateEditButtons();
  globals::PerformanceFrequency = QueryPerformanceFrequency();
  if (hardware::Classes) hardware::Classes->ProgramStart();

  TIniFile speed(files::ProgramFile("Settings\\SPEED.INI"));
  // Fast is the default without an entry. Index 0 of the box is the fast item and 1 the slow one,
  // in the order BuildToolBar added them.
  globals::FastMode = speed.ReadBool("Speed", "Fast", true);
  cbSpeed->blockSignals(true);
  cbSpeed->setCurrentIndex(globals::FastMode ? 0 : 1);
  cbSpeed->blockSignals(false);

  // Timers as the form has them: the two precise ones run only while a circuit does.
  LMDHiTimer1.SetEnabled(false);
  LMDHiTimer1.SetInterval(50);
  LMDHiTimer1.OnTimer = [this] { LMDHiTimer1Timer(); };
  SimTimer.SetEnabled(false);
  SimTimer.SetInterval(1);
  SimTimer.OnTimer = [this] { SimTimerTimer(); };
  // Armed only by FormCloseQuery, to try the close again one second after it stopped a running
  // circuit.
  CloseTimer.SetEnabled(false);
  CloseTimer.SetInterval(1000);
  CloseTimer.OnTimer = [this] { CloseTimerTimer(); };
  Timer10Sec.SetInterval(10000);
  Timer10Sec.OnTimer = [this] { Timer10SecTimer(); };
  Timer10Sec.SetEnabled(true);
  // Qt has no idle event: a slow timer stands in for the application's idle handler.
  IdleTimer.SetInterval(200);
  IdleTimer.OnTimer = [this] { ApplicationIdle(); };
  IdleTimer.SetEnabled(true);

  CreateAuxWindows();
  resize(1280, 800);
  // The stored bounds are the normal window's. Taken, with the maximised state, before
  // the window is shown, they are the place the window manager gives back when the window
  // is made normal, and a close while maximised stores them again (a window maximised only
  // once it is up may be mapped at the maximised size first). Without any stored bounds the
  // window manager places the window, and the show maximises it.
  const bool stored = std::ranges::any_of(std::array{"X", "Y", "W", "H"}, [this](const char* key) {
    return Settings->ValueExists("HAUPTFENSTER", key);
  });
  // One stored key is enough, as PlaceAtStoredBounds fills the others from the current geometry. A
  // compiled program keeps its main window hidden and needs no place.
  if (stored && !globals::RuntimeMode) {
    PlaceAtStoredBounds();
    if (Settings->ReadBool("HAUPTFENSTER", "MAX", true)) setWindowState(windowState() | Qt::WindowMaximized);
  }
}

void TForm1::PlaceAtStoredBounds() {
  // Any number may stand in the file: kept far from the ends of int before sums are taken.
  static constexpr int kFar = 1 << 24;
  const auto read = [this](const char* key, int current) {
    // The limit is 16777216, so the sum of a position and a size stays within 33554432, far below
    // the largest int.
    return std::clamp(Settings->ReadInteger("HAUPTFENSTER", key, current), -kFar, kFar);
  };
  const QRect stored(read("X", x()), read("Y", y()), read("W", width()), read("H", height()));
  // A place kept from a larger or a removed screen would leave the window, or its title
  // bar, where no mouse reaches it once it is normal: it comes onto the screen that holds
  // its middle (else the first one), shrunk to that screen where it is larger. The place
  // found is then the frame's, so that the title bar lies on the screen as well.
  QScreen* screen = QGuiApplication::screenAt(stored.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  // Without any screen the stored bounds serve as the area too, so there is nothing to shrink them
  // to.
  const QRect a = screen ? screen->availableGeometry() : stored;
  const TRect r = FitWindowBounds(stored.x(), stored.y(), stored.width(), stored.height(),
                                  {a.left(), a.top(), a.right() + 1, a.bottom() + 1});
  const QRect fitted(r.Left, r.Top, r.Width(), r.Height());
  // WriteSettings stores the window without its frame, and setGeometry takes it the same way, so
  // bounds that fit come back unchanged and do not creep by the height of the title bar. move()
  // places the frame instead.
  if (fitted == stored) {
    setGeometry(stored);
    return;
  }
  resize(fitted.size());
  move(fitted.topLeft());
}

// The window owns the action, and OwnsKey relies on that when it searches the window's children
// for shortcuts. Without a menu the action is only registered. Control names must be unique: a
// second action of the same name replaces the first in the map.
QAction* TForm1::AddAction(QMenu* menu, const char* control, const char* shortcut) {
  auto* a = new QAction(this);
  a->setObjectName(control);
  if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
  if (menu) menu->addAction(a);
  actions_[control] = a;
  return a;
}

// Without a bitmap the button has no picture yet; the caller sets an icon or an icon text.
QAction* TForm1::AddToolAction(QToolBar* bar, const char* control, const char* bitmap) {
  QAction* a = AddAction(nullptr, control);
  if (bitmap) a->setIcon(ToolbarIcon(bitmap));
  bar->addAction(a);
  return a;
}

// Returns null for an unknown name. SetControlText allows for that, but calls such as
// Action(name)->setEnabled rely on the control having been built, so renaming one means changing
// its uses too.
QAction* TForm1::Action(const std::string& control) const {
  auto it = actions_.find(control);
  return it == actions_.end() ? nullptr : it->second;
}

namespace {

// The rows of the menu table (MainMenus.inc).
enum TMenuKind { kMenuBarMenu, kMenuPopup, kMenuSubmenu, kMenuItem, kMenuSeparator };
// Bits that are combined in TMenuRow::Flags, so a new one takes the next power of two.
enum : unsigned {
  kMenuCheckable = 1,
  kMenuHidden = 2,
  // The shortcut works in every window of the program.
  kMenuAppWide = 4,
  // The separator and the items of the last opened files.
  kMenuHistory = 8,
};

// One row of the table, filled by position: the order of the fields is part of the format of
// MainMenus.inc, and trailing fields may be left out. Command is a plain function pointer, so a
// handler gets the window as its argument instead of capturing it.
struct TMenuRow {
  TMenuKind Kind;
  const char* Control = nullptr;
  const char* Shortcut = nullptr;
  void (*Command)(TForm1&) = nullptr;
  unsigned Flags = 0;
  // A bitmap of the tool bar's.
  const char* Picture = nullptr;
  // The text in every language, for a control without a text row.
  const char* Text = nullptr;
  int Data = 0;
};

// The maker's information on the sheet's one selected component, when it is hardware.
void ShowSelectedMakerInfo(TPlatine* sheet) {
  auto* c =
      sheet && sheet->IsSingleComponentSelected() ? dynamic_cast<TIOBauteil*>(sheet->GetSingleSelected()) : nullptr;
  if (c && IsHardwareComponent(*c) && hardware::Classes) hardware::Classes->ShowManufacturerInfo(*c);
}

const TMenuRow kMenuRows[] = {
#include "app/MainMenus.inc"
};

}  // namespace

// Goes through the table once with `menu` as the current target: submenus, items and separators
// join the menu or popup of the nearest row above that opens one, so the table has to begin with
// such a row.
void TForm1::BuildMenus() {
  std::map<std::string, QMenu*> popups;
  QMenu* menu = nullptr;
  std::size_t paletteGroup = 0;
  for (const TMenuRow& row : kMenuRows) {
    // Copies the row's command pointer. Menus connect it only when it is set, items always do, so
    // an item row needs a command.
    const auto run = [this, command = row.Command] { command(*this); };
    if (row.Kind == kMenuBarMenu || row.Kind == kMenuPopup) {
      if (row.Kind == kMenuBarMenu) {
        menu = menuBar()->addMenu(QString());
        menu->menuAction()->setObjectName(row.Control);
        actions_[row.Control] = menu->menuAction();
      } else {
        menu = new QMenu(this);
        menu->setObjectName(row.Control);
        popups[row.Control] = menu;
      }
      if (row.Text) menu->menuAction()->setText(QString::fromUtf8(row.Text));
      // Runs each time the menu is about to open, which lets the handler refresh the items before
      // they are seen.
      if (row.Command) connect(menu, &QMenu::aboutToShow, this, run);
      continue;
    }
    if (row.Kind == kMenuSubmenu) {
      // The palette groups, filled by BuildPaletteGroups.
      QMenu* sub = menu->addMenu(ToolbarIcon(row.Picture), QString());
      sub->menuAction()->setObjectName(row.Control);
      actions_[row.Control] = sub->menuAction();
      // Submenus fill the slots in the order of their rows, so that order has to be the order of
      // the palette groups.
      PaletteMenus.at(paletteGroup++) = sub;
      continue;
    }
    QAction* a = nullptr;
    if (row.Kind == kMenuSeparator) {
      a = menu->addSeparator();
      if (row.Control) {
        a->setObjectName(row.Control);
        actions_[row.Control] = a;
      }
      if (row.Flags & kMenuHistory) historySeparator_ = a;
    } else {
      a = AddAction(menu, row.Control, row.Shortcut);
      QObject::connect(a, &QAction::triggered, a, run);
      // Collected in row order. The history code uses indexes 0 to 3, so the table must mark four
      // items.
      if (row.Flags & kMenuHistory) historyActions_.push_back(a);
    }
    if (row.Flags & kMenuCheckable) a->setCheckable(true);
    if (row.Flags & kMenuHidden) a->setVisible(false);
    if (row.Flags & kMenuAppWide) a->setShortcutContext(Qt::ApplicationShortcut);
    if (row.Picture) a->setIcon(ToolbarIcon(row.Picture));
    if (row.Text) a->setText(QString::fromUtf8(row.Text));
    if (row.Data) a->setData(row.Data);
  }
  // at() throws if the table has lost one of these two popups, so a mistake in it shows at the
  // start.
  PopupBibo = popups.at("PopupBibo");
  ComponentMenu = popups.at("PopupMenu1");
}

void TForm1::BuildToolBar() {
  toolBar_ = addToolBar(QString());
  toolBar_->setObjectName("ToolBar1");
  toolBar_->setMovable(false);
  toolBar_->setIconSize(QSize(20, 20));
  toolBar_->installEventFilter(this);
  QToolBar* t = toolBar_;
  // The action is its own connection context, so the handler goes away together with it.
  auto on = [](QAction* a, auto fn) { QObject::connect(a, &QAction::triggered, a, fn); };
  on(AddToolAction(t, "ToolButton1", "NEU"), [this] { DateiNeuBtnClick(); });
  on(AddToolAction(t, "ToolButton2", "OPEN"), [this] { ffnen2Click(); });
  on(AddToolAction(t, "ToolButton3", "SAVE"), [this] { Speichern1Click(); });
  on(AddToolAction(t, "ToolButton4", "PRINT"), [this] { Drucken1Click(); });
  t->addSeparator();
  on(AddToolAction(t, "ToolButton6", "CUT"), [this] { Ausschneiden1Click(); });
  on(AddToolAction(t, "ToolButton7", "COPY"), [this] { Kopieren1Click(); });
  on(AddToolAction(t, "ToolButton8", "PASTE"), [this] { Einfgen1Click(); });
  on(AddToolAction(t, "ToolButton12", "DUPLIZ"), [this] { Duplizieren1Click(); });
  on(AddToolAction(t, "ToolButton9", "DELETE"), [this] { Lschen1Click(); });
  t->addSeparator();
  on(AddToolAction(t, "ToolButton15", "TEXT"), [this] { SB_TextClick(); });
  QAction* grid = AddToolAction(t, "SB_Raster", "RASTER");
  grid->setCheckable(true);
  on(grid, [this] { SB_RasterClick(); });
  on(AddToolAction(t, "ToolButton17", "SLIST"), [this] { SB_SListClick(); });
  t->addSeparator();
  on(AddToolAction(t, "ZoomPlus", "ZOOMPLUS"), [this] { ZoomInCentre(); });
  Action("ZoomPlus")->setToolTip(QStringLiteral("Zoom (plus)"));
  on(AddToolAction(t, "ZoomMinus", "ZOOMMINUS"), [this] { ZoomOutCentre(); });
  Action("ZoomMinus")->setToolTip(QStringLiteral("Zoom (minus)"));
  on(AddToolAction(t, "tb_ZoomAll", "ZOOMALL"), [this] { tb_ZoomAllClick(); });
  on(AddToolAction(t, "tb_ZoomObjects", "ZOOMOBJECTS"), [this] { ZoomAllObjects(); });
  on(AddToolAction(t, "tb_ZoomMarked", "ZOOMMARKED"), [this] { ZoomSelectedObjects(); });
  t->addSeparator();
  QAction* compileTool = AddToolAction(t, "tb_Compile", "COMPILE");
  on(compileTool, [this] { CompilierenClick(); });
  // Hidden until FormShow makes it visible, which a compiled program does not reach.
  compileTool->setVisible(false);
  on(AddToolAction(t, "tb_Config", "CONFIGURE"), [this] { PanelConfigDialog(); });
  on(AddToolAction(t, "tb_ConfigHW", "CONFIGUREHW"), [this] { PanelHardwareDialog(); });
  on(AddToolAction(t, "tb_Frontplatte", "FPL"), [this] { Eigenschaften1Click(); });
  t->addSeparator();

  // An exclusive group keeps one of the three mode buttons pressed; SpeedBtnClick checks the right
  // one when the mode is changed from elsewhere.
  auto* modes = new QActionGroup(this);
  modes->setExclusive(true);
  const std::pair<const char*, TSpeedButton> modeButtons[] = {
      {"StandardBtn", TSpeedButton::Standard}, {"LineBtn", TSpeedButton::Line}, {"ZoomBtn", TSpeedButton::Zoom}};
  for (const auto& button : modeButtons) {
    const TSpeedButton tag = button.second;  // clang before 16 cannot capture a structured binding
    QAction* a = AddToolAction(t, button.first, nullptr);
    a->setCheckable(true);
    a->setActionGroup(modes);
    a->setData(static_cast<int>(tag));
    on(a, [this, tag] { SpeedBtnClick(tag); });
  }
  Action("StandardBtn")->setIconText(QStringLiteral("Std"));
  Action("StandardBtn")->setIcon(ToolIcon("tool-select"));
  Action("LineBtn")->setIconText(QStringLiteral("Ltg"));
  Action("LineBtn")->setIcon(ToolIcon("tool-wire"));
  Action("ZoomBtn")->setIconText(QStringLiteral("Zoom"));
  Action("ZoomBtn")->setIcon(ToolIcon("tool-zoom"));
  t->addSeparator();

  QAction* start = AddToolAction(t, "SB_Start", nullptr);
  start->setIconText(QStringLiteral("\u25B6"));
  start->setCheckable(true);
  start->setShortcut(QKeySequence(Qt::Key_F9));
  // The start runs after the click handler has returned.
  on(start, [this] {
    SB_StartClick();
    // StartRequest is read again when the event loop gets here, so a request taken back in between
    // starts nothing.
    QTimer::singleShot(0, this, [this] {
      if (StartRequest) StartSimulation();
    });
  });
  QAction* stop = AddToolAction(t, "SB_Stop", nullptr);
  stop->setIconText(QStringLiteral("\u25A0"));
  stop->setCheckable(true);
  stop->setShortcut(QKeySequence(Qt::Key_Escape));
  on(stop, [this] { SB_StopClick(); });
  // Action groups are exclusive by default, so start and stop release each other. Stop is checked
  // first, as no circuit runs yet.
  auto* runGroup = new QActionGroup(this);
  start->setActionGroup(runGroup);
  stop->setActionGroup(runGroup);
  stop->setChecked(true);

  cbSpeed = new QComboBox(t);
  cbSpeed->setObjectName("cbSpeed");
  cbSpeed->addItems({QStringLiteral("Fast"), QStringLiteral("Slow")});
  cbSpeed->setToolTip(QStringLiteral("Speed"));
  t->addWidget(cbSpeed);
  // activated is sent for a choice by the user only. Setting the index or the item texts from code
  // does not run the handler.
  connect(cbSpeed, &QComboBox::activated, this, [this](int i) { cbSpeedChange(i); });

  QAction* hilo = AddToolAction(t, "SB_HILO", nullptr);
  hilo->setIconText(QStringLiteral("H/L"));
  hilo->setIcon(ToolIcon("line-states"));
  hilo->setCheckable(true);
  on(hilo, [this] { SB_Hilo1Click(); });
  QAction* states = AddToolAction(t, "SB_Status", nullptr);
  states->setIconText(QStringLiteral("0/1"));
  states->setIcon(ToolIcon("component-states"));
  states->setCheckable(true);
  on(states, [this] { SB_StatusClick(); });
  on(AddToolAction(t, "SB_Front", nullptr), [this] { FPAnzeigenClick(); });
  Action("SB_Front")->setIconText(QStringLiteral("FP"));
  Action("SB_Front")->setIcon(ToolIcon("front-panel"));
  QAction* hintBtn = AddToolAction(t, "HintBtn", nullptr);
  hintBtn->setIconText(QStringLiteral("?"));
  hintBtn->setIcon(ToolIcon("hints"));
  hintBtn->setCheckable(true);
  hintBtn->setChecked(true);
  on(hintBtn, [this] { HintBtnClick(); });
  t->addSeparator();
  Status = new QLabel(QStringLiteral("---"), t);
  Status->setObjectName("Status");
  Status->setMinimumWidth(90);
  Status->setAlignment(Qt::AlignCenter);
  Status->setFrameShape(QFrame::StyledPanel);
  t->addWidget(Status);
  t->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Buttons with an icon text but no icon, such as start and stop, would be blank in the icon-only
  // style, so they show their text. The loop sees only what is already on the bar and therefore
  // comes last.
  for (QAction* a : t->actions())
    if (a->icon().isNull() && !a->iconText().isEmpty())
      if (auto* b = qobject_cast<QToolButton*>(t->widgetForAction(a))) b->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// Puts the palette on the left and the sheet view with its tabs on the right, then hooks the
// view's callbacks to this window.
void TForm1::BuildCentralArea() {
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("Splitter1");

  BuildPaletteArea(splitter);

  auto* sheetArea = new QWidget(splitter);
  auto* sl = new QVBoxLayout(sheetArea);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->setSpacing(0);
  SheetView = new TSheetView(sheetArea);
  sl->addWidget(SheetView, 1);
  TabSet = new QTabBar(sheetArea);
  TabSet->setObjectName("TabSet");
  TabSet->setShape(QTabBar::RoundedSouth);
  TabSet->setExpanding(false);
  TabSet->setDrawBase(false);
  TabSet->addTab(QString());
  sl->addWidget(TabSet);
  // Connected after the first tab was added. Adding a tab to an empty bar already reports a
  // change, and TabSetChange would then mark the project as modified during the start.
  connect(TabSet, &QTabBar::currentChanged, this, [this](int i) {
    if (i >= 0) TabSetChange(i);
  });

  splitter->addWidget(P_Bibo);
  splitter->addWidget(sheetArea);
  // Only the sheet's side takes up extra width, so the palette keeps its size when the window is
  // resized.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({200, 1080});
  setCentralWidget(splitter);
  statusBar()->setObjectName("StatusBar");

  SheetView->OnContextMenu = [this](TPlatine*, QPoint global) { ShowComponentMenu(global); };
  SheetView->OnHint = [this](const std::string& text) { ShowComponentHint(text); };
  SheetView->ComponentHintsEnabled = [this] { return ComponentHints; };
  // A null pin ends the probing. Otherwise the position is mapped from the viewport to this
  // window, whose child HintBox is, and the box goes 22 pixels right of and 6 above the pointer so
  // that it does not cover it.
  SheetView->OnProbe = [this](TBauteilPin* pin, QPoint at) {
    ProbedSignal = pin;
    if (!pin) return;
    const QPoint p = SheetView->viewport()->mapTo(this, at);
    HintBox->move(p.x() + 22, p.y() - 6);
  };
  HintBox = new QLabel(this);
  HintBox->setObjectName("HintBox");
  HintBox->setAutoFillBackground(true);
  HintBox->setFrameShape(QFrame::Box);
  HintBox->setMargin(2);
  HintBox->setTextFormat(Qt::PlainText);
  QPalette hintPalette = HintBox->palette();
  hintPalette.setColor(QPalette::Window, QColor(255, 255, 225));
  HintBox->setPalette(hintPalette);
  HintBox->hide();
  // Installed on the application, so that keys and wheel turns meant for other widgets pass
  // through eventFilter too. It comes last because the filter uses SheetView and P_Bibo.
  qApp->installEventFilter(this);
}

namespace {

// The keys the main window handles before its controls: Esc, Del, F1, F9 and
// F12 with any modifier, and the Ctrl commands. Ctrl+Del and Ctrl+F1 belong
// to their menu items. Text fields keep their editing keys.
bool IsFormKey(const QKeyEvent* key, QObject* receiver) {
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  const int k = key->key();
  // In a line edit Del and Ctrl+A, C, V and X stay with the field, while Esc, F9 and F12 still go
  // to the window.
  const bool editKey = k == Qt::Key_Delete || (ctrl && (k == Qt::Key_A || k == Qt::Key_C || k == Qt::Key_V || k == Qt::Key_X));
  if (editKey && qobject_cast<QLineEdit*>(receiver)) return false;
  switch (k) {
    case Qt::Key_Escape:
    case Qt::Key_F9:
    case Qt::Key_F12:
      return true;
    case Qt::Key_Delete:
    case Qt::Key_F1:
      return !ctrl;
    case Qt::Key_Tab:
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_D:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_F4:
      return ctrl;
    default:
      return false;
  }
}

}  // namespace

// Tells whether a key would trigger something in this window. Hidden and disabled actions count as
// well, since only the shortcut is compared. A menu titled "&Datei" claims Alt+D.
bool TForm1::OwnsKey(const QKeyEvent& key) const {
  // The run's own keys start and stop it from every window of the run, as before.
  if (key.modifiers() == Qt::NoModifier && (key.key() == Qt::Key_Escape || key.key() == Qt::Key_F9)) return false;
  const QKeySequence pressed(key.keyCombination());
  for (const QAction* a : findChildren<QAction*>())
    if (!a->shortcut().isEmpty() && a->shortcut() == pressed) return true;
  // The menu bar opens its menus with Alt and their underlined letters.
  for (const QAction* menu : menuBar()->actions())
    if (QKeySequence::mnemonic(menu->text()) == pressed) return true;
  return false;
}

// Returning true ends the event here and the receiver does not see it. Whatever is not taken goes
// on to QMainWindow.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // With the hint texts switched off, tool tips are swallowed for the whole application.
  if (event->type() == QEvent::ToolTip && !HintsOn && watched != nullptr) return true;
  const QEvent::Type type = event->type();
  // The toolkit lets this window's keys act from a tool window it owns (the panel with a
  // small title bar, an instrument), where they would cut, delete or add panels unseen:
  // there the key stays an ordinary key of that window.
  if (type == QEvent::ShortcutOverride && QApplication::activeWindow() != this && !QApplication::activePopupWidget() &&
      OwnsKey(*static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
    // Qt asks with ShortcutOverride before it looks for shortcuts; accepting that makes the key
    // arrive as an ordinary KeyPress. FormKeyDown therefore runs on the second event only, once
    // per press.
    auto* key = static_cast<QKeyEvent*>(event);
    // An open menu keeps its keys (Esc closes it).
    if (IsFormKey(key, watched) && isActiveWindow() && !QApplication::activePopupWidget()) {
      // Taken from the shortcuts (and from the widgets, Ctrl+Tab included) before they see it.
      if (type == QEvent::KeyPress) FormKeyDown(key->key(), key->modifiers());
      event->accept();
      return true;
    }
  } else if (type == QEvent::KeyRelease) {
    // Auto-repeat sends releases between its presses; only a real release re-arms.
    if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) FormKeyUp();
  } else if (type == QEvent::Wheel) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The viewport gets its own wheel events and is left out. For other widgets on the sheet the
    // pointer is mapped to the viewport, so that the turn acts at the place under the mouse.
    if (w && w != SheetView->viewport() && SheetView->isAncestorOf(w)) {
      auto* wheel = static_cast<QWheelEvent*>(event);
      SheetView->WheelOverSheet(wheel->angleDelta().y(),
                                SheetView->viewport()->mapFromGlobal(wheel->globalPosition().toPoint()));
      return true;
    }
    if (w && (w == P_Bibo || P_Bibo->isAncestorOf(w))) {
      auto* wheel = static_cast<QWheelEvent*>(event);
      PaletteWheel(wheel->angleDelta().y(), wheel->buttons() & Qt::MiddleButton);
      return true;
    }
  } else if (type == QEvent::MouseButtonRelease && SearchList && watched == SearchList->viewport()) {
    // Does not return true: the list still needs the release for its own handling.
    SearchResultListboxMouseUp();
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- texts ----

void TForm1::SetControlText(const std::string& control, TTextProp prop, const std::string& text) {
  // FirstTab ignores the control name and addresses the root sheet's tab. For the other kinds an
  // unknown name is passed over without an error.
  if (prop == TTextProp::FirstTab) {
    TabSet->setTabText(0, Q(text));
    return;
  }
  QAction* a = Action(control);
  if (!a) return;
  if (prop == TTextProp::Caption) {
    a->setText(Q(text));
  } else {
    // Kept apart from the tool-tip, which falls back to the caption when empty.
    a->setProperty("hint", Q(text));
    a->setToolTip(Q(text));
  }
}

std::string TForm1::ControlText(const std::string& control, TTextProp prop) const {
  // The counterpart of SetControlText. Hints come from the "hint" property, so one that was set
  // empty reads back as empty and not as the caption.
  if (prop == TTextProp::FirstTab) return TabSet->tabText(0).toStdString();
  QAction* a = Action(control);
  if (!a) return {};
  return (prop == TTextProp::Caption ? a->text() : a->property("hint").toString()).toStdString();
}

void TForm1::ApplyLanguageTexts() {
  const TPhraseTexts phrases = PhraseTexts();
  SetControlText("tb_Config", TTextProp::Hint, phrases.ConfigHint);
  SetControlText("tb_ConfigHW", TTextProp::Hint, phrases.ConfigHWHint);
  SetControlText("tb_Frontplatte", TTextProp::Hint, phrases.FrontplatteHint);
  SetControlText("Hardware2", TTextProp::Caption, phrases.Hardware2);
  SetControlText("Anwendung1", TTextProp::Caption, phrases.Anwendung1);
  // The table's rows come after the phrases, so a row for the same control and property would win.
  const int language = globals::LanguageIndex;
  for (const TMainText& row : MainWindowTexts()) SetControlText(row.Control, row.Prop, MainTextFor(row, language));
  cbSpeed->setItemText(0, Q(SpeedItem(0, language)));
  cbSpeed->setItemText(1, Q(SpeedItem(1, language)));
}

// ---- caption and history ----

void TForm1::UpdateCaption(const std::string& name) {
  // The member and the global name change together here. An empty name stands for a project
  // without a file and leaves the bare program title.
  FileName = name;
  globals::ProjectFileName = name;
  std::string caption = "Korvix Tavren 4.0";
  // Shown as the file system spells it: on Linux another spelling names another file.
  if (!name.empty()) caption += " - [" + name + "]";
  setWindowTitle(Q(caption));
}

void TForm1::ApplicationIdle() {
  // Runs every 200 ms from IdleTimer and tells the sheet view that the mouse has left when the
  // pointer is over neither the viewport nor a widget in it. Nothing is checked while a circuit
  // runs.
  if (globals::SimulationRunning || !SheetView) return;
  const QWidget* under = QApplication::widgetAt(QCursor::pos());
  const QWidget* sheet = SheetView->viewport();
  if (under != sheet && !(under && sheet->isAncestorOf(under))) SheetView->MouseLeft();
}

void TForm1::ReadHistory() {
  // The entries are stored under the keys D1 to D4; one that is absent reads as an empty string.
  for (int i = 0; i < 4; ++i)
    History[static_cast<std::size_t>(i)] = Settings->ReadString("History", "D" + std::to_string(i + 1), "");
  UpdateHistoryMenu();
}

// Texts read "&1 path", so the digits 1 to 4 choose an entry from the keyboard. A compiled program
// updates the menu but leaves the settings file alone.
void TForm1::UpdateHistoryMenu() {
  for (int i = 0; i < 4; ++i) {
    const std::string& entry = History[static_cast<std::size_t>(i)];
    historyActions_[static_cast<std::size_t>(i)]->setText(Q("&" + std::to_string(i + 1) + " " + entry));
  }
  if (globals::RuntimeMode) return;
  for (int i = 0; i < 4; ++i)
    Settings->WriteString("History", "D" + std::to_string(i + 1), History[static_cast<std::size_t>(i)]);
  // Written through at once, so the projects of a run that ends in a crash are
  // still in the File menu at the next start; the options wait for the close.
  try {
    files::ForceDirectories(globals::ProgramDir / "Settings");
    Settings->UpdateFile();
  } catch (const std::exception& e) {
    // The work that changed the list goes on; the user learns why it will be gone.
    StatusMessage = e.what();
    statusBar()->showMessage(
        QString::fromStdString(HistoryNotSavedText(globals::LanguageIndex) + LocalizedMessage(StatusMessage)));
  }
}

void TForm1::AddToHistory(const std::string& fileName) {
  // Only project files are listed, so comp.mod does not get in. A file that is already there keeps
  // its place and does not move to the front; the comparison ignores case.
  if (globals::RuntimeMode || LowerCase(files::ExtractFileExt(fileName)) != ".prj") return;
  for (const std::string& entry : History)
    if (LowerCase(entry) == LowerCase(fileName)) return;
  // Shifts from the end so that no entry is overwritten before it was copied: a, b, c, d with a
  // new e becomes e, a, b, c, and d drops out.
  for (std::size_t i = 3; i > 0; --i) History[i] = History[i - 1];
  History[0] = fileName;
  UpdateHistoryMenu();
}

void TForm1::HistoryClick(int tag) {
  // Tags run from 1 to 4, the array from 0 to 3.
  if (tag >= 1 && tag <= 4) OpenProjectFile(History[static_cast<std::size_t>(tag - 1)]);
}

void TForm1::Datei1Click() {
  Action("Drucken1")->setEnabled(ShownSheet && !ShownSheet->Objects.empty());
  // An entry shorter than two characters counts as an empty slot and hides its item; the separator
  // depends on the first entry alone.
  for (int i = 0; i < 4; ++i)
    historyActions_[static_cast<std::size_t>(i)]->setVisible(History[static_cast<std::size_t>(i)].size() >= 2);
  historySeparator_->setVisible(History[0].size() >= 2);
  EnableSaveCommands();
}

void TForm1::EnableSaveCommands() {
  // Kept up to date with the tab, not only when the menu opens: Ctrl+S acts on this state.
  const bool rootTab = TabSet->currentIndex() == 0;
  for (const char* c : {"Speichern1", "Speichernals1", "ToolButton3"}) Action(c)->setEnabled(rootTab);
}

// ---- show and close ----

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The show handler's work runs from the event loop, so a circuit started
  // there can always end the program.
  if (!ShowDone) QTimer::singleShot(0, this, [this] { FormShow(); });
}

// Finishes the start once the event loop runs. A compiled program opens comp.mod, hides the window
// and starts the circuit; the editor restores its options and opens a project given on the command
// line.
void TForm1::FormShow() {
  // Several show events can each queue a call before the first one has run; the flag lets one
  // through.
  if (ShowDone) return;
  ShowDone = true;
  CloseSplash();
  PanelWindow().HideWindow();
  FrontPanel->OnStopRequest = [this] { PanelStopRequest(); };
  FrontPanel->OnStartRequest = [this] { PanelStartRequest(); };
  FrontPanel->OnHardwareDialog = [this] { PanelHardwareDialog(); };
  FrontPanel->OnConfigDialog = [this] { PanelConfigDialog(); };
  CurrentDesign = PanelDesigns().RootDesign();

  const std::filesystem::path ttl = globals::ProgramDir / "MAKROS" / "TTL";
  const std::string macroDefault =
      files::DirectoryExists(ttl) ? FolderText(globals::ProgramDir / "Makros" / "TTL") : FolderText(globals::ProgramDir);
  MacroFolder = Settings->ReadString("DIRECTORIES", "MACROS", macroDefault);
  globals::ProjectDir = Settings->ReadString("DIRECTORIES", "PROJECTS", FolderText(globals::ProjectDir));
  MacroFolderEdit->setText(Q(MacroFolder));

  if (globals::RuntimeMode) {
    const std::filesystem::path compMod = globals::ProgramDir / "comp.mod";
    bool opened = false;
    if (files::FileExists(compMod)) {
      // CompiledModule is set only while the module is being opened and then falls back, also if
      // opening throws.
      TFlagScope compiled(CompiledModule, true);
      opened = OpenProjectFile(compMod.string());
    }
    // ShutDownNow writes comp.mod back only if this is set, so a module that failed to open is not
    // overwritten.
    CompModLoaded = opened;
    if (!opened) {
      close();
      return;
    }
    FrontPanel->OnCloseProgram = [this] { close(); };
    // Set before hide() because closeEvent needs it to end the program: a hidden window does not
    // count as the last one closed.
    Hidden = true;
    hide();
    StartSimulation();
    return;
  }

  // BuildMenus and BuildToolBar are shared by both modes, so the controls for compiling are shown
  // only on the editor's path.
  Action("Compilieren")->setVisible(true);
  Action("tb_Compile")->setVisible(true);
  Action("CompileSeparator")->setVisible(true);

  RootSheet->ShowGrid = Settings->ReadBool("OPTIONS", "RASTER", false);
  Action("SB_Raster")->setChecked(RootSheet->ShowGrid);
  IPanelWindow::TGridSettings grid;
  grid.Visible = Settings->ReadBool("OPTIONS", "FPGridVisible", false);
  grid.Color = static_cast<TColor>(Settings->ReadInteger("OPTIONS", "FPGridColor", 12632256));
  grid.Size = Settings->ReadInteger("OPTIONS", "FPGrid", 16);
  PanelWindow().SetGridSettings(grid);
  UpdateCheck = Settings->ReadBool("OPTIONS", "UpdateInfo", false);
  TextOnly = Settings->ReadBool("OPTIONS", "TextOnly", false);
  Action("cb_NurText")->setChecked(TextOnly);
  Bibo->TextOnly = TextOnly;
  PreparePalette();
  ComponentHints = Settings->ReadBool("OPTIONS", "COMPONENTHINT", true);
  Action("HintBtn")->setChecked(ComponentHints);
  HintsOn = Settings->ReadBool("OPTIONS", "HINT", true);
  // On a first start there is no entry and the default maximises the window. FormCreate did this
  // earlier only when bounds had been stored.
  if (Settings->ReadBool("HAUPTFENSTER", "MAX", true)) {
    setWindowState(windowState() | Qt::WindowMaximized);
  } else {
    PlaceAtStoredBounds();
  }

  if (!options_.Arguments.empty()) {
    bool run = false;
    const std::string name = JoinCommandLine(options_.Arguments, run);
    // Kept until the end of the method, so that the circuit starts only after the project is open
    // and the panel window is shown.
    StartWithRun = run;
    if (!name.empty()) OpenProjectFile(name);
  }
  PanelWindow().ShowWindow();
  if (UpdateCheck) CheckForUpdateAtStart();
  // Nothing starts once the program is being ended (a SIGTERM ended the error message).
  if (StartWithRun && !TerminationRequested()) PanelStartRequest();
}

// Once ShutDown is set the work is done and a further close is accepted without questions.
// Otherwise FormCloseQuery decides, and an ignored event leaves the window open.
void TForm1::closeEvent(QCloseEvent* event) {
  if (ShutDown || FormCloseQuery()) {
    event->accept();
    QMainWindow::closeEvent(event);
    // A compiled program's window is never shown, so closing it closes no last window:
    // the program ends here (nothing happens while no event loop runs).
    if (Hidden) QCoreApplication::quit();
  } else {
    event->ignore();
  }
}

// Returns true only when the shutdown has been carried out. During a start, a driver's wait or a
// run it refuses and arranges for the close to come back later, so a false does not always mean
// that the user cancelled.
bool TForm1::FormCloseQuery() {
  if (ShutDown) return true;
  // A close during a start waits for it.
  if (Starting) {
    CloseDeferred = true;
    return false;
  }
  // A waiting driver keeps its device and the sheet it runs on: the close
  // comes back from the event loop once the outermost cycle is over.
  if (services::DriverWaiting()) {
    // However often the user closes during the wait, one callback is registered. The QPointer
    // covers the case that the window is gone when the callback comes.
    if (!CloseQueued) {
      CloseQueued = true;
      services::WhenNoDriverWaits([self = QPointer<TForm1>(this)] {
        if (!self) return;
        QTimer::singleShot(0, self.data(), [self] {
          self->CloseQueued = false;
          self->close();
        });
      });
    }
    return false;
  }
  PanelRun().DisconnectWebServer();
  // The question about unsaved changes is put off while a circuit runs. The circuit is stopped
  // first, the timer closes again after a second, and that second pass asks.
  if (!CloseTimer.Enabled() && !globals::SimulationRunning && !AskSaveChanges()) return false;
  if (globals::SimulationRunning) {
    SB_StopClick();
    CloseTimer.SetInterval(1000);
    CloseTimer.SetEnabled(true);
    return false;
  }
  ShutDownNow();
  return true;
}

// Releases things in the order of their use: timers stop first, the files are written while the
// sheets and Settings still exist, then the tabs go, and the root sheet last. The flag is set at
// once so that a close arriving meanwhile is not handled a second time.
void TForm1::ShutDownNow() {
  ShutDown = true;
  if (hardware::Classes) hardware::Classes->ProgramClose();
  globals::SimulationRunning = false;
  paintpacing::SetActive(false);
  SimTimer.SetEnabled(false);
  LMDHiTimer1.SetEnabled(false);
  CloseTimer.SetEnabled(false);
  // A comp.mod that could not be read is left as it is, never replaced by the empty project.
  if (globals::RuntimeMode && CompModLoaded && PanelFiles().RememberLastSetting() && RootSheet) {
    // The flags change only for this save and come back on every path; a
    // failure is reported once and the program still ends.
    TFlagScope runtime(globals::RuntimeMode, false);
    TFlagScope compiled(CompiledModule, true);
    WriteProjectBytes(globals::ProgramDir / "comp.mod", false, !Terminating);
  }
  if (globals::RuntimeMode && CompModLoaded && RootSheet)
    SaveHardwareSettingsFile(files::ProgramFile("Settings\\HARDWARE.INI"));
  CompiledModule = false;
  Timer10Sec.SetEnabled(false);
  IdleTimer.SetEnabled(false);
  CurrentDesign = PanelDesigns().RootDesign();
  // WriteSettings reads the grid option from the root sheet, so it has to run before RootSheet and
  // Settings are released.
  if (!globals::RuntimeMode && RootSheet) {
    NewProject();
    WriteSettings();
  }
  Settings.reset();
  CopyBuffer.Clear();
  // Macro sheets belong to macros inside the root sheet. Their tabs and views must be gone before
  // the root sheet is destroyed, or the view would keep pointers to freed sheets.
  ClearTabs();
  if (RootSheet) {
    // The view lets go of the sheet in both ways, its stored state and the sheet on display,
    // before the sheet is deleted.
    SheetView->Detach(RootSheet.get());
    SheetView->Show(nullptr);
    RootSheet.reset();
  }
  ShownSheet = nullptr;
  SheetList.clear();
}

void TForm1::WriteSettings() {
  // Does nothing after ShutDownNow has released the settings.
  if (!Settings) return;
  TIniFile& s = *Settings;
  const IPanelWindow::TGridSettings grid = PanelWindow().GridSettings();
  s.WriteInteger("OPTIONS", "FPGridColor", static_cast<int>(grid.Color));
  s.WriteBool("OPTIONS", "FPGridVisible", grid.Visible);
  s.WriteInteger("OPTIONS", "FPGrid", grid.Size);
  s.WriteBool("OPTIONS", "UpdateInfo", UpdateCheck);
  s.WriteBool("OPTIONS", "RASTER", RootSheet && RootSheet->ShowGrid);
  s.WriteBool("OPTIONS", "TextOnly", TextOnly);
  s.WriteBool("OPTIONS", "HINT", HintsOn);
  s.WriteBool("OPTIONS", "COMPONENTHINT", ComponentHints);
  const IPanelWindow::TWindowBounds fp = PanelWindow().WindowBounds();
  s.WriteBool("OPTIONS", "FPMAX", fp.Maximized);
  s.WriteInteger("OPTIONS", "FPX", fp.X);
  s.WriteInteger("OPTIONS", "FPY", fp.Y);
  s.WriteInteger("OPTIONS", "FPW", fp.W);
  s.WriteInteger("OPTIONS", "FPH", fp.H);
  // For a maximised window this is the size it returns to, so the maximised state and the normal
  // bounds are kept side by side. Before Qt knows a normal geometry the current one is used.
  const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
  s.WriteBool("HAUPTFENSTER", "MAX", isMaximized());
  s.WriteInteger("HAUPTFENSTER", "X", g.x());
  s.WriteInteger("HAUPTFENSTER", "Y", g.y());
  s.WriteInteger("HAUPTFENSTER", "W", g.width());
  s.WriteInteger("HAUPTFENSTER", "H", g.height());
  s.WriteString("DIRECTORIES", "MACROS", MacroFolder);
  s.WriteString("DIRECTORIES", "PROJECTS", FolderText(globals::ProjectDir));
  files::ForceDirectories(globals::ProgramDir / "Settings");
  // A failed write is noted in StatusMessage without a dialog, so it does not hold up the end of
  // the program.
  try {
    s.UpdateFile();
  } catch (const std::exception& e) {
    StatusMessage = e.what();
  }
}

void TForm1::Terminate() {
  // Stays set, and ShutDownNow passes it on when it saves comp.mod. During a start the close is
  // only marked in CloseDeferred, as in FormCloseQuery.
  Terminating = true;
  if (Starting) {
    CloseDeferred = true;
    return;
  }
  close();
}

void TForm1::CloseTimerTimer() {
  // Switched off before close(), because FormCloseQuery skips the question about unsaved changes
  // while this timer is enabled.
  CloseTimer.SetEnabled(false);
  close();
}

void TForm1::ShowError(const std::string& text) { MessageBox(text, "Korvix", MB_OK | MB_ICONERROR | MB_TASKMODAL); }

// ---- sheets and tabs ----

TPlatine* TForm1::CreateSheet() {
  // The caller takes ownership; FormCreate puts the result into RootSheet.
  auto* sheet = new TPlatine();
  SetupSheet(sheet);
  return sheet;
}

// Connects a sheet to this window. The sheets set up here share one copy buffer, so a part copied
// on one can be pasted on another. The callbacks hold `this` and must not be called after the
// window is gone.
void TForm1::SetupSheet(TPlatine* sheet) {
  sheet->CopyBuffer = &CopyBuffer;
  sheet->OnChanged = [this](TPlatine*) { UpdateEditButtons(); };
  sheet->OnEditModeChanged = [this](TPlatine* s) {
    // The tool buttons show the mode of the visible sheet; changes on other sheets do not touch
    // them.
    if (s == ShownSheet) SyncToolButtons();
  };
  sheet->OnObjectRemoved = [this](TPlatine* s, TIOBauteil* c) { ObjectRemoved(s, c); };
  sheet->OnReadPanelPart = [this](TPlatine* s, TIOBauteil* c, std::uint8_t v, TReader& r, TStream& st) {
    ReadPanelElementPart(s, c, v, r, st);
  };
  sheet->OnWritePanelPart = [this](TPlatine* s, TIOBauteil* c, TWriter& w, TStream& st) {
    WritePanelElementPart(s, c, w, st);
  };
  sheet->OnReadMacroSheet = [this](TMakro* m, TStream& st, TPlatine* s, TReader& r, std::uint8_t v) {
    ReadMacroSheet(m, st, s, r, v);
  };
  sheet->EditMode = sheet->SavedEditMode = TEditMode::Standard;
  // A further sheet starts in the root sheet's mode. While the root sheet itself is being made
  // there is none to copy from, so it keeps the standard mode.
  if (RootSheet) sheet->EditMode = sheet->SavedEditMode = RootSheet->EditMode;
}

// A macro's sheet leads to the macro's own panel area if it has one. The root sheet, a null sheet
// and a macro without an area lead to the root design.
IPanelDesign* TForm1::DesignOf(TPlatine* sheet) const {
  if (sheet && sheet->OwnerMacro)
    if (auto* m = dynamic_cast<TMakro*>(sheet->OwnerMacro); m && m->PanelArea) return m->PanelArea;
  return PanelDesigns().RootDesign();
}

// Relies on SheetList and the tabs having the same order; an index outside the list, such as -1
// from an empty bar, gives null.
TPlatine* TForm1::SheetOfTab(int index) const {
  if (index < 0 || index >= static_cast<int>(SheetList.size())) return nullptr;
  return SheetList[static_cast<std::size_t>(index)];
}

// Copies the live scroll position into the tab's own slot, from which SwitchToSheet takes it back
// when the tab is shown again.
void TForm1::StoreTabScroll(TPlatine* sheet) {
  if (!sheet) return;
  TSheetViewState& st = SheetView->State(sheet);
  st.TabScrollX = st.ScrollX;
  st.TabScrollY = st.ScrollY;
}

void TForm1::UpdateEditButtons() {
  TPlatine* s = ShownSheet;
  const bool sel = s && s->HasSelection();
  for (const char* c : {"ToolButton6", "ToolButton7", "ToolButton9", "ToolButton12", "tb_ZoomMarked"})
    Action(c)->setEnabled(sel);
  Action("ToolButton8")->setEnabled(s && s->HasCopyData());
  Action("tb_ZoomObjects")->setEnabled(s && !s->Objects.empty());
}

// Sets button, sheets and cursor together. The mode goes to all open sheets, so switching tabs
// does not change the tool.
void TForm1::SpeedBtnClick(TSpeedButton tag) {
  const char* name = "StandardBtn";
  TEditMode mode = TEditMode::Standard;
  // The zoom mode shows the magnifier, the wire mode the cross-hair instead of a pointer.
  int cursor = 0;
  switch (tag) {
    case TSpeedButton::Standard: break;
    case TSpeedButton::Zoom:
      name = "ZoomBtn";
      mode = TEditMode::Zoom;
      cursor = 1;
      break;
    case TSpeedButton::Line:
      name = "LineBtn";
      mode = TEditMode::Wire;
      cursor = -1;
      break;
  }
  Action(name)->setChecked(true);
  for (TPlatine* s : SheetList) {
    s->EditMode = mode;
    s->SavedEditMode = mode;
  }
  // ShowMacroSheet and SetupSheet copy the mode from the root sheet, so it is updated even while
  // it is not in the list.
  if (RootSheet && std::find(SheetList.begin(), SheetList.end(), RootSheet.get()) == SheetList.end()) {
    RootSheet->EditMode = RootSheet->SavedEditMode = mode;
  }
  SheetView->SetCursorIndex(cursor);
}

void TForm1::SyncToolButtons() {
  // The opposite direction of SpeedBtnClick: a mode the sheet chose itself is carried over to the
  // buttons and the other sheets. Modes without a button change nothing.
  if (!ShownSheet) return;
  switch (ShownSheet->EditMode) {
    case TEditMode::Zoom: SpeedBtnClick(TSpeedButton::Zoom); break;
    case TEditMode::Standard: SpeedBtnClick(TSpeedButton::Standard); break;
    case TEditMode::Wire: SpeedBtnClick(TSpeedButton::Line); break;
    default: break;
  }
}

void TForm1::ShowMacroSheet(TMakro* macro) {
  if (!macro || !macro->InnerSheet) return;
  TPlatine* inner = macro->InnerSheet.get();
  // A macro sheet that is already open keeps its single tab. Selecting it here runs TabSetChange,
  // unless it is the current tab already.
  for (std::size_t i = 0; i < SheetList.size(); ++i)
    if (SheetList[i] == inner) {
      TabSet->setCurrentIndex(static_cast<int>(i));
      return;
    }
  StoreTabScroll(ShownSheet);
  SheetView->Attach(inner);
  inner->SetAllSelected(false);
  inner->EditMode = inner->SavedEditMode = RootSheet->EditMode;
  // Entered before the tab is added, at the same index the tab will get.
  SheetList.push_back(inner);
  ShownSheet = inner;
  SheetView->Show(inner);
  SheetView->ZoomToObjects(inner, false);
  // SwitchToSheet below restores the scroll position from the tab's slot, so the position that
  // zooming has just found must be stored there or it would be lost.
  StoreTabScroll(inner);
  // Opening a macro to look at it should not pass through TabSetChange, which marks the project as
  // modified; the switch is therefore made directly.
  const QSignalBlocker block(TabSet);
  TabSet->addTab(Q(" " + macro->Name + " "));
  TabSet->setCurrentIndex(TabSet->count() - 1);
  SwitchToSheet(TabSet->count() - 1);
}

void TForm1::TabSetChange(int index) {
  // Reached only through the tab bar's signal. Code that blocks the signal and calls SwitchToSheet
  // itself leaves the modified flag alone.
  globals::ProjectModified = true;
  SwitchToSheet(index);
}

// Brings view, scroll position, panel design, buttons and tab bar to the sheet at `index`. An
// index without a sheet changes nothing.
void TForm1::SwitchToSheet(int index) {
  TPlatine* sheet = SheetOfTab(index);
  if (!sheet) return;
  // When the sheet is already the shown one its slot is not overwritten, which keeps the position
  // ShowMacroSheet stored.
  if (ShownSheet && ShownSheet != sheet) StoreTabScroll(ShownSheet);
  ShownSheet = sheet;
  TSheetViewState& st = SheetView->State(sheet);
  st.ScrollX = st.TabScrollX;
  st.ScrollY = st.TabScrollY;
  SheetView->Show(sheet);
  CurrentDesign = DesignOf(sheet);
  PanelPages().ShowDesign(CurrentDesign);
  if (globals::SimulationRunning) PanelRun().SetEditMode(false, PanelDesigns().RootDesign());
  UpdateEditButtons();
  // After a direct call the tab bar has to follow. Its signal is blocked, or it would call
  // TabSetChange and come back here.
  if (TabSet->currentIndex() != index) {
    const QSignalBlocker block(TabSet);
    TabSet->setCurrentIndex(index);
  }
  EnableSaveCommands();
}

// The name shows in up to three places: the macro on the visible sheet, the tab of its inner sheet
// if that is open, and the designation of its panel area.
void TForm1::MacroRenamed(TMakro* macro) {
  if (!macro) return;
  if (ShownSheet && ShownSheet->View) ShownSheet->View->InvalidateObject(macro);
  for (std::size_t i = 0; i < SheetList.size(); ++i)
    if (SheetList[i] == macro->InnerSheet.get()) TabSet->setTabText(static_cast<int>(i), Q(" " + macro->Name + " "));
  if (macro->PanelArea) macro->PanelArea->Designation = "Makro: " + macro->Name;
}

void TForm1::Makrofensterschliessen1Click() {
  const int index = TabSet->currentIndex();
  // Tab 0 is the root sheet and cannot be closed; -1 means no tab at all.
  if (index <= 0) return;
  const int last = TabSet->count() - 1;
  TPlatine* closing = SheetOfTab(index);
  // Moves to a neighbour first, so that the sheet being closed is no longer shown: of three tabs,
  // closing 1 shows 2, which then becomes 1, and closing 2 shows 1.
  SwitchToSheet(index == last ? index - 1 : index + 1);
  {
    const QSignalBlocker block(TabSet);
    TabSet->removeTab(index);
  }
  // Follows the removal of the tab directly so that the indexes match again.
  SheetList.erase(SheetList.begin() + index);
  (void)closing;
  EnableSaveCommands();
}

void TForm1::naechstes1Click() {
  if (TabSet->count() <= 1) return;
  // Wraps around: with three tabs, 2 is followed by (2 + 1) % 3 = 0.
  TabSet->setCurrentIndex((TabSet->currentIndex() + 1) % TabSet->count());
}

void TForm1::Fenster1Click() {
  Action("Makrofensterschliessen1")->setEnabled(ShownSheet != RootSheet.get());
  Action("naechstes1")->setEnabled(TabSet->count() > 1);
}

void TForm1::Bearbeiten1Click() {
  TPlatine* s = ShownSheet;
  const bool sel = s && s->HasSelection();
  for (const char* c : {"Ausschneiden1", "Duplizieren1", "Kopieren1", "Lschen1", "Nachvornesetzen1", "Nachhintensetzen1"})
    Action(c)->setEnabled(sel);
  Action("Einfgen1")->setEnabled(s && s->HasCopyData());
  Action("Allesauswhlen1")->setEnabled(s && !s->Objects.empty());
  Action("Aufrumen1")->setEnabled(s && !s->Objects.empty());
}

void TForm1::OptionClick() {
  Action("Raster")->setChecked(RootSheet && RootSheet->ShowGrid);
  Action("Hinweistexte")->setChecked(HintsOn);
}

void TForm1::HinweistexteClick() { HintsOn = !HintsOn; }

void TForm1::FPAnzeigenClick() { PanelWindow().ShowWindow(); }

void TForm1::ZoomAllObjects() {
  if (ShownSheet) SheetView->ZoomToObjects(ShownSheet, false);
}

void TForm1::ZoomSelectedObjects() {
  if (ShownSheet) SheetView->ZoomToObjects(ShownSheet, true);
}

void TForm1::ZoomInCentre() { SheetView->ZoomInAt(SheetView->viewport()->rect().center()); }

void TForm1::ZoomOutCentre() { SheetView->ZoomOutAt(SheetView->viewport()->rect().center()); }

void TForm1::Aufrumen1Click() {
  if (!ShownSheet) return;
  ShownSheet->SetAllSelected(false);
  // The loop needs no body: the call is repeated until it returns false. The old selection is
  // cleared first so that it does not mix with what the calls select.
  while (ShownSheet->SelectOpenWire()) {
  }
  SheetView->viewport()->update();
}

void TForm1::SetPrintScale(int position) {
  // A logarithmic slider: position 0 gives 100 / 10 = 10, position 100 gives 10 / 10 = 1 and
  // position 200 gives 1 / 10 = 0.1, so equal steps change the scale by equal factors.
  PrintScale = std::exp(std::log(10.0) * (200 - position) / 100) / 10;
  if (ShownSheet) ShownSheet->PrintSettings.Scale = static_cast<Extended>(PrintScale);
}

void TForm1::PrepareComponentMenu() {
  TPlatine* s = ShownSheet;
  const bool sel = s && s->HasSelection();
  for (const char* c : {"Ausschneiden2", "Duplizieren", "Kopieren", "Lschen2", "NachVorn", "NachHinten"})
    Action(c)->setEnabled(sel);
  Action("Einfgen")->setEnabled(s && s->HasCopyData());
  Action("Eigenschaften")->setEnabled(s && s->CanEditSelected());
  Action("Tauschen")->setEnabled(s && s->IsSingleComponentSelected());
  Action("Bearbeiten2")->setEnabled(s && s->IsSingleMacroSelected());
  TIOBauteil* single = nullptr;
  // Stays null for several selected objects or one that is no TIOBauteil, which hides the help
  // item and the data sheet item below.
  if (s && s->IsSingleComponentSelected()) single = dynamic_cast<TIOBauteil*>(s->GetSingleSelected());
  QAction* help = Action("Hilfe2");
  help->setVisible(single != nullptr);
  Action("HerstellerDatenblattVertrieb1")->setVisible(false);
  if (single) {
    std::string text = ByLanguage("Hilfe zu ´", "Help for ´", "Aide pour ´") + single->GetTypeName() + "´";
    // Type names may contain line breaks, which a menu item cannot show as such.
    std::replace(text.begin(), text.end(), '\r', ' ');
    help->setText(Q(text));
    Action("HerstellerDatenblattVertrieb1")->setVisible(std::string(single->ClassName()) == "TBTHardware");
  }
}

void TForm1::RemoveSheetTabs(TPlatine* sheet) {
  // The sheet and every sheet nested in it.
  for (int i = static_cast<int>(SheetList.size()) - 1; i > 0; --i) {
    // Runs backwards because removing an entry shifts those behind it, and stops before 0 so that
    // the root tab always stays.
    TPlatine* s = SheetList[static_cast<std::size_t>(i)];
    bool inside = false;
    // Follows the parents upwards, so a macro opened from inside the removed sheet loses its tab
    // as well.
    for (TPlatine* p = s; p; p = p->ParentSheet)
      if (p == sheet) inside = true;
    if (!inside) continue;
    // The root sheet is shown before the tab and the view's state of this sheet are dropped, so
    // the view does not display a detached sheet.
    if (ShownSheet == s) SwitchToSheet(0);
    {
      const QSignalBlocker block(TabSet);
      TabSet->removeTab(i);
    }
    SheetList.erase(SheetList.begin() + i);
    SheetView->Detach(s);
  }
}

// Keeps only the root sheet's tab and entry. ShownSheet is not touched here, so the caller has to
// set it if a macro sheet was on display.
void TForm1::ClearTabs() {
  const QSignalBlocker block(TabSet);
  while (TabSet->count() > 1) TabSet->removeTab(TabSet->count() - 1);
  // Detached while the list still holds the pointers; the list is cut to its first entry
  // afterwards.
  for (std::size_t i = 1; i < SheetList.size(); ++i) SheetView->Detach(SheetList[i]);
  if (!SheetList.empty()) SheetList.resize(1);
  TabSet->setCurrentIndex(0);
}
