// The slider's and the knob's dialogs worked with the real mouse and keyboard over scale
// settings a project may hold beyond the rows' 1..100: no long tick (start 0), 150
// divisions, spacing 0. The rows show them as they are; Cancel and an OK without a touch
// leave every setting as it was, also a knob's range and default with more digits than
// their texts show; a row turned with the arrow keys gives what it then shows.
#include <QSpinBox>

#include <functional>
#include <iomanip>
#include <string>

#include "UserInput.h"
#include "WindowManager.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/FP_Poti.h"
#include "frontpanel/FP_Slider.h"

namespace {

// What a dialog may change of the element, and its three scale rows as the dialog showed them.
struct TScaleState {
  int Divisions, Spacing, Start;
  double Low, High, Default;
  bool operator==(const TScaleState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TScaleState& s) {
  return os << std::setprecision(17) << "divisions " << s.Divisions << ", spacing " << s.Spacing << ", start "
            << s.Start << ", range " << s.Low << ".." << s.High << ", default " << s.Default;
}

TScaleState StateOf(const TSlider& s) {
  return {s.Teilungen,
          s.Abstand,
          s.Start,
          static_cast<double>(s.MinWert()),
          static_cast<double>(s.MaxWert()),
          static_cast<double>(s.Vorgabe)};
}
TScaleState StateOf(const TPoti& p) { return {p.Teilungen, p.Abstand, p.Start, p.Minimum(), p.Maximum(), p.Vorgabe}; }

QSpinBox* ScaleSpin(const char* caption) {
  TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
  for (int i = 0; i < sheet.RowCount(); ++i)
    if (sheet.Row(i)->Caption == Translate(caption))
      if (auto* e = dynamic_cast<TSpinPropEditor*>(sheet.Row(i)->Editor.get())) return e->Spin;
  return nullptr;
}

class ScaleDialogInput : public MainWindowOnTheServerTest {
 protected:
  struct TRow {
    const char* Name;
    // Worked on the dialog, ending with OK or Cancel.
    QStringList DivisionKeys;
    bool Cancel;
    // The settings after it, from the stored ones.
    std::function<TScaleState(TScaleState)> After;
  };

  // The rows on an element whose settings `store` gives it, opened as its double-click does.
  template <typename Element>
  void Check(Element& e, const std::function<void(Element&)>& store) {
    const auto same = [](TScaleState s) { return s; };
    const TRow rows[] = {
        {"Cancel", {}, true, same},
        {"the divisions turned down, then Cancel", {"Down"}, true, same},
        {"OK untouched", {}, false, same},
        {"the divisions turned down, then OK",
         {"Down"},
         false,
         [](TScaleState s) {
           --s.Divisions;
           return s;
         }},
    };
    for (const TRow& row : rows) {
      SCOPED_TRACE(row.Name);
      store(e);
      const TScaleState stored = StateOf(e);
      std::string shown;
      const int result = User.WorkElementDialog(
          [&] { return e.EditProperties(); },
          [&](QDialog& dlg) {
            QSpinBox* spins[] = {ScaleSpin("Teilungen"), ScaleSpin("Abstand"), ScaleSpin("Start")};
            for (QSpinBox* s : spins) {
              ASSERT_NE(s, nullptr);
              shown += s->text().toStdString() + " ";
            }
            if (!row.DivisionKeys.isEmpty()) {
              ASSERT_TRUE(spins[0]->isVisible());
              ASSERT_TRUE(User.Click(*spins[0]));
              for (const QString& key : row.DivisionKeys) ASSERT_TRUE(User.Key(key));
            }
            if (row.Cancel) {
              ASSERT_TRUE(User.Click(*Default_Dlg().CancelBtn));
              ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, kWaitCapMs));
            }
          });
      EXPECT_EQ(result, row.Cancel ? mrCancel : mrOk);
      EXPECT_EQ(shown, std::to_string(stored.Divisions) + " " + std::to_string(stored.Spacing) + " " +
                           std::to_string(stored.Start) + " ");
      EXPECT_EQ(StateOf(e), row.After(stored));
      if (HasFatalFailure()) return;
    }
  }

  template <typename Element>
  Element& Place(const char* component) {
    TIOBauteil* c = PlaceByName(component);
    EXPECT_NE(c, nullptr);
    auto* e = c ? dynamic_cast<Element*>(c->PanelElement) : nullptr;
    EXPECT_NE(e, nullptr);
    return *e;
  }

  TXUser User;
};

TEST_F(ScaleDialogInput, TheSliderDialogKeepsStoredScaleSettingsBeyondItsRowsUntilOneIsTurned) {
  TSlider& s = Place<TSlider>("TBTSlider");
  if (HasFatalFailure()) return;
  Check<TSlider>(s, [](TSlider& e) {
    e.Teilungen = 150;
    e.Abstand = 0;
    e.Start = 0;
  });
}

TEST_F(ScaleDialogInput, TheKnobDialogKeepsStoredScaleSettingsBeyondItsRowsAndEveryDigitOfItsRange) {
  TPoti& p = Place<TPoti>("TBTPoti");
  if (HasFatalFailure()) return;
  Check<TPoti>(p, [](TPoti& e) {
    // As a record of the knob holds them at most: its reader keeps 0..100.
    e.Teilungen = 100;
    e.Abstand = 0;
    e.Start = 0;
    e.SetMinimum(0.123456789012345);
    e.SetMaximum(98.7654321098765);
    e.Vorgabe = 1.0 / 3.0;
  });
}

}  // namespace
