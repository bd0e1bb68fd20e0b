// A settings file loaded with the real keyboard and mouse after an element's dialog changed
// what the file also holds, on a panel that does not remember its last setting: the file
// sets the element, whether it is loaded with F3 in the next run or picked in the set list
// of a compiled program whose circuit stands.
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <string>

#include "UserInput.h"
#include "WindowManager.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/DLG_WochenSchaltuhr.h"
#include "frontpanel/FP_Designer.h"
#include "frontpanel/FP_Element.h"
#include "frontpanel/FP_Setliste.h"
#include "frontpanel/FP_Uhren.h"
#include "frontpanel/FrontPanel.h"
#include "instruments/FP_Graf.h"
#include "instruments/FP_XYSchreiber.h"
#include "platform/Files.h"
#include "platform/QtText.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace settings_file_input {

// An element, what the settings file holds of it, and its dialog worked to change that.
struct TCase {
  const char* Component;
  std::function<void(TFP_Element&)> SetBefore;
  // Types the change into the dialog, which is shown and active; the dialog's OK button.
  std::function<QPushButton*(TXUser&, QDialog&)> Change;
  std::function<std::string(TFP_Element&)> Shown;
  const char* Before;
  const char* Changed;
  // How its user opens the dialog on a panel in its running look; none: a double click.
  std::function<void(TXUser&, TFP_Element&)> OpenRunning = nullptr;
};

// The text of an edit or spin box replaced by typing, as its user replaces it.
void Retype(TXUser& user, QWidget& edit, const char* text) {
  ASSERT_TRUE(user.Click(edit, QPoint(6, edit.height() / 2)));
  ASSERT_TRUE(user.Key("ctrl+a"));
  ASSERT_TRUE(user.Key(text));
}

std::string Number(double v) { return TFP_Element::FloatToText(v); }

std::vector<TCase> Cases() {
  const auto rangeHigh = [](const char* text) {
    return [text](TXUser& user, QDialog&) -> QPushButton* {
      Retype(user, *DialogRow<TRangePropEditor>(1)->HighEdit, text);
      return Default_Dlg().OKBtn;
    };
  };
  const auto timeSwitch = [](const char* component) {
    return TCase{
        component,
        [](TFP_Element& e) { ClearSwitchTimes(static_cast<TWochenSchaltuhr&>(e).Entries); },
        [](TXUser& user, QDialog& q) -> QPushButton* {
          auto& d = dynamic_cast<TWochenUhr_Dlg&>(q);
          Retype(user, *d.STD, "8");
          if (!::testing::Test::HasFatalFailure()) {
            EXPECT_TRUE(user.Click(*d.NeuBtn));
          }
          return d.Button1;
        },
        [](TFP_Element& e) { return std::to_string(static_cast<TWochenSchaltuhr&>(e).Entries.size()) + " entries"; },
        "0 entries",
        "1 entries"};
  };
  return {
      {"TBTSchaltUhr", [](TFP_Element& e) { static_cast<TSchaltUhr&>(e).AlarmTime = 0; },
       [](TXUser& user, QDialog&) -> QPushButton* {
         Retype(user, *DialogRow<TDayTimePropEditor>(1)->Hours, "9");
         return Default_Dlg().OKBtn;
       },
       [](TFP_Element& e) {
         const TTimeOfDay t = static_cast<TSchaltUhr&>(e).Alarm();
         return std::to_string(t.Hour) + ":" + std::to_string(t.Minute);
       },
       "0:0", "9:0"},
      timeSwitch("TBTWochenSchaltuhr"),
      timeSwitch("TBTTagesSchaltuhr"),
      {"TBTGraf", [](TFP_Element& e) { static_cast<TFPGraf&>(e).YHigh = 10; }, rangeHigh("5"),
       [](TFP_Element& e) { return Number(static_cast<TFPGraf&>(e).YHigh); }, "10", "5",
       // The settings button of its operating bar.
       [](TXUser& user, TFP_Element& e) {
         QToolButton& settings = *static_cast<TFPGraf&>(e).Bar->SB_YRange;
         ASSERT_TRUE(settings.isVisible());
         ASSERT_TRUE(user.Click(settings));
       }},
      {"TBTXY", [](TFP_Element& e) { static_cast<TFPXY&>(e).XHigh = 10; }, rangeHigh("5"),
       [](TFP_Element& e) { return Number(static_cast<TFPXY&>(e).XHigh); }, "10", "5",
       // "Eigenschaften..." of its pop-up menu.
       [](TXUser& user, TFP_Element& e) {
         auto& xy = static_cast<TFPXY&>(e);
         ASSERT_TRUE(user.RightClick(xy, QPoint(xy.width() / 2, xy.height() / 2)));
         QMenu& menu = *xy.PopupMenu;
         ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, kWaitCapMs));
         QAction* properties = nullptr;
         for (QAction* a : menu.actions())
           if (a->text().startsWith(Q(Translate("Eigenschaften")))) properties = a;
         ASSERT_NE(properties, nullptr);
         ASSERT_TRUE(user.Click(menu, menu.actionGeometry(properties).center()));
       }},
  };
}

class SettingsFileAfterDialogInput : public PanelOnTheServerTest {
 protected:
  void TearDown() override {
    if (Form && globals::SimulationRunning) Form->SB_StopClick();
    globals::RuntimeMode = false;
    PanelOnTheServerTest::TearDown();
  }
  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }

  // The panel window shown and the one that gets the keys.
  void ActivatePanel() {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fp()));
    ASSERT_TRUE(TXUser::Activate(Fp()));
  }

  // The component's element, moved where no other element lies.
  TFP_Element* PlaceElement(const char* component, int left) {
    TIOBauteil* c = PlaceByName(component);
    EXPECT_NE(c, nullptr) << component;
    TFP_Element* e = c ? c->PanelElement : nullptr;
    EXPECT_NE(e, nullptr) << component;
    if (!e) return nullptr;
    Fp().Root().DeselectElement(e);
    e->SetBounds(left, 8, e->Width, e->Height);
    return e;
  }

  void Start() {
    Form->StartSimulation();
    ASSERT_TRUE(globals::SimulationRunning);
    ASSERT_NO_FATAL_FAILURE(ActivatePanel());
  }

  // The element's dialog opened as its user opens it, changed and left with OK.
  void ChangeInTheDialog(const TCase& k, TFP_Element& element) {
    ASSERT_NO_FATAL_FAILURE(ActivatePanel());
    TModalScript modal;
    bool shown = false;
    modal.Then([&](QDialog& d) {
      shown = true;
      if (!QTest::qWaitForWindowExposed(&d) || !TXUser::Activate(d)) {
        ADD_FAILURE() << "the dialog did not come up";
        return mrCancel;
      }
      QPushButton* ok = k.Change(User, d);
      if (HasFatalFailure() || !ok || !User.Click(*ok) ||
          !QTest::qWaitFor([&] { return !d.isVisible(); }, kWaitCapMs)) {
        ADD_FAILURE() << "the dialog did not close with OK";
        return mrCancel;
      }
      return d.result();
    });
    if (k.OpenRunning && !element.userEdit) {
      k.OpenRunning(User, element);
    } else {
      QWidget* widget = panel::WidgetOf(&element);
      const QPoint centre = widget->rect().center();
      if (!element.userEdit) {
        // The element takes the clicks itself, once the window manager has put the panel window
        // back where it goes after a stop.
        const auto under = [&] { return QApplication::widgetAt(widget->mapToGlobal(centre)); };
        const bool free = QTest::qWaitFor(
            [&] { return under() && (under() == widget || widget->isAncestorOf(under())); }, kWaitCapMs);
        ASSERT_TRUE(free) << "the element is covered or out of sight: "
                          << (under() ? under()->metaObject()->className() : "nothing");
      }
      ASSERT_TRUE(User.DoubleClick(*widget, centre));
    }
    // An element in the running look opens it once the release is through.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }, kWaitCapMs))
        << "the element's dialog did not open; mouse releases seen: " << User.MouseReleases;
  }

  TXUser User;
};

TEST_F(SettingsFileAfterDialogInput, ASettingsFileLoadedAfterADialogChangeSetsTheElement) {
  const struct {
    const char* Way;
    bool Compiled;  // a compiled program: the panel is worked while the circuit stands
  } ways[] = {{"F3 in the next run", false}, {"a set-list entry clicked while stopped", true}};
  for (const TCase& k : Cases()) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(k.Component) + ", " + way.Way);
      Form.reset();
      globals::RuntimeMode = false;
      ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
      auto* list = dynamic_cast<TSetliste*>(PlaceElement("TBTSetliste", 8));
      ASSERT_NE(list, nullptr);
      TFP_Element* element = PlaceElement(k.Component, list->Width + 16);
      ASSERT_NE(element, nullptr);
      k.SetBefore(*element);
      ASSERT_EQ(k.Shown(*element), k.Before);
      element->RuntimeEditable = true;
      Fp().Remember = false;
      Fp().AllowLoad = Fp().AllowSave = true;
      const std::filesystem::path project = Dir / (std::string(k.Component) + ".prj");
      ASSERT_TRUE(Form->SaveProjectFile(project.string()));
      globals::RuntimeMode = way.Compiled;

      // A run in which its user saves the panel's setting with F2 into the project's folder,
      // and one more, whose start lists the file in the set list.
      const std::filesystem::path file = Dir / "Einstellung.EST";
      std::filesystem::remove(file);
      ASSERT_NO_FATAL_FAILURE(Start());
      Dialogs.AnswerValue(file.string());
      ASSERT_TRUE(User.Key("F2"));
      ASSERT_EQ(Dialogs.PendingAnswers(), 0u) << "F2 asks where to save";
      ASSERT_TRUE(files::FileExists(file));
      Form->SB_StopClick();
      ASSERT_NO_FATAL_FAILURE(Start());
      ASSERT_EQ(list->List->count(), 1);
      Form->SB_StopClick();
      ASSERT_FALSE(globals::SimulationRunning);

      ASSERT_NO_FATAL_FAILURE(ChangeInTheDialog(k, *element));
      ASSERT_EQ(k.Shown(*element), k.Changed);

      if (way.Compiled) {
        ASSERT_NO_FATAL_FAILURE(ActivatePanel());
        QListWidget& entries = *list->List;
        ASSERT_TRUE(
            User.Click(entries, entries.viewport()->mapTo(&entries, entries.visualItemRect(entries.item(0)).center())));
        ASSERT_FALSE(globals::SimulationRunning);
      } else {
        ASSERT_NO_FATAL_FAILURE(Start());
        Dialogs.AnswerValue(file.string());
        ASSERT_TRUE(User.Key("F3"));
        ASSERT_EQ(Dialogs.PendingAnswers(), 0u) << "F3 asks for the file";
      }
      EXPECT_EQ(k.Shown(*element), k.Before) << "the file loaded sets the element";
      if (globals::SimulationRunning) Form->SB_StopClick();
    }
  }
}

}  // namespace settings_file_input
