// Property dialogs, run offscreen through the dialog seam: what the user edits
// is written back on OK and left alone on Cancel.
#include <iomanip>

#include "DigitalFixtures.h"
#include "components/digital/BT_Clocks.h"
#include "components/digital/BT_Decoders.h"
#include "components/digital/BT_Monoflops.h"
#include "core/Format.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Dialogs.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/platform/TestModal.h"

namespace {

using DigitalDialogs = TPropertyDialogTest;

// The combo lists input counts from 2 upwards, so the count is the index plus 2: index 0 is the
// gate's initial 2 inputs and index 14, the last of 15 entries, gives 16.
TEST_F(DigitalDialogs, GateInputCountFromTheComboOnOkAndUnchangedOnCancel) {
  for (const char* cls : {"TBTAnd", "TBTNand", "TBTOr", "TBTNor", "TBTExor"}) {
    auto gate = Create(cls);
    // The handler has to be queued before EditProperties is called. It runs while the dialog is
    // open, and the value it returns comes back as the result of EditProperties.
    modal.Then([&](QDialog& d) {
      EXPECT_EQ(d.windowTitle().toStdString(), gate->GetTypeName());
      EXPECT_EQ(Default_Dlg().HelpContext, gate->HelpContext);
      EXPECT_EQ(DialogRowCaptions(), std::vector<std::string>{"Eing\u00e4nge"});
      auto* combo = DialogRow<TComboPropEditor>(0);
      EXPECT_EQ(combo->ItemCount(), 15);
      EXPECT_EQ(combo->ItemIndex(), 0);
      EXPECT_EQ(combo->Combo->width(), 64);
      combo->Combo->setCurrentIndex(14);
      return mrOk;
    });
    EXPECT_EQ(gate->EditProperties(), mrOk);
    EXPECT_EQ(gate->InputCount, 16) << cls;
    EXPECT_EQ(gate->GetBodyWidth(), 160);
    // The second round opens the dialog on the same gate, so index 14 shows that the combo is
    // filled from the stored 16 inputs. Index 3 would mean 5 inputs, and Cancel has to drop it.
    modal.Then([&](QDialog&) {
      EXPECT_EQ(DialogRow<TComboPropEditor>(0)->ItemIndex(), 14) << "reopened";
      DialogRow<TComboPropEditor>(0)->Combo->setCurrentIndex(3);
      return mrCancel;
    });
    EXPECT_EQ(gate->EditProperties(), mrCancel);
    EXPECT_EQ(gate->InputCount, 16) << cls;
    // The property dialog is one shared object, so its rows must be gone after closing or the next
    // component's rows would be added to leftovers.
    EXPECT_EQ(Default_Dlg().PropScrollbox->RowCount(), 0);
  }
}

// One clock class in one language. settingRow is the expected caption of the first row, lo and hi
// are the limits of its spin box, and start is the value a new clock shows there.
struct ClockDialogCase {
  const char* cls;
  int language;
  const char* settingRow;
  int lo, hi;
  int start;
};

// GoogleTest finds this overload by argument lookup and uses it to show the parameter, for example
// as TBTHiTakt2, instead of dumping the bytes of the struct.
void PrintTo(const ClockDialogCase& c, std::ostream* os) { *os << c.cls << c.language; }

class ClockDialog : public DigitalDialogs, public ::testing::WithParamInterface<ClockDialogCase> {};

// Gives the number edited in the first row, whichever clock class holds it. The pointer cast
// yields null for a class other than TBTTaktgeber and falls through; the reference cast then
// throws std::bad_cast if the component is no TBTHiTakt either.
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
    // The options heading takes a row of its own at index 1, which is why the name is edited in
    // row 2 and the run-time flag in row 3. The translated captions follow the language set at the
    // top of the test.
    EXPECT_EQ(DialogRowCaptions(), (std::vector<std::string>{c.settingRow, Translate("Optionen"), Translate("Name"),
                                                    Translate("Zur Laufzeit einstellbar")}));
    auto* spin = DialogRow<TSpinPropEditor>(0);
    EXPECT_EQ(spin->Value(), c.start);
    EXPECT_EQ(spin->Spin->minimum(), c.lo);
    EXPECT_EQ(spin->Spin->maximum(), c.hi);
    // 25 lies within both ranges, 1 to 9999 and 1 to 1000, and differs from both start values, so
    // one number serves all the cases.
    spin->SetValue(25);
    EXPECT_EQ(DialogRow<TEditPropEditor>(2)->Text(), "Takt A");
    EXPECT_EQ(DialogRow<TEditPropEditor>(2)->Edit->width(), 120);
    DialogRow<TEditPropEditor>(2)->SetText("Takt B");
    DialogRow<TCheckPropEditor>(3)->SetChecked(true);
    return mrOk;
  });
  EXPECT_EQ(clock->EditProperties(), mrOk);
  EXPECT_EQ(Setting(*clock), 25);
  EXPECT_EQ(clock->Caption, "Takt B");
  EXPECT_TRUE(clock->RuntimeEditable);

  // Both edits here differ from what OK stored, so 25 and Takt B afterwards show that Cancel wrote
  // back neither row.
  modal.Then([&](QDialog&) {
    DialogRow<TSpinPropEditor>(0)->SetValue(3);
    DialogRow<TEditPropEditor>(2)->SetText("Takt C");
    return mrCancel;
  });
  EXPECT_EQ(clock->EditProperties(), mrCancel);
  EXPECT_EQ(Setting(*clock), 25);
  EXPECT_EQ(clock->Caption, "Takt B");
}

// Each class runs in two languages with the same limits and start value; just the caption changes.
// TBTHiTakt starts at its upper limit of 1000, TBTTaktgeber at its lower limit of 1.
INSTANTIATE_TEST_SUITE_P(Clocks, ClockDialog,
                         ::testing::Values(ClockDialogCase{"TBTTaktgeber", 0, "Intervall [x100ms]", 1, 9999, 1},
                                           ClockDialogCase{"TBTTaktgeber", 1, "Interval [x100ms]", 1, 9999, 1},
                                           ClockDialogCase{"TBTHiTakt", 0, "Frequenz [Hz]", 1, 1000, 1000},
                                           ClockDialogCase{"TBTHiTakt", 2, "Fr\u00e9quence [Hz]", 1, 1000, 1000}));

// With the simulation running, the heading, name and run-time rows are absent, which leaves one
// row. The clock's own setting stays at index 0 and can still be changed.
TEST_F(DigitalDialogs, WhileRunningTheOptionsBlockIsLeftOut) {
  globals::SimulationRunning = true;
  auto clock = Create("TBTHiTakt");
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Default_Dlg().PropScrollbox->RowCount(), 1);
    DialogRow<TSpinPropEditor>(0)->SetValue(7);
    return mrOk;
  });
  clock->EditProperties();
  EXPECT_EQ(Setting(*clock), 7);
}

// Walks the names that RegisterDigitalClasses adds to a fresh registry and sorts them by
// HasProperties. A class without properties must return 0 from EditProperties and open no dialog;
// one with properties is just counted, so a new class with a dialog changes the expected 16.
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
  EXPECT_EQ(withDialog, 16) << "five gates, the two clocks with a fixed setting, both monoflops, both delays, "
                               "the bus driver, the address decoder, the two memories and the I2C master";
  EXPECT_TRUE(modal.Shown.empty());
}

}  // namespace

namespace {

// The name row is bound to the caption itself: OK without an edit leaves a
// two-line type name as it is, so the hint gains no caption line.
TEST_F(DigitalDialogs, OkWithoutEditingTheNameKeepsTheCaption) {
  // The stopped pass has a name row that is written back on OK, while the running pass has no such
  // row. The caption must come through both unchanged.
  for (bool running : {false, true}) {
    globals::SimulationRunning = running;
    for (const char* cls : {"TBTTaktgeber", "TBTHiTakt"}) {
      auto clock = Create(cls);
      modal.Then([&](QDialog&) { return mrOk; });
      EXPECT_EQ(clock->EditProperties(), mrOk);
      EXPECT_EQ(clock->Caption, clock->GetTypeName()) << cls << running;
      // find returns the first occurrence, so offset 4 leaves room for just four characters ahead
      // of the type name. A caption line put before it would move it further back.
      EXPECT_EQ(clock->GetHint().find(clock->GetTypeName()), 4u) << "no caption line: " << cls << running;
    }
  }
}

}  // namespace

namespace {

// Three rounds on one monoflop: OK with a logic text, Cancel, and OK with a negative number. Each
// round starts from what the one before left, so the 5.0 stored first is also what Cancel must
// preserve.
TEST_F(DigitalDialogs, MonoflopDurationFromTheEditedTextOnOk) {
  TBTMonoFlop mf;
  // The object is built directly and not through Create, so the test calls AfterConstruction
  // itself before using it.
  mf.AfterConstruction();
  mf.SetCaption("Puls");
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Puls");
    EXPECT_EQ(Default_Dlg().HelpContext, 18280);
    EXPECT_EQ(Captions(), WithOptions({"Dauer [s]", "Retrigger"}));
    auto* edit = Row<TEditPropEditor>(0);
    EXPECT_EQ(edit->Text(), "1");
    EXPECT_EQ(edit->Edit->width(), 64);
    // The duration is a free text field, not a spin box. True is read as the high level, so the
    // stored duration becomes 5.0.
    edit->SetText("True");
    EXPECT_TRUE(Row<TCheckPropEditor>(1)->Checked());
    Row<TCheckPropEditor>(1)->SetChecked(false);
    return mrOk;
  });
  EXPECT_EQ(mf.EditProperties(), mrOk);
  EXPECT_EQ(mf.Duration, 5.0L) << "a logic text counts as its level";
  EXPECT_FALSE(mf.Retrigger);
  modal.Then([&](QDialog&) {
    Row<TEditPropEditor>(0)->SetText("0,5");
    Row<TCheckPropEditor>(1)->SetChecked(true);
    return mrCancel;
  });
  EXPECT_EQ(mf.EditProperties(), mrCancel);
  EXPECT_EQ(mf.Duration, 5.0L);
  EXPECT_FALSE(mf.Retrigger);
  modal.Then([&](QDialog&) {
    // A negative duration is raised to zero: -3 gives 0.0, neither -3 nor the 5.0 stored before.
    Row<TEditPropEditor>(0)->SetText("-3");
    return mrOk;
  });
  mf.EditProperties();
  EXPECT_EQ(mf.Duration, 0.0L);
}

// Durations the text shows rounded: one read from an old project (9 steps of 0.05 s) and a third
// of a second. OK over the text as shown and Cancel keep them to the last bit; an edited text wins.
TEST_F(DigitalDialogs, MonoflopDurationShownRoundedKeepsItsLastBitUntilEdited) {
  for (const Extended stored : {9 * 0.05L, 1.0L / 3}) {
    TBTMonoFlop mf;
    mf.AfterConstruction();
    mf.Duration = stored;
    // OK comes first and Cancel second on the same object, and the comparison is exact. Parsing
    // the rounded text again on an unedited OK would already change the value in the first pass.
    for (const int result : {mrOk, mrCancel}) {
      modal.Then([&](QDialog&) { return result; });
      EXPECT_EQ(mf.EditProperties(), result);
      // 21 significant digits are enough to tell neighbouring 80-bit extended values apart, so a
      // failure message shows a difference in the last bit.
      EXPECT_EQ(mf.Duration, stored) << "result " << result << ", shown as " << ValueToStr(stored) << ": now "
                                     << std::setprecision(21) << mf.Duration << ", stored " << stored;
    }
    modal.Then([&](QDialog&) {
      // 0,4 differs from both stored values, 0.45 and a third. The decimal comma is accepted and
      // the result must equal 0.4L exactly.
      Row<TEditPropEditor>(0)->SetText("0,4");
      return mrOk;
    });
    mf.EditProperties();
    EXPECT_EQ(mf.Duration, 0.4L);
  }
}

// Covers three components in turn. The language stays at index 1 throughout, and the simulation is
// switched to running just before the last dialog.
TEST_F(DigitalDialogs, DelaySettingsAndTheRetriggerFlag) {
  globals::LanguageIndex = 1;
  TBTOnOffDelay delay;
  delay.AfterConstruction();
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Switch delay");
    EXPECT_EQ(Captions(), WithOptions({"On delay [x 50ms]", "Off delay [x 50ms]"}));
    for (int row : {0, 1}) {
      EXPECT_EQ(Row<TSpinPropEditor>(row)->Spin->minimum(), 0);
      EXPECT_EQ(Row<TSpinPropEditor>(row)->Spin->maximum(), 9999);
      EXPECT_EQ(Row<TSpinPropEditor>(row)->Spin->width(), 64);
    }
    // The two rows get different values, so an exchange of on and off delay would show. By the
    // caption's unit, 10 stands for 500 ms and 3 for 150 ms.
    Row<TSpinPropEditor>(0)->SetValue(10);
    Row<TSpinPropEditor>(1)->SetValue(3);
    return mrOk;
  });
  EXPECT_EQ(delay.EditProperties(), mrOk);
  EXPECT_EQ(delay.OnDelay, 10);
  EXPECT_EQ(delay.OffDelay, 3);

  TBTVerzoegerung line;
  line.AfterConstruction();
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Captions(), WithOptions({"System clocks"}));
    EXPECT_EQ(Row<TSpinPropEditor>(0)->Spin->minimum(), 1);
    EXPECT_EQ(Row<TSpinPropEditor>(0)->Spin->maximum(), 100);
    Row<TSpinPropEditor>(0)->SetValue(50);
    // Row 0 is the clock count and row 1 the options heading, so the name is in row 2.
    Row<TEditPropEditor>(2)->SetText("Line");
    return mrOk;
  });
  line.EditProperties();
  EXPECT_EQ(line.N, 50);
  EXPECT_EQ(line.Caption, "Line");

  TBTMonoFlopDyn dyn;
  dyn.AfterConstruction();
  globals::SimulationRunning = true;
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Captions(), std::vector<std::string>{"Retrigger"}) << "no options block while running";
    Row<TCheckPropEditor>(0)->SetChecked(false);
    return mrOk;
  });
  dyn.EditProperties();
  EXPECT_FALSE(dyn.Retrigger);
}

// The last combo entry, index 3, gives 16 outputs and 17 inputs, one input more than outputs.
// Picking index 0 and cancelling leaves the 17 inputs as they are.
TEST_F(DigitalDialogs, BusDriverWidthFromTheComboAfterAnyClose) {
  auto bus = Create("TBTBustreiber");
  // The caption is set to something other than the type name so that the title check can tell the
  // two apart.
  bus->SetCaption("Bus A");
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Bustreiber digital") << "the type name is the title";
    EXPECT_EQ(Default_Dlg().HelpContext, 18360);
    EXPECT_EQ(Captions(), std::vector<std::string>{"Kan\u00e4le"}) << "no options block";
    auto* combo = Row<TComboPropEditor>(0);
    EXPECT_EQ(combo->ItemCount(), 4);
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Combo->width(), 64);
    combo->Combo->setCurrentIndex(3);
    return mrOk;
  });
  bus->EditProperties();
  EXPECT_EQ(bus->InputCount, 17);
  EXPECT_EQ(bus->OutputCount, 16);
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Row<TComboPropEditor>(0)->ItemIndex(), 3);
    Row<TComboPropEditor>(0)->Combo->setCurrentIndex(0);
    return mrCancel;
  });
  EXPECT_EQ(bus->EditProperties(), mrCancel);
  EXPECT_EQ(bus->InputCount, 17);
}

// The first dialog sets width and range while stopped. The second runs with the simulation on,
// where the width row is missing and the range moves up from row 1 to row 0.
TEST_F(DigitalDialogs, AddressDecoderRangeInHexAndTheWidthOnlyWhileStopped) {
  TBTAdressdekoder dec;
  dec.AfterConstruction();
  dec.SetCaption("Port");
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Port");
    EXPECT_EQ(Captions(), WithOptions({"Eing\u00e4nge", "Adressbereich [hex]"}));
    Row<TComboPropEditor>(0)->Combo->setCurrentIndex(3);
    auto* range = Row<TRangePropEditor>(1);
    EXPECT_EQ(range->LowEdit->text().toStdString(), "0000");
    EXPECT_EQ(range->HighEdit->text().toStdString(), "0000");
    // Short input is padded on the left and long input loses its leading digits: 1FF becomes
    // 0x01FF, and 12345 becomes 0x2345.
    range->LowEdit->setText("1FF");
    range->HighEdit->setText("12345");
    return mrOk;
  });
  EXPECT_EQ(dec.EditProperties(), mrOk);
  EXPECT_EQ(dec.InputCount, 16);
  EXPECT_EQ(dec.Low, 0x01FFu);
  EXPECT_EQ(dec.High, 0x2345u) << "the last four digits count";

  globals::SimulationRunning = true;
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Captions(), std::vector<std::string>{"Adressbereich [hex]"});
    auto* range = Row<TRangePropEditor>(0);
    EXPECT_EQ(range->LowEdit->text().toStdString(), "01FF");
    EXPECT_EQ(range->HighEdit->text().toStdString(), "2345");
    // The x counts as 0 in its place and lower-case digits are accepted, so x0ff is read as 00FF.
    // The width must stay at the 16 chosen earlier.
    range->HighEdit->setText("x0ff");
    return mrOk;
  });
  dec.EditProperties();
  EXPECT_EQ(dec.InputCount, 16);
  EXPECT_EQ(dec.High, 0x00FFu) << "a character that is no digit counts 0";
}

}  // namespace
