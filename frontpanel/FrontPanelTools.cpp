// The front-panel window's tools: the design tools of the status bar (grid,
// moving and aligning the selection), the pictures and hints of its buttons in
// the program's language, the tabs' menu, and the auto-hiding tool strip.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>

#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Colors.h"
#include "core/ui/ToolIcons.h"
#include "frontpanel/FrontPanel.h"
#include "platform/GraphicsQt.h"

namespace panel {

namespace {

// Height in pixels that a folded strip keeps.
constexpr int kCollapsed = 2;

// The grid steps offered, one button each. 16 has to stay among them: SB_RasterClick and
// SyncGridButtons look up its button and use it without a null check.
const int kGridSizes[] = {4, 8, 16, 32};

// Key of a step's button in tools_, for example SB_R8 for 8.
std::string SizeButtonName(int size) { return "SB_R" + std::to_string(size); }

// The tool buttons of the status bar after the grid buttons: name, picture, tag.
struct TDesignTool {
  const char* Name;
  const char* Icon;
  // Argument for the click handler. Moves and alignments count separately, so 1 is "left" for a
  // move but "right" for an alignment.
  int Tag;
  // Chooses the handler: ar_Links_BtnClick if true, SB_CursorClick if false.
  bool Align;
};

// The order here is the order in the status bar. ApplyLanguage looks the buttons up by these names
// and uses the result unchecked, so a renamed entry must be renamed there too.
const TDesignTool kDesignTools[] = {
    {"SB_Left", "move-left", 1, false},          {"SB_Up", "move-up", 2, false},
    {"SB_Down", "move-down", 3, false},          {"SB_Right", "move-right", 4, false},
    {"ar_Links_Btn", "align-left", 0, true},     {"ar_Rechts_Btn", "align-right", 1, true},
    {"ar_Oben_Btn", "align-top", 2, true},       {"ar_Unten_Btn", "align-bottom", 3, true},
    {"SpeedButton3", "align-center-h", 4, true}, {"SpeedButton4", "align-center-v", 5, true},
};

// The tool strip's buttons and their pictures.
const std::pair<const char*, const char*> kButtonIcons[] = {
    {"OpenBtn", "open"},      {"SaveBtn", "save"},       {"PrintBtn", "print"},
    {"CopyBtn", "copy"},      {"InternalBtn", "config"}, {"HWBtn", "hardware"},
    {"DlgBtn", "properties"}, {"HintBtn", "hints"},      {"HelpBtn", "help"},
};

QString Text(const char* german, const char* english, const char* french) {
  return QString::fromUtf8(ByLanguage(german, english, french));
}

QString Tr(const char* german) { return QString::fromStdString(Translate(german)); }

// Draws a colour sample for a button. A one pixel pen makes drawRect(1, 1, 13, 13) cover pixels 1
// to 14, which leaves a transparent margin of one pixel on each side of the 16 pixel picture.
QIcon Swatch(TColor color) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setPen(QColor(64, 64, 64));
  painter.setBrush(ToQColor(color));
  painter.drawRect(1, 1, 13, 13);
  return QIcon(p);
}

}  // namespace

// Gives null for an unknown name. The callers here use the result directly, so they need
// BuildStatusBar to have run first.
QAbstractButton* TFrontplatte::Tool(const std::string& name) const {
  auto it = tools_.find(name);
  return it == tools_.end() ? nullptr : it->second;
}

void TFrontplatte::BuildStatusBar() {
  for (const auto& [name, icon] : kButtonIcons) {
    QToolButton* b = buttons_[name];
    b->setIcon(ToolIcon(icon));
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  // With tracking on, mouse moves arrive without a pressed button, and the event filter passes
  // them to this window.
  statusBar_->setMouseTracking(true);
  statusBar_->installEventFilter(this);
  auto* row = new QHBoxLayout(statusBar_);
  // A window narrower than the tools cuts them off on the right; it is not held wide.
  row->setSizeConstraint(QLayout::SetNoConstraint);
  statusBar_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  row->setContentsMargins(2, 1, 2, 1);
  row->setSpacing(1);
  // Enters a button in the row and in tools_, where Tool finds it. Without a focus policy, a click
  // leaves the keyboard focus where it was.
  auto add = [&](const std::string& name, QAbstractButton* b) {
    b->setObjectName(QString::fromStdString(name));
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    tools_[name] = b;
    return b;
  };
  auto toolButton = [&](const std::string& name) {
    auto* b = new QToolButton(statusBar_);
    b->setAutoRaise(true);
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(kStatusBarHeight - 2, kStatusBarHeight - 2);
    return static_cast<QToolButton*>(add(name, b));
  };
  QToolButton* raster = toolButton("SB_Raster");
  // This button shows a word whose length depends on the language, so the fixed width set by
  // toolButton is lifted at both ends; the height stays fixed.
  raster->setMinimumWidth(0);
  raster->setMaximumWidth(QWIDGETSIZE_MAX);
  raster->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  raster->setCheckable(true);
  raster->setChecked(true);
  QObject::connect(raster, &QToolButton::clicked, this, [this] { SB_RasterClick(); });
  // A button group is exclusive by default, so pressing one step releases the other.
  auto* sizes = new QButtonGroup(statusBar_);
  for (int size : kGridSizes) {
    QToolButton* b = toolButton(SizeButtonName(size));
    b->setText(QString::number(size));
    b->setCheckable(true);
    b->setChecked(size == 16);
    sizes->addButton(b);
    // clicked comes from the user and not from setChecked, so SyncGridButtons can press these
    // buttons without calling SetRaster.
    QObject::connect(b, &QToolButton::clicked, this, [this, size] { SetRaster(size); });
  }
  QToolButton* show = toolButton("SB_ZeichneRaster");
  show->setIcon(ToolIcon("grid-show"));
  show->setCheckable(true);
  QObject::connect(show, &QToolButton::clicked, this, [this] { SB_ZeichneRasterClick(); });
  QToolButton* color = toolButton("GridColorBtn");
  QObject::connect(color, &QToolButton::clicked, this, [this] { GridColorBtnClick(); });
  row->addSpacing(4);
  for (const TDesignTool& t : kDesignTools) {
    // Tag 0 with Align set is the first alignment button, which puts a gap between the move and
    // the alignment tools.
    if (t.Tag == 0 && t.Align) row->addSpacing(4);
    QToolButton* b = toolButton(t.Name);
    b->setIcon(ToolIcon(t.Icon));
    const int tag = t.Tag;
    if (t.Align) QObject::connect(b, &QToolButton::clicked, this, [this, tag] { ar_Links_BtnClick(tag); });
    else QObject::connect(b, &QToolButton::clicked, this, [this, tag] { SB_CursorClick(tag); });
  }
  row->addStretch(1);
  // Needs all the grid buttons in tools_. It replaces the pressed states set above with those that
  // fit GridSize and GridVisible.
  SyncGridButtons();

  timer1_ = new QTimer(this);
  // The cursor is looked at once a second, so a strip may stay open for up to a second after the
  // cursor has left it.
  timer1_->setInterval(1000);
  QObject::connect(timer1_, &QTimer::timeout, this, [this] { Timer1Timer(QCursor::pos()); });
  timer1_->start();

  tabBar_->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(tabBar_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The tabs have their menu only in the edit appearance.
    if (!EditAppearance()) return;
    FPopupPopup();
    TabMenu()->exec(tabBar_->mapToGlobal(at));
  });
}

// ---- grid and arrangement ----

void TFrontplatte::DesignToolDone() {
  // Grid and arrangement tools end here to redraw the shown design. If none is shown, the cast
  // gives null and nothing happens.
  if (TDesign* d = dynamic_cast<TDesign*>(shown_)) {
    d->update();
    d->RefreshTransparentElements();
  }
}

void TFrontplatte::SetRaster(int size) {
  GridSize = size;
  DesignToolDone();
}

// Switching snapping off sets the step to 1 and disables the size buttons but leaves their pressed
// state alone. With 8 pressed, off gives 1 and on again gives 8.
void TFrontplatte::SB_RasterClick() {
  const bool snapping = Tool("SB_Raster")->isChecked();
  for (int size : kGridSizes) Tool(SizeButtonName(size))->setEnabled(snapping);
  Tool("SB_ZeichneRaster")->setEnabled(snapping);
  if (!snapping) {
    GridSize = 1;
  } else {
    QAbstractButton* down = nullptr;
    for (int size : kGridSizes)
      if (Tool(SizeButtonName(size))->isChecked()) down = Tool(SizeButtonName(size));
    // Snapping switched on with no step chosen takes the usual one.
    if (!down) {
      down = Tool(SizeButtonName(16));
      down->setChecked(true);
    }
    // The step is read from the button's caption, so the size buttons must keep a plain number as
    // their text.
    GridSize = down->text().toInt();
  }
  DesignToolDone();
}

void TFrontplatte::SB_ZeichneRasterClick() {
  GridVisible = Tool("SB_ZeichneRaster")->isChecked();
  DesignToolDone();
}

void TFrontplatte::GridColorBtnClick() {
  GridColor = PickColor(GridColor);
  Tool("GridColorBtn")->setIcon(Swatch(GridColor));
  DesignToolDone();
}

// Moves the selection by one grid step: tag 1 with a step of 16 moves it 16 pixels to the left,
// and with snapping off it moves one pixel. Downwards is positive.
void TFrontplatte::SB_CursorClick(int tag) {
  const int g = GridSize;
  switch (tag) {
    case 1: MoveSelectionByGrid(-g, 0); break;
    case 2: MoveSelectionByGrid(0, -g); break;
    case 3: MoveSelectionByGrid(0, g); break;
    case 4: MoveSelectionByGrid(g, 0); break;
    default: return;
  }
  DesignToolDone();
}

// Serves all six alignment buttons, not just the left one; the tag tells AlignSelection which was
// pressed.
void TFrontplatte::ar_Links_BtnClick(int tag) {
  if (TDesign* d = dynamic_cast<TDesign*>(shown_)) d->AlignSelection(tag);
  DesignToolDone();
}

// The fields must be set before SyncGridButtons, which reads them to press the buttons.
void TFrontplatte::SetGridSettings(const TGridSettings& grid) {
  GridVisible = grid.Visible;
  GridColor = grid.Color;
  GridSize = grid.Size;
  SyncGridButtons();
  DesignToolDone();
}

IFrontPanel::TGridSettings TFrontplatte::GridSettings() const {
  TGridSettings grid;
  grid.Visible = GridVisible;
  grid.Color = GridColor;
  grid.Size = GridSize;
  return grid;
}

// A step of 4, 8, 16 or 32 presses its button with snapping on; any other step
// leaves every size button up and snapping off.
void TFrontplatte::SyncGridButtons() {
  bool known = false;
  QButtonGroup* group = Tool(SizeButtonName(16))->group();
  // An exclusive group refuses to release its pressed button. Were it left exclusive, a step of 5
  // after 16 would keep 16 pressed.
  group->setExclusive(false);
  for (int size : kGridSizes) {
    Tool(SizeButtonName(size))->setChecked(size == GridSize);
    known = known || size == GridSize;
  }
  group->setExclusive(true);
  // Snapping counts as on only if the step has a button, so a step of 1 shows it as off and
  // disables the size buttons.
  Tool("SB_Raster")->setChecked(known);
  for (int size : kGridSizes) Tool(SizeButtonName(size))->setEnabled(known);
  Tool("SB_ZeichneRaster")->setEnabled(known);
  Tool("SB_ZeichneRaster")->setChecked(GridVisible);
  Tool("GridColorBtn")->setIcon(Swatch(GridColor));
}

// ---- tool strip and status bar ----

void TFrontplatte::Timer1Timer(QPoint cursor) {
  // In mode 0 nothing folds: the tool strip gets its full height on every tick, and the status bar
  // too in the edit appearance.
  if (ToolbarMode == 0) {
    toolPanel_->setFixedHeight(kToolPanelHeight);
    if (EditAppearance()) statusBar_->setFixedHeight(kStatusBarHeight);
    return;
  }
  // The lowest five pixels count as outside. In the other modes this timer only folds the tool
  // strip and does not open it.
  const QRect strip = toolPanel_->rect().adjusted(0, 0, 0, -5);
  if (!strip.contains(toolPanel_->mapFromGlobal(cursor))) toolPanel_->setFixedHeight(kCollapsed);
  const QRect status = statusBar_->rect().adjusted(0, 0, 0, -5);
  statusBar_->setFixedHeight(status.contains(statusBar_->mapFromGlobal(cursor)) ? kStatusBarHeight : kCollapsed);
}

// ---- texts ----

void TFrontplatte::ApplyLanguage() {
  auto hint = [this](const char* name, const QString& text) { buttons_[name]->setToolTip(text); };
  hint("OpenBtn", Text("Einstellungen laden... (F3)", "Load setting... F3", "Charger réglages... F3"));
  hint("SaveBtn", Text("Einstellungen speichern... (F2)", "Save setting... F2", "Sauvegarder réglages... F2"));
  hint("PrintBtn",
       Text("Frontplatte drucken... (F5)", "Print front panel... F5", "Imprimer panneau de contrôle... F5"));
  hint("CopyBtn", Text("Frontplatte in Zwischenablage kopieren (F4)", "Copy front panel to clipboard F4",
                       "Copier panneau de contrôle dans presse-papiers F4"));
  // Three tooltips share this beginning, which gives "Konfiguration: Hardware... F6" in German.
  const QString config = Tr("Konfiguration") + QStringLiteral(": ");
  hint("InternalBtn", config + Tr("Anwendung") + QStringLiteral("..."));
  hint("HWBtn", config + Tr("Hardware") + QStringLiteral("... F6"));
  hint("DlgBtn", config + Tr("Frontplatte") + QStringLiteral("... F7"));
  hint("HintBtn", Text("Hinweistexte ein-/ausschalten (F8)", "Hints on/off F8", "Commentaires on/off F8"));
  hint("HelpBtn", Text("Hilfedokument anzeigen... (F1)", "Show help document... F1", "Montrer document d´aide... F1"));

  // The name must be one that BuildStatusBar registered, as Tool's result is not checked.
  auto tip = [this](const std::string& name, const QString& text) { Tool(name)->setToolTip(text); };
  Tool("SB_Raster")->setText(Text("Raster", "Grid", "Grille"));
  tip("SB_Raster", Text("Fangen ein/aus", "Capture on/off", "Capture on/off"));
  for (int size : kGridSizes) {
    const QString n = QString::number(size);
    tip(SizeButtonName(size), Text("Raster: ", "Grid: ", "Grille: ") + n + Text(" Pixel", " pixels", " pixels"));
  }
  tip("SB_ZeichneRaster", Text("Raster einblenden", "Show grid", "Montrer grille"));
  tip("GridColorBtn", Text("Rasterfarbe", "Grid colour", "Couleur grille"));
  tip("SB_Left", Text("Nach links verschieben", "Move left", "Déplacer à gauche"));
  tip("SB_Right", Text("Nach rechts verschieben", "Move right", "Déplacer à droite"));
  tip("SB_Up", Text("Nach oben verschieben", "Move up", "Déplacer en haut"));
  tip("SB_Down", Text("Nach unten verschieben", "Move down", "Déplacer en bas"));
  tip("ar_Links_Btn", Text("Links ausrichten", "Adjust left", "Ajuster à gauche"));
  tip("ar_Rechts_Btn", Text("Rechts ausrichten", "Adjust right", "Ajuster à droite"));
  tip("ar_Oben_Btn", Text("Oben ausrichten", "Adjust top", "Ajuster en haut"));
  tip("ar_Unten_Btn", Text("Unten ausrichten", "Adjust bottom", "Ajuster en bas"));
  tip("SpeedButton3", Text("Mittig ausrichten", "Adjust center", "Ajuster au centre"));
  tip("SpeedButton4", Text("Mittig ausrichten", "Adjust center", "Ajuster au centre"));
  // The menu holds texts in the old language. It is thrown away here, and TabMenu builds it anew
  // when it is next needed.
  if (tabMenu_) {
    delete tabMenu_;
    tabMenu_ = nullptr;
  }
}

// ---- the tabs' menu ----

QMenu* TFrontplatte::TabMenu() {
  // Built at the first call and then kept until ApplyLanguage deletes it.
  if (tabMenu_) return tabMenu_;
  tabMenu_ = new QMenu(this);
  auto item = [this](const char* name, const QString& text, auto action) {
    QAction* a = tabMenu_->addAction(text);
    // FPopupPopup finds the entries by this name, which stays the same in every language.
    a->setObjectName(QString::fromLatin1(name));
    // With the menu as context object, the connections end when the menu is deleted.
    QObject::connect(a, &QAction::triggered, tabMenu_, action);
  };
  item("Umbenennen", Tr("Eigenschaften") + QStringLiteral("..."), [this] { SetupBtnClick(); });
  tabMenu_->addSeparator();
  item("Nachlinks1", Text("Nach links setzen", "Move left", "Déplacer à gauche"), [this] { MovePanel(-1); });
  item("Nachrechts1", Text("Nach rechts setzen", "Move right", "Déplacer à droite"), [this] { MovePanel(1); });
  tabMenu_->addSeparator();
  item("NeueFrontplatte1",
       Text("Neue Frontplatte hinzufügen", "Add new front panel", "Ajouter nouveau panneau de contrôle"),
       [this] { NeueFrontplatte1Click(); });
  tabMenu_->addSeparator();
  item("Lschen1", Text("Frontplatte löschen", "Remove front panel", "Enlever panneau decontrôle"),
       [this] { Lschen1Click(); });
  return tabMenu_;
}

// Runs before the menu opens, since the tab or the number of tabs may have changed. The entries
// work on TabIndex: with three tabs, index 0 cannot go left and index 2 cannot go right.
void TFrontplatte::FPopupPopup() {
  for (QAction* a : TabMenu()->actions()) {
    if (a->objectName() == QLatin1String("Nachlinks1")) a->setEnabled(TabIndex > 0);
    if (a->objectName() == QLatin1String("Nachrechts1")) a->setEnabled(TabIndex < TabCount() - 1);
  }
}

}  // namespace panel
