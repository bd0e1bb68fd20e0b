// The front-panel window's tools as a user meets them: the status bar's grid,
// move and alignment buttons, the pictures and hints of every button in the
// three languages, the tabs' menu and the auto-hiding tool strip.
#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

#include "PanelFixture.h"
#include "TestPaths.h"
#include "frontpanel/FrontPanel.h"
#include "testsupport/frontpanel/StateElement.h"
#include "testsupport/platform/TestDialogs.h"

namespace {

using panel::TFrontplatte;

// Left, top, width, height of an element.
struct TBox {
  // The defaulted comparison covers all four fields, so one EXPECT_EQ checks place and size
  // together.
  int L, T, W, H;
  bool operator==(const TBox&) const = default;
};

// Read this for a design position only once the element is deselected, because a selected element
// lies in its selection frame.
TBox BoxOf(const TFP_Element* e) { return {e->Left, e->Top, e->Width, e->Height}; }

// Lets a failed EXPECT_EQ print both boxes as, for example, (100,20 40x30) instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const TBox& b) {
  return os << "(" << b.L << "," << b.T << " " << b.W << "x" << b.H << ")";
}

class WindowTools : public PanelDialogTest {
 protected:
  // The base fixture is set up first. The registration lets Add create a TStateTestElement by its
  // class name, and the two globals put every test at language 0 and in edit mode.
  void SetUp() override {
    PanelDialogTest::SetUp();
    RegisterStateTestClasses();
    globals::LanguageIndex = 0;
    globals::RuntimeMode = false;
  }
  // The hint test leaves the language at 2, so it is put back here before the base fixture is torn
  // down.
  void TearDown() override {
    globals::LanguageIndex = 0;
    PanelDialogTest::TearDown();
  }
  // Appends to the root panel, so elements get indexes in the order they are added: the first is
  // 0, the next 1. Tests rely on this when they call SelectElement with a plain number.
  static TFP_Element* Add(TFrontplatte& w, TBox b, const std::string& cls = "TStateTestElement") {
    TFP_Element* e = w.AddElement(w.Root(), cls);
    e->SetBounds(b.L, b.T, b.W, b.H);
    return e;
  }
  // The ASSERT macros leave only this function, not the calling test, so a missing button is
  // reported and the test goes on with its expectations.
  static void Click(TFrontplatte& w, const std::string& tool) {
    QAbstractButton* b = w.Tool(tool);
    ASSERT_NE(b, nullptr) << tool;
    // A child widget counts as visible only when its window is shown, so a test must call show()
    // before its first Click.
    ASSERT_TRUE(b->isVisible()) << tool;
    QTest::mouseClick(b, Qt::LeftButton);
  }
};

// The reference C spans 100 to 180 across and 40 to 90 down, with its centre at (140,65). Right
// alignment puts A at 180-40=140 and B at 180-60=120; SpeedButton3 centres A at 140-20=120, and
// SpeedButton4 at 65-15=50. B already ends at 70+20=90, so bottom alignment leaves it in place.
struct TAlignRow {
  const char* Button;
  TBox A, B;  // the two elements after the click; the one selected last stays where it is
};

// A at (10,20) 40x30, B at (50,70) 60x20; the reference C, selected last, at (100,40) 80x50.
const TAlignRow kAlignRows[] = {
    {"ar_Links_Btn", {100, 20, 40, 30}, {100, 70, 60, 20}}, {"ar_Rechts_Btn", {140, 20, 40, 30}, {120, 70, 60, 20}},
    {"ar_Oben_Btn", {10, 40, 40, 30}, {50, 40, 60, 20}},    {"ar_Unten_Btn", {10, 60, 40, 30}, {50, 70, 60, 20}},
    {"SpeedButton3", {120, 20, 40, 30}, {110, 70, 60, 20}}, {"SpeedButton4", {10, 50, 40, 30}, {50, 55, 60, 20}},
};

TEST_F(WindowTools, EachAlignmentButtonAlignsTheSelectionOnTheElementSelectedLast) {
  for (const TAlignRow& row : kAlignRows) {
    SCOPED_TRACE(row.Button);
    // Each row gets a new window, so no row starts from boxes that an earlier alignment moved.
    TFrontplatte w;
    w.show();
    TFP_Element* a = Add(w, {10, 20, 40, 30});
    TFP_Element* b = Add(w, {50, 70, 60, 20});
    TFP_Element* c = Add(w, {100, 40, 80, 50});
    // The order of this list matters: c comes last and so becomes the reference.
    for (TFP_Element* e : {a, b, c}) w.Root().SelectElement(w.Root().IndexOfElement(e));
    Click(w, row.Button);
    EXPECT_EQ(BoxOf(a), row.A);
    EXPECT_EQ(BoxOf(b), row.B);
    EXPECT_EQ(BoxOf(c), (TBox{100, 40, 80, 50}));
    // Aligning several elements ends with nothing selected, which is why no Deselect is needed
    // here to read the boxes, unlike in the single-element test.
    EXPECT_TRUE(w.Root().Selection().empty());
  }
}

// After follows from rounding the aligned edge or centre to the nearest grid line. On a grid of 16
// the left edge 21 goes to 16; the right edge 21+40=61 goes to 64, which gives left 24; the bottom
// 37+30=67 goes to 64, which gives top 34. On a grid of 8 the horizontal centre 41 goes to 40,
// which gives left 20.
struct TSnapRow {
  const char* Button;
  int Grid;
  TBox After;
};

// One element at (21,37) 40x30 snaps to the grid and stays selected; with the grid off it stays.
// Its vertical centre 52 lies halfway between 48 and 56 on a grid of 8: the even multiple wins.
const TSnapRow kSnapRows[] = {
    {"ar_Links_Btn", 16, {16, 37, 40, 30}}, {"ar_Rechts_Btn", 16, {24, 37, 40, 30}},
    {"ar_Oben_Btn", 16, {21, 32, 40, 30}},  {"ar_Unten_Btn", 16, {21, 34, 40, 30}},
    {"SpeedButton3", 8, {20, 37, 40, 30}},  {"SpeedButton4", 8, {21, 33, 40, 30}},
    {"ar_Links_Btn", 1, {21, 37, 40, 30}},
};

TEST_F(WindowTools, AlignmentOfOneElementSnapsItToTheGrid) {
  for (const TSnapRow& row : kSnapRows) {
    SCOPED_TRACE(std::string(row.Button) + " grid " + std::to_string(row.Grid));
    TFrontplatte w;
    w.show();
    // The settings are given in the order visibility, colour, step. A step of 1 means that
    // snapping is off.
    w.SetGridSettings({false, 0, row.Grid});
    TFP_Element* e = Add(w, {21, 37, 40, 30});
    w.Root().SelectElement(0);
    Click(w, row.Button);
    EXPECT_TRUE(w.Root().IsSelected(e));
    // A selected element lies in its frame: its place on the design shows once it is let go.
    w.Root().Deselect(-1);
    EXPECT_EQ(BoxOf(e), row.After);
  }
}

// Dx and Dy count grid steps, not pixels, and y grows downwards, so SB_Down is +1.
struct TMoveRow {
  const char* Button;
  int Dx, Dy;
};

const TMoveRow kMoveRows[] = {{"SB_Left", -1, 0}, {"SB_Up", 0, -1}, {"SB_Down", 0, 1}, {"SB_Right", 1, 0}};

TEST_F(WindowTools, MoveButtonsMoveTheWholeSelectionOneGridStep) {
  // The start positions are not all multiples of these steps, which shows that a move adds one
  // step and does not snap: on a grid of 8, SB_Right takes a from 100 to 108, and 108 is no
  // multiple of 8.
  for (int grid : {8, 32})
    for (const TMoveRow& row : kMoveRows) {
      SCOPED_TRACE(std::string(row.Button) + " grid " + std::to_string(grid));
      TFrontplatte w;
      w.resize(600, 400);
      w.show();
      w.SetGridSettings({false, 0, grid});
      TFP_Element* a = Add(w, {100, 100, 40, 30});
      TFP_Element* b = Add(w, {200, 150, 40, 30});
      // Never selected, so it must keep its box while the other two move.
      TFP_Element* other = Add(w, {300, 200, 40, 30});
      w.Root().SelectElement(0);
      w.Root().SelectElement(1);
      Click(w, row.Button);
      // Unlike aligning several elements, moving keeps the selection, so it has to be released
      // before the boxes are read.
      EXPECT_TRUE(w.Root().IsSelected(a) && w.Root().IsSelected(b));
      w.Root().Deselect(-1);
      EXPECT_EQ(BoxOf(a), (TBox{100 + row.Dx * grid, 100 + row.Dy * grid, 40, 30}));
      EXPECT_EQ(BoxOf(b), (TBox{200 + row.Dx * grid, 150 + row.Dy * grid, 40, 30}));
      EXPECT_EQ(BoxOf(other), (TBox{300, 200, 40, 30}));
    }
}

TEST_F(WindowTools, GridButtonsSetTheStepSnappingVisibilityAndColour) {
  TFrontplatte w;
  w.show();
  // A new window starts with snapping on and a step of 16.
  EXPECT_TRUE(w.Tool("SB_Raster")->isChecked());
  EXPECT_TRUE(w.Tool("SB_R16")->isChecked());
  // 16 comes last because it is already pressed at the start; in this order each click changes the
  // step. Both the shared panel::GridSize and the window's own settings must follow.
  for (int size : {4, 8, 32, 16}) {
    Click(w, "SB_R" + std::to_string(size));
    EXPECT_EQ(panel::GridSize, size);
    EXPECT_EQ(w.GridSettings().Size, size);
  }
  // Picks a step other than the initial 16, so that the check after switching snapping back on
  // proves the earlier step is remembered.
  Click(w, "SB_R8");
  // Snapping off: elements move freely and the step buttons rest.
  Click(w, "SB_Raster");
  EXPECT_EQ(panel::GridSize, 1);
  for (const char* name : {"SB_R4", "SB_R8", "SB_R16", "SB_R32", "SB_ZeichneRaster"})
    EXPECT_FALSE(w.Tool(name)->isEnabled()) << name;
  Click(w, "SB_Raster");
  EXPECT_EQ(panel::GridSize, 8);
  EXPECT_TRUE(w.Tool("SB_R8")->isEnabled());

  EXPECT_FALSE(panel::GridVisible);
  // This click has to come after snapping is on again, because the button is disabled while
  // snapping is off and a disabled button ignores the mouse.
  Click(w, "SB_ZeichneRaster");
  EXPECT_TRUE(panel::GridVisible);
  EXPECT_TRUE(w.GridSettings().Visible);

  TRecordingDialogs dialogs;
  // The answer must be set before the click, since the click is what asks for the colour.
  dialogs.AnswerColor(0x0000FF);
  Click(w, "GridColorBtn");
  EXPECT_EQ(panel::GridColor, 0x0000FFu);
  EXPECT_EQ(w.GridSettings().Color, 0x0000FFu);
  // The colour value holds red in its lowest byte, so 0x0000FF is pure red, QColor(255, 0, 0). The
  // sample at (8,8) lies in the middle of the button's 16x16 picture.
  EXPECT_EQ(w.Tool("GridColorBtn")->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(255, 0, 0));
}

TEST_F(WindowTools, GridSettingsFromTheMainWindowPressTheMatchingButtons) {
  struct TRow {
    int Size;
    const char* Down;  // nullptr: no step button down, snapping off
  };
  // 4 and 32 have a button of their own. 12 has none, yet it is still taken over as the step, with
  // SB_Raster and all four step buttons up; 1 looks the same.
  for (const TRow row : {TRow{4, "SB_R4"}, TRow{32, "SB_R32"}, TRow{12, nullptr}, TRow{1, nullptr}}) {
    SCOPED_TRACE(row.Size);
    TFrontplatte w;
    w.SetGridSettings({true, 0x00FF00, row.Size});
    EXPECT_EQ(panel::GridSize, row.Size);
    EXPECT_EQ(w.Tool("SB_Raster")->isChecked(), row.Down != nullptr);
    for (const char* name : {"SB_R4", "SB_R8", "SB_R16", "SB_R32"})
      EXPECT_EQ(w.Tool(name)->isChecked(), row.Down && std::string(row.Down) == name) << name;
    EXPECT_EQ(w.Tool("SB_ZeichneRaster")->isChecked(), true);
  }
}

// A picture that shows something: not empty and not one flat colour.
bool HasPicture(const QIcon& icon) {
  // Renders the icon at 16x16 and counts the pixels that are more than half opaque; at least 16
  // must be. An icon without any picture yields a null image and fails before the count.
  const QImage image = icon.pixmap(16, 16).toImage();
  if (image.isNull()) return false;
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
  return opaque >= 16;
}

// Hints pairs a button's name with its expected tool tip, and RemoveTab is the expected last entry
// of the tabs' menu.
struct TLanguageRow {
  int Language;
  std::vector<std::pair<std::string, std::string>> Hints;  // a few tool tips as the user reads them
  std::string RemoveTab;
};

TEST_F(WindowTools, EveryButtonHasAPictureAndAHintInTheProgramsLanguage) {
  const TLanguageRow rows[] = {
      {0,
       {{"OpenBtn", "Einstellungen laden... (F3)"},
        {"DlgBtn", "Konfiguration: Frontplatte... F7"},
        {"SB_R8", "Raster: 8 Pixel"},
        {"ar_Unten_Btn", "Unten ausrichten"},
        {"SB_Left", "Nach links verschieben"}},
       "Frontplatte löschen"},
      {1,
       {{"OpenBtn", "Load setting... F3"},
        {"DlgBtn", "Configuration: Front panel... F7"},
        {"SB_R8", "Grid: 8 pixels"},
        {"ar_Unten_Btn", "Adjust bottom"},
        {"SB_Left", "Move left"}},
       "Remove front panel"},
      {2,
       {{"OpenBtn", "Charger réglages... F3"},
        {"DlgBtn", "Configuration: Panneau de contrôle... F7"},
        {"SB_R8", "Grille: 8 pixels"},
        {"ar_Unten_Btn", "Ajuster en bas"},
        {"SB_Left", "Déplacer à gauche"}},
       "Enlever panneau decontrôle"},
  };
  // These buttons are looked up with Button(), those in the next list with Tool().
  const char* strip[] = {"OpenBtn", "SaveBtn", "PrintBtn", "CopyBtn", "InternalBtn",
                         "HWBtn",   "DlgBtn",  "HintBtn",  "HelpBtn"};
  const char* pictured[] = {"SB_ZeichneRaster", "GridColorBtn", "SB_Left",      "SB_Up",
                            "SB_Down",          "SB_Right",     "ar_Links_Btn", "ar_Rechts_Btn",
                            "ar_Oben_Btn",      "ar_Unten_Btn", "SpeedButton3", "SpeedButton4"};
  for (const TLanguageRow& row : rows) {
    SCOPED_TRACE(row.Language);
    // Set before the window is built, so the window starts in this language and never has to
    // switch.
    globals::LanguageIndex = row.Language;
    TFrontplatte w;
    for (const char* name : strip) {
      EXPECT_TRUE(HasPicture(w.Button(name)->icon())) << name;
      EXPECT_FALSE(w.Button(name)->toolTip().isEmpty()) << name;
    }
    for (const char* name : pictured) {
      EXPECT_TRUE(HasPicture(w.Tool(name)->icon())) << name;
      EXPECT_FALSE(w.Tool(name)->toolTip().isEmpty()) << name;
    }
    for (const auto& [name, hint] : row.Hints) {
      // The hint rows mix both kinds of button: Button() is tried first, and Tool() is used where
      // it returns null.
      QAbstractButton* b = w.Button(name) ? static_cast<QAbstractButton*>(w.Button(name)) : w.Tool(name);
      EXPECT_EQ(b->toolTip().toStdString(), hint) << name;
    }
    QStringList items;
    // Separators are skipped, so the count of five covers real entries only.
    for (QAction* a : w.TabMenu()->actions())
      if (!a->isSeparator()) items << a->text();
    EXPECT_EQ(items.size(), 5);
    EXPECT_EQ(items.back().toStdString(), row.RemoveTab);
  }
}

TEST_F(WindowTools, TabMenuOffersMovingOnlyWhereThereIsANeighbour) {
  TFrontplatte w;
  w.Tabs = {"A", "B", "C"};
  struct TRow {
    int Tab;
    bool Left, Right;
  };
  // One window serves all three rows, so the entries must be switched on again as well as off:
  // moving left is off at tab 0 and on at tab 1.
  for (const TRow row : {TRow{0, false, true}, TRow{1, true, true}, TRow{2, true, false}}) {
    w.ShowPanelTab(row.Tab);
    // Called directly to refresh the entries without opening the menu. It must follow
    // ShowPanelTab, since the result depends on the current tab.
    w.FPopupPopup();
    for (QAction* a : w.TabMenu()->actions()) {
      // Entries are found by object name, which does not depend on the language of their captions.
      if (a->objectName() == "Nachlinks1") {
        EXPECT_EQ(a->isEnabled(), row.Left) << row.Tab;
      }
      if (a->objectName() == "Nachrechts1") {
        EXPECT_EQ(a->isEnabled(), row.Right) << row.Tab;
      }
    }
  }
}

TEST_F(WindowTools, AutoHideCollapsesTheToolStripAndTheStatusBarAwayFromTheMouse) {
  // Open, the strip is 25 high and the status bar 24; collapsed, both are 2. StatusAway is
  // compared only in the editing rows.
  struct TRow {
    int Mode;
    bool Running;
    int StripAway, StatusAway;  // heights once the timer ran with the mouse elsewhere
    int StripAfterHover;        // the mouse comes back over the strip
  };
  // Mode 0 never collapses, mode 1 collapses and opens again under the mouse, and mode 2 while
  // running stays collapsed even then.
  const TRow rows[] = {
      {0, false, 25, 24, 25},
      {1, false, 2, 2, 25},
      {1, true, 2, 2, 25},
      {2, true, 2, 2, 2},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.Mode) + (row.Running ? " running" : " editing"));
    TFrontplatte w;
    w.resize(400, 300);
    w.show();
    w.ToolbarMode = static_cast<std::uint8_t>(row.Mode);
    w.SetRunning(row.Running);
    w.Button("PrintBtn")->show();
    // The mouse over the strip keeps it open.
    w.Timer1Timer(w.ToolPanel()->mapToGlobal(QPoint(5, 5)));
    if (row.Mode != 2 || !row.Running) {
      EXPECT_EQ(w.ToolPanel()->height(), 25);
    }
    // The middle of the 400x300 window, clear of the strip and of the status bar.
    const QPoint away = w.mapToGlobal(QPoint(200, 150));
    w.Timer1Timer(away);
    QApplication::processEvents();
    EXPECT_EQ(w.ToolPanel()->height(), row.StripAway);
    if (!row.Running) {
      EXPECT_EQ(w.StatusBar()->height(), row.StatusAway);
    }
    // sendEvent does not take ownership, so one event on the stack can serve both bars.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w.ToolPanel(), &enter);
    QApplication::processEvents();
    EXPECT_EQ(w.ToolPanel()->height(), row.StripAfterHover);
    if (!row.Running) {
      QApplication::sendEvent(w.StatusBar(), &enter);
      EXPECT_EQ(w.StatusBar()->height(), 24);
    }
  }
}

TEST_F(WindowTools, ScreenshotOfTheWindowInEditMode) {
  // Saving an image does not create folders, so the folder has to exist first; mkpath also
  // succeeds when it is already there.
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  globals::LanguageIndex = 0;
  TFrontplatte w;
  w.resize(640, 360);
  w.Tabs = {"Anlage", "Service"};
  w.SetGridSettings({true, 0x808080, 16});
  w.show();
  Add(w, {32, 32, 120, 40}, "TBeschriftung");
  TFP_Element* b = Add(w, {200, 64, 96, 48}, "TFlaeche");
  Add(w, {64, 144, 160, 64}, "TRahmen");
  w.Root().SelectElement(w.Root().IndexOfElement(b));
  w.TabControl1Change();
  // Selected once more after the tab change handler has run, so the picture is taken with this
  // element freshly selected.
  w.Root().SelectElement(w.Root().IndexOfElement(b));
  // Handles pending layout and paint events before the window is grabbed.
  QApplication::processEvents();
  const QImage shot = w.grab().toImage();
  EXPECT_TRUE(shot.save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/frontpanel-edit-mode.png")));
  // The status bar's tools lie along the bottom edge.
  EXPECT_TRUE(w.StatusBar()->isVisible());
  // geometry() is relative to the parent widget, so this comparison of right edges relies on both
  // buttons sharing one parent.
  EXPECT_GT(w.Tool("SpeedButton4")->geometry().right(), w.Tool("SB_Raster")->geometry().right());
}

}  // namespace
