// What an element's dialog confirmed between two runs is what the next start shows: at
// once, after the project was saved, closed and opened again, and after the program was
// ended and started again, not the settings remembered at the stop before the change. The
// elements are those whose dialog sets what their run-time state also holds.
#include <functional>

#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

#include "PanelAppFixture.h"
#include "frontpanel/DLG_WochenSchaltuhr.h"
#include "frontpanel/FP_Uhren.h"
#include "instruments/FP_Analyser.h"
#include "instruments/FP_Graf.h"
#include "instruments/FP_XYSchreiber.h"
#include "instruments/InstrumentDialogs.h"
#include "instruments/Instruments.h"
#include "instruments/LogicAnalyser.h"
#include "testsupport/core/DialogFixtures.h"

namespace {

// An element, its setting as the dialog edits it and as the element shows it.
struct TElementCase {
  const char* component;
  const char* before;
  const char* confirmed;
  std::function<void(TFP_Element&, const std::string&)> set;
  std::function<void(QDialog&, const std::string&)> type;
  std::function<std::string(TFP_Element&)> shown;
};

class DialogSettingsSaved : public PanelAppTest {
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
  // A new project in a newly made main window, holding only the case's component with its
  // element set as before the change; false where the component could not be placed.
  bool NewProjectWith(const TElementCase& k) {
    Make().NewProject();
    if (!PlaceByName(k.component)) return false;
    k.set(*OnlyElement(), k.before);
    return true;
  }
  // The case's change typed into the element's dialog and confirmed: the element shows it.
  void ConfirmChange(const TElementCase& k) {
    TModalScript modal;
    modal.Then([&](QDialog& q) {
      k.type(q, k.confirmed);
      return mrOk;
    });
    ASSERT_EQ(OnlyElement()->EditProperties(), mrOk);
    ASSERT_EQ(k.shown(*OnlyElement()), k.confirmed);
  }
};

std::string Number(double v) { return TFP_Element::FloatToText(v); }

// A time switch's list as "h:m:s day on|off" lines; its dialog adds the confirmed line.
std::string SwitchTimesText(const TSwitchTimes& list) {
  std::string out;
  for (const auto& e : list)
    out += std::to_string(e->Hour) + ":" + std::to_string(e->Minute) + ":" + std::to_string(e->Second) + " " +
           std::to_string(e->Day) + (e->Action ? " on;" : " off;");
  return out;
}

std::vector<TElementCase> ElementCases() {
  const auto range = [](QDialog&, const std::string& text) {
    DialogRow<TRangePropEditor>(1)->HighEdit->setText(Q(text));
  };
  const auto timeSwitch = [](const char* component, const char* confirmed, int day) {
    return TElementCase{
        component, "", confirmed,
        [](TFP_Element& e, const std::string&) { ClearSwitchTimes(static_cast<TWochenSchaltuhr&>(e).Entries); },
        [day](QDialog& q, const std::string&) {
          auto& d = dynamic_cast<TWochenUhr_Dlg&>(q);
          d.ZeitenListbox->setCurrentRow(-1);
          d.STD->setValue(8);
          d.MIN->setValue(15);
          d.SEK->setValue(0);
          if (day > 0) d.TagCombo->setCurrentIndex(day - 1);
          d.RB_Ein->setChecked(true);
          d.NeuBtnClick();
        },
        [](TFP_Element& e) { return SwitchTimesText(static_cast<TWochenSchaltuhr&>(e).Entries); }};
  };
  return {
      {"TBTXY", "2,5", "5",
       [](TFP_Element& e, const std::string& v) { static_cast<TFPXY&>(e).XHigh = TFP_Element::TextToFloat(v); }, range,
       [](TFP_Element& e) { return Number(static_cast<TFPXY&>(e).XHigh); }},
      {"TBTGraf", "2,5", "5",
       [](TFP_Element& e, const std::string& v) { static_cast<TFPGraf&>(e).YHigh = TFP_Element::TextToFloat(v); },
       range, [](TFP_Element& e) { return Number(static_cast<TFPGraf&>(e).YHigh); }},
      {"TBT_Analyser", "Data 0", "Takt",
       [](TFP_Element& e, const std::string& v) { static_cast<TFP_Analyser&>(e).Window->Labels[0]->setText(Q(v)); },
       [](QDialog&, const std::string& v) { DialogRow<TEditPropEditor>(1)->SetText(v); },
       [](TFP_Element& e) { return static_cast<TFP_Analyser&>(e).Window->Labels[0]->text().toStdString(); }},
      {"TBTSchaltUhr", "7", "9",
       [](TFP_Element& e, const std::string& v) {
         static_cast<TSchaltUhr&>(e).AlarmTime = EncodeTimeOfDay(std::stoi(v), 30, 0);
       },
       [](QDialog&, const std::string& v) { DialogRow<TDayTimePropEditor>(1)->Hours->setValue(std::stoi(v)); },
       [](TFP_Element& e) { return std::to_string(static_cast<TSchaltUhr&>(e).Alarm().Hour); }},
      timeSwitch("TBTWochenSchaltuhr", "8:15:0 3 on;", 3),
      timeSwitch("TBTTagesSchaltuhr", "8:15:0 0 on;", 0),
  };
}

TEST_F(DialogSettingsSaved, ADialogChangeAfterAStopIsWhatTheNextStartShows) {
  // Started at once, or saved and then closed and opened again, or the program ended and
  // started again.
  enum class TThen { Start, Reopen, Restart };
  const struct {
    const char* how;
    TThen then;
  } reopenings[] = {{"started at once", TThen::Start},
                    {"saved, opened again", TThen::Reopen},
                    {"saved, program restarted", TThen::Restart}};
  for (const auto& k : ElementCases()) {
    for (const auto& how : reopenings) {
      SCOPED_TRACE(std::string(k.component) + ", " + how.how);
      ASSERT_TRUE(NewProjectWith(k));
      TForm1& form = *Form;
      const auto prj = Dir / (std::string(k.component) + ", " + how.how + ".prj");
      ASSERT_TRUE(form.SaveProjectFile(prj.string()));
      form.StartSimulation();
      if (auto* an = dynamic_cast<TFP_Analyser*>(OnlyElement())) an->Window->SetTriggerPositiv(false);
      form.SB_StopClick();
      ASSERT_TRUE(TIniFile(RuntimeStateFileName(prj.string()))
                      .SectionExists("MainModul.Frontplatte." + OnlyElement()->Designation));

      ASSERT_NO_FATAL_FAILURE(ConfirmChange(k));
      if (how.then != TThen::Start) {
        ASSERT_TRUE(form.Speichern1Click());
        if (how.then == TThen::Restart) {
          Form.reset();
          Make();
        } else {
          Form->NewProject();
        }
        ASSERT_TRUE(Form->OpenProjectFile(prj.string()));
        EXPECT_EQ(k.shown(*OnlyElement()), k.confirmed);
      }
      Form->StartSimulation();
      EXPECT_EQ(k.shown(*OnlyElement()), k.confirmed);
      // What only the run-time state keeps stays as the run left it.
      if (auto* an = dynamic_cast<TFP_Analyser*>(OnlyElement())) {
        EXPECT_FALSE(an->Window->TriggerPositiv());
      }
      Form->SB_StopClick();
      // Only the one start after the change skips the state: the stop wrote the change.
      Form->StartSimulation();
      EXPECT_EQ(k.shown(*OnlyElement()), k.confirmed);
      Form->SB_StopClick();
      Form.reset();
    }
  }
}

// A save without a confirmed change leaves the state file as the stop wrote it, byte for
// byte, and so does a save while the panel does not remember its last setting.
TEST_F(DialogSettingsSaved, ASaveWithoutAConfirmedChangeLeavesTheStateFileAsItWas) {
  const struct {
    const char* what;
    bool remember;
    bool edit;
    int answer;
  } cases[] = {{"dialog cancelled", true, true, mrCancel},
               {"confirmed unchanged", true, false, mrOk},
               {"not remembered", false, true, mrOk}};
  for (const auto& k : ElementCases()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(k.component) + ", " + c.what);
      ASSERT_TRUE(NewProjectWith(k));
      TForm1& form = *Form;
      auto& fp = dynamic_cast<panel::TFrontplatte&>(*form.FrontPanel);
      const auto prj = Dir / (std::string(k.component) + " " + c.what + ".prj");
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
      modal.Then([&](QDialog& q) {
        if (c.edit) k.type(q, k.confirmed);
        return c.answer;
      });
      OnlyElement()->EditProperties();
      ASSERT_TRUE(form.Speichern1Click());
      EXPECT_EQ(FileBytes(state), before);
      Form.reset();
    }
  }
}

// A change confirmed during a run is in the state the stop writes: a settings file opened in
// that run still sets the element, as it sets every other.
TEST_F(DialogSettingsSaved, ADialogChangeDuringARunLeavesASettingsFileOpenedThenItsSay) {
  for (const auto& k : ElementCases()) {
    SCOPED_TRACE(k.component);
    ASSERT_TRUE(NewProjectWith(k));
    TForm1& form = *Form;
    // As the element shows it in the desktop's language.
    const std::string before = k.shown(*OnlyElement());
    const auto prj = Dir / (std::string(k.component) + " run.prj");
    ASSERT_TRUE(form.SaveProjectFile(prj.string()));
    form.StartSimulation();
    const auto settings = Dir / (std::string(k.component) + ".EST");
    {
      TIniFile ini(settings.string());
      ini.WriteString("Korvix", "Project", "X");
      OnlyElement()->SaveState(ini, "MainModul.Frontplatte");
      ini.UpdateFile();
    }
    ASSERT_NO_FATAL_FAILURE(ConfirmChange(k));
    auto& fp = dynamic_cast<panel::TFrontplatte&>(*form.FrontPanel);
    ASSERT_TRUE(fp.LoadSettingsFile(settings.string(), true));
    EXPECT_EQ(k.shown(*OnlyElement()), before);
    form.SB_StopClick();
    Form.reset();
  }
}

}  // namespace
