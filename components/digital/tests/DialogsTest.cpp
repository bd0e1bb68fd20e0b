// Property dialogs, run offscreen through the dialog seam: what the user edits
// is written back on OK and left alone on Cancel.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

#include "DigitalFixtures.h"
#include "components/digital/BT_Clocks.h"
#include "core/DLG_Default.h"
#include "core/DLG_PropSheet.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

class DigitalDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  void TearDown() override {
    globals::LanguageIndex = 0;
    globals::SimulationRunning = false;
  }
  template <class Editor>
  static Editor* Row(int index) {
    return static_cast<Editor*>(Default_Dlg().PropScrollbox->Row(index)->Editor.get());
  }
  static std::vector<std::string> Captions() {
    std::vector<std::string> out;
    TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
    for (int i = 0; i < sheet.RowCount(); ++i) out.push_back(sheet.Row(i)->Caption);
    return out;
  }
  TModalScript modal;
};

TEST_F(DigitalDialogs, GateInputCountFromTheComboOnOkAndUnchangedOnCancel) {
  for (const char* cls : {"TBTAnd", "TBTNand", "TBTOr", "TBTNor", "TBTExor"}) {
    auto gate = Create(cls);
    modal.Then([&](QDialog& d) {
      EXPECT_EQ(d.windowTitle().toStdString(), gate->GetTypeName());
      EXPECT_EQ(Default_Dlg().HelpContext, gate->HelpContext);
      EXPECT_EQ(Captions(), std::vector<std::string>{"Eing\u00e4nge"});
      auto* combo = Row<TComboPropEditor>(0);
      EXPECT_EQ(combo->ItemCount(), 15);
      EXPECT_EQ(combo->ItemIndex(), 0);
      EXPECT_EQ(combo->Combo->width(), 64);
      combo->Combo->setCurrentIndex(14);
      return mrOk;
    });
    EXPECT_EQ(gate->EditProperties(), mrOk);
    EXPECT_EQ(gate->InputCount, 16) << cls;
    EXPECT_EQ(gate->GetBodyWidth(), 160);
    modal.Then([&](QDialog&) {
      EXPECT_EQ(Row<TComboPropEditor>(0)->ItemIndex(), 14) << "reopened";
      Row<TComboPropEditor>(0)->Combo->setCurrentIndex(3);
      return mrCancel;
    });
    EXPECT_EQ(gate->EditProperties(), mrCancel);
    EXPECT_EQ(gate->InputCount, 16) << cls;
    EXPECT_EQ(Default_Dlg().PropScrollbox->RowCount(), 0);
  }
}

struct ClockDialogCase {
  const char* cls;
  int language;
  const char* settingRow;
  int lo, hi;
  int start;
};

void PrintTo(const ClockDialogCase& c, std::ostream* os) { *os << c.cls << c.language; }

class ClockDialog : public DigitalDialogs, public ::testing::WithParamInterface<ClockDialogCase> {};

int& Setting(TIOBauteil& c) {
  if (auto* slow = dynamic_cast<TBTTaktgeber*>(&c)) return slow->Interval;
  return dynamic_cast<TBTHiTakt&>(c).Frequency;
}

TEST_P(ClockDialog, SettingNameAndRunTimeFlagWrittenBackOnOk) {
  const ClockDialogCase& c = GetParam();
  globals::LanguageIndex = c.language;
  auto clock = Create(c.cls);
  clock->SetCaption("Takt A");
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Takt A") << "the caption is the title";
    EXPECT_EQ(Default_Dlg().HelpContext, clock->HelpContext);
    EXPECT_EQ(Captions(), (std::vector<std::string>{c.settingRow, Translate("Optionen"), Translate("Name"),
                                                    Translate("Zur Laufzeit einstellbar")}));
    auto* spin = Row<TSpinPropEditor>(0);
    EXPECT_EQ(spin->Value(), c.start);
    EXPECT_EQ(spin->Spin->minimum(), c.lo);
    EXPECT_EQ(spin->Spin->maximum(), c.hi);
    spin->SetValue(25);
    EXPECT_EQ(Row<TEditPropEditor>(2)->Text(), "Takt A");
    EXPECT_EQ(Row<TEditPropEditor>(2)->Edit->width(), 120);
    Row<TEditPropEditor>(2)->SetText("Takt B");
    Row<TCheckPropEditor>(3)->SetChecked(true);
    return mrOk;
  });
  EXPECT_EQ(clock->EditProperties(), mrOk);
  EXPECT_EQ(Setting(*clock), 25);
  EXPECT_EQ(clock->Caption, "Takt B");
  EXPECT_TRUE(clock->RuntimeEditable);

  modal.Then([&](QDialog&) {
    Row<TSpinPropEditor>(0)->SetValue(3);
    Row<TEditPropEditor>(2)->SetText("Takt C");
    return mrCancel;
  });
  EXPECT_EQ(clock->EditProperties(), mrCancel);
  EXPECT_EQ(Setting(*clock), 25);
  EXPECT_EQ(clock->Caption, "Takt B");
}

INSTANTIATE_TEST_SUITE_P(Clocks, ClockDialog,
                         ::testing::Values(ClockDialogCase{"TBTTaktgeber", 0, "Intervall [x100ms]", 1, 9999, 1},
                                           ClockDialogCase{"TBTTaktgeber", 1, "Interval [x100ms]", 1, 9999, 1},
                                           ClockDialogCase{"TBTHiTakt", 0, "Frequenz [Hz]", 1, 1000, 1000},
                                           ClockDialogCase{"TBTHiTakt", 2, "Fr\u00e9quence [Hz]", 1, 1000, 1000}));

TEST_F(DigitalDialogs, WhileRunningTheOptionsBlockIsLeftOut) {
  globals::SimulationRunning = true;
  auto clock = Create("TBTHiTakt");
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Default_Dlg().PropScrollbox->RowCount(), 1);
    Row<TSpinPropEditor>(0)->SetValue(7);
    return mrOk;
  });
  clock->EditProperties();
  EXPECT_EQ(Setting(*clock), 7);
}

TEST_F(DigitalDialogs, ClassesWithoutADialogShowNone) {
  TClassRegistry r;
  RegisterDigitalClasses(r);
  int withDialog = 0;
  for (const std::string& cls : r.Names()) {
    auto c = Create(cls);
    if (c->HasProperties) {
      ++withDialog;
      continue;
    }
    EXPECT_EQ(c->EditProperties(), 0) << cls;
  }
  EXPECT_EQ(withDialog, 7) << "five gates and the two clocks with a fixed setting";
  EXPECT_TRUE(modal.Shown.empty());
}

}  // namespace

namespace {

// The name row is bound to the caption itself: OK without an edit leaves a
// two-line type name as it is, so the hint gains no caption line.
TEST_F(DigitalDialogs, OkWithoutEditingTheNameKeepsTheCaption) {
  for (bool running : {false, true}) {
    globals::SimulationRunning = running;
    for (const char* cls : {"TBTTaktgeber", "TBTHiTakt"}) {
      auto clock = Create(cls);
      modal.Then([&](QDialog&) { return mrOk; });
      EXPECT_EQ(clock->EditProperties(), mrOk);
      EXPECT_EQ(clock->Caption, clock->GetTypeName()) << cls << running;
      EXPECT_EQ(clock->GetHint().find(clock->GetTypeName()), 4u) << "no caption line: " << cls << running;
    }
  }
}

}  // namespace
