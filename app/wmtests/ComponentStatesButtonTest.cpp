// The tool button that shows component states, pressed or released with the real
// mouse before a project is opened with Ctrl+L: every component read, those inside a
// macro too, shows its states as the button says, before a run, while it runs
// (started with F9) and after Esc stopped it.
#include <QToolBar>

#include <string>
#include <vector>

#include "UserInput.h"
#include "WindowManager.h"
#include "core/Makro.h"
#include "testsupport/core/TestComponents.h"

namespace {

// Which components of a sheet and of its macro sheets do not show what `on` says.
void CollectDisagreeing(const TPlatine& sheet, bool on, std::vector<std::string>& out) {
  for (TBauteil* o : sheet.Objects) {
    auto* c = dynamic_cast<TIOBauteil*>(o);
    if (!c) continue;
    if (c->ShowComponentStates != on) out.push_back(c->Prefix + std::to_string(c->Number));
    if (auto* m = dynamic_cast<TMakro*>(c); m && m->InnerSheet) CollectDisagreeing(*m->InnerSheet, on, out);
  }
}

class ComponentStatesButton : public MainWindowOnTheServerTest {
 protected:
  // The tool button, where a click reaches it (not under another window, not folded away).
  QWidget& Button(const char* control) {
    for (QToolBar* bar : Form->findChildren<QToolBar*>())
      if (QWidget* w = bar->widgetForAction(Form->Action(control))) {
        EXPECT_TRUE(w->isVisible() && QApplication::widgetAt(w->mapToGlobal(w->rect().center())) == w) << control;
        return *w;
      }
    ADD_FAILURE() << control << " has no tool button";
    return *Form;
  }
};

TEST_F(ComponentStatesButton, AProjectOpenedShowsItsComponentStatesAsTheButtonSays) {
  if (IsSkipped()) return;
  TForm1& form = *Form;
  form.resize(1200, 800);
  // A circuit with a macro, written by the window itself.
  const std::filesystem::path macro = MakeMacroFile(form, Dialogs, Dir / "gate.mak");
  BuildCircuit(*form.RootSheet);
  form.ImportMacroFile(macro.string(), false, form.RootSheet.get());
  const std::filesystem::path project = Dir / "states.prj";
  ASSERT_TRUE(form.SaveProjectFile(project.string()));
  form.NewProject();

  TXUser user;
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "button pressed" : "button released");
    QAction& states = *form.Action("SB_Status");
    if (states.isChecked() != on) {
      ASSERT_TRUE(user.Click(Button("SB_Status")));
    }
    ASSERT_EQ(states.isChecked(), on);

    ASSERT_TRUE(TXUser::Activate(form));
    Dialogs.AnswerValue(project.string());
    ASSERT_TRUE(user.Key("ctrl+l"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.RootSheet->Objects.size() > 3; }, kWaitCapMs));
    ASSERT_EQ(Dialogs.PendingAnswers(), 0u);
    auto disagreeing = [&] {
      std::vector<std::string> names;
      CollectDisagreeing(*form.RootSheet, on, names);
      return names;
    };
    EXPECT_EQ(disagreeing(), std::vector<std::string>{}) << "after opening";

    ASSERT_TRUE(TXUser::Activate(form));
    ASSERT_TRUE(user.Key("F9"));
    ASSERT_TRUE(QTest::qWaitFor([] { return globals::SimulationRunning; }, kWaitCapMs));
    EXPECT_EQ(disagreeing(), std::vector<std::string>{}) << "while running";
    ASSERT_TRUE(TXUser::Activate(form));
    ASSERT_TRUE(user.Key("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([] { return !globals::SimulationRunning; }, kWaitCapMs));
    EXPECT_EQ(disagreeing(), std::vector<std::string>{}) << "after the stop";
    EXPECT_EQ(states.isChecked(), on);
    form.NewProject();
  }
}

}  // namespace
