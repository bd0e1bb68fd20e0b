// The front-panel window: its block of project files, the edit and run
// appearances, keys, tabs, settings files, copying and printing.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <sstream>

#include "PanelFixture.h"
#include "TestPaths.h"
#include "core/PanelServices.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_Preview.h"
#include "core/ui/DLG_PropSheet.h"
#include "core/ui/PrintService.h"
#include "frontpanel/FP_Decorations.h"
#include "frontpanel/FrontPanel.h"
#include "platform/Clipboard.h"
#include "platform/GraphicsQt.h"
#include "platform/IniFiles.h"
#include "testsupport/frontpanel/StateElement.h"
#include "testsupport/platform/FileBytes.h"
#include "testsupport/platform/PeakMemory.h"
#include "testsupport/platform/SwappedPipe.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/ThreadTime.h"

namespace {

using panel::TBorderStyle;
using panel::TFrontplatte;

class FrontPanelWindow : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    RegisterStateTestClasses();
    globals::LanguageIndex = 0;
    globals::ProjectFileName.clear();
    globals::RuntimeMode = false;
  }
  void TearDown() override {
    globals::RuntimeMode = false;
    globals::ProjectFileName.clear();
    PanelTest::TearDown();
  }
  // A switch-like element on the root, named as its component would name it.
  TStateTestElement* AddState(TFrontplatte& w, const std::string& name, int panel = 0) {
    auto* e = static_cast<TStateTestElement*>(w.AddElement(w.Root(), "TStateTestElement"));
    e->Designation = name;
    e->SetFrontplattenNR(panel);
    return e;
  }
  static std::string Block(TFrontplatte& w) {
    return Written([&](TStream& s, TWriter& wr) { w.WriteToStream(s, wr); });
  }
};

// The window block as an older program wrote it, up to field 23.
TBytes BlockUpToColor(const std::string& title) {
  TBytes b;
  b.I16(5).I16(6).I16(500).I16(300);
  b.Short(title, 50);
  return b;
}

TEST_F(FrontPanelWindow, BlockOfVersionTwoGivesTheOldDefaults) {
  TFrontplatte w;
  w.AllowPrint = w.AllowCopy = w.AllowLoad = true;
  w.Tabs = {"A", "B"};
  ReadBytes(BlockUpToColor("Anlage").s, [&](TStream& s, TReader& r) { w.ReadFromStream(s, r, 2); });
  EXPECT_EQ(w.Caption(), "Anlage");
  EXPECT_EQ(w.Tabs, std::vector<std::string>{"Frontplatte 1"});
  EXPECT_EQ(w.TabIndex, 0);
  EXPECT_TRUE(w.Resizable);
  EXPECT_TRUE(w.Remember);
  EXPECT_TRUE(w.HintsOn);
  for (bool option : {w.AllowLoad, w.AllowSave, w.AllowPanelDialog, w.AllowHardwareDialog, w.AllowHintToggle,
                      w.AllowPrint, w.AllowCopy, w.AllowHelp, w.SmallTitleBar, w.AllowConfigDialog})
    EXPECT_FALSE(option);
  EXPECT_EQ(w.PanelColor, 14215660u);
  EXPECT_EQ(w.WindowWidth, 500);
}

TEST_F(FrontPanelWindow, BlockOfVersion44RoundTripsByteForByte) {
  TBytes b = BlockUpToColor("Anlage");
  // Stale characters after the title's length stay as they were.
  b.s[1 + 8 + 7] = 'Q';
  b.Int(2).Str("Bedienung").Str("Service").Int(1);
  for (bool f : {true, false, true, false, false, true, true}) b.Bool(f);
  b.Str("hilfe.pdf").Bool(true).Bool(false).Bool(true).Bool(true).Str("").Bool(false).U32(0x00C0FFEE);
  b.Bool(true).Int(3).Int(4).Int(5).Int(6).Int(120);
  b.Raw({0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xFE, 0x3F});  // 0.75
  b.Str("Kopf").Bool(false).Bool(true).Bool(false).Int(-1).Int(1).Int(2).Str("eins").Str("zwei").Int(1);
  b.Str("C:\\Prog\\KXWebServer10.exe").Int(1).Int(7).Int(2).Bool(true);
  TFrontplatte w;
  ReadBytes(b.s, [&](TStream& s, TReader& r) { w.ReadFromStream(s, r, 44); });
  EXPECT_EQ(w.Tabs, (std::vector<std::string>{"Bedienung", "Service"}));
  EXPECT_EQ(w.PanelColor, 0x00C0FFEEu);
  EXPECT_EQ(w.Comments, (std::vector<std::string>{"eins", "zwei"}));
  EXPECT_EQ(w.WindowState, 2);
  EXPECT_TRUE(w.FullScreen);
  EXPECT_EQ(Block(w), b.s);
}

TEST_F(FrontPanelWindow, BlockGatesAndTheTitleCut) {
  TFrontplatte w;
  w.Title.SetText(std::string(60, 'T'));
  w.Zoom = 150;
  w.ToolbarMode = 2;
  w.WindowState = 2;
  const std::string bytes = Block(w);
  TFrontplatte back;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { back.ReadFromStream(s, r, 44); });
  EXPECT_EQ(back.Caption(), std::string(50, 'T'));
  EXPECT_EQ(back.Zoom, 150);
  // Version 39 stops after field 23: print, toolbar, web and window fields stay as they were.
  TFrontplatte old;
  old.Zoom = 77;
  old.ToolbarMode = 1;
  old.AllowConfigDialog = true;
  TBytes b = BlockUpToColor("Alt");
  b.Int(1).Str("P").Int(0);
  for (int i = 0; i < 7; ++i) b.Bool(false);
  b.Str("").Bool(true).Bool(false).Bool(true).Bool(true).Str("").Bool(false).U32(255);
  ReadBytes(b.s, [&](TStream& s, TReader& r) { old.ReadFromStream(s, r, 39); });
  EXPECT_EQ(old.Zoom, 77);
  EXPECT_EQ(old.ToolbarMode, 1);
  EXPECT_FALSE(old.AllowConfigDialog);
  EXPECT_EQ(old.PanelColor, 255u);
}

TEST_F(FrontPanelWindow, AppearanceFollowsTheOptions) {
  const struct {
    const char* name;
    bool running, resizable, small, fullScreen, allowSave, allowPrint;
    TBorderStyle style;
    bool save, print, dlg, status;
  } cases[] = {
      {"edit", false, false, false, false, true, false, TBorderStyle::Sizeable, false, true, true, true},
      {"edit small", false, false, true, false, true, false, TBorderStyle::SizeToolWin, false, true, true, true},
      {"run fixed", true, false, false, false, true, false, TBorderStyle::Single, true, false, false, false},
      {"run resizable", true, true, false, false, false, true, TBorderStyle::Sizeable, false, true, false, false},
      {"run small", true, false, true, false, false, false, TBorderStyle::ToolWindow, false, false, false, false},
      {"run small resizable", true, true, true, false, false, false, TBorderStyle::SizeToolWin, false, false, false,
       false},
      {"run full screen", true, true, true, true, false, false, TBorderStyle::None, false, false, false, false},
      {"edit full screen", false, false, false, true, false, false, TBorderStyle::Sizeable, false, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFrontplatte w;
    w.Resizable = c.resizable;
    w.SmallTitleBar = c.small;
    w.FullScreen = c.fullScreen;
    w.AllowSave = c.allowSave;
    w.AllowPrint = c.allowPrint;
    w.AllowPanelDialog = false;
    w.SetRunning(c.running);
    EXPECT_EQ(w.BorderStyle(), c.style);
    EXPECT_EQ(w.ButtonShown("SaveBtn"), c.save);
    EXPECT_EQ(w.ButtonShown("PrintBtn"), c.print);
    EXPECT_EQ(w.ButtonShown("DlgBtn"), c.dlg);
    EXPECT_EQ(!w.StatusBar()->isHidden(), c.status);
    EXPECT_EQ(w.Root().isEditing(), !c.running);
  }
}

TEST_F(FrontPanelWindow, KeysReachTheMainWindowAndTheElements) {
  TRecordingDialogs dialogs;
  TFrontplatte w;
  int stops = 0, starts = 0;
  w.OnStopRequest = [&] { ++stops; };
  w.OnStartRequest = [&] { ++starts; };
  w.FormKeyDown(27, 0);
  w.FormKeyDown(120, 0);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(starts, 1);
  // F2 at run time does nothing while saving is not allowed, and asks for a file when it is.
  w.AllowSave = false;
  w.SetRunning(true);
  w.FormKeyDown(113, 0);
  EXPECT_TRUE(dialogs.Requests.empty());
  w.AllowSave = true;
  w.SetRunning(true);
  w.FormKeyDown(113, 0);
  ASSERT_EQ(dialogs.Requests.size(), 1u);
  EXPECT_EQ(dialogs.Last().Kind, TDialogKind::SaveFile);
  EXPECT_EQ(dialogs.Last().Value, "Neues_Projekt.EST");
  // In the edit appearance the arrows move the selection a grid step, with Ctrl one pixel.
  w.SetRunning(false);
  w.Root().SetSize(400, 300);
  TFP_Element* e = w.AddElement(w.Root(), "TRahmen");
  e->SetBounds(64, 64, 40, 40);
  w.Root().SelectElement(0);
  w.FormKeyDown(39, 0);
  w.FormKeyDown(40, 4);
  w.Root().Deselect(-1);
  EXPECT_EQ(e->Left, 80);
  EXPECT_EQ(e->Top, 65);
  EXPECT_EQ(panel::GridSize, 16);
}

TEST_F(FrontPanelWindow, HintGoesWhenTheMouseLeavesTheWindow) {
  TFrontplatte w;
  w.show();
  w.ShowHintMessage("Schalter\rAus", {40, 60});
  ASSERT_TRUE(w.HintShown());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&w, &leave);
  EXPECT_FALSE(w.HintShown());
}

TEST_F(FrontPanelWindow, TabsAreAddedDeletedAndMovedWithTheirElements) {
  TRecordingDialogs dialogs;
  TFrontplatte w;
  auto* a = AddState(w, "A", 0);
  w.AddPanelTab("Zwei");
  w.AddPanelTab("Drei");
  auto* c = AddState(w, "C", 2);
  // A new panel takes the selection and is shown.
  w.Root().SelectElement(w.Root().IndexOfElement(a));
  w.NeueFrontplatte1Click();
  EXPECT_EQ(w.TabCount(), 4);
  EXPECT_EQ(w.Tabs.back(), "Frontplatte 4");
  EXPECT_EQ(w.ActivePanel(), 3);
  EXPECT_EQ(a->FrontplattenNR, 3);
  EXPECT_TRUE(w.Root().Selection().empty());
  // A panel with elements is not deleted.
  w.ShowPanelTab(2);
  w.Lschen1Click();
  EXPECT_EQ(w.TabCount(), 4);
  ASSERT_EQ(dialogs.Requests.size(), 1u);
  EXPECT_EQ(dialogs.Last().Caption, "Frontplatte löschen");
  // Deleting an empty middle panel renumbers the ones above and keeps the index.
  w.ShowPanelTab(1);
  w.Lschen1Click();
  EXPECT_EQ(w.Tabs, (std::vector<std::string>{"Frontplatte 1", "Drei", "Frontplatte 4"}));
  EXPECT_EQ(w.ActivePanel(), 1);
  EXPECT_EQ(c->FrontplattenNR, 1);
  EXPECT_EQ(a->FrontplattenNR, 2);
  // Moving exchanges the numbers of exactly the elements on the two panels and the names.
  w.MovePanel(+1);
  EXPECT_EQ(w.Tabs, (std::vector<std::string>{"Frontplatte 1", "Frontplatte 4", "Drei"}));
  EXPECT_EQ(w.ActivePanel(), 2);
  EXPECT_EQ(c->FrontplattenNR, 2);
  EXPECT_EQ(a->FrontplattenNR, 1);
  w.MovePanel(+1);
  EXPECT_EQ(w.ActivePanel(), 2);
  // The activation message selects a panel; one outside the tabs is ignored.
  w.wm_FPActivate(1);
  EXPECT_EQ(w.ActivePanel(), 0);
  w.wm_FPActivate(9);
  EXPECT_EQ(w.ActivePanel(), 0);
  EXPECT_EQ(w.TabBar()->count(), 3);
}

// An element on the last panel a window can have makes every tab up to it, as a
// project read does; a new project takes them away again. Each step hands the strip
// its list and lays the tabs out once, never once per tab: laid out again for every
// tab, the tabs took seconds, and so did the list copied for every tab while the strip
// was still hidden and laid nothing out.
TEST_F(FrontPanelWindow, ThousandsOfTabsAreMadeAndTakenAwayAtOnce) {
  TFrontplatte w;
  w.resize(640, 300);
  w.show();
  auto& tabs = *w.TabBar();
  const int last = kMaxFrontPanels - 2;
  ASSERT_FALSE(tabs.isVisible());
  const int layoutsBefore = tabs.Layouts();
  const int updatesBefore = tabs.ListUpdates();
  const TThreadTimer making;
  AddState(w, "A", last);
  w.CheckPanelNumbers();
  const double made = making.Seconds();
  EXPECT_EQ(tabs.ListUpdates() - updatesBefore, 1);
  EXPECT_EQ(tabs.Layouts() - layoutsBefore, 1);
  ASSERT_EQ(tabs.count(), last + 1);
  EXPECT_EQ(tabs.tabText(0), "Frontplatte 1");
  EXPECT_EQ(tabs.tabText(last), "Frontplatte 4094");
  // The panel of the element is shown, its tab selected and wholly in view, left of the arrows.
  EXPECT_EQ(w.ActivePanel(), last);
  EXPECT_EQ(tabs.currentIndex(), last);
  EXPECT_TRUE(tabs.isVisible());
  auto* back = tabs.findChildren<QToolButton*>().value(0);
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->isVisible());
  EXPECT_GE(tabs.tabRect(last).left(), 0);
  EXPECT_LT(tabs.tabRect(last).right(), back->x());
  // The tabs before it are brought into view with the arrow and chosen with a click.
  const QPoint leftEdge(1, tabs.tabRect(last).center().y());
  const int firstInView = tabs.tabAt(leftEdge);
  QTest::mouseClick(back, Qt::LeftButton);
  QTest::mouseClick(back, Qt::LeftButton);
  const int shown = tabs.tabAt(leftEdge);
  EXPECT_LT(shown, firstInView);
  EXPECT_GE(tabs.tabRect(shown).left(), 0);
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(shown).center());
  EXPECT_EQ(w.ActivePanel(), shown);
  EXPECT_EQ(tabs.currentIndex(), shown);
  // Scrolling and choosing move the strip over the tabs as they are laid out.
  const int layoutsShown = tabs.Layouts();
  EXPECT_EQ(layoutsShown - layoutsBefore, 1);
  const int updatesShown = tabs.ListUpdates();
  EXPECT_EQ(updatesShown - updatesBefore, 1);
  const TThreadTimer clearing;
  w.NewProject();
  const double cleared = clearing.Seconds();
  EXPECT_EQ(tabs.count(), 1);
  EXPECT_EQ(w.ActivePanel(), 0);
  EXPECT_FALSE(tabs.isVisible());
  EXPECT_EQ(tabs.ListUpdates() - updatesShown, 1);
  EXPECT_EQ(tabs.Layouts() - layoutsShown, 1);
  // Hang guards: either takes some milliseconds.
  EXPECT_LT(made, 3.0);
  EXPECT_LT(cleared, 3.0);
}

class SettingsFiles : public FrontPanelWindow {
 protected:
  TTempDir dir;
};

TEST_F(SettingsFiles, SavedFileLoadsBackAndAMismatchIsAsked) {
  TRecordingDialogs dialogs;
  TFrontplatte w;
  w.Root().Designation = "FP";
  auto* s1 = AddState(w, "S1");
  auto* s2 = AddState(w, "S2");
  s1->On = true;
  s2->Value = 5;
  globals::ProjectFileName = (dir / "anlage.prj").string();
  w.AllowSave = true;
  w.SetRunning(true);
  const std::string file = (dir / "a.EST").string();
  // Sections of another program are dropped.
  WriteBytes(file, "[Fremd]\nx=1\n");
  dialogs.AnswerValue(file);
  w.SaveBtnClick();
  TIniFile saved(file);
  EXPECT_EQ(saved.ReadString("Korvix", "Project", "ERROR"), "ANLAGE");
  EXPECT_FALSE(saved.SectionExists("Fremd"));
  EXPECT_TRUE(saved.ReadBool("MainModul.FP.S1", "Status", false));

  // A section of an element that no longer exists: the question, then the advice.
  WriteBytes(file, FileBytes(file) + "[MainModul.FP.GONE]\nStatus=1\n");
  const struct {
    const char* name;
    int answer;
    bool fromWeb, loaded;
    std::vector<std::string> captions;
  } cases[] = {{"no", mrNo, false, false, {"Warnung"}},
               {"yes", mrYes, false, true, {"Warnung", "Hinweis"}},
               {"from the web", mrYes, true, false, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.Requests.clear();
    s1->ResetToDefault();
    s2->ResetToDefault();
    if (!c.fromWeb) dialogs.Answer(c.answer);
    EXPECT_EQ(w.LoadSettingsFile(file, c.fromWeb), c.loaded);
    EXPECT_EQ(s1->On, c.loaded);
    EXPECT_EQ(s2->Value, c.loaded ? 5 : 0);
    std::vector<std::string> captions;
    for (const auto& r : dialogs.Requests) captions.push_back(r.Caption);
    EXPECT_EQ(captions, c.captions);
  }
}

TEST_F(SettingsFiles, AFileWithoutProjectIsRefused) {
  TRecordingDialogs dialogs;
  TFrontplatte w;
  w.Root().Designation = "FP";
  auto* s1 = AddState(w, "S1");
  const std::string file = (dir / "b.EST").string();
  WriteBytes(file, "[Korvix]\nOpenBtn=1\n[MainModul.FP.S1]\nStatus=1\nValue=3\n");
  EXPECT_FALSE(w.LoadSettingsFile(file));
  EXPECT_FALSE(s1->On);
  ASSERT_EQ(dialogs.Requests.size(), 1u);
  EXPECT_EQ(dialogs.Last().Text, "Diese Datei enthält keine gültigen Einstellungen!");
  // With "Project", whatever project it names, the file fits.
  WriteBytes(file, "[Korvix]\nProject=ANDERES\nOpenBtn=1\n[MainModul.FP.S1]\nStatus=1\nValue=3\n");
  EXPECT_TRUE(w.LoadSettingsFile(file));
  EXPECT_TRUE(s1->On);
  EXPECT_TRUE(w.AllowLoad);
  EXPECT_EQ(w.ToolbarMode, 1);
}

// The panel's title names its element sections, brackets and all: the last setting is
// found again at the next start, and a settings file the panel saved fits it.
TEST_F(SettingsFiles, ATitleWithBracketsKeepsTheStateAndItsOwnSettingsFileFits) {
  for (const char* title : {"Pumpstation [Nord]", "Kessel]", "[A] und [B]"}) {
    SCOPED_TRACE(title);
    TRecordingDialogs dialogs;
    TFrontplatte w;
    w.Root().Designation = title;
    auto* s1 = AddState(w, "S1");
    auto* s2 = AddState(w, "S2");
    globals::ProjectFileName = (dir / "anlage.prj").string();
    s1->On = true;
    s2->Value = 7;
    w.SaveDefaultSettings(globals::ProjectFileName);
    s1->ResetToDefault();
    s2->ResetToDefault();
    w.LoadDefaultSettings(globals::ProjectFileName);
    EXPECT_TRUE(s1->On) << "the last setting at the next start";
    EXPECT_EQ(s2->Value, 7);

    w.AllowSave = true;
    w.SetRunning(true);
    const std::string file = (dir / "pumpe.EST").string();
    dialogs.AnswerValue(file);
    w.SaveBtnClick();
    s1->ResetToDefault();
    s2->ResetToDefault();
    EXPECT_TRUE(w.LoadSettingsFile(file));
    std::vector<std::string> captions;
    for (const auto& r : dialogs.Requests)
      if (r.Kind != TDialogKind::SaveFile) captions.push_back(r.Caption);
    EXPECT_EQ(captions, std::vector<std::string>{}) << "no mismatch question, no advice";
    EXPECT_TRUE(s1->On);
    EXPECT_EQ(s2->Value, 7);
  }
}

TEST_F(SettingsFiles, RunTimeStateKeepsTheComponentsSectionsAndTheBoundsRule) {
  TFrontplatte w;
  w.Root().Designation = "FP";
  auto* s1 = AddState(w, "S1");
  const std::string project = (dir / "anlage.prj").string();
  const auto stateFile = dir / "ANLAGE_Default.set";
  EXPECT_EQ(RuntimeStateFileName(project), stateFile);
  WriteBytes(stateFile, "[MainModul.CNT1]\nWert=4\n");
  s1->On = true;
  w.WindowState = 2;
  w.SaveDefaultSettings(project);
  std::string text = FileBytes(stateFile);
  EXPECT_NE(text.find("[MainModul.CNT1]"), std::string::npos);
  EXPECT_NE(text.find("Window state=2"), std::string::npos);
  EXPECT_EQ(text.find("Left="), std::string::npos);
  EXPECT_EQ(text.find("Project"), std::string::npos);
  // A normal window writes its bounds after the state, the keys in their order.
  w.WindowState = 0;
  w.SaveDefaultSettings(project);
  text = FileBytes(stateFile);
  std::size_t at = 0;
  for (const char* key : {"InternalBtn=", "OpenBtn=", "SaveBtn=", "HelpBtn=", "ToolTitel=", "ToolbarMode=",
                          "Skalierbar=", "AutoSave=", "HelpFile=", "ShowHint=", "HintBtn=", "PrintBtn=", "CopyBtn=",
                          "IconFile=", "HWBtn=", "Color=", "FullScreen=", "Window state=", "Left=", "Top=", "Width=",
                          "Height="}) {
    const std::size_t next = text.find(key, at);
    ASSERT_NE(next, std::string::npos) << key;
    at = next;
  }
  s1->ResetToDefault();
  w.LoadDefaultSettings(project);
  EXPECT_TRUE(s1->On);
  // Before the first save there is no file: the options stay as the project has them.
  TFrontplatte fresh;
  fresh.AllowPrint = true;
  fresh.LoadDefaultSettings((dir / "neu.prj").string());
  EXPECT_TRUE(fresh.AllowPrint);
  EXPECT_TRUE(fresh.Remember);
}

// A settings file saved with an element of every kind, each whole number in it set
// in turn to the extremes a damaged file may hold, then cut short: every load ends
// with the window's options in their ranges and the window on the screen.
TEST_F(SettingsFiles, EveryNumberOfASavedFileAtItsExtremes) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TFrontplatte w;
  w.Root().Designation = "FP";
  int n = 0;
  for (const char* kind :
       {"TSkale",         "TBeschriftung", "TRahmen",     "TLogo",       "TFlaeche",         "TPLED",
        "TDuoLED",        "TRGBLED",       "TPLampe",     "TLEDBAR",     "TLeuchtbalken",    "TNumDisplay",
        "TLEDDisplay",    "TTDisplay",     "T7Segment",   "THexDisplay", "TCounter",         "TTabelle",
        "TProjektor",     "TMediPlayer",   "TSchalter",   "TSlider",     "TDSlider",         "TPoti",
        "TDPoti",         "TMeter",        "TStopUhr",    "TSchaltUhr",  "TWochenSchaltuhr", "TTagesSchaltuhr",
        "TFPJoystick",    "TFPRaendel",    "THexInput",   "TNumEingabe", "TAuswahlliste",    "TSetliste",
        "TASCII_Display", "TTastatur",     "TFP_Str_Edit"}) {
    TFP_Element* e = w.AddElement(w.Root(), kind);
    ASSERT_NE(e, nullptr) << kind;
    e->Designation = "E" + std::to_string(++n);
  }
  globals::ProjectFileName = (dir / "anlage.prj").string();
  w.AllowSave = true;
  w.SetRunning(true);
  const std::string file = (dir / "alle.EST").string();
  {
    TRecordingDialogs dialogs;
    dialogs.AnswerValue(file);
    w.SaveBtnClick();
  }
  const std::string saved = FileBytes(file);
  // Where each line starts, and the file's end.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < saved.size(); at = saved.find('\n', at) + 1) {
    starts.push_back(at);
    if (saved.find('\n', at) == std::string::npos) break;
  }
  std::vector<std::pair<std::string, std::string>> variants;
  int numbers = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t start = starts[i];
    const std::size_t end = std::min(saved.find_first_of("\r\n", start), saved.size());
    const std::size_t eq = saved.find('=', start);
    if (i % 5 == 0) {
      variants.push_back({"cut before line " + std::to_string(i + 1), saved.substr(0, start)});
      variants.push_back({"cut inside line " + std::to_string(i + 1), saved.substr(0, (start + end) / 2)});
    }
    if (eq >= end) continue;
    const std::string value = saved.substr(eq + 1, end - eq - 1);
    if (value.empty() || value.find_first_not_of("-0123456789") != std::string::npos) continue;
    ++numbers;
    for (const char* v : {"0", "-1", "70000", "2147483647", "-2147483648", "99999999999999999999"})
      variants.push_back({saved.substr(start, eq - start) + "=" + v, saved.substr(0, eq + 1) + v + saved.substr(end)});
  }
  ASSERT_GT(numbers, 30) << "the window's numbers and the elements' states";
  ResetPeakMemory();
  const std::size_t memoryBefore = PeakMemoryBytes();
  for (const auto& [what, text] : variants) {
    SCOPED_TRACE(what);
    WriteBytes(file, text);
    TRecordingDialogs dialogs;
    dialogs.Answer(mrYes);  // load what fits when asked
    w.LoadSettingsFile(file);
    EXPECT_LE(dialogs.Requests.size(), 2u);
    EXPECT_GE(w.ToolbarMode, 0);
    EXPECT_LE(w.ToolbarMode, 2);
    EXPECT_GE(w.WindowState, 0);
    EXPECT_LE(w.WindowState, 2);
    EXPECT_TRUE(area.contains(w.geometry()));
  }
  EXPECT_LT(PeakMemoryBytes(), memoryBefore + (std::size_t{256} << 20));
}

// Whatever bounds a file holds, the window ends inside the screen's free area. The
// bounds kept, and written to the next file, are the file's as far as the 16-bit fields
// hold them: the fit is the program's, and the run-time state is read and written back
// at every run.
TEST_F(SettingsFiles, WindowBoundsFromAnyFileEndOnTheScreenAndAreKeptAsTheFileHasThem) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  ASSERT_GT(area.width(), 300);
  const struct {
    const char* name;
    bool settingsFile;  // else the run-time state
    int left, top, width, height;
    QRect window;
    QRect kept;
  } cases[] = {
      {"far left and below", true, -99999, 40000, 500, 300, QRect(area.left(), area.bottom() + 1 - 300, 500, 300),
       QRect(-32768, 32767, 500, 300)},
      {"far right and above", false, 40000, -99999, 500, 300, QRect(area.right() + 1 - 500, area.top(), 500, 300),
       QRect(32767, -32768, 500, 300)},
      {"larger than the screen", false, 5, 5, 3000, 2000, area, QRect(5, 5, 3000, 2000)},
      {"far larger than the screen", true, 5, 5, 99999, 40000, area, QRect(5, 5, 32767, 32767)},
      {"no size", false, 30, 40, 0, -5, QRect(30, 40, kMinWindowSide, kMinWindowSide), QRect(30, 40, 0, -5)},
      {"on the screen as it is", true, 30, 40, 250, 200, QRect(30, 40, 250, 200), QRect(30, 40, 250, 200)},
  };
  // As text, for the messages.
  const auto text = [](const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
  };
  const auto kept = [&](const TFrontplatte& w) {
    return text(QRect(w.WindowLeft, w.WindowTop, w.WindowWidth, w.WindowHeight));
  };
  const auto inFile = [&](const TIniFile& ini) {
    return text(QRect(ini.ReadInteger("Korvix", "Left", -1), ini.ReadInteger("Korvix", "Top", -1),
                      ini.ReadInteger("Korvix", "Width", -1), ini.ReadInteger("Korvix", "Height", -1)));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordingDialogs dialogs;
    TFrontplatte w;
    const std::string project = (dir / "anlage.prj").string();
    const std::string file = std::string(c.settingsFile ? "[Korvix]\nProject=ANLAGE\n" : "[Korvix]\n") +
                             "Left=" + std::to_string(c.left) + "\nTop=" + std::to_string(c.top) +
                             "\nWidth=" + std::to_string(c.width) + "\nHeight=" + std::to_string(c.height) + "\n";
    if (c.settingsFile) {
      WriteBytes(dir / "b.EST", file);
      ASSERT_TRUE(w.LoadSettingsFile((dir / "b.EST").string()));
    } else {
      WriteBytes(RuntimeStateFileName(project), file);
      w.LoadDefaultSettings(project);
    }
    EXPECT_EQ(text(w.geometry()), text(c.window));
    EXPECT_TRUE(area.contains(w.geometry()));
    EXPECT_EQ(kept(w), text(c.kept));
    EXPECT_TRUE(dialogs.Requests.empty());
    // A run's stop writes them back; the next start reads the same again.
    w.SaveDefaultSettings(project);
    EXPECT_EQ(inFile(TIniFile(RuntimeStateFileName(project))), text(c.kept));
    w.LoadDefaultSettings(project);
    EXPECT_EQ(text(w.geometry()), text(c.window));
    EXPECT_EQ(kept(w), text(c.kept));
  }
}

// A project's block keeps its bytes for the next save; the window still opens on the screen.
TEST_F(FrontPanelWindow, ProjectBoundsOffTheScreenOpenOnIt) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TBytes b;
  b.I16(-30000).I16(30000).I16(500).I16(300);
  b.Short("Anlage", 50);
  TFrontplatte w;
  ReadBytes(b.s, [&](TStream& s, TReader& r) { w.ReadFromStream(s, r, 2); });
  EXPECT_EQ(w.geometry(), QRect(area.left(), area.bottom() + 1 - 300, 500, 300));
  EXPECT_EQ(w.WindowLeft, -30000);
  // The main window's step after reading a project leaves both so: where the program
  // put the window is not saved as the project's.
  w.ClampToScreen();
  EXPECT_EQ(w.geometry(), QRect(area.left(), area.bottom() + 1 - 300, 500, 300));
  EXPECT_EQ(QRect(w.WindowLeft, w.WindowTop, w.WindowWidth, w.WindowHeight), QRect(-30000, 30000, 500, 300));
}

// OK takes the rows over, keeps the window settings in the run-time state file
// and, when nothing is remembered, resets the panel; Cancel changes nothing.
TEST_F(SettingsFiles, PropertiesDialogRowsAndTheStepsAfterOk) {
  TFrontplatte w;
  w.Root().Designation = "FP";
  auto* s1 = AddState(w, "S1");
  globals::ProjectFileName = (dir / "anlage.prj").string();
  int editRows = 0, runRows = 0;
  {
    TModalScript modal;
    modal.Then([&](QDialog&) {
      editRows = Default_Dlg().PropScrollbox->RowCount();
      return 2;
    });
    w.SetupBtnClick();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "ANLAGE_Default.set"));
  w.SetRunning(true);
  {
    TModalScript modal;
    modal.Then([&](QDialog&) {
      runRows = Default_Dlg().PropScrollbox->RowCount();
      return 2;
    });
    w.SetupBtnClick();
  }
  // The run appearance leaves out "Konfiguration: Frontplatte".
  EXPECT_EQ(editRows, runRows + 1);
  w.SetRunning(false);
  w.Remember = false;
  s1->On = true;
  {
    TModalScript modal;
    modal.Then([](QDialog&) { return 1; });
    w.SetupBtnClick();
  }
  TIniFile ini(dir / "ANLAGE_Default.set");
  EXPECT_TRUE(ini.SectionExists("Korvix"));
  EXPECT_FALSE(ini.SectionExists("MainModul.FP.S1"));
  EXPECT_FALSE(s1->On);
}

// The panel's icon is named by the project, and a file of that name beside the program goes
// first: Qt gets the picture's bytes, read through the opener, so a pipe or a terminal under
// the name is never opened, and a real icon file still shows.
class PanelIcon : public FrontPanelWindow {
 protected:
  void SetUp() override {
    FrontPanelWindow::SetUp();
    programDir_ = globals::ProgramDir;
    globals::ProgramDir = dir.Path() / "programm";
    std::filesystem::create_directories(globals::ProgramDir);
    std::filesystem::create_directories(dir.Path() / "projekt");
  }
  void TearDown() override {
    globals::ProgramDir = programDir_;
    FrontPanelWindow::TearDown();
  }
  // A one-picture icon file of one colour.
  static void SaveIcon(const std::filesystem::path& file, Qt::GlobalColor colour) {
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "ico"));
  }
  static QColor Shown(const TFrontplatte& w) { return w.windowIcon().pixmap(32, 32).toImage().pixelColor(5, 5); }
  TTempDir dir;
  std::filesystem::path programDir_;
};

TEST_F(PanelIcon, ARealIconShowsAndWhatIsNoFileIsNotOpened) {
  const std::filesystem::path project = dir.Path() / "projekt";
  SaveIcon(project / "anlage.ico", Qt::blue);
  SaveIcon(project / "beide.ico", Qt::blue);
  SaveIcon(globals::ProgramDir / "beide.ico", Qt::red);
  ASSERT_EQ(::mkfifo((project / "rohr.ico").c_str(), 0600), 0);
  std::filesystem::create_symlink(project / "rohr.ico", project / "verweis.ico");
  const struct {
    const char* what;
    std::filesystem::path name, shownFrom;  // shownFrom empty: the application's icon
    QColor colour;
  } cases[] = {
      {"an icon file of the project", project / "anlage.ico", project / "anlage.ico", QColor(Qt::blue)},
      {"the program's own of that name first", project / "beide.ico", globals::ProgramDir / "beide.ico", QColor(Qt::red)},
      {"a pipe", project / "rohr.ico", {}, {}},
      {"a link to a pipe", project / "verweis.ico", {}, {}},
      {"a terminal", "/dev/tty", {}, {}},
      {"missing", project / "fehlt.ico", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFrontplatte w;
    EXPECT_FALSE(PipeOpenedWhile(project / "rohr.ico", [&] { w.SetIconFile(c.name.string()); }));
    EXPECT_EQ(w.IconFileName(), c.shownFrom.string());
    if (c.shownFrom.empty()) {
      EXPECT_TRUE(w.windowIcon().isNull());
    } else {
      EXPECT_EQ(Shown(w), c.colour);
    }
  }
}

// A pipe that takes turns with the icon file under its name, as one swapped in between a look
// at the name and an open would: never opened.
TEST_F(PanelIcon, APipeSwappedInUnderItsNameIsNeverOpened) {
  const std::filesystem::path project = dir.Path() / "projekt";
  SaveIcon(project / "original.ico", Qt::blue);
  TFrontplatte w;
  const TPipeSwaps swaps = SwapAPipeUnder(project / "anlage.ico", project / "original.ico",
                                          [&] { w.SetIconFile((project / "anlage.ico").string()); }, 1000, 100000);
  EXPECT_FALSE(swaps.Opened);
  EXPECT_EQ(swaps.Chances, 1000);
}

// The client area drawn black, so the printout shows where it lands.
void FillBlack(TBitmap& image, int width, int height) {
  image.SetSize(width, height);
  BitmapImage(image).fill(Qt::black);
}

TEST_F(FrontPanelWindow, PrintoutScaleAndOffsets) {
  TFrontplatte w;
  const struct {
    int zoom;
    double scale;
  } zooms[] = {{0, 10.0}, {100, 1.0}, {200, 0.1}};
  for (const auto& z : zooms) {
    w.PreviewZoomChanged(z.zoom);
    EXPECT_NEAR(static_cast<double>(w.PrintScale), z.scale, 1e-12) << z.zoom;
  }
  w.PreviewZoomChanged(100);
  w.resize(200, 100);
  w.PrintOffsetX = 10;
  w.PrintOffsetY = 20;
  TBitmap image;
  FillBlack(image, 100, 50);
  QImage page(1000, 800, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    TCanvas c(static_cast<QPaintDevice*>(&page));
    w.RenderPrintout(c, page.width(), page.height(), image, false);
  }
  // Scale min(1000/200, 800/100) = 5: the image covers (50, 100) to (550, 350).
  EXPECT_EQ(page.pixelColor(52, 102), QColor(Qt::black));
  EXPECT_EQ(page.pixelColor(547, 347), QColor(Qt::black));
  EXPECT_EQ(page.pixelColor(47, 102), QColor(Qt::white));
  EXPECT_EQ(page.pixelColor(552, 347), QColor(Qt::white));
  // The preview centres and stores the offsets it used.
  w.Centred = true;
  QImage preview(400, 400, QImage::Format_RGB32);
  preview.fill(Qt::red);
  {
    TCanvas c(static_cast<QPaintDevice*>(&preview));
    w.RenderPrintout(c, preview.width(), preview.height(), image, true);
  }
  // s = 2: x0 = 200/2 - 50 = 50, y0 = 200/2 - 25 = 75.
  EXPECT_EQ(w.PrintOffsetX, 50);
  EXPECT_EQ(w.PrintOffsetY, 75);
  EXPECT_EQ(w.PreviewOffsetX, 100);
  EXPECT_EQ(w.PreviewOffsetY, 150);
  EXPECT_EQ(preview.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_EQ(preview.pixelColor(200, 200), QColor(Qt::black));
}

// Printing goes through the shared preview; "Drucken" prints the page.
TEST_F(FrontPanelWindow, PrintCommandWritesAPdf) {
  TTempDir dir;
  printing::SetFileOutput(printing::TFileOutput{(dir / "panel.pdf").string(), "Testdrucker"});
  TFrontplatte w;
  w.resize(300, 200);
  w.Headline = "Anlage";
  w.Comments = {"Seite 1"};
  {
    TModalScript modal;
    modal.Then([](QDialog&) { return mrYes; });
    w.PrintBtnClick();
  }
  printing::SetFileOutput(std::nullopt);
  EXPECT_EQ(FileBytes(dir / "panel.pdf").substr(0, 4), "%PDF");
  // Leaving the preview with OK keeps the settings and prints nothing.
  std::filesystem::remove(dir / "panel.pdf");
  printing::SetFileOutput(printing::TFileOutput{(dir / "panel.pdf").string(), "Testdrucker"});
  w.Zoom = 100;
  {
    TModalScript modal;
    modal.Then([](QDialog& d) {
      dynamic_cast<TPreviewDlg&>(d).ZoomScroller->setValue(0);
      return mrOk;
    });
    w.PrintBtnClick();
  }
  printing::SetFileOutput(std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir / "panel.pdf"));
  EXPECT_EQ(w.Zoom, 0);
  EXPECT_NEAR(static_cast<double>(w.PrintScale), 10.0, 1e-12);
}

class TImageClipboard : public IClipboard {
 public:
  void SetPicture(TMetafile&) override {}
  void SetBitmap(const TBitmap& image) override {
    Width = image.Width();
    Height = image.Height();
  }
  int Width = 0, Height = 0;
};

TEST_F(FrontPanelWindow, CopyHandsTheClientImageToTheClipboard) {
  TImageClipboard clipboard;
  SetClipboard(&clipboard);
  TFrontplatte w;
  w.resize(320, 240);
  w.CopyBtnClick();
  SetClipboard(nullptr);
  EXPECT_EQ(clipboard.Width, 320);
  EXPECT_EQ(clipboard.Height, 240);
}

// Elements read one after another, as the palette places them, refresh the
// transparent ones once the events are served; each then shows what one
// refresh of the finished panel shows under it, also those placed before what
// now lies under them.
TEST_F(FrontPanelWindow, ElementsPlacedOneByOneShowWhatOneRefreshShows) {
  TFrontplatte w;
  w.Root().SetSize(400, 300);
  w.Root().HintergrundFarbe = w.Root().Color = 0x00FF00;
  w.Root().AdaptBackground = w.Root().AdaptColor = false;
  std::vector<TFP_Element*> glasses;
  for (int i = 0; i < 12; ++i) {
    const bool glass = i % 3 != 1;
    TFP_Element* e = w.AddElement(w.Root(), glass ? "TRahmen" : "TFlaeche");
    e->SetBounds(20 + 23 * i, 30 + 11 * (i % 4), 60, 50);
    if (glass) {
      e->SetBisteTransparent(true);
      glasses.push_back(e);
    } else {
      static_cast<TFlaeche*>(e)->BrushColor = static_cast<TColor>(0x000040 * (i + 1));
    }
    panel::CheckPanelNumbersAfterRead(w);
    if (i % 5 == 4) QApplication::processEvents();
  }
  QApplication::processEvents();
  std::vector<QImage> placed;
  for (TFP_Element* e : glasses) placed.push_back(BitmapImage(e->TransparencyBitmap).copy());
  w.Root().RefreshTransparentElements();
  for (std::size_t i = 0; i < glasses.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(placed[i], BitmapImage(glasses[i]->TransparencyBitmap));
  }
}

TEST_F(FrontPanelWindow, ScreenshotsInEditAndRunAppearance) {
  TFrontplatte w;
  w.resize(480, 320);
  w.AddPanelTab("Service");
  auto* label = static_cast<TBeschriftung*>(w.AddElement(w.Root(), "TBeschriftung"));
  label->SetBounds(24, 24, 160, 24);
  label->SetText("Drehzahl");
  w.AddElement(w.Root(), "TSkale")->SetBounds(24, 64, 200, 30);
  auto* area = static_cast<TFlaeche*>(w.AddElement(w.Root(), "TFlaeche"));
  area->SetBounds(260, 40, 140, 90);
  area->Shape = stRoundRect;
  const QString dir = QStringLiteral(KORVIX_BUILD_DIR "/screenshots");
  QDir().mkpath(dir);
  w.ShowPanelTab(0);
  w.Root().SelectElement(0);
  const QImage edit = w.grab().toImage();
  ASSERT_TRUE(edit.save(dir + "/frontpanel-window-edit.png"));
  w.Root().Deselect(-1);
  w.SetRunning(true);
  const QImage run = w.grab().toImage();
  ASSERT_TRUE(run.save(dir + "/frontpanel-window-run.png"));
  EXPECT_FALSE(w.StatusBar()->isVisibleTo(&w));
  EXPECT_NE(edit, run);
}

}  // namespace
