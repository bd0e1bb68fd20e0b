#include "frontpanel/FrontPanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Services.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_Pictures.h"
#include "core/ui/DLG_Preview.h"
#include "core/ui/DLG_PropSheet.h"
#include "core/ui/PrintService.h"
#include "frontpanel/FP_Bars.h"
#include "frontpanel/FP_Counter.h"
#include "frontpanel/FP_Decorations.h"
#include "frontpanel/FP_Digits.h"
#include "frontpanel/FP_Eingabe.h"
#include "frontpanel/FP_Joystick.h"
#include "frontpanel/FP_Media.h"
#include "frontpanel/FP_NumDisplay.h"
#include "frontpanel/FP_PanelLED.h"
#include "frontpanel/FP_Poti.h"
#include "frontpanel/FP_Schalter.h"
#include "frontpanel/FP_Setliste.h"
#include "frontpanel/FP_Slider.h"
#include "frontpanel/FP_Tabelle.h"
#include "frontpanel/FP_TextInput.h"
#include "frontpanel/FP_Uhren.h"
#include "frontpanel/FP_Zeiger.h"
#include "platform/ClassRegistry.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/GraphicsQt.h"
#include "platform/IniFiles.h"
#include "platform/Keys.h"
#include "platform/LineClient.h"
#include "platform/Shell.h"

namespace panel {

namespace {
std::vector<void (*)()>& ElementClassRegistrations() {
  static std::vector<void (*)()> registrations;
  return registrations;
}
}  // namespace

void AddElementClassRegistration(void (*registration)()) {
  auto& all = ElementClassRegistrations();
  if (std::find(all.begin(), all.end(), registration) == all.end()) all.push_back(registration);
}

void RegisterPanelClasses() {
  RegisterPanelElementClasses();
  SetMeterPicturePainter(&PaintMeterLayoutPicture);
}

void RegisterPanelElementClasses() {
  TClassRegistry& r = ClassRegistry();
  r.RegisterClass<TDesign>("TDesign");
  r.RegisterClass<TSkale>("TSkale");
  r.RegisterClass<TBeschriftung>("TBeschriftung");
  r.RegisterClass<TRahmen>("TRahmen");
  r.RegisterClass<TLogo>("TLogo");
  r.RegisterClass<TFlaeche>("TFlaeche");
  r.RegisterClass<TPLED>("TPLED");
  r.RegisterClass<TDuoLED>("TDuoLED");
  r.RegisterClass<TRGBLED>("TRGBLED");
  r.RegisterClass<TPLampe>("TPLampe");
  r.RegisterClass<TLEDBAR>("TLEDBAR");
  r.RegisterClass<TLeuchtbalken>("TLeuchtbalken");
  r.RegisterClass<TNumDisplay>("TNumDisplay");
  r.RegisterClass<TLEDDisplay>("TLEDDisplay");
  r.RegisterClass<TTDisplay>("TTDisplay");
  r.RegisterClass<T7Segment>("T7Segment");
  r.RegisterClass<THexDisplay>("THexDisplay");
  r.RegisterClass<TCounter>("TCounter");
  r.RegisterClass<TTabelle>("TTabelle");
  r.RegisterClass<TProjektor>("TProjektor");
  r.RegisterClass<TMediPlayer>("TMediPlayer");
  r.RegisterClass<TFP_Browser>("TFP_Browser");
  r.RegisterClass<TSchalter>("TSchalter");
  r.RegisterClass<TSlider>("TSlider");
  r.RegisterClass<TDSlider>("TDSlider");
  r.RegisterClass<TPoti>("TPoti");
  r.RegisterClass<TDPoti>("TDPoti");
  r.RegisterClass<TMeter>("TMeter");
  r.RegisterClass<TStopUhr>("TStopUhr");
  r.RegisterClass<TSchaltUhr>("TSchaltUhr");
  r.RegisterClass<TWochenSchaltuhr>("TWochenSchaltuhr");
  r.RegisterClass<TTagesSchaltuhr>("TTagesSchaltuhr");
  r.RegisterClass<TFPJoystick>("TFPJoystick");
  r.RegisterClass<TFPRaendel>("TFPRaendel");
  r.RegisterClass<THexInput>("THexInput");
  r.RegisterClass<TNumEingabe>("TNumEingabe");
  r.RegisterClass<TAuswahlliste>("TAuswahlliste");
  r.RegisterClass<TSetliste>("TSetliste");
  r.RegisterClass<TASCII_Display>("TASCII_Display");
  r.RegisterClass<TTastatur>("TTastatur");
  r.RegisterClass<TFP_Str_Edit>("TFP_Str_Edit");
  for (void (*registration)() : ElementClassRegistrations()) registration();
}

namespace {

TDesign* AsDesign(IPanelDesign& d) { return dynamic_cast<TDesign*>(&d); }

constexpr char kSection[] = "Korvix";

// Virtual-key codes the window acts on.
enum : std::uint16_t {
  vkEscape = 27,
  vkLeft = 37,
  vkUp = 38,
  vkRight = 39,
  vkDown = 40,
  vkF1 = 112,
  vkF2 = 113,
  vkF3 = 114,
  vkF4 = 115,
  vkF5 = 116,
  vkF6 = 117,
  vkF7 = 118,
  vkF8 = 119,
  vkF9 = 120,
};

const char* const kButtonNames[] = {"OpenBtn", "SaveBtn", "PrintBtn", "CopyBtn", "InternalBtn",
                                    "HWBtn",   "DlgBtn",  "HintBtn",  "HelpBtn"};

std::string SettingsFilter() {
  return ByLanguage("Einstellungen (*.EST)|*.EST", "Settings (*.EST)|*.EST", "Réglages (*.EST)|*.EST");
}

int FrontPanelRnd(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// ---- creation ----

TFrontplatte::TFrontplatte() {
  RegisterPanelClasses();
  // The main window's closing ends the program, never this one's.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  toolPanel_ = new QWidget(this);
  toolPanel_->setFixedHeight(kToolPanelHeight);
  toolPanel_->installEventFilter(this);
  toolPanel_->setMouseTracking(true);
  auto* strip = new QHBoxLayout(toolPanel_);
  strip->setContentsMargins(0, 0, 0, 0);
  tabBar_ = new QTabBar(toolPanel_);
  tabBar_->setFocusPolicy(Qt::NoFocus);
  strip->addWidget(tabBar_, 1);
  // With a single panel the tabs are hidden and the buttons keep to the right.
  strip->addStretch(0);
  for (const char* name : kButtonNames) {
    auto* b = new QToolButton(toolPanel_);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    strip->addWidget(b);
    buttons_[name] = b;
  }
  buttons_["HintBtn"]->setCheckable(true);
  QObject::connect(buttons_["OpenBtn"], &QToolButton::clicked, this, [this] { OpenBtnClick(); });
  QObject::connect(buttons_["SaveBtn"], &QToolButton::clicked, this, [this] { SaveBtnClick(); });
  QObject::connect(buttons_["PrintBtn"], &QToolButton::clicked, this, [this] { PrintBtnClick(); });
  QObject::connect(buttons_["CopyBtn"], &QToolButton::clicked, this, [this] { CopyBtnClick(); });
  QObject::connect(buttons_["InternalBtn"], &QToolButton::clicked, this, [this] { InternalBtnClick(); });
  QObject::connect(buttons_["HWBtn"], &QToolButton::clicked, this, [this] { HWBtnClick(); });
  QObject::connect(buttons_["DlgBtn"], &QToolButton::clicked, this, [this] { DlgBtnClick(); });
  QObject::connect(buttons_["HintBtn"], &QToolButton::clicked, this, [this] { HintBtnClick(); });
  QObject::connect(buttons_["HelpBtn"], &QToolButton::clicked, this, [this] { HelpBtnClick(); });
  QObject::connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
    if (index < 0 || index == TabIndex) return;
    TabIndex = index;
    TabControl1Change();
  });
  layout->addWidget(toolPanel_);

  scrollBox_ = new QWidget(this);
  scrollBox_->installEventFilter(this);
  layout->addWidget(scrollBox_, 1);

  statusBar_ = new QWidget(this);
  statusBar_->setFixedHeight(kStatusBarHeight);
  layout->addWidget(statusBar_);
  BuildStatusBar();
  ApplyLanguage();

  // Elements of the tabs not shown live here, off the window.
  hiddenPanel_ = new QWidget(this);
  hiddenPanel_->setGeometry(-100, -100, 10, 10);
  hiddenPanel_->setEnabled(false);
  HiddenElementPanel = hiddenPanel_;
  GridSize = 16;
  GridVisible = false;
  GridColor = 8421504;
  globals::FrontPanelColor = PanelColor = 14215660;

  root_ = new TDesign(scrollBox_);
  root_->Designation = Title.Text();
  RootPanelName = root_->Designation;
  root_->MultiPanel = true;
  root_->TabCount = [this] { return TabCount(); };
  root_->TabLink = [this] { return Tabs; };
  root_->OnPanelMenu = [this](int tag) {
    if (tag == -2) {
      NeueFrontplatte1Click();
    } else if (tag >= 0 && tag < TabCount()) {
      root_->MoveSelectionToPanel(tag);
      root_->RefreshTransparentElements();
    }
  };
  root_->OnHideHint = [this] { ShowHintMessage({}, {}); };
  shown_ = root_;
  hintBox_ = new THintBox(scrollBox_);
  hintBox_->hide();

  resize(WindowWidth, WindowHeight);
  move(WindowLeft, WindowTop);
  normal_ = QRect(WindowLeft, WindowTop, WindowWidth, WindowHeight);
  // The edit appearance applied in full.
  Running = true;
  SetRunning(false);
  ShowDesign(root_);
  SettingsLoadHook = [this](const std::string& file) { LoadSettingsFile(file, SetListWebLoading); };
  ToolbarMode = 0;
  SyncTabBar();

  webClient_ = std::make_unique<TLineClient>();
  webClient_->OnLine = [this](const std::string& line) {
    if (webThread_) webThread_->Execute(line);
  };
  companionWait_ = new QTimer(this);
  QObject::connect(companionWait_, &QTimer::timeout, this, [this] { CompanionWaitTick(); });
}

TFrontplatte::~TFrontplatte() {
  // No request reaches a window half torn down.
  webClient_->OnLine = nullptr;
  webClient_->Close();
  // The root's elements may lie on the hidden panel: the design goes first.
  delete root_;
  root_ = nullptr;
  if (HiddenElementPanel == hiddenPanel_) HiddenElementPanel = nullptr;
  SettingsLoadHook = nullptr;
}

QToolButton* TFrontplatte::Button(const std::string& name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : it->second;
}

bool TFrontplatte::ButtonShown(const std::string& name) const {
  const QToolButton* b = Button(name);
  return b && !b->isHidden();
}

// ---- appearance ----

bool TFrontplatte::EditAppearance() const { return !Running && !globals::RuntimeMode; }

TBorderStyle TFrontplatte::ComputeBorderStyle() const {
  const bool edit = EditAppearance();
  const bool runningOrRuntime = Running || globals::RuntimeMode;
  TBorderStyle style = TBorderStyle::Single;
  if (edit || (Running && Resizable)) style = TBorderStyle::Sizeable;
  if (SmallTitleBar && (Resizable || edit)) style = TBorderStyle::SizeToolWin;
  if (SmallTitleBar && !Resizable && runningOrRuntime) style = TBorderStyle::ToolWindow;
  if (FullScreen && runningOrRuntime) style = TBorderStyle::None;
  return style;
}

void TFrontplatte::ApplyBorderStyle(TBorderStyle style, bool minMax) {
  borderStyle_ = style;
  minMax_ = minMax_ || minMax;
  Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style == TBorderStyle::SizeToolWin || style == TBorderStyle::ToolWindow) flags |= Qt::Tool;
  if (style == TBorderStyle::None) flags = Qt::Window | Qt::FramelessWindowHint;
  if (minMax_ && style != TBorderStyle::None) flags |= Qt::WindowMinMaxButtonsHint;
  const bool fixed = style == TBorderStyle::Single || style == TBorderStyle::ToolWindow;
  if (fixed)
    setFixedSize(size());
  else {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  if (windowFlags() != flags) {
    const bool visible = isVisible();
    setWindowFlags(flags);
    if (visible) show();
  }
}

void TFrontplatte::ApplyRunAppearance() {
  const bool edit = EditAppearance();
  const bool minMax = (Resizable && !FullScreen) || edit;
  if ((!FullScreen && borderStyle_ == TBorderStyle::None) || edit) {
    ApplyBorderStyle(ComputeBorderStyle(), minMax);
    setWindowState(Qt::WindowNoState);
    if (!Remember) setGeometry(normal_);
  }
  ApplyBorderStyle(ComputeBorderStyle(), minMax);
  if (borderStyle_ == TBorderStyle::None) setWindowState(Qt::WindowMaximized);
  buttons_["OpenBtn"]->setVisible(AllowLoad && Running);
  buttons_["SaveBtn"]->setVisible(AllowSave && Running);
  buttons_["HintBtn"]->setVisible(AllowHintToggle && Running);
  buttons_["DlgBtn"]->setVisible(AllowPanelDialog || edit);
  buttons_["HelpBtn"]->setVisible(AllowHelp || edit);
  buttons_["HWBtn"]->setVisible(AllowHardwareDialog || edit);
  buttons_["PrintBtn"]->setVisible(AllowPrint || edit);
  buttons_["CopyBtn"]->setVisible(AllowCopy || edit);
  buttons_["InternalBtn"]->setVisible(AllowConfigDialog || edit);
  statusBar_->setVisible(edit);
  SetEditMode(edit, root_);
  if (toolPanel_->height() < kToolPanelHeight && (ToolbarMode != 2 || edit)) toolPanel_->setFixedHeight(kToolPanelHeight);
  if (ToolbarMode == 2 && !edit) toolPanel_->setFixedHeight(2);
  root_->SetBounds(root_->Left, 0, root_->Width, root_->Height);
}

bool TFrontplatte::ToolbarHasButtons() const {
  bool any = TabCount() > 1;
  for (const char* name : {"SaveBtn", "OpenBtn", "HelpBtn", "DlgBtn", "PrintBtn", "CopyBtn", "HWBtn"})
    any = any || ButtonShown(name);
  return any && shown_ == root_ && Running;
}

void TFrontplatte::SetRunning(bool running) {
  Running = running;
  KeepAliveCount = 25;
  ApplyRunAppearance();
  if (TDesign* d = AsDesign(*shown_)) d->RefreshTransparentElements();
  FitShownDesign();
}

void TFrontplatte::SetEditMode(bool editing, IPanelDesign* design) {
  TDesign* d = design ? AsDesign(*design) : nullptr;
  if (!d) return;
  for (const auto& c : d->ElementList())
    if (auto* nested = dynamic_cast<TDesign*>(c->Element)) {
      nested->setEnabled(!editing);
      SetEditMode(editing, nested);
    }
  d->SetIsEditing(editing);
}

// ---- keys ----

void TFrontplatte::MoveSelectionByGrid(int dx, int dy) {
  TDesign* d = AsDesign(*shown_);
  if (!d || d->Selection().empty()) return;
  TSizer* s = d->Selection().front();
  s->StepX = dx;
  s->StepY = dy;
  const bool wasMoving = s->Moving;
  s->Moving = true;
  d->SelectionMoved(s);
  s->Moving = wasMoving;
  d->update();
  d->RefreshTransparentElements();
}

void TFrontplatte::FormKeyDown(std::uint16_t key, std::uint8_t shift) {
  OwnKeyActions(key, shift);
  if (!Running) return;
  root_->KeyDown(key, shift);
  for (THotkey* h : HotkeyReceivers) h->KeyDown(key, shift);
}

void TFrontplatte::OwnKeyActions(std::uint16_t key, std::uint8_t shift) {
  if (key == vkEscape && OnStopRequest) OnStopRequest();
  if (key == vkF9 && OnStartRequest) OnStartRequest();
  if (Running) {
    switch (key) {
      case vkF1:
        HelpBtnClick();
        break;
      case vkF2:
        SaveBtnClick();
        break;
      case vkF3:
        OpenBtnClick();
        break;
      case vkF4:
        CopyBtnClick();
        break;
      case vkF5:
        PrintBtnClick();
        break;
      case vkF6:
        HWBtnClick();
        break;
      case vkF7:
        DlgBtnClick();
        break;
      case vkF8:
        hintPressed_ = !hintPressed_;
        buttons_["HintBtn"]->setChecked(hintPressed_);
        if (ButtonShown("HintBtn")) HintsOn = hintPressed_;
        break;
      default:
        break;
    }
    return;
  }
  if (!EditAppearance()) return;
  const int saved = GridSize;
  if (shift & 4) GridSize = 1;
  switch (key) {
    case vkLeft:
      MoveSelectionByGrid(-GridSize, 0);
      break;
    case vkUp:
      MoveSelectionByGrid(0, -GridSize);
      break;
    case vkRight:
      MoveSelectionByGrid(GridSize, 0);
      break;
    case vkDown:
      MoveSelectionByGrid(0, GridSize);
      break;
    case vkF1:
      ShowHelpContext(1);
      break;
    default:
      break;
  }
  GridSize = saved;
}

void TFrontplatte::SendKeyDown(std::uint16_t key, std::uint8_t shift) {
  // A stop or a dialog inside the cycle would pull the circuit away under the
  // component that sent the key.
  services::RunAfterCycle([this, key, shift] { OwnKeyActions(key, shift); });
  if (!Running) return;
  root_->KeyDown(key, shift);
  for (THotkey* h : HotkeyReceivers) h->KeyDown(key, shift);
}

void TFrontplatte::SendKeyUp(std::uint16_t key, std::uint8_t shift) { FormKeyUp(key, shift); }

void TFrontplatte::FormKeyUp(std::uint16_t key, std::uint8_t shift) {
  if (!Running) return;
  root_->KeyUp(key, shift);
  for (THotkey* h : HotkeyReceivers) h->KeyUp(key);
}

void TFrontplatte::keyPressEvent(QKeyEvent* event) {
  FormKeyDown(QtKeyToVirtualKey(event->key(), event->nativeScanCode()),
              ShiftStateFromQt(event->modifiers(), Qt::NoButton));
}

void TFrontplatte::keyReleaseEvent(QKeyEvent* event) {
  FormKeyUp(QtKeyToVirtualKey(event->key(), event->nativeScanCode()),
            ShiftStateFromQt(event->modifiers(), Qt::NoButton));
}

void TFrontplatte::closeEvent(QCloseEvent* event) {
  // The program closing its windows as it ends is no user's attempt: let it go.
  if (!event->spontaneous() || UserClose()) {
    Shown = false;
    event->accept();
    return;
  }
  event->ignore();
}

bool TFrontplatte::UserClose() {
  if (globals::RuntimeMode) {
    if (OnCloseProgram) OnCloseProgram();
    return false;
  }
  if (Running) {
    if (OnStopRequest) OnStopRequest();
    return false;
  }
  return true;
}

void TFrontplatte::CloseWindow() {
  if (!UserClose()) return;
  Shown = false;
  hide();
}

// ---- geometry ----

void TFrontplatte::moveEvent(QMoveEvent*) {
  if (isVisible() && WindowState == 0 && !isMaximized()) {
    WindowLeft = static_cast<std::int16_t>(x());
    WindowTop = static_cast<std::int16_t>(y());
  }
}

void TFrontplatte::resizeEvent(QResizeEvent*) {
  if (isVisible() && WindowState == 0 && !isMaximized()) {
    WindowWidth = static_cast<std::int16_t>(width());
    WindowHeight = static_cast<std::int16_t>(height());
  }
  if (root_) root_->TransparencyRefreshPending = true;
}

bool TFrontplatte::eventFilter(QObject* watched, QEvent* event) {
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

// Bounds read from a file, on the screen.
TRect OnScreen(int left, int top, int width, int height) {
  return FitWindowBounds(left, top, width, height, ScreenAreaFor(left, top, width, height));
}
}  // namespace

void TFrontplatte::ApplyBoundsFromBlock() {
  // The block keeps what the file said; the window goes where the user can see it.
  const TRect r = OnScreen(WindowLeft, WindowTop, WindowWidth, WindowHeight);
  normal_ = QRect(r.Left, r.Top, r.Width(), r.Height());
  setWindowState(Qt::WindowNoState);
  PlaceWindow(normal_);
  if (WindowState == 2) setWindowState(Qt::WindowMaximized);
  if (WindowState == 1) setWindowState(Qt::WindowMinimized);
}

void TFrontplatte::PlaceWindow(const QRect& bounds) {
  // A fixed border holds the window at the size it had: the bounds read replace that size.
  const bool fixed = borderStyle_ == TBorderStyle::Single || borderStyle_ == TBorderStyle::ToolWindow;
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setGeometry(bounds);
  if (fixed) setFixedSize(bounds.size());
}

void TFrontplatte::RecordBounds() { normal_ = QRect(WindowLeft, WindowTop, WindowWidth, WindowHeight); }

void TFrontplatte::ClampToScreen() {
  ClampWindow(ScreenAreaFor(WindowLeft, WindowTop, WindowWidth, WindowHeight));
  ApplyBoundsFromBlock();
}

void TFrontplatte::ShowWindow() {
  Shown = true;
  show();
  KeepClearOfRunButtons();
  BringToFront();
  if (shown_ == root_) TabControl1Change();
}

void TFrontplatte::BringToFront() {
  if (isMinimized()) showNormal();
  raise();
  if (isVisible()) activateWindow();
}

// The window stays in front of the main window: it must not hide the button that stops the run.
void TFrontplatte::KeepClearOfRunButtons() {
  if (!KeepClearArea || isMaximized() || isFullScreen() || borderStyle_ == TBorderStyle::None) return;
  const TRect area = KeepClearArea();
  const QRect clear(area.Left, area.Top, area.Width(), area.Height());
  const QRect frame = frameGeometry();
  if (clear.isEmpty() || !frame.intersects(clear)) return;
  move(x(), clear.bottom() + 1 + (y() - frame.y()));
}

void TFrontplatte::HideWindow() {
  Shown = false;
  hide();
}

// ---- tabs ----

void TFrontplatte::SyncTabBar() {
  const QSignalBlocker block(tabBar_);
  // Only what changed: the tab bar lays out every tab again for each one added or removed.
  const int count = TabCount();
  while (tabBar_->count() > count) tabBar_->removeTab(tabBar_->count() - 1);
  for (int i = 0; i < tabBar_->count(); ++i) {
    const QString text = QString::fromStdString(Tabs[static_cast<std::size_t>(i)]);
    if (tabBar_->tabText(i) != text) tabBar_->setTabText(i, text);
  }
  for (int i = tabBar_->count(); i < count; ++i) tabBar_->addTab(QString::fromStdString(Tabs[static_cast<std::size_t>(i)]));
  tabBar_->setCurrentIndex(TabIndex >= 0 && TabIndex < count ? TabIndex : 0);
  tabBar_->setVisible(TabCount() > 1);
}

void TFrontplatte::TabControl1Change() { ShowTabIndex(true); }

void TFrontplatte::ShowTabIndex(bool refreshNow) {
  SyncTabBar();
  TDesign* d = shown_ ? AsDesign(*shown_) : root_;
  if (!d) return;
  d->Deselect(-1);
  d->SetAktiveFrontplatte(TabIndex);
  if (refreshNow)
    d->RefreshTransparentElements();
  else
    d->RefreshTransparentElementsSoon();
}

void TFrontplatte::AddPanelTab(const std::string& name) {
  Tabs.push_back(name);
  SyncTabBar();
}

void TFrontplatte::NeueFrontplatte1Click() {
  AddPanelTab(NewPanelName());
  MoveSelectionToPanel(TabCount() - 1);
  ShowPanelTab(TabCount() - 1);
}

void TFrontplatte::Lschen1Click() {
  for (const auto& c : root_->ElementList())
    if (c->Element->FrontplattenNR == TabIndex) {
      MessageBox(ByLanguage("Es können nur leere Frontplatten gelöscht werden!", "Only empty front panels can be deleted!",
                            "Seuls les panneaux de contrôle vides peuvent être effacés !"),
                 ByLanguage("Frontplatte löschen", "Delete front panel", "Effacer panneau de contrôle"),
                 MB_OK | MB_TASKMODAL);
      return;
    }
  if (TabCount() <= 1 || TabIndex < 0 || TabIndex >= TabCount()) return;
  Tabs.erase(Tabs.begin() + TabIndex);
  for (const auto& c : root_->ElementList())
    if (c->Element->FrontplattenNR > TabIndex) c->Element->SetFrontplattenNR(c->Element->FrontplattenNR - 1);
  if (TabIndex >= TabCount()) TabIndex = TabCount() - 1;
  TabControl1Change();
}

void TFrontplatte::MovePanel(int direction) {
  const int from = TabIndex, to = TabIndex + direction;
  if (to < 0 || to >= TabCount()) return;
  for (const auto& c : root_->ElementList()) {
    TFP_Element* e = c->Element;
    if (e->FrontplattenNR == from)
      e->SetFrontplattenNR(to);
    else if (e->FrontplattenNR == to)
      e->SetFrontplattenNR(from);
  }
  std::swap(Tabs[static_cast<std::size_t>(from)], Tabs[static_cast<std::size_t>(to)]);
  TabIndex = to;
  TabControl1Change();
}

void TFrontplatte::ShowPanelTab(int tab) {
  if (tab < 0 || tab >= TabCount()) return;
  TabIndex = tab;
  TabControl1Change();
}

void TFrontplatte::MoveSelectionToPanel(int tab) { root_->MoveSelectionToPanel(tab); }

void TFrontplatte::AddTabsForPanelNumbers() {
  for (const auto& c : root_->ElementList())
    while (c->Element->FrontplattenNR >= TabCount()) {
      Tabs.push_back(NewPanelName());
      TabIndex = TabCount() - 1;
    }
}

void TFrontplatte::CheckPanelNumbers() {
  AddTabsForPanelNumbers();
  TabControl1Change();
}

void TFrontplatte::CheckPanelNumbersSoon() {
  AddTabsForPanelNumbers();
  ShowTabIndex(false);
}

void TFrontplatte::wm_FPActivate(int lParam) {
  const int tab = (lParam & 0xFFF) - 1;
  // A panel that does not exist is not selected.
  if (tab >= 0 && tab < TabCount()) ShowPanelTab(tab);
  if (lParam & 0x1000) PrintDirect();
}

bool TFrontplatte::HintShown() const { return hintBox_->isVisible(); }

void TFrontplatte::leaveEvent(QEvent* event) {
  hintBox_->hide();
  QWidget::leaveEvent(event);
}

void TFrontplatte::ShowHintMessage(const std::string& text, QPoint cursor) {
  if (text.empty()) {
    hintBox_->hide();
    return;
  }
  if (hintBox_->Text() != text) {
    hintBox_->hide();
    hintBox_->SetText(text);
    hintBox_->update();
  }
  int x = cursor.x();
  if (x + hintBox_->width() > width() - 10) x = width() - 10 - hintBox_->width();
  hintBox_->move(x, cursor.y() - hintBox_->height() - 5);
  hintBox_->show();
  hintBox_->raise();
}

// ---- designs ----

TFP_Element* TFrontplatte::AddElement(IPanelDesign& design, const std::string& className) {
  TDesign* d = AsDesign(design);
  if (!d) return nullptr;
  TFP_Element* e = d->AddElement(className);
  // A nested design lies on the panel shown of the root.
  if (dynamic_cast<TDesign*>(e)) e->SetFrontplattenNR(root_->AktiveFrontplatte());
  return e;
}

void TFrontplatte::PlaceNewElement(IPanelDesign& design, TFP_Element* element) {
  if (TDesign* d = AsDesign(design)) d->PlaceNewElement(element);
}

void TFrontplatte::DeleteElement(IPanelDesign& design, TFP_Element* element) {
  if (shown_ == element) ShowDesign(root_);
  if (TDesign* d = AsDesign(design)) d->DeleteElement(element);
}

void TFrontplatte::WriteElement(IPanelDesign& design, TFP_Element* element, TStream& stream, TWriter& writer) {
  if (TDesign* d = AsDesign(design)) d->WriteElement(element, stream, writer);
}

void TFrontplatte::ReadElement(IPanelDesign& design, TFP_Element* element, TStream& stream, TReader& reader,
                               std::uint8_t version) {
  if (TDesign* d = AsDesign(design)) d->ReadElement(element, stream, reader, version);
}

void TFrontplatte::SizeToElements(IPanelDesign& design) {
  TDesign* d = AsDesign(design);
  if (!d) return;
  const TRect r = d->GetElementsRect();
  d->SetSize(r.Width() + 12, r.Height() + 12);
  d->RestoreZOrder();
}

void TFrontplatte::UpdateDesignVisibility(IPanelDesign& design) {
  if (TDesign* d = AsDesign(design)) d->SetIsVisible(!DesignHasOnlyDesigns(*d));
}

void TFrontplatte::BringSelectionToFront(IPanelDesign* design) {
  if (TDesign* d = design ? AsDesign(*design) : root_) d->BringSelectionToFront();
}

void TFrontplatte::ShowDesign(IPanelDesign* design) {
  TDesign* d = design ? AsDesign(*design) : root_;
  if (!d) d = root_;
  TDesign* previous = shown_ ? AsDesign(*shown_) : nullptr;
  if (previous && previous != d) {
    previous->Deselect(-1);
    previous->RenumberElements();
    previous->RestoreZOrder();
    if (previous != root_) {
      previous->SetParent(shownParent_);
      previous->SetBounds(shownBounds_.Left, shownBounds_.Top, shownBounds_.Width(), shownBounds_.Height());
      if (shownParent_) previous->show();
    }
  }
  if (previous != d && d != root_) {
    shownParent_ = d->parentWidget();
    shownBounds_ = d->BoundsRect();
    d->SetParent(scrollBox_);
    d->show();
  }
  if (d == root_) root_->SetParent(scrollBox_), root_->show();
  shown_ = d;
  FitShownDesign();
  d->RestoreZOrder();
  d->raise();
  if (d == root_) {
    root_->DesignSetupHandler = [this](TDesign*) { SetupBtnClick(); };
    setWindowTitle(QString::fromStdString(Title.Text()));
    toolPanel_->show();
  } else {
    std::string upper = d->Designation;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    setWindowTitle(QString::fromStdString(upper));
    TabIndex = d->FrontplattenNR;
    toolPanel_->hide();
  }
  TabControl1Change();
}

// ---- project files ----

void TFrontplatte::WriteToStream(TStream&, TWriter& w) { WriteBlock(w); }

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
    // Any number may stand in the file: clamped before the 16-bit fields could wrap it.
    const TRect r = OnScreen(ini.ReadInteger(kSection, "Left", 10), ini.ReadInteger(kSection, "Top", 10),
                             ini.ReadInteger(kSection, "Width", 600), ini.ReadInteger(kSection, "Height", 400));
    if (!FullScreen) {
      WindowLeft = static_cast<std::int16_t>(r.Left);
      WindowTop = static_cast<std::int16_t>(r.Top);
      WindowWidth = static_cast<std::int16_t>(r.Width());
      WindowHeight = static_cast<std::int16_t>(r.Height());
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
  root_->SaveState(ini, "MainModul");
  ini.UpdateFile();
}

void TFrontplatte::SaveWindowSettings(const std::string& projectName) {
  TIniFile ini(RuntimeStateFileName(projectName));
  WriteSettings(ini);
  ini.UpdateFile();
}

void TFrontplatte::LoadDefaultSettings(const std::string& projectName) {
  TIniFile ini(RuntimeStateFileName(projectName));
  // Before the first stop there is nothing to take: the options stay as the project has them.
  if (ini.SectionExists(kSection)) ReadSettings(ini);
  root_->LoadState(ini, "MainModul", false);
}

// ---- toolbar ----

void TFrontplatte::HelpBtnClick() {
  if (!ButtonShown("HelpBtn")) return;
  if (!Running) {
    ShowHelpContext(5000);
    return;
  }
  if (!HelpFile.empty()) {
    const std::filesystem::path local = globals::ProgramDir / files::NativePath(HelpFile).filename();
    std::error_code ec;
    if (std::filesystem::exists(local, ec)) HelpFile = local.string();
    OpenDocument(HelpFile);
  }
}

void TFrontplatte::HintBtnClick() {
  if (!ButtonShown("HintBtn")) return;
  hintPressed_ = buttons_["HintBtn"]->isChecked();
  HintsOn = hintPressed_;
}

void TFrontplatte::HWBtnClick() {
  if (ButtonShown("HWBtn") && OnHardwareDialog) OnHardwareDialog();
}

void TFrontplatte::DlgBtnClick() {
  if (ButtonShown("DlgBtn")) SetupBtnClick();
}

void TFrontplatte::InternalBtnClick() {
  if (OnConfigDialog) OnConfigDialog();
}

void TFrontplatte::SetIconFile(const std::string& name) {
  std::filesystem::path path = files::NativePath(name);
  std::error_code ec;
  if (!name.empty()) {
    const std::filesystem::path local = globals::ProgramDir / path.filename();
    if (std::filesystem::exists(local, ec)) path = local;
  }
  if (!name.empty() && std::filesystem::is_regular_file(path, ec)) {
    const QIcon icon(QString::fromStdString(path.string()));
    if (!icon.isNull() && !icon.availableSizes().isEmpty()) {
      setWindowIcon(icon);
      IconFile = path.string();
      return;
    }
  }
  setWindowIcon(QIcon());
  IconFile.clear();
}

// ---- copy and print ----

QImage TFrontplatte::WindowImage() {
  const int toolHeight = toolPanel_->height();
  const bool toolVisible = toolPanel_->isVisible();
  toolPanel_->setFixedHeight(2);
  hiddenPanel_->hide();
  if (layout()) layout()->activate();
  const QImage image = grab().toImage().convertToFormat(QImage::Format_RGB32);
  hiddenPanel_->show();
  toolPanel_->setFixedHeight(toolHeight);
  toolPanel_->setVisible(toolVisible);
  if (layout()) layout()->activate();
  return image;
}

void TFrontplatte::CopyBtnClick() {
  if (!ButtonShown("CopyBtn")) return;
  const QImage image = WindowImage();
  TBitmap bitmap;
  BitmapImage(bitmap) = image;
  Clipboard().SetBitmap(bitmap);
  root_->RefreshTransparentElements();
}

void TFrontplatte::PreviewZoomChanged(int zoom) { PrintScale = PrintScaleOf(zoom); }

TPrintSettings TFrontplatte::PrintSettings() const {
  TPrintSettings p;
  p.Scale = static_cast<double>(PrintScale);
  p.ZoomPosition = Zoom;
  p.BlackAndWhite = BlackAndWhite;
  p.Centre = Centred;
  p.PrinterIndex = PrinterIndex;
  p.Orientation = Orientation;
  p.Background = Background;
  p.PrintOffsetX = PrintOffsetX;
  p.PrintOffsetY = PrintOffsetY;
  p.PreviewOffsetX = PreviewOffsetX;
  p.PreviewOffsetY = PreviewOffsetY;
  p.Headline = Headline;
  p.Comments = Comments;
  return p;
}

void TFrontplatte::TakePrintSettings(const TPrintSettings& p) {
  Zoom = p.ZoomPosition;
  PreviewZoomChanged(Zoom);
  BlackAndWhite = p.BlackAndWhite;
  Centred = p.Centre;
  PrinterIndex = p.PrinterIndex;
  Orientation = p.Orientation;
  Background = p.Background;
  PreviewOffsetX = p.PreviewOffsetX;
  PreviewOffsetY = p.PreviewOffsetY;
  Headline = p.Headline;
  Comments = p.Comments;
}

void TFrontplatte::RenderPrintout(TCanvas& canvas, int pageWidth, int pageHeight, const TBitmap& image,
                                  bool preview) {
  const double w = std::max(1, width()), h = std::max(1, height());
  const double W = image.Width(), H = image.Height();
  const double s = std::min(pageWidth / w, pageHeight / h) * static_cast<double>(PrintScale);
  double x0 = PrintOffsetX, y0 = PrintOffsetY;
  if (preview) {
    x0 = FrontPanelRnd(PreviewOffsetX / s);
    y0 = FrontPanelRnd(PreviewOffsetY / s);
    canvas.Pen.Color = clr::White;
    canvas.Brush.Color = clr::White;
    canvas.Brush.Style = bsSolid;
    canvas.FillRect({0, 0, pageWidth, pageHeight});
    if (Centred) {
      x0 = FrontPanelRnd(pageWidth / 2.0 / s - W / 2);
      y0 = FrontPanelRnd(pageHeight / 2.0 / s - H / 2);
      PreviewOffsetX = FrontPanelRnd(x0 * s);
      PreviewOffsetY = FrontPanelRnd(y0 * s);
    }
    PrintOffsetX = static_cast<int>(x0);
    PrintOffsetY = static_cast<int>(y0);
  }
  const int left = FrontPanelRnd(x0 * s), top = FrontPanelRnd(y0 * s);
  canvas.StretchDraw({left, top, left + FrontPanelRnd(W * s), top + FrontPanelRnd(H * s)}, image);
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = "Arial";
  canvas.Font.Color = clr::Black;
  canvas.Font.Style = fsBold;
  canvas.Font.Height = FrontPanelRnd(20 * s);
  if (!Headline.empty()) {
    const int tw = canvas.TextWidth(Headline), th = canvas.TextHeight(Headline);
    canvas.TextOut(FrontPanelRnd(W * s / 2 - tw / 2.0 + x0 * s), FrontPanelRnd(y0 * s - 3.0 * th / 2), Headline);
  }
  canvas.Font.Style = 0;
  canvas.Font.Height = FrontPanelRnd(12 * s);
  const int lineHeight = canvas.TextHeight("Ag");
  for (std::size_t i = 0; i < Comments.size(); ++i)
    canvas.TextOut(FrontPanelRnd(x0 * s), FrontPanelRnd((H + y0) * s + static_cast<double>(i + 1) * lineHeight),
                   Comments[i]);
}

bool TFrontplatte::PrintDirect(const TBitmap& image) {
  return printing::PrintPage(PrintSettings(), "FPL", [&](TCanvas& canvas, int pageWidth, int pageHeight) {
    RenderPrintout(canvas, pageWidth, pageHeight, image, false);
  });
}

void TFrontplatte::PrintDirect() {
  TBitmap image;
  BitmapImage(image) = WindowImage();
  PrintDirect(image);
}

void TFrontplatte::PrintWithPreview(const TBitmap& image) {
  TPrintSettings settings = PrintSettings();
  TPreviewRequest request;
  request.Settings = &settings;
  request.Owner = this;
  request.Draw = [&](TCanvas& canvas, TPreviewDlg& dlg) {
    Centred = dlg.CB_Mitte->isChecked();
    PreviewOffsetX = dlg.PreviewOffsetX;
    PreviewOffsetY = dlg.PreviewOffsetY;
    PreviewZoomChanged(dlg.ZoomScroller->value());
    const TRect page = canvas.ClipRect();
    RenderPrintout(canvas, page.Width(), page.Height(), image, true);
    // The offsets the centring used are the ones the dialog keeps.
    dlg.PreviewOffsetX = PreviewOffsetX;
    dlg.PreviewOffsetY = PreviewOffsetY;
  };
  request.Print = [&] {
    TakePrintSettings(settings);
    PrintDirect(image);
  };
  const int result = RunPrintPreview(request);
  if (result != mrCancel) TakePrintSettings(settings);
}

void TFrontplatte::PrintBtnClick() {
  if (!ButtonShown("PrintBtn")) return;
  TBitmap image;
  BitmapImage(image) = WindowImage();
  PrintWithPreview(image);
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
