// What an instrument's dialog confirmed between two runs, saved with the project, is what
// the next start shows: after the project was closed and opened again and after the program
// was ended and started again, not the settings remembered at the stop before the change.
#include <functional>

#include "PanelAppFixture.h"
#include "instruments/FP_Analyser.h"
#include "instruments/FP_Graf.h"
#include "instruments/FP_XYSchreiber.h"
#include "instruments/InstrumentDialogs.h"
#include "instruments/Instruments.h"
#include "instruments/LogicAnalyser.h"
#include "testsupport/core/DialogFixtures.h"

namespace {

class InstrumentSettingsSaved : public PanelAppTest {
 protected:
  void SetUp() override {
    PanelAppTest::SetUp();
    InstallInstrumentClasses();
    InstallInstrumentDialogs();
    SetSlow();
  }
  TFP_Element* OnlyElement() {
    for (TBauteil* o : Form->RootSheet->Objects)
      if (auto* c = dynamic_cast<TIOBauteil*>(o); c && c->PanelElement) return c->PanelElement;
    return nullptr;
  }
};

// An instrument, its setting as the dialog row edits it and as the element shows it.
struct TInstrumentCase {
  const char* component;
  const char* before;
  const char* confirmed;
  std::function<void(TFP_Element&, const std::string&)> set;
  std::function<void(const std::string&)> type;
  std::function<std::string(TFP_Element&)> shown;
};

std::string Number(double v) { return TFP_Element::FloatToText(v); }

TEST_F(InstrumentSettingsSaved, ADialogChangeAfterAStopSavedWithTheProjectIsWhatTheNextStartShows) {
  const auto range = [](const std::string& text) { DialogRow<TRangePropEditor>(1)->HighEdit->setText(Q(text)); };
  const TInstrumentCase instruments[] = {
      {"TBTXY", "2,5", "5",
       [](TFP_Element& e, const std::string& v) { static_cast<TFPXY&>(e).XHigh = TFP_Element::TextToFloat(v); }, range,
       [](TFP_Element& e) { return Number(static_cast<TFPXY&>(e).XHigh); }},
      {"TBTGraf", "2,5", "5",
       [](TFP_Element& e, const std::string& v) { static_cast<TFPGraf&>(e).YHigh = TFP_Element::TextToFloat(v); },
       range, [](TFP_Element& e) { return Number(static_cast<TFPGraf&>(e).YHigh); }},
      {"TBT_Analyser", "Data 0", "Takt",
       [](TFP_Element& e, const std::string& v) { static_cast<TFP_Analyser&>(e).Window->Labels[0]->setText(Q(v)); },
       [](const std::string& v) { DialogRow<TEditPropEditor>(1)->SetText(v); },
       [](TFP_Element& e) { return static_cast<TFP_Analyser&>(e).Window->Labels[0]->text().toStdString(); }},
  };
  // Closing the project and opening it again, or ending the program and starting it again.
  const struct {
    const char* how;
    bool restart;
  } reopenings[] = {{"opened again", false}, {"program restarted", true}};
  for (const auto& k : instruments) {
    for (const auto& how : reopenings) {
      SCOPED_TRACE(std::string(k.component) + ", " + how.how);
      TForm1& form = Make();
      form.NewProject();
      ASSERT_NE(PlaceByName(k.component), nullptr);
      k.set(*OnlyElement(), k.before);
      const auto prj = Dir / (std::string(k.component) + ".prj");
      ASSERT_TRUE(form.SaveProjectFile(prj.string()));
      form.StartSimulation();
      if (auto* an = dynamic_cast<TFP_Analyser*>(OnlyElement())) an->Window->SetTriggerPositiv(false);
      form.SB_StopClick();
      ASSERT_TRUE(TIniFile(RuntimeStateFileName(prj.string()))
                      .SectionExists("MainModul.Frontplatte." + OnlyElement()->Designation));

      TModalScript modal;
      modal.Then([&](QDialog&) {
        k.type(k.confirmed);
        return mrOk;
      });
      ASSERT_EQ(OnlyElement()->EditProperties(), mrOk);
      ASSERT_TRUE(form.Speichern1Click());

      if (how.restart) {
        Form.reset();
        Make();
      } else {
        Form->NewProject();
      }
      ASSERT_TRUE(Form->OpenProjectFile(prj.string()));
      EXPECT_EQ(k.shown(*OnlyElement()), k.confirmed);
      Form->StartSimulation();
      EXPECT_EQ(k.shown(*OnlyElement()), k.confirmed);
      // What only the run-time state keeps stays as the run left it.
      if (auto* an = dynamic_cast<TFP_Analyser*>(OnlyElement())) {
        EXPECT_FALSE(an->Window->TriggerPositiv());
      }
      Form->SB_StopClick();
      Form.reset();
    }
  }
}

// A save without a confirmed change leaves the state file as the stop wrote it, byte for
// byte, and so does a save while the panel does not remember its last setting.
TEST_F(InstrumentSettingsSaved, ASaveWithoutAConfirmedChangeLeavesTheStateFileAsItWas) {
  const struct {
    const char* what;
    bool remember;
    int answer;
  } cases[] = {{"dialog cancelled", true, mrCancel}, {"not remembered", false, mrOk}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TForm1& form = Make();
    form.NewProject();
    ASSERT_NE(PlaceByName("TBTXY"), nullptr);
    auto& fp = dynamic_cast<panel::TFrontplatte&>(*form.FrontPanel);
    const auto prj = Dir / (std::string(c.what) + ".prj");
    ASSERT_TRUE(form.SaveProjectFile(prj.string()));
    form.StartSimulation();
    form.SB_StopClick();
    const auto state = RuntimeStateFileName(prj.string());
    // A file as the stop of an earlier run may have left it, whatever this panel does now.
    {
      TIniFile ini(state);
      OnlyElement()->SaveState(ini, "MainModul.Frontplatte");
    }
    const std::string before = FileBytes(state);
    fp.Remember = c.remember;
    TModalScript modal;
    modal.Then([&](QDialog&) {
      DialogRow<TRangePropEditor>(1)->HighEdit->setText("5");
      return c.answer;
    });
    OnlyElement()->EditProperties();
    ASSERT_TRUE(form.Speichern1Click());
    EXPECT_EQ(FileBytes(state), before);
    Form.reset();
  }
}

}  // namespace
