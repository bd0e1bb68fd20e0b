// The front-panel window's state: its place on the screen, its block of project
// files, the panel settings files and the project's run-time state, and its
// properties dialog.
#include "frontpanel/FrontPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QToolButton>

#include <algorithm>
#include <limits>

#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"

namespace panel {

namespace {

constexpr char kSection[] = "Korvix";

std::string SettingsFilter() {
  return ByLanguage("Einstellungen (*.EST)|*.EST", "Settings (*.EST)|*.EST", "Réglages (*.EST)|*.EST");
}

}  // namespace

// ---- geometry ----

void TFrontplatte::moveEvent(QMoveEvent*) {
  RecordUserBounds();
  PlaceOnceFramed();
}

void TFrontplatte::resizeEvent(QResizeEvent*) {
  RecordUserBounds();
  if (root_) root_->TransparencyRefreshPending = true;
  PlaceOnceFramed();
}

void TFrontplatte::RecordUserBounds() {
  if (!isVisible() || WindowStateNow() != 0) return;
  // Framed where the program placed it with a guessed frame: the window manager may have
  // moved it by the frame it guessed wrong, and PlaceOnceFramed places it again.
  if (guessedFrame_ && Framed()) return;
  // A window fitted to a smaller screen or moved off the run buttons lies where the
  // program put it: a save keeps the bounds it was stored with, and on a larger screen
  // the window comes back as it was. The client's position, as the size is the
  // client's: the frame's position kept here put the window a title bar higher at
  // every restore.
  const QRect g = geometry();
  // Put there by its user while editing: the edit appearance applied again (the properties
  // dialog's OK) leaves it there. At a stop the bounds of before the run still hold.
  if (EditAppearance() && !beforeRun_ && g != placed_) {
    normal_ = g;
    // Only a size is surely its user's: the window manager moves a window it maps.
    if (g.size() != placed_.size()) sizedWhileEditing_ = true;
    // Moved off its default place: the place is its own now.
    if (placeFrom_ == TPlaceFrom::Default) placeFrom_ = TPlaceFrom::Stored;
  }
  const QPoint at = g.topLeft() == placed_.topLeft() ? placedBlock_.topLeft() : g.topLeft();
  const QSize size = g.size() == placed_.size() ? placedBlock_.size() : g.size();
  WindowLeft = static_cast<std::int16_t>(at.x());
  WindowTop = static_cast<std::int16_t>(at.y());
  WindowWidth = static_cast<std::int16_t>(size.width());
  WindowHeight = static_cast<std::int16_t>(size.height());
}

void TFrontplatte::showEvent(QShowEvent* event) {
  // The owner is handed to the native window at every show, before it is mapped:
  // a window made again after a change of its flags would otherwise map without it.
  if (QWidget* owner = parentWidget(); owner && windowHandle()) {
    QWidget* top = owner->window();
    if (!top->windowHandle()) top->createWinId();
    windowHandle()->setTransientParent(top->windowHandle());
  }
  // Once exposed the window manager has framed it; it may come to lie exactly where it
  // was asked to, and then no move tells of its frame. Its keys are watched there too.
  if (windowHandle()) windowHandle()->installEventFilter(this);
  QWidget::showEvent(event);
}

void TFrontplatte::changeEvent(QEvent* event) {
  // Owned or not, the window's kind for the window manager follows (see ApplyBorderStyle).
  if (event->type() == QEvent::ParentChange) {
    ApplyBorderStyle(borderStyle_, false);
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner != owner_) {
      if (owner_) owner_->removeEventFilter(this);
      owner_ = owner;
      if (owner_) owner_->installEventFilter(this);
    }
  }
  QWidget::changeEvent(event);
}

bool TFrontplatte::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose) PlaceOnceFramed();
  // The native window hands each key on to the focused element: seen here, it is seen first.
  // The only native windows watched are this one's and those of the windows floating over
  // it that take their keys as its own (TakeKeysAsPanel).
  if (watched->isWindowType() && PreviewKey(event, watched != windowHandle())) return true;
  if (watched == owner_ && placeFrom_ == TPlaceFrom::Default &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    // Once the main window's layout has followed too.
    QTimer::singleShot(0, this, [this] {
      if (placeFrom_ == TPlaceFrom::Default && geometry() == normal_) Place(normal_);
      else if (placeFrom_ == TPlaceFrom::Default) placeFrom_ = TPlaceFrom::Stored;
    });
  }
  if (watched == scrollBox_ && event->type() == QEvent::Resize) FitShownDesign();
  if (watched == toolPanel_ && (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove)) {
    if (!(ToolbarMode == 2 && (Running || globals::RuntimeMode))) toolPanel_->setFixedHeight(kToolPanelHeight);
  }
  if (watched == statusBar_ && (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove))
    statusBar_->setFixedHeight(kStatusBarHeight);
  return QWidget::eventFilter(watched, event);
}

void TFrontplatte::FitShownDesign() {
  TDesign* d = shown_ ? AsDesign(*shown_) : nullptr;
  if (!d || !scrollBox_) return;
  if (d == root_ && FullScreen && (Running || globals::RuntimeMode)) {
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
    d->SetBounds(0, 0, screen.width(), screen.height() - 2);
  } else {
    d->SetBounds(0, 0, scrollBox_->width(), scrollBox_->height());
  }
}

namespace {
// What the screen that holds the middle of the bounds (else the first screen) leaves
// free for windows; the bounds themselves when there is no screen at all.
TRect ScreenAreaFor(int left, int top, int width, int height) {
  const QPoint middle(static_cast<int>((2LL * left + width) / 2), static_cast<int>((2LL * top + height) / 2));
  QScreen* screen = QGuiApplication::screenAt(middle);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return {left, top, left + std::max(width, 0), top + std::max(height, 0)};
  const QRect a = screen->availableGeometry();
  return {a.left(), a.top(), a.right() + 1, a.bottom() + 1};
}

void SetBlockBounds(TPanelWindowBlock& block, const QRect& r) {
  block.WindowLeft = static_cast<std::int16_t>(r.x());
  block.WindowTop = static_cast<std::int16_t>(r.y());
  block.WindowWidth = static_cast<std::int16_t>(r.width());
  block.WindowHeight = static_cast<std::int16_t>(r.height());
}

QRect Rect(const TRect& r) { return {r.Left, r.Top, r.Width(), r.Height()}; }
}  // namespace

QMargins TFrontplatte::FrameMargins() const {
  // The window's own frame once it has one; else the one it had; else its owner's,
  // a frame of the same window manager (an unframed window reports none).
  if (Framed()) return windowHandle()->frameMargins();
  if (!frame_.isNull()) return frame_;
  if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr; owner && owner->windowHandle())
    return owner->windowHandle()->frameMargins();
  return {};
}

QRect TFrontplatte::OnScreen(int left, int top, int width, int height) const {
  // Any number may stand in a file: kept far from the ends of int before the frame is added.
  static constexpr int kFar = 1 << 24;
  const auto near = [](int v) { return std::clamp(v, -kFar, kFar); };
  const QMargins m = FrameMargins();
  const int l = near(left) - m.left(), t = near(top) - m.top();
  const int w = near(width) + m.left() + m.right(), h = near(height) + m.top() + m.bottom();
  // The whole frame goes inside: a title bar above the screen's top cannot be taken with the mouse.
  const TRect r = FitWindowBounds(l, t, w, h, ScreenAreaFor(l, t, w, h));
  return {r.Left + m.left(), r.Top + m.top(), std::max(0, r.Width() - m.left() - m.right()),
          std::max(0, r.Height() - m.top() - m.bottom())};
}

bool TFrontplatte::Framed() const {
  const QWindow* w = windowHandle();
  return w && isVisible() && !w->frameMargins().isNull();
}

std::optional<QRect> TFrontplatte::DefaultPlace() const {
  const TRect area = DefaultPlaceArea ? DefaultPlaceArea() : TRect{0, 0, 0, 0};
  if (area.Width() <= 0 || area.Height() <= 0) return std::nullopt;
  const QMargins m = FrameMargins();
  return QRect(area.Left + m.left(), area.Top + m.top(), width(), height());
}

QRect TFrontplatte::Fitted(const QRect& asked) const {
  const std::optional<QRect> byDefault = placeFrom_ == TPlaceFrom::Default ? DefaultPlace() : std::nullopt;
  const QRect wanted = byDefault.value_or(asked);
  return OnScreen(wanted.x(), wanted.y(), wanted.width(), wanted.height());
}

QRect TFrontplatte::ClearOfRunButtons(const QRect& place) const {
  if (!Running || !KeepClearArea) return place;
  const QRect buttons = Rect(KeepClearArea());
  const QMargins m = FrameMargins();
  if (buttons.isEmpty() || !place.marginsAdded(m).intersects(buttons)) return place;
  // Below the buttons only with the whole frame still on the screen: a frame pushed off
  // it cannot be taken back with the mouse, and a fixed border cannot be shrunk.
  const QRect below = place.translated(0, buttons.bottom() + 1 + m.top() - place.y());
  return OnScreen(below.x(), below.y(), below.width(), below.height()) == below ? below : place;
}

void TFrontplatte::Place(const QRect& asked) {
  if (isMaximized() || isFullScreen() || borderStyle_ == TBorderStyle::None) return;
  const QRect fitted = Fitted(asked);
  // The edit appearance comes back to the place without the run's move.
  if (!Running || placeFrom_ == TPlaceFrom::Default) normal_ = fitted;
  if (placeFrom_ == TPlaceFrom::Default) SetBlockBounds(*this, fitted);
  // Its frame guessed until the window is framed: placed again then.
  guessedFrame_ = Framed() ? std::nullopt : std::optional<QMargins>(FrameMargins());
  PlaceWindow(ClearOfRunButtons(fitted));
}

void TFrontplatte::PlaceOnceFramed() {
  if (!Framed()) return;
  frame_ = windowHandle()->frameMargins();
  if (!guessedFrame_) return;
  const bool guessedRight = *guessedFrame_ == frame_;
  guessedFrame_.reset();
  if (!guessedRight) Place(geometry());
}

void TFrontplatte::ApplyBoundsFromBlock() {
  // The block keeps what the file said; the window goes where the user can see it.
  sizedWhileEditing_ = false;
  normal_ = OnScreen(WindowLeft, WindowTop, WindowWidth, WindowHeight);
  placeFrom_ = TPlaceFrom::Stored;
  setWindowState(Qt::WindowNoState);
  Place(normal_);
  if (WindowState == 2) setWindowState(Qt::WindowMaximized);
  if (WindowState == 1) setWindowState(Qt::WindowMinimized);
}

void TFrontplatte::PlaceWindow(const QRect& bounds) {
  // A fixed border holds the window at the size it had: the bounds read replace that size.
  const bool fixed = borderStyle_ == TBorderStyle::Single || borderStyle_ == TBorderStyle::ToolWindow;
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  placed_ = bounds;
  placedBlock_ = QRect(WindowLeft, WindowTop, WindowWidth, WindowHeight);
  setGeometry(bounds);
  if (fixed) setFixedSize(bounds.size());
}

void TFrontplatte::RecordBounds() {
  normal_ = QRect(WindowLeft, WindowTop, WindowWidth, WindowHeight);
  beforeRun_ = normal_;
  placeFrom_ = TPlaceFrom::Stored;
}

void TFrontplatte::ClampToScreen() {
  // The window onto the screen; the block keeps what the file said for the next save.
  ApplyBoundsFromBlock();
}

void TFrontplatte::ShowWindow() {
  Shown = true;
  if (placeFrom_ == TPlaceFrom::Nothing && DefaultPlace()) placeFrom_ = TPlaceFrom::Default;
  // Moved off its default place by its user: the place is its own now.
  if (placeFrom_ == TPlaceFrom::Default && geometry() != normal_) placeFrom_ = TPlaceFrom::Stored;
  Place(geometry());
  show();
  BringToFront();
  if (shown_ == root_) TabControl1Change();
}

void TFrontplatte::BringToFront() {
  if (isMinimized()) showNormal();
  raise();
  if (isVisible()) activateWindow();
}

void TFrontplatte::HideWindow() {
  Shown = false;
  hide();
}

// ---- project files ----

void TFrontplatte::WriteToStream(TStream&, TWriter& w) {
  WindowState = StoredWindowState();
  WriteBlock(w);
}

void TFrontplatte::ReadFromStream(TStream&, TReader& r, std::uint8_t version) {
  ReadBlock(r, version);
  root_->Designation = Title.Text();
  RootPanelName = root_->Designation;
  setWindowTitle(QString::fromStdString(Title.Text()));
  hintPressed_ = HintsOn;
  buttons_["HintBtn"]->setChecked(HintsOn);
  SetIconFile(IconFile);
  ApplyBoundsFromBlock();
  TabControl1Change();
  SetRunning(Running);
  ShowDesign(shown_);
  globals::WebRefreshSeconds = WebRefresh;
  SetPublishMode(PublishMode);
}

void TFrontplatte::NewProject() {
  ShowDesign(root_);
  root_->Deselect(-1);
  while (root_->ElementCount() > 0) root_->DeleteElement(root_->Element(0));
  NewProjectOptions();
  root_->Designation = Title.Text();
  RootPanelName = root_->Designation;
  root_->BorderWidth = 0;
  root_->BevelWidth = 1;
  root_->BevelInner = root_->BevelOuter = bvNone;
  root_->HintergrundFarbe = root_->Color = globals::FrontPanelColor;
  root_->AdaptColor = root_->AdaptBackground = true;
  Running = false;
  SetRunning(false);
  ShowPanelTab(0);
}

// ---- settings files and run-time state ----

void TFrontplatte::WriteSettings(TIniFile& ini) {
  ini.WriteBool(kSection, "InternalBtn", AllowConfigDialog);
  ini.WriteBool(kSection, "OpenBtn", AllowLoad);
  ini.WriteBool(kSection, "SaveBtn", AllowSave);
  ini.WriteBool(kSection, "HelpBtn", AllowHelp);
  ini.WriteBool(kSection, "ToolTitel", SmallTitleBar);
  ini.WriteInteger(kSection, "ToolbarMode", ToolbarMode);
  ini.WriteBool(kSection, "Skalierbar", Resizable);
  ini.WriteBool(kSection, "AutoSave", Remember);
  ini.WriteString(kSection, "HelpFile", HelpFile);
  ini.WriteBool(kSection, "ShowHint", HintsOn);
  ini.WriteBool(kSection, "HintBtn", AllowHintToggle);
  ini.WriteBool(kSection, "PrintBtn", AllowPrint);
  ini.WriteBool(kSection, "CopyBtn", AllowCopy);
  ini.WriteString(kSection, "IconFile", IconFile);
  ini.WriteBool(kSection, "HWBtn", AllowHardwareDialog);
  ini.WriteInteger(kSection, "Color", static_cast<int>(PanelColor));
  ini.WriteBool(kSection, "FullScreen", FullScreen);
  WindowState = StoredWindowState();
  ini.WriteInteger(kSection, "Window state", WindowState);
  if (WindowState == 0) {
    ini.WriteInteger(kSection, "Left", WindowLeft);
    ini.WriteInteger(kSection, "Top", WindowTop);
    ini.WriteInteger(kSection, "Width", WindowWidth);
    ini.WriteInteger(kSection, "Height", WindowHeight);
  }
}

void TFrontplatte::ReadSettings(TIniFile& ini) {
  AllowConfigDialog = ini.ReadBool(kSection, "InternalBtn", false);
  AllowLoad = ini.ReadBool(kSection, "OpenBtn", false);
  AllowSave = ini.ReadBool(kSection, "SaveBtn", false);
  AllowHelp = ini.ReadBool(kSection, "HelpBtn", false);
  SmallTitleBar = ini.ReadBool(kSection, "ToolTitel", false);
  // A mode or window state the window does not know takes the default.
  const auto known = [](int value, int otherwise) { return value >= 0 && value <= 2 ? value : otherwise; };
  ToolbarMode = known(ini.ReadInteger(kSection, "ToolbarMode", 1), 1);
  Resizable = ini.ReadBool(kSection, "Skalierbar", false);
  Remember = ini.ReadBool(kSection, "AutoSave", false);
  HelpFile = ini.ReadString(kSection, "HelpFile", "");
  HintsOn = ini.ReadBool(kSection, "ShowHint", false);
  AllowHintToggle = ini.ReadBool(kSection, "HintBtn", false);
  AllowPrint = ini.ReadBool(kSection, "PrintBtn", false);
  AllowCopy = ini.ReadBool(kSection, "CopyBtn", false);
  SetIconFile(ini.ReadString(kSection, "IconFile", ""));
  AllowHardwareDialog = ini.ReadBool(kSection, "HWBtn", false);
  PanelColor = static_cast<std::uint32_t>(ini.ReadInteger(kSection, "Color", 14215660));
  globals::FrontPanelColor = PanelColor;
  if (!SetListLoading) {
    FullScreen = ini.ReadBool(kSection, "FullScreen", false);
    // The file's bounds are the ones stored again, as a project's are: the window is fitted
    // to this screen, and that fit is not the user's (see RecordUserBounds). The state file
    // is read at every start and written at every stop, so a fit kept here would come back
    // from a larger screen's next run. Any number may stand in the file: held to what the
    // 16-bit fields can keep rather than wrapped.
    const auto bound = [&](const char* key, int otherwise) {
      return static_cast<std::int16_t>(std::clamp(ini.ReadInteger(kSection, key, otherwise),
                                                  int{std::numeric_limits<std::int16_t>::min()},
                                                  int{std::numeric_limits<std::int16_t>::max()}));
    };
    // A size its user gave the window while editing is newer than the last stop's bounds: a
    // start with the last setting remembered keeps it rather than undo it every time.
    if (!FullScreen && !sizedWhileEditing_) {
      WindowLeft = bound("Left", 10);
      WindowTop = bound("Top", 10);
      WindowWidth = bound("Width", 600);
      WindowHeight = bound("Height", 400);
    }
    WindowState = known(ini.ReadInteger(kSection, "Window state", 0), 0);
    ApplyBoundsFromBlock();
  }
  SetRunning(Running);
}

void TFrontplatte::SaveBtnClick() {
  if (!ButtonShown("SaveBtn")) return;
  std::string proposed = UpperFileTitle(globals::ProjectFileName);
  if (proposed.empty()) proposed = ByLanguage("Neues_Projekt", "New_project", "Nouveau_projet");
  TSaveDialog dlg;
  dlg.Filter = SettingsFilter();
  dlg.DefaultExt = "EST";
  dlg.OverwritePrompt = true;
  dlg.PathMustExist = true;
  dlg.FileName = lastOpened_.empty() ? proposed + ".EST" : lastOpened_;
  if (!dlg.Execute()) return;
  TIniFile ini(files::NativePath(dlg.FileName));
  TStringList sections;
  ini.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) ini.EraseSection(sections[i]);
  ini.WriteString(kSection, "Project", UpperFileTitle(globals::ProjectFileName));
  WriteSettings(ini);
  root_->SaveState(ini, "MainModul");
  ini.UpdateFile();
}

void TFrontplatte::OpenBtnClick() {
  if (!ButtonShown("OpenBtn")) return;
  TOpenDialog dlg;
  dlg.Filter = SettingsFilter();
  dlg.DefaultExt = "EST";
  dlg.FileName = lastOpened_;
  if (!dlg.Execute()) return;
  lastOpened_ = dlg.FileName;
  LoadSettingsFile(dlg.FileName);
}

bool TFrontplatte::LoadSettingsFile(const std::string& fileName, bool fromWeb) {
  TIniFile ini(files::NativePath(fileName));
  if (ini.ReadString(kSection, "Project", "ERROR") == "ERROR") {
    if (!fromWeb)
      MessageBox(ByLanguage("Diese Datei enthält keine gültigen Einstellungen!", "No valid setting found in this file!",
                            "Aucun réglage valide trouvé dans ce fichier !"),
                 Caption(), MB_OK | MB_ICONWARNING | MB_TASKMODAL);
    return false;
  }
  TStringList sections;
  ini.ReadSections(sections);
  bool fits = true;
  for (int i = 0; i < sections.Count(); ++i)
    if (sections[i] != kSection) fits = root_->AssignFullName("MainModul", sections[i]) && fits;
  if (fits) fits = root_->LoadState(ini, "MainModul", true);
  if (!fits) {
    if (fromWeb) return false;
    const std::string question =
        ByLanguage("Die Einstellungsdatei stimmt nicht mit dem Projekt überein.\rDas Laden kann zu unerwarteten "
                   "Einstellungen führen.\r\rMöchten Sie die Einstellung trotzdem laden?",
                   "The setting in this file does not match the project.\rUnexpected settings can occur.\r\rLoad "
                   "setting file anyway?",
                   "Les réglages de ce fichier ne correspondent pas à ce fichier.\rDes réglages inappropriés peuvent "
                   "survenir.\r\rCharger tout de même les réglages ?");
    if (MessageBox(question, ByLanguage("Warnung", "Warning", "Warning"), MB_YESNO | MB_ICONWARNING | MB_TASKMODAL) !=
        IDYES)
      return false;
  }
  // A file its user chose gives its bounds, however the window was sized before.
  sizedWhileEditing_ = false;
  ReadSettings(ini);
  root_->LoadState(ini, "MainModul", false);
  if (!fits)
    MessageBox(ByLanguage("Bitte überprüfen Sie die Einstellungen und\rspeichern Sie die Einstellungsdatei neu ab.",
                          "Please verify all settings and \rsave the setting file again.",
                          "Vérifiez s´il vous plait tous les réglages et \rsauvegardez à nouveau le fichier des "
                          "réglages."),
               ByLanguage("Hinweis", "Information", "Information"), MB_OK | MB_TASKMODAL);
  return true;
}

void TFrontplatte::SaveDefaultSettings(const std::string& projectName) {
  TIniFile ini(RuntimeStateFileName(projectName));
  WriteSettings(ini);
  sizedWhileEditing_ = false;
  root_->SaveState(ini, "MainModul");
  ini.UpdateFile();
}

void TFrontplatte::SaveWindowSettings(const std::string& projectName) {
  TIniFile ini(RuntimeStateFileName(projectName));
  WriteSettings(ini);
  sizedWhileEditing_ = false;
  ini.UpdateFile();
}

void TFrontplatte::SaveConfirmedStates(const std::string& projectName) {
  TIniFile ini(RuntimeStateFileName(projectName));
  root_->SaveConfirmedState(ini, "MainModul");
  ini.UpdateFile();
}

void TFrontplatte::LoadDefaultSettings(const std::string& projectName) {
  TIniFile ini(RuntimeStateFileName(projectName));
  // Before the first stop there is nothing to take: the options stay as the project has them.
  if (ini.SectionExists(kSection)) ReadSettings(ini);
  const TFP_Element::TRememberedStateRead remembered;
  root_->LoadState(ini, "MainModul", false);
}

// ---- properties ----

void TFrontplatte::SetupBtnClick() {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(Title.Text());
  dlg.HelpContext = 5400;
  TPropScrollbox& sheet = *dlg.PropScrollbox;
  std::string title = Title.Text();
  std::string tabName = TabIndex >= 0 && TabIndex < TabCount() ? Tabs[static_cast<std::size_t>(TabIndex)] : "";
  TColor color = PanelColor;
  std::string icon = IconFile, help = HelpFile;
  bool hints = HintsOn;
  int toolbar = ToolbarMode, publish = PublishMode, refresh = WebRefresh;
  bool remember = Remember, small = SmallTitleBar, load = AllowLoad, save = AllowSave, panelDialog = AllowPanelDialog,
       config = AllowConfigDialog, hardware = AllowHardwareDialog, hintToggle = AllowHintToggle, print = AllowPrint,
       copy = AllowCopy, helpOn = AllowHelp, resizable = Resizable, fullScreen = FullScreen;
  sheet.AddCaption(Translate("Optionen"));
  sheet.AddEdit(Translate("Titel"), title, 0, 180);
  sheet.AddEdit(Translate("Name"), tabName, 0, 180);
  sheet.AddColor(Translate("Farbe"), color);
  sheet.AddFile("Icon", icon, 0, 180, "Icons (*.ico)|*.ico", "ICO");
  sheet.AddCheck(Translate("Letzte Einstellung merken"), remember);
  sheet.AddCheck(Translate("Kleine Titelzeile"), small);
  sheet.AddCheck(Translate("Hinweistexte anzeigen"), hints);
  sheet.AddCaption(Translate("Laufzeit-Optionen"));
  sheet.AddCombo(Translate("Werkzeugleiste"), toolbar, {Translate("Offen"), "Auto", Translate("Geschlossen")}, 180);
  sheet.AddCheck(Translate("Einstellungen laden"), load);
  sheet.AddCheck(Translate("Einstellungen speichern"), save);
  const std::string config_ = Translate("Konfiguration") + ": ";
  if (EditAppearance()) sheet.AddCheck(config_ + Translate("Frontplatte"), panelDialog);
  sheet.AddCheck(config_ + Translate("Anwendung"), config);
  sheet.AddCheck(config_ + Translate("Hardware"), hardware);
  sheet.AddCheck(Translate("Hinweistexte ein-/ausschaltbar"), hintToggle);
  sheet.AddCheck(Translate("Drucken"), print);
  sheet.AddCheck(Translate("Zwischenablage"), copy);
  sheet.AddCheck(Translate("Hilfe"), helpOn);
  sheet.AddFile(Translate("Datei") + " [" + Translate("Hilfe") + "]", help, 0, 180,
                ByLanguage("Hilfedateien (*.HLP;*.CHM)|*.HLP;*.CHM|Textdateien (*.TXT;*.RTF)|*.TXT;*.RTF|Word-Dokumente "
                           "(*.DOC;*.WRI)|*.DOC;*.WRI|HTML-Dokumente (*.HTM)|*.HTM|Acrobat-Dateien (*.PDF)|*.PDF|Alle "
                           "Dateien (*.*)|*.*",
                           "Help files (*.HLP;*.CHM)|*.HLP;*.CHM|Text files (*.TXT;*.RTF)|*.TXT;*.RTF|Word documents "
                           "(*.DOC;*.WRI)|*.DOC;*.WRI|HTML files (*.HTM)|*.HTM|Acrobat files (*.PDF)|*.PDF|All files "
                           "(*.*)|*.*",
                           "Fichiers d´aide (*.HLP;*.CHM)|*.HLP;*.CHM|Fichiers texte (*.TXT;*.RTF)|*.TXT;*.RTF|Documents "
                           "Word (*.DOC;*.WRI)|*.DOC;*.WRI|Fichiers HTML (*.HTM)|*.HTM|Fichiers Acrobat (*.PDF)|*.PDF|Tous "
                           "fichiers (*.*)|*.*"),
                "");
  sheet.AddCheck(Translate("Grösse einstellbar"), resizable);
  sheet.AddCheck(Translate("Vollbild"), fullScreen);
  sheet.AddCaption("WebServer");
  sheet.AddCombo(Translate("Veröffentlichen"), publish,
                 {Translate("Niemals"), Translate("Nur zur Laufzeit"), Translate("Jederzeit")}, 200);
  sheet.AddSpin("Refresh [s]", refresh, 0, 3600, 40);
  if (dlg.ShowModal() != 1) return;
  Title.SetText(title);
  PanelColor = static_cast<std::uint32_t>(color);
  globals::FrontPanelColor = PanelColor;
  HelpFile = help;
  globals::WebRefreshSeconds = WebRefresh = refresh;
  Remember = remember;
  SmallTitleBar = small;
  AllowLoad = load;
  AllowSave = save;
  AllowPanelDialog = panelDialog;
  AllowConfigDialog = config;
  AllowHardwareDialog = hardware;
  AllowHintToggle = hintToggle;
  AllowPrint = print;
  AllowCopy = copy;
  AllowHelp = helpOn;
  Resizable = resizable;
  FullScreen = fullScreen;
  ToolbarMode = toolbar;
  if (TabIndex >= 0 && TabIndex < TabCount()) Tabs[static_cast<std::size_t>(TabIndex)] = tabName;
  HintsOn = hints;
  SetIconFile(icon);
  root_->Designation = Title.Text();
  RootPanelName = root_->Designation;
  setWindowTitle(QString::fromStdString(Title.Text()));
  SaveWindowSettings(globals::ProjectFileName);
  SetRunning(Running);
  root_->RefreshTransparentElements();
  ShowDesign(shown_);
  if (!Remember && !Running) root_->ResetToDefault();
  SetPublishMode(publish);
}

std::unique_ptr<IFrontPanel> MakeFrontPanel() { return std::make_unique<TFrontplatte>(); }

}  // namespace panel
