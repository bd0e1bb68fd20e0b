// The front-panel window: the element classes it registers, its creation, its
// edit and run appearance, and its tool-strip buttons.
#include "frontpanel/FrontPanel.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/DataFiles.h"
#include "core/Format.h"
#include "core/Globals.h"
#include "core/ui/DLG_Pictures.h"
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
#include "platform/Files.h"
#include "platform/GraphicsQt.h"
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

const char* const kButtonNames[] = {"OpenBtn", "SaveBtn", "PrintBtn", "CopyBtn", "InternalBtn",
                                    "HWBtn",   "DlgBtn",  "HintBtn",  "HelpBtn"};

// The window's buttons show their hints only while the window's hints are on.
class THintGate : public QObject {
 public:
  THintGate(QObject* parent, const bool& on) : QObject(parent), on_(on) {}
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip && !on_; }

 private:
  const bool& on_;
};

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
  tabBar_ = new TPanelTabBar(toolPanel_);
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
  // Down while hints are on, as they are at creation.
  buttons_["HintBtn"]->setChecked(hintPressed_);
  QObject::connect(buttons_["OpenBtn"], &QToolButton::clicked, this, [this] { OpenBtnClick(); });
  QObject::connect(buttons_["SaveBtn"], &QToolButton::clicked, this, [this] { SaveBtnClick(); });
  QObject::connect(buttons_["PrintBtn"], &QToolButton::clicked, this, [this] { PrintBtnClick(); });
  QObject::connect(buttons_["CopyBtn"], &QToolButton::clicked, this, [this] { CopyBtnClick(); });
  QObject::connect(buttons_["InternalBtn"], &QToolButton::clicked, this, [this] { InternalBtnClick(); });
  QObject::connect(buttons_["HWBtn"], &QToolButton::clicked, this, [this] { HWBtnClick(); });
  QObject::connect(buttons_["DlgBtn"], &QToolButton::clicked, this, [this] { DlgBtnClick(); });
  QObject::connect(buttons_["HintBtn"], &QToolButton::clicked, this, [this] { HintBtnClick(); });
  QObject::connect(buttons_["HelpBtn"], &QToolButton::clicked, this, [this] { HelpBtnClick(); });
  tabBar_->OnSelect = [this](int index) {
    if (index == TabIndex) return;
    TabIndex = index;
    TabControl1Change();
  };
  layout->addWidget(toolPanel_);

  scrollBox_ = new QWidget(this);
  scrollBox_->installEventFilter(this);
  layout->addWidget(scrollBox_, 1);

  statusBar_ = new QWidget(this);
  statusBar_->setFixedHeight(kStatusBarHeight);
  layout->addWidget(statusBar_);
  BuildStatusBar();
  ApplyLanguage();
  auto* hintGate = new THintGate(this, HintsOn);
  for (const auto& [name, button] : buttons_) button->installEventFilter(hintGate);
  for (const auto& [name, tool] : tools_) tool->installEventFilter(hintGate);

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
  // The chosen panel is shown with the elements moved onto it.
  root_->OnPanelMenu = [this](int tag) {
    if (tag == -2) {
      NeueFrontplatte1Click();
    } else if (tag >= 0 && tag < TabCount()) {
      MoveSelectionToPanel(tag);
      ShowPanelTab(tag);
    }
  };
  root_->OnAddPanelTab = [this] {
    AddPanelTab(NewPanelName());
    ShowPanelTab(TabCount() - 1);
  };
  root_->OnHintMessage = [this](const std::string& text) { ShowHintAtCursor(text); };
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
  // A window owned by the main window is a dialog to the window manager: X carries
  // the owner (WM_TRANSIENT_FOR) only for such windows and tool windows, and
  // without it the main window comes over the panel at the first click on the sheet.
  const Qt::WindowFlags type = parentWidget() ? Qt::Dialog : Qt::Window;
  Qt::WindowFlags flags = type | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style == TBorderStyle::SizeToolWin || style == TBorderStyle::ToolWindow) flags |= Qt::Tool;
  if (style == TBorderStyle::None) flags = type | Qt::FramelessWindowHint;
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
    // A shown window gets a new native window of the new kind: hiding and showing the
    // same one again races the window manager's withdrawal of it, and a busy window
    // manager then leaves it unmapped while the program takes it for shown.
    if (visible) {
      hide();
      destroy();
    }
    setWindowFlags(flags);
    if (visible) show();
  }
}

void TFrontplatte::ApplyRunAppearance() {
  const bool edit = EditAppearance();
  const bool minMax = (Resizable && !FullScreen) || edit;
  // A window back from full screen has no bounds of its own from the run: the screen's
  // were never its user's, and with them its title bar and status bar lie off the screen.
  const bool leavingFullScreen = borderStyle_ == TBorderStyle::None;
  if ((!FullScreen && borderStyle_ == TBorderStyle::None) || edit) {
    ApplyBorderStyle(ComputeBorderStyle(), minMax);
    setWindowState(Qt::WindowNoState);
    if (!Remember || leavingFullScreen) {
      // Back where it was before the run, and so are the bounds stored: a move its user
      // made while it ran is undone by the program, and a save stores where it lies.
      if (edit && beforeRun_) {
        WindowLeft = static_cast<std::int16_t>(beforeRun_->x());
        WindowTop = static_cast<std::int16_t>(beforeRun_->y());
        WindowWidth = static_cast<std::int16_t>(beforeRun_->width());
        WindowHeight = static_cast<std::int16_t>(beforeRun_->height());
      }
      Place(normal_);
    }
  }
  if (edit) beforeRun_.reset();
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
  // Read through the opener at every project load: the name comes from the project, and the
  // folder beside the program may be one that others write into.
  if (!name.empty())
    if (const QIcon icon = ::IconFile(path); !icon.isNull() && !icon.availableSizes().isEmpty()) {
      setWindowIcon(icon);
      IconFile = path.string();
      return;
    }
  setWindowIcon(QIcon());
  IconFile.clear();
}

}  // namespace panel
