// Projects with the real front panel installed: its design block replaces the
// stand-in's without changing a byte of files written before.
#include "frontpanel/FP_Decorations.h"
#include "frontpanel/FrontPanel.h"
#include "testsupport/app/AppFixture.h"
#include "testsupport/frontpanel/StateElement.h"

namespace {

// Swaps the global panel factory per test: SetUp remembers the one found, TearDown puts it back,
// so a later test does not inherit the real panel.
class FrontPanelFiles : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    previous_ = panel::FrontPanelFactory;
  }
  void TearDown() override {
    // The form goes first, while the factory its panel was made with is still installed.
    Form.reset();
    panel::FrontPanelFactory = previous_;
  }
  // The factory has to be set before Make, because the form comes back with its panel already
  // built. It stays installed for later Make calls in the same test.
  TForm1& MakeWithPanel() {
    panel::FrontPanelFactory = &panel::MakeFrontPanel;
    return Make();
  }

 private:
  TFrontPanelFactory previous_ = nullptr;
};

TEST_F(FrontPanelFiles, EmptyProjectBytesMatchTheStandIn) {
  {
    TForm1& form = Make();
    form.NewProject();
    ASSERT_TRUE(form.SaveProjectFile((Dir / "standin.prj").string()));
  }
  TForm1& form = MakeWithPanel();
  ASSERT_NE(dynamic_cast<panel::TFrontPanel*>(form.FrontPanel.get()), nullptr);
  form.NewProject();
  ASSERT_TRUE(form.SaveProjectFile((Dir / "panel.prj").string()));
  EXPECT_EQ(FileBytes(Dir / "panel.prj"), FileBytes(Dir / "standin.prj"));
}

// Saves, clears, reopens and saves again. The same panel object is used throughout, so `fp` has to
// stay valid across NewProject and OpenProjectFile.
TEST_F(FrontPanelFiles, DecorationsOnTwoPanelsAndANestedDesignRoundTrip) {
  TForm1& form = MakeWithPanel();
  const auto inner = MakeMacroFile(form, Dialogs, Dir / "Inner.mak");
  form.NewProject();
  auto& fp = dynamic_cast<panel::TFrontPanel&>(*form.FrontPanel);
  fp.Tabs.push_back("Service");
  auto* scale = static_cast<TSkale*>(fp.AddElement(fp.Root(), "TSkale"));
  scale->SetBounds(20, 30, 160, 25);
  auto* label = static_cast<TBeschriftung*>(fp.AddElement(fp.Root(), "TBeschriftung"));
  label->SetText("Service");
  // Puts the label on another panel than the default, so that panel numbers are part of the round
  // trip.
  label->SetFrontplattenNR(1);
  fp.AddElement(fp.Root(), "TLogo")->Hint = "Firma";
  form.ImportMacroFile(inner.string(), false, form.RootSheet.get());
  const auto a = Dir / "a.prj";
  ASSERT_TRUE(form.SaveProjectFile(a.string()));

  form.NewProject();
  // An empty root here means that the elements counted below can only come from the file.
  EXPECT_EQ(fp.Root().ElementCount(), 0);
  ASSERT_TRUE(form.OpenProjectFile(a.string()));
  int decorations = 0, nested = 0;
  for (const auto& c : fp.Root().ElementList()) {
    // Each test adds 0 or 1: scale, label and logo give 3 decorations, the imported macro's design
    // gives the 1 nested.
    decorations += TDesign::IsDecoration(c->Element);
    nested += dynamic_cast<TDesign*>(c->Element) != nullptr;
  }
  EXPECT_EQ(decorations, 3);
  EXPECT_EQ(nested, 1);
  const auto b = Dir / "b.prj";
  ASSERT_TRUE(form.SaveProjectFile(b.string()));
  // Comparing the two saves finds losses the counts cannot show, such as changed bounds or text.
  EXPECT_EQ(FileBytes(a), FileBytes(b));
  EXPECT_EQ(Messages(), 0u);
}

// The panel keeps its elements' states from one run to the next only when it
// remembers them; otherwise every start and stop resets them.
TEST_F(FrontPanelFiles, ElementStatesAcrossStopAndStart) {
  RegisterStateTestClasses();
  SetSlow();
  const struct {
    const char* name;
    bool remember;
    bool onAfterRestart;
  } cases[] = {{"remembered", true, true}, {"not remembered", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TForm1& form = MakeWithPanel();
    form.NewProject();
    auto& fp = dynamic_cast<panel::TFrontplatte&>(*form.FrontPanel);
    auto* s1 = static_cast<TStateTestElement*>(fp.AddElement(fp.Root(), "TStateTestElement"));
    s1->Designation = "S1";
    fp.Remember = c.remember;
    const auto prj = Dir / (std::string(c.name) + ".prj");
    // Saved before the start because the run-time state file takes its name from the project's
    // path.
    ASSERT_TRUE(form.SaveProjectFile(prj.string()));
    form.StartSimulation();
    s1->On = true;
    form.SB_StopClick();
    EXPECT_EQ(TIniFile(RuntimeStateFileName(prj.string())).SectionExists("MainModul.Frontplatte.S1"), c.remember);
    // Switched off between the runs, so an element that is on after the restart was restored from
    // the stored state. Remembered: on, stored, off, on again; not remembered: it stays off.
    s1->On = false;
    form.StartSimulation();
    EXPECT_EQ(s1->On, c.onAfterRestart);
    form.SB_StopClick();
    Form.reset();
  }
}

// The size the user gave the panel window in the editor is the compiled program's;
// it is resized and maximised as the panel's options allow, as in the editor's run.
TEST_F(FrontPanelFiles, CompiledProgramOpensItsPanelWindowAtTheStoredSize) {
  const struct {
    const char* name;
    bool resizable;
    int windowState;
  } cases[] = {{"fixed", false, 0}, {"resizable", true, 0}, {"maximised", true, 2}};
  SetSlow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The run-time state the last case's run left.
    std::filesystem::remove(Dir / "COMP_Default.set");
    {
      TForm1& editor = MakeWithPanel();
      editor.NewProject();
      auto& fp = dynamic_cast<panel::TFrontplatte&>(*editor.FrontPanel);
      fp.Resizable = c.resizable;
      fp.ShowWindow();
      fp.setGeometry(60, 50, 700, 480);
      // The new geometry reaches WindowWidth and WindowHeight through the event loop.
      ProcessEvents();
      ASSERT_EQ(fp.WindowWidth, 700);
      ASSERT_EQ(fp.WindowHeight, 480);
      // Maximised by its user: the compile keeps the state the window has.
      if (c.windowState == 2) fp.setWindowState(Qt::WindowMaximized);
      ProcessEvents();
      editor.CompiledModule = true;
      ASSERT_TRUE(editor.SaveProjectFile((Dir / "comp.mod").string()));
      // The editor's form is destroyed before the run-time form is made; `editor` and `fp` dangle
      // from here on.
      Form.reset();
    }
    panel::FrontPanelFactory = &panel::MakeFrontPanel;
    TForm1& form = Make({}, "anlage");
    ASSERT_TRUE(globals::RuntimeMode);
    form.FormShow();
    // FormShow alone has started the simulation; in run-time mode nobody presses start.
    ASSERT_TRUE(globals::SimulationRunning);
    auto& window = dynamic_cast<panel::TFrontplatte&>(*form.FrontPanel);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.isMaximized(), c.windowState == 2);
    // normalGeometry is the size without maximising, so the maximised case must also have kept 700
    // x 480.
    EXPECT_EQ(window.normalGeometry().size(), QSize(700, 480));
    // A window that cannot be resized has equal minimum and maximum sizes.
    const bool fixed = window.minimumSize() == window.maximumSize();
    EXPECT_EQ(fixed, !c.resizable);
    EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint), c.resizable);
    form.SB_StopClick();
    Form.reset();
  }
}

}  // namespace
