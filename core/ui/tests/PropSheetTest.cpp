#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QToolButton>

#include <QScrollBar>

#include <cmath>
#include <set>
#include <fstream>

#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_Form.h"
#include "core/ui/DLG_Format.h"
#include "core/ui/DLG_PropSheet.h"
#include "core/ui/DLG_ScrollBoxEx.h"
#include "core/ui/DLG_Sync.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "platform/StringList.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Every variable a row can be bound to, with a value that each edit below changes.
struct Vars {
  TColor color = clr::Red;
  TFont font;
  THotkey hotkey;
  int combo = 1;
  int imageCombo = 0;
  std::string editCombo = "b";
  std::string edit = "Grüße";
  TStringList memo;
  bool check = false;
  std::string file = "a.txt";
  std::string saveFile = "b.txt";
  int spin = 5;
  std::string low = "0", high = "10";
  TDateTime time = 0.5;  // 12:00:00
  TFormat format;
  std::string sync = "$0D";
  int dialogResult = 0;
  std::string prefix = "\"<\"", suffix = "\">\"";

  // The hotkey starts with Ctrl and action 0 because its row case switches Ctrl off and chooses
  // action 1; starting elsewhere would make those clicks mean something else.
  Vars() {
    font.Name = "Arial";
    font.SetSize(10);
    hotkey.KeyCode = 'A';
    hotkey.Modifiers = ss::Ctrl;
    hotkey.ActionIndex = 0;
    memo.Add("one");
    memo.Add("two");
    format.Kind = fk::Floating;
    format.Digits = 4;
  }
};

template <class T>
T* Find(QWidget* w) {
  auto* found = w->findChild<T*>();
  EXPECT_NE(found, nullptr);
  return found;
}

// The label editor of the last row added.
TLabelPropEditor* LabelEditor(TProp* row) { return static_cast<TLabelPropEditor*>(row->Editor.get()); }

// One row kind of the sheet. The add function runs before the dialog is shown, and the function it
// returns runs while the dialog is up, so whatever that second function uses must outlive the
// first.
struct RowCase {
  const char* name;
  // Adds the row and returns what the user does with its editor.
  std::function<std::function<void()>(TPropScrollbox&, Vars&, TModalScript&, TRecordingDialogs&)> add;
  // Asked before the edit, when it must be false, and again after the dialog has closed.
  std::function<bool(const Vars&)> changed;
  bool writesOnCancel = false;  // rows with a dialog of their own write when it is confirmed
};

// gtest finds this by argument lookup and prints the case's name in messages instead of the raw
// bytes of the struct.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

// The editors and rows captured below are plain pointers to objects of the sheet, which frees them
// when the dialog closes. The returned functions may therefore run only while the dialog is up.
std::vector<RowCase> RowCases() {
  return {
      {"Color",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs& d) -> std::function<void()> {
         auto* e = s.AddColor("Farbe", v.color);
         return [e, &d] {
           // The answer has to be queued first, because click() opens the colour dialog and comes
           // back only once it is answered.
           d.AnswerColor(clr::Blue);
           e->Swatch->click();
         };
       },
       [](const Vars& v) { return v.color == clr::Blue; }},
      {"FontName",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs&) -> std::function<void()> {
         auto* e = s.AddFontName("Schrift", v.font);
         return [e] {
           // Setting the text rather than an index keeps the case independent of the fonts
           // installed on the machine.
           e->FontCombo->setEditText("Courier New");
           e->SizeCombo->setEditText("14");
         };
       },
       [](const Vars& v) { return v.font.Name == "Courier New" && v.font.Size() == 14; }},
      {"FontStyle",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs&) -> std::function<void()> {
         auto* e = s.AddFontStyle("Stil", v.font);
         return [e] {
           e->BoldBtn->click();
           e->UnderBtn->click();
         };
       },
       [](const Vars& v) { return v.font.Style == (fsBold | fsUnderline); }},
      {"Hotkey",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs&) -> std::function<void()> {
         // Static because the row is given the address of the list and reads it after this
         // function has returned.
         static const std::vector<std::string> actions{"Ein", "Aus"};
         auto* e = s.AddHotkey("Taste", v.hotkey, &actions);
         return [e] {
           e->KeyCombo->setCurrentIndex(KeyCodeToIndex('7'));
           // Ctrl starts pressed, so this click releases it and the next one presses Shift; the
           // expected result is Shift alone.
           e->CtrlBtn->click();
           e->ShiftBtn->click();
           e->ActionCombo->setCurrentIndex(1);
         };
       },
       [](const Vars& v) {
         return v.hotkey.KeyCode == '7' && v.hotkey.Modifiers == ss::Shift && v.hotkey.ActionIndex == 1;
       }},
      {"Combo",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs&) -> std::function<void()> {
         auto* e = s.AddCombo("Auswahl", v.combo, {"a", "b", "c"}, 80);
         return [e] { e->Combo->setCurrentIndex(2); };
       },
       [](const Vars& v) { return v.combo == 2; }},
      {"ImageCombo",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs&) -> std::function<void()> {
         // Static so that the pictures outlive this function. The case may be added several times
         // in a run, and the count check below keeps the list at three pictures instead of growing
         // it each time.
         static TImageList pictures(16, 16);
         if (pictures.Count() == 0)
           for (int i = 0; i < 3; ++i) pictures.AddNew();
         auto* e = s.AddImageCombo("Bild", v.imageCombo, {"x", "y", "z"}, 60, pictures);
         return [e] { e->Combo->setCurrentIndex(1); };
       },
       [](const Vars& v) { return v.imageCombo == 1; }},
      {"EditCombo",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs&) -> std::function<void()> {
         auto* e = s.AddEditCombo("Text", v.editCombo, {"a", "b"}, 80);
         // The text is not among the entries, so this also covers free input.
         return [e] { e->Combo->setEditText("frei"); };
       },
       [](const Vars& v) { return v.editCombo == "frei"; }},
      {"Edit",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs&) -> std::function<void()> {
         auto* e = s.AddEdit("Name", v.edit, 0, 100);
         // Greek letters and the euro sign must come back as the same UTF-8 text; this row does
         // not reduce them to question marks as a macro's name does.
         return [e] { e->Edit->setText(QString::fromUtf8("Ωμέγα €")); };
       },
       [](const Vars& v) { return v.edit == "Ωμέγα €"; }},
      {"Memo",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs&) -> std::function<void()> {
         auto* e = s.AddMemo("Zeilen", v.memo, 120, 60);
         return [e] { e->Memo->setPlainText("x\ny\nz"); };
       },
       [](const Vars& v) { return v.memo.Count() == 3 && v.memo[2] == "z"; }},
      {"Check",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs&) -> std::function<void()> {
         auto* e = s.AddCheck("Aktiv", v.check);
         return [e] { e->Check->click(); };
       },
       [](const Vars& v) { return v.check; }},
      {"File",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs& d) -> std::function<void()> {
         auto* e = s.AddFile("Datei", v.file, 0, 150, "Text|*.TXT", "txt");
         return [e, &d] {
           d.AnswerValue("/data/c.txt");
           e->BrowseBtn->click();
           EXPECT_EQ(d.Last().Kind, TDialogKind::OpenFile);
           EXPECT_EQ(d.Last().Filter, "Text|*.TXT");
         };
       },
       [](const Vars& v) { return v.file == "/data/c.txt"; }},
      {"SaveFile",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs& d) -> std::function<void()> {
         auto* e = s.AddSaveFile("Ziel", v.saveFile, 0, 150, "Text|*.TXT", "txt");
         return [e, &d] {
           d.AnswerValue("/data/d.txt");
           e->BrowseBtn->click();
           EXPECT_EQ(d.Last().Kind, TDialogKind::SaveFile);
         };
       },
       [](const Vars& v) { return v.saveFile == "/data/d.txt"; }},
      {"Spin",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs&) -> std::function<void()> {
         auto* e = s.AddSpin("Zahl", v.spin, 1, 10, 64);
         return [e] { e->Spin->setValue(9); };
       },
       [](const Vars& v) { return v.spin == 9; }},
      {"Range",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs&) -> std::function<void()> {
         auto* e = s.AddRange("Bereich", v.low, v.high, 0);
         return [e] {
           e->LowEdit->setText("-5");
           e->HighEdit->setText("5");
         };
       },
       [](const Vars& v) { return v.low == "-5" && v.high == "5"; }},
      {"DayTime",
       [](TPropScrollbox& s, Vars& v, TModalScript&, TRecordingDialogs&) -> std::function<void()> {
         auto* e = s.AddDayTime("Zeit", v.time);
         return [e] {
           e->Hours->setValue(6);
           e->Minutes->setValue(30);
           e->Seconds->setValue(15);
         };
       },
       [](const Vars& v) { return std::abs(v.time - (6 * 3600 + 30 * 60 + 15) / 86400.0) < 1e-12; }},
      {"Format",
       [](TPropScrollbox& s, Vars& v, TModalScript& m, TRecordingDialogs&) -> std::function<void()> {
         auto* p = s.AddFormat("Anzeige", v.format);
         return [p, &m] {
           // This is queued from inside the step of the property dialog. The click on ChangeBtn
           // below opens the format dialog, which takes this step and closes before click()
           // returns.
           m.Then([](QDialog& d) {
             // The unchecked cast holds because the format dialog is the next modal dialog to come
             // up after the step was queued.
             static_cast<TFormatDlg&>(d).HexBtn->click();
             return mrOk;
           });
           LabelEditor(p)->ChangeBtn->click();
         };
       },
       [](const Vars& v) { return v.format.Kind == fk::Hex; },
       true},
      {"Sync",
       [](TPropScrollbox& s, Vars& v, TModalScript& m, TRecordingDialogs&) -> std::function<void()> {
         auto* p = s.AddSync("Sync", v.sync);
         return [p, &m] {
           m.Then([](QDialog& d) {
             static_cast<TSync_Dlg&>(d).SynchronEdit->setText("$0A");
             return mrOk;
           });
           LabelEditor(p)->ChangeBtn->click();
         };
       },
       [](const Vars& v) { return v.sync == "$0A"; },
       true},
      {"Dialog",
       [](TPropScrollbox& s, Vars& v, TModalScript& m, TRecordingDialogs&) -> std::function<void()> {
         // The row keeps a pointer to this form until the dialog closes, long after this function
         // has returned, so a plain local would not do.
         static TForm form;
         auto* p = s.AddDialog("Mehr", v.dialogResult, &form);
         return [p, &m] {
           // mrNo differs from the starting value 0 and from both answers of the outer dialog, so
           // the stored result can only come from this inner one.
           m.Answer(mrNo);
           LabelEditor(p)->Label->setFocus();
           QTest::mouseClick(LabelEditor(p)->Label, Qt::LeftButton);
         };
       },
       [](const Vars& v) { return v.dialogResult == mrNo; },
       true},
      {"Frame",
       [](TPropScrollbox& s, Vars& v, TModalScript& m, TRecordingDialogs&) -> std::function<void()> {
         auto* p = s.AddFrame("Rahmen", v.prefix, v.suffix);
         return [p, &m] {
           m.Then([](QDialog& d) {
             auto& f = static_cast<TFrame_Dlg&>(d);
             // Both fields are changed and both are tested, so a row that mixed up prefix and
             // suffix would fail.
             f.PrefixEdit->setText("$02");
             f.SuffixEdit->setText("$03");
             return mrOk;
           });
           LabelEditor(p)->ChangeBtn->click();
         };
       },
       [](const Vars& v) { return v.prefix == "$02" && v.suffix == "$03"; },
       true},
  };
}

class PropSheetTest : public ::testing::Test {
 protected:
  // The rows and dialogs show translated texts. The table lasts for the whole process, so it is
  // built only if no earlier test has done so.
  void SetUp() override {
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  // The dialogs under test are never handed these three objects; they take effect by existing, so
  // they must live as long as the test.
  TRecordingDialogs dialogs;
  TRecordingShell shell;
  TModalScript modal;
};

// Pairs each row kind with a flag that says whether the property dialog ends with OK (true) or
// Cancel (false).
class RowKinds : public PropSheetTest, public ::testing::WithParamInterface<std::tuple<RowCase, bool>> {};

TEST_P(RowKinds, EditedRowWritesBackOnOkOnly) {
  const auto& [c, ok] = GetParam();
  TDefault_Dlg dlg;
  Vars vars;
  std::function<void()> edit = c.add(*dlg.PropScrollbox, vars, modal, dialogs);
  // Makes sure the starting value does not pass for the edited one; otherwise the check after OK
  // would prove nothing.
  EXPECT_FALSE(c.changed(vars));
  // The copy ok = ok is needed because C++17 does not let a lambda capture a structured binding by
  // name.
  modal.Then([&, ok = ok](QDialog&) {
    edit();
    return ok ? mrOk : mrCancel;
  });
  EXPECT_EQ(dlg.ShowModal(), ok ? mrOk : mrCancel);
  // Colour after Cancel gives false || false, so the variable must be untouched; Format after
  // Cancel gives false || true, as its own dialog was confirmed and had already written.
  EXPECT_EQ(c.changed(vars), ok || c.writesOnCancel);
  // Zero means that each queued dialog really appeared, the inner one of the Format, Sync, Dialog
  // and Frame rows included.
  EXPECT_EQ(modal.PendingSteps(), 0u);
  EXPECT_EQ(dlg.PropScrollbox->RowCount(), 0);  // closing frees the rows
}

// Nineteen row kinds times OK and Cancel give 38 tests.
INSTANTIATE_TEST_SUITE_P(All, RowKinds, ::testing::Combine(::testing::ValuesIn(RowCases()), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_Ok" : "_Cancel");
                         });

TEST_F(PropSheetTest, UneditedRowsWriteTheirValuesBackUnchanged) {
  TDefault_Dlg dlg;
  Vars vars;
  // A second, unbound set of the same starting values to compare with.
  Vars before;
  // The returned edits are dropped on purpose: the rows are built and written back, but nobody
  // touches them. All kinds share one sheet, so a row that wrote into its neighbour's variable
  // would show as well.
  for (const RowCase& c : RowCases()) c.add(*dlg.PropScrollbox, vars, modal, dialogs);
  dlg.PropScrollbox->AddCaption("Optionen");
  modal.Answer(mrOk);
  ASSERT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(vars.color, before.color);
  EXPECT_EQ(vars.font, before.font);
  EXPECT_EQ(vars.hotkey.KeyCode, before.hotkey.KeyCode);
  EXPECT_EQ(vars.hotkey.Modifiers, before.hotkey.Modifiers);
  EXPECT_EQ(vars.combo, before.combo);
  EXPECT_EQ(vars.editCombo, before.editCombo);
  EXPECT_EQ(vars.edit, before.edit);
  EXPECT_EQ(vars.memo.Text(), before.memo.Text());
  EXPECT_EQ(vars.file, before.file);
  EXPECT_EQ(vars.spin, before.spin);
  EXPECT_EQ(vars.low, before.low);
  // Exact comparison works here: 0.5 is 43200 of 86400 seconds, and a double holds it without
  // rounding.
  EXPECT_EQ(vars.time, before.time);
  EXPECT_EQ(vars.format, before.format);
  EXPECT_EQ(vars.sync, before.sync);
  EXPECT_EQ(vars.prefix, before.prefix);
}

// Four ordinary rows stand beside a format row. Cancelling the outer dialog must undo the former
// but not the latter, since the format was confirmed in a dialog of its own.
TEST_F(PropSheetTest, ConfirmedFormatSurvivesCancelledPropertyDialog) {
  TDefault_Dlg dlg;
  std::string name = "Zähler";
  int count = 3;
  bool on = false;
  int mode = 0;
  TFormat format;
  format.Kind = fk::Floating;
  format.Digits = 4;
  TPropScrollbox& sheet = *dlg.PropScrollbox;
  auto* edit = sheet.AddEdit("Name", name, 20, 100);
  auto* spin = sheet.AddSpin("Anzahl", count, 1, 16, 64);
  auto* check = sheet.AddCheck("Aktiv", on);
  auto* combo = sheet.AddCombo("Modus", mode, {"Eins", "Zwei"}, 80);
  TFormatProp* fmt = sheet.AddFormat("Format", format);
  modal.Then([&](QDialog&) {
    // Typing adds the X to the stored "Zähler" or replaces it; either way the editor's text
    // differs from the variable, which must still read "Zähler" at the end.
    QTest::keyClicks(edit->Edit, "X");
    spin->Spin->setValue(7);
    check->Check->click();
    combo->Combo->setCurrentIndex(1);
    modal.Then([](QDialog& d) {
      auto& f = static_cast<TFormatDlg&>(d);
      EXPECT_EQ(f.windowTitle(), "Format");
      f.FixedBtn->click();
      f.VK->setValue(3);
      f.NK->setValue(1);
      f.SuffixEdit->setText(" V");
      f.Button1->click();
      return mrOk;
    });
    LabelEditor(fmt)->ChangeBtn->click();
    // The row's text must follow the confirmed format at once, while the property dialog is still
    // open.
    EXPECT_EQ(LabelEditor(fmt)->LabelText(), FormatKindName(fk::Fixed));
    return mrCancel;
  });
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
  EXPECT_EQ(name, "Zähler");
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(on);
  EXPECT_EQ(mode, 0);
  // Written when the inner dialog was confirmed, although the outer one returned mrCancel.
  EXPECT_EQ(format.Kind, fk::Fixed);
  EXPECT_EQ(format.Digits, 3);
  EXPECT_EQ(format.Decimals, 1);
  EXPECT_EQ(format.Suffix, " V");
}

TEST_F(PropSheetTest, CancelledFormatDialogChangesNothing) {
  TDefault_Dlg dlg;
  TFormat format;
  const TFormat before = format;
  TFormatProp* fmt = dlg.PropScrollbox->AddFormat("Format", format);
  modal.Then([&](QDialog&) {
    modal.Then([](QDialog& d) {
      static_cast<TFormatDlg&>(d).BinBtn->click();
      // The reverse of the test above: the inner dialog is cancelled and the outer one confirmed,
      // so the write-back on OK must not bring in the kind that was clicked and given up.
      return mrCancel;
    });
    LabelEditor(fmt)->ChangeBtn->click();
    return mrOk;
  });
  dlg.ShowModal();
  EXPECT_EQ(format, before);
}

TEST_F(PropSheetTest, FormatRowOffersAllChannelsOnlyWithItsEvent) {
  TDefault_Dlg dlg;
  TFormat format;
  TFormat applied;
  int calls = 0;
  TFormatProp* fmt = dlg.PropScrollbox->AddFormat("Format", format);
  // Having this handler is what makes the format dialog offer its box for all channels; the
  // handler receives the confirmed format.
  fmt->OnAllChannels = [&](const TFormat& f) {
    applied = f;
    ++calls;
  };
  modal.Then([&](QDialog&) {
    modal.Then([](QDialog& d) {
      auto& f = static_cast<TFormatDlg&>(d);
      EXPECT_FALSE(f.cb_AllChannels->isHidden());
      f.ExpBtn->click();
      f.cb_AllChannels->setChecked(true);
      return mrOk;
    });
    fmt->Click();
    // Cancelling the property dialog does not take the call back: it was made when the format
    // dialog was confirmed, so calls is still 1 below.
    return mrCancel;
  });
  dlg.ShowModal();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(applied.Kind, fk::Exponential);
}

// A spin row shows its largest value whole, however narrow it was designed.
TEST_F(PropSheetTest, SpinRowShowsItsLargestValueWhole) {
  TDefault_Dlg dlg;
  // The last pair is the hard one: ten digits in a row designed only 40 pixels wide.
  for (const auto& [maximum, width] : {std::pair{16, 64}, {60000, 64}, {2000000000, 40}}) {
    int value = maximum;
    auto* e = dlg.PropScrollbox->AddSpin("Abtastrate [ms]", value, 1, maximum, width);
    QStyleOptionSpinBox option;
    option.initFrom(e->Spin);
    // initFrom copies the general state of the widget, such as its size and font, but not which
    // parts a spin box has, so those are named here.
    option.subControls = QStyle::SC_All;
    // Asks the style for the text part alone, without the arrow buttons, because the full width of
    // the control would hide a number that is cut off.
    const QRect field = e->Spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, e->Spin);
    EXPECT_GE(field.width(), e->Spin->fontMetrics().horizontalAdvance(QString::number(maximum))) << maximum;
  }
}

TEST_F(PropSheetTest, ComboWithoutSelectionWritesMinusOne) {
  // No selection, the first index past the three entries, and one far beyond.
  for (int start : {-1, 3, 99}) {
    TDefault_Dlg dlg;
    int index = start;
    auto* e = dlg.PropScrollbox->AddCombo("Auswahl", index, {"a", "b", "c"}, 80);
    // The expression comes to -1 for each of the three starts: 99 by the first test, 3 because it
    // is not below 3, and -1 as itself. An index outside the list therefore shows as no selection.
    EXPECT_EQ(e->ItemIndex(), start == 99 ? -1 : (start < 3 ? start : -1)) << start;
    modal.Then([e](QDialog&) {
      e->SetItemIndex(-1);
      return mrOk;
    });
    dlg.ShowModal();
    EXPECT_EQ(index, -1) << start;
  }
}

TEST_F(PropSheetTest, TimeRowShowsTheTimesSecondsAndDropsTheDate) {
  // A TDateTime counts days, so one second is 1/86400.
  constexpr double kSecond = 1.0 / 86400;
  const struct {
    TDateTime stored;
    int h, m, s;
  } cases[] = {
      {45000.0 + (13 * 3600 + 14 * 60 + 15) * kSecond, 13, 14, 15},  // a date at 13:14:15
      {0.5 + 0.7 * kSecond, 12, 0, 0},                                // a part of a second is dropped
      {(10 * 3600 + 20 * 60 + 30.9996) * kSecond, 10, 20, 31},        // ... after rounding to the ms
      {-1.25, 6, 0, 0},                                               // before 1899-12-30
      {1.0 - 0.0001 * kSecond, 23, 59, 59},
  };
  // For 45000 plus 13:14:15 the row shows the time and writes back only the fraction, about
  // 0.5516. For -1.25 the part after the point counts forward, giving 0.25 or 6:00. The last case
  // lies 0.1 ms before midnight and must stop at 23:59:59 rather than roll over to 24:00.
  for (const auto& c : cases) {
    TDefault_Dlg dlg;
    TDateTime when = c.stored;
    auto* e = dlg.PropScrollbox->AddDayTime("Zeit", when);
    EXPECT_EQ(e->Hours->value(), c.h) << c.stored;
    EXPECT_EQ(e->Minutes->value(), c.m) << c.stored;
    EXPECT_EQ(e->Seconds->value(), c.s) << c.stored;
    modal.Answer(mrOk);
    dlg.ShowModal();
    // Compares against the whole seconds shown, not the stored value: even with OK on an unedited
    // row, the date and the part of a second are gone. The tolerance of 1e-12 days is less than a
    // microsecond.
    EXPECT_NEAR(when, (c.h * 3600 + c.m * 60 + c.s) * kSecond, 1e-12) << c.stored;
  }
}

TEST_F(PropSheetTest, HotkeyWithoutActionListWritesNoActionAndKeinNoKey) {
  TDefault_Dlg dlg;
  THotkey hotkey;
  hotkey.KeyCode = 'Q';
  // Index 4 has no list to belong to, since the row gets nullptr below, so OK must replace it with
  // -1.
  hotkey.ActionIndex = 4;
  hotkey.Modifiers = ss::Alt | ss::Left;  // a bit outside the three stays
  auto* e = dlg.PropScrollbox->AddHotkey("Taste", hotkey, nullptr);
  EXPECT_TRUE(e->ActionCombo->isHidden());
  EXPECT_EQ(e->KeyCombo->currentIndex(), KeyCodeToIndex('Q'));
  EXPECT_TRUE(e->AltBtn->isChecked());
  modal.Then([e](QDialog&) {
    e->KeyCombo->setCurrentIndex(0);  // "Kein"
    return mrOk;
  });
  dlg.ShowModal();
  EXPECT_EQ(hotkey.KeyCode, 0);
  EXPECT_EQ(hotkey.ActionIndex, -1);
  // The row has buttons for Ctrl, Shift and Alt only. Writing back must change those bits and keep
  // the others, here Left, and choosing no key does not clear the modifiers either.
  EXPECT_EQ(hotkey.Modifiers, ss::Alt | ss::Left);
}

// "..." opens the file dialog at the file a stored name stands for to the components: a
// relative name counts from the program folder (not from where a dialog was last), a
// folder spelt otherwise than on disk ("DATA" for "Data") as the disk spells it. Taken
// unchanged, the row keeps the name as written; another file, or a cancel, acts as such.
TEST_F(PropSheetTest, BrowseOpensAtTheFileTheNameStandsForAndAnUnchangedChoiceKeepsTheName) {
  TTempDir dir;
  // The space and the umlaut make sure that the path survives its way through the row and the
  // dialog.
  const std::filesystem::path program = dir / "Prüfstand ä";
  std::filesystem::create_directories(program / "Data");
  const std::filesystem::path previousProgram = globals::ProgramDir;
  // Relative names count from this global folder, so the old value is kept above and put back at
  // the end for later tests.
  globals::ProgramDir = program;
  const std::string other = (dir / "anders.smp").string();
  // Offered: what the file dialog gives back when the user takes its proposal unchanged;
  // a folder that is not there cannot be shown, so it offers the name in the nearest one.
  const struct {
    std::string Stored, Proposed, Offered;
  } rows[] = {
      {(program / "DATA" / "SAMPLE.SMP").string(), (program / "Data" / "SAMPLE.SMP").string(), (program / "Data" / "SAMPLE.SMP").string()},
      {(program / "Data" / "SAMPLE.SMP").string(), (program / "Data" / "SAMPLE.SMP").string(), (program / "Data" / "SAMPLE.SMP").string()},
      {(program / "Fehlt" / "a.smp").string(), (program / "Fehlt" / "a.smp").string(), (program / "a.smp").string()},
      {"DATA\\BYTES.TXT", (program / "Data" / "BYTES.TXT").string(), (program / "Data" / "BYTES.TXT").string()},
      {"data/Neu Ä.smp", (program / "Data" / "Neu Ä.smp").string(), (program / "Data" / "Neu Ä.smp").string()},
      {"Fehlt\\b.smp", (program / "Fehlt" / "b.smp").string(), (program / "b.smp").string()},
      {"Fehlt/tiefer/c.smp", (program / "Fehlt" / "tiefer" / "c.smp").string(), (program / "c.smp").string()},
      {"", "", ""},
  };
  for (const auto& row : rows) {
    // AddFile and AddSaveFile must resolve names alike, so each name goes through both.
    for (const bool save : {false, true}) {
      SCOPED_TRACE(row.Stored + (save ? " (save)" : " (open)"));
      TDefault_Dlg dlg;
      std::string name = row.Stored;
      TFilePropEditor* e = save ? dlg.PropScrollbox->AddSaveFile("Datei", name, 0, 200, "Sample (*.smp)|*.smp", "SMP")
                                : dlg.PropScrollbox->AddFile("Datei", name, 0, 200, "Sample (*.smp)|*.smp", "SMP");
      // The first click is cancelled, which shows what the dialog was offered without changing the
      // row.
      dialogs.AnswerCancel();
      e->BrowseBtn->click();
      EXPECT_EQ(dialogs.Last().Value, row.Proposed);
      EXPECT_EQ(e->Text(), row.Stored) << "a cancelled choice leaves the row";
      // The two differ only where a folder is missing: "Fehlt\b.smp" is proposed inside Fehlt, but
      // the dialog can give back only b.smp in the program folder. Both count as unchanged, so the
      // row keeps the name as written.
      for (const std::string& taken : {row.Proposed, row.Offered}) {
        // The empty name has no file to take unchanged, so only the cancel and the other file
        // apply to it.
        if (taken.empty()) continue;
        dialogs.AnswerValue(taken);
        e->BrowseBtn->click();
        EXPECT_EQ(e->Text(), row.Stored) << "the file the name stands for, taken unchanged as " << taken;
      }
      dialogs.AnswerValue(other);
      e->BrowseBtn->click();
      EXPECT_EQ(e->Text(), other) << "another file";
      // The name was declared after the dialog and is destroyed before it, so the row bound to it
      // is removed first.
      dlg.PropScrollbox->Clear();
    }
  }
  globals::ProgramDir = previousProgram;
}

TEST_F(PropSheetTest, EditRowKeepsLongAndUnicodeText) {
  TDefault_Dlg dlg;
  // A QLineEdit holds 32767 characters unless told otherwise, so 40000 show that a limit of 0
  // really means none.
  std::string unlimited(40000, 'x');
  std::string longer = "zwölf Zeichen";  // longer than its row allows
  dlg.PropScrollbox->AddEdit("Lang", unlimited, 0, 100);
  // The limit of 5 must not shorten what is already stored: the 13 characters are shown whole and
  // written back whole.
  auto* limited = dlg.PropScrollbox->AddEdit("Kurz", longer, 5, 100);
  EXPECT_EQ(limited->Text(), "zwölf Zeichen");
  modal.Answer(mrOk);
  dlg.ShowModal();
  EXPECT_EQ(unlimited.size(), 40000u);
  EXPECT_EQ(longer, "zwölf Zeichen");
}

// A text, what the two tests say about it, and the target that should reach the shell.
struct LinkCase {
  const char* text;
  bool email;
  bool link;
  const char* opens;  // "" when nothing opens
};

TEST_F(PropSheetTest, EmailAndLinkTable) {
  const LinkCase cases[] = {
      {"a@b.c", true, true, "mailto:a@b.c"},
      {"@b.c", false, false, ""},
      {"a@.c", false, false, ""},
      {"a@b", false, false, ""},
      {"www.x", false, true, "http://www.x"},
      {"Http://x", false, true, "Http://x"},
      {"WwW.example.org/a", false, true, "http://WwW.example.org/a"},
      // An address that names its own scheme goes as it stands.
      {"https://www.example.com", false, true, "https://www.example.com"},
      {"HTTPS://WWW.EXAMPLE.COM/Seite", false, true, "HTTPS://WWW.EXAMPLE.COM/Seite"},
      {"ftp://www.example.org/pub", false, true, "ftp://www.example.org/pub"},
      {"https://www.example.com/@team.de", true, true, "https://www.example.com/@team.de"},
      {"Text", false, false, ""},
      {"", false, false, ""},
  };
  for (const LinkCase& c : cases) {
    EXPECT_EQ(IsEmailAddress(c.text), c.email) << c.text;
    EXPECT_EQ(IsLinkTarget(c.text), c.link) << c.text;
    // The recorder is shared by the whole loop, so the calls of the previous text have to go
    // first.
    shell.Calls.clear();
    OpenLinkTarget(c.text);
    // True when the expected target is not an empty string.
    if (*c.opens) {
      // ASSERT rather than EXPECT, because the next lines read the first call and must not run
      // when there is none.
      ASSERT_EQ(shell.Calls.size(), 1u) << c.text;
      EXPECT_EQ(shell.Calls[0].What, TRecordingShell::Call::Open);
      EXPECT_EQ(shell.Calls[0].Target, c.opens);
    } else {
      EXPECT_TRUE(shell.Calls.empty()) << c.text;
    }
  }
}

TEST_F(PropSheetTest, LinkButtonFollowsTheTextAndOpensExistingFilesWithoutRunningThem) {
  const std::filesystem::path file = files::ProgramDir() / "Anleitung.pdf";
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // row looks for it. Its content does not matter, only that it exists.
  std::ofstream(file) << "x";
  TDefault_Dlg dlg;
  std::string text = "nichts";
  auto* e = dlg.PropScrollbox->AddEdit("Link", text, 0, 200);
  // The dialog is never shown in this test, so isHidden, the button's own state, is read instead
  // of isVisible.
  EXPECT_TRUE(e->ChangeBtn->isHidden());
  e->SetText("info@korvix.example");
  EXPECT_FALSE(e->ChangeBtn->isHidden());
  e->SetText(file.string());
  EXPECT_FALSE(e->ChangeBtn->isHidden());
  e->ChangeBtn->click();
  ASSERT_EQ(shell.Calls.size(), 1u);
  EXPECT_EQ(shell.Calls[0].What, TRecordingShell::Call::Open);
  EXPECT_EQ(shell.Calls[0].Target, file.string());
  e->SetText("kein Link");
  EXPECT_TRUE(e->ChangeBtn->isHidden());
}

TEST_F(PropSheetTest, CollapsingAndExpandingHeaderRestoresTextRowsAndHeight) {
  TDefault_Dlg dlg;
  int a = 1, b = 2, c = 3;
  TPropScrollbox& sheet = *dlg.PropScrollbox;
  sheet.AddCaption("Eingänge");
  sheet.AddSpin("A", a, 0, 9, 64);
  sheet.AddSpin("B", b, 0, 9, 64);
  auto* header = sheet.AddCaption("Optionen");
  sheet.AddSpin("C", c, 0, 9, 64);
  // The row is fetched from the sheet and cast to its kind; row 0 is the caption added first.
  auto* first = static_cast<TCaptionPropEditor*>(sheet.Row(0)->Editor.get());
  modal.Then([&](QDialog& d) {
    const int rows = sheet.VisibleRowCount();
    const int height = d.height();
    QTest::mouseClick(first->HeaderLabel, Qt::LeftButton);
    EXPECT_EQ(first->HeaderLabel->text(), QString::fromUtf8("Eingänge..."));
    EXPECT_EQ(sheet.VisibleRowCount(), rows - 2);
    // Rows A and B, 25 pixels each, are gone, and the dialog shrinks by exactly their 50.
    EXPECT_EQ(d.height(), height - 50);
    // With both spin rows hidden, the second caption sits directly under the first, which is 16
    // pixels high.
    EXPECT_EQ(header->Panel->y(), 16);  // the rows below moved up
    // The panel beside the caption takes the click as well, and this second click expands the
    // group again.
    QTest::mouseClick(first->PropPanel, Qt::LeftButton);
    EXPECT_EQ(first->HeaderLabel->text(), QString::fromUtf8("Eingänge"));
    EXPECT_EQ(sheet.VisibleRowCount(), rows);
    EXPECT_EQ(d.height(), height);
    return mrOk;
  });
  dlg.ShowModal();
}

TEST_F(PropSheetTest, DialogFitsToRowsWithHeightCapAndScrollBarWidth) {
  TDefault_Dlg dlg;
  std::vector<int> values(8, 0);
  // The rows are bound to the elements themselves, so the vector has its full size from the start;
  // growing it later could move the elements away from under the rows.
  for (int& v : values) dlg.PropScrollbox->AddSpin("Wert", v, 0, 9, 64);
  dlg.FitToRows();
  const int rowWidth = dlg.PropScrollbox->Row(0)->Editor->Panel->width();
  EXPECT_GE(rowWidth, kPropRowMinWidth);
  // The form follows the row width but never gets narrower than 192.
  EXPECT_EQ(dlg.Form()->width(), std::max(rowWidth, 192));
  // Eight rows of 25 pixels plus 47 for the buttons: 247.
  EXPECT_EQ(dlg.Form()->height(), 8 * 25 + 47);

  std::vector<int> many(100, 0);
  for (int& v : many) dlg.PropScrollbox->AddSpin("Wert", v, 0, 9, 64);
  dlg.FitToRows();
  // These rows join the eight above, so 108 * 25 + 47 = 2747 pixels would be needed; the form
  // stops at MaxHeight and scrolls instead.
  EXPECT_EQ(dlg.Form()->height(), dlg.MaxHeight());
  // The extra 18 pixels make room for the vertical scroll bar, so the rows keep their full width.
  EXPECT_EQ(dlg.Form()->width(), rowWidth + 18);
}

TEST_F(PropSheetTest, DialogWithoutRowsKeepsWidthAndIsAsHighAsTheButtons) {
  TDefault_Dlg dlg;
  const int width = dlg.Form()->width();
  dlg.FitToRows();
  EXPECT_EQ(dlg.Form()->width(), width);
  // No rows leave only the 47 pixels of the button area.
  EXPECT_EQ(dlg.Form()->height(), 47);
}

TEST_F(PropSheetTest, ColumnsLineUpAndCaptionsFit) {
  TDefault_Dlg dlg;
  int n = 0;
  bool f = false;
  std::string s;
  dlg.PropScrollbox->AddSpin("Kurz", n, 0, 1, 64);
  dlg.PropScrollbox->AddCheck("Eine recht lange Beschriftung", f);
  dlg.PropScrollbox->AddEdit("Name", s, 0, 190);
  dlg.FitToRows();
  // Each set collects one measure over all rows; if a single value is left in it, the rows agree.
  std::set<int> nameWidths, rowWidths, labelRights;
  for (int i = 0; i < dlg.PropScrollbox->RowCount(); ++i) {
    TPropEditor* e = dlg.PropScrollbox->Row(i)->Editor.get();
    nameWidths.insert(e->NamePanel->width());
    rowWidths.insert(e->Panel->width());
    // The right end of the text itself: the label's left edge plus the measured width of its
    // caption.
    labelRights.insert(e->NameLabel->geometry().left() + e->NameLabel->fontMetrics().horizontalAdvance(e->NameLabel->text()));
    EXPECT_GE(e->NameLabel->x(), 2);
    // The editor must leave at least 4 pixels free before the end of its panel.
    EXPECT_LE(e->EditorRight() + 4, e->PropPanel->width());
  }
  EXPECT_EQ(nameWidths.size(), 1u);
  EXPECT_EQ(rowWidths.size(), 1u);
  EXPECT_EQ(labelRights.size(), 1u);  // right-aligned captions
}

TEST_F(PropSheetTest, EditorGeometryAndRowHeightOfEachKind) {
  TDefault_Dlg dlg;
  Vars v;
  TImageList pictures(25, 25);
  pictures.AddNew();
  TPropScrollbox& s = *dlg.PropScrollbox;
  auto* file = s.AddFile("Datei", v.file, 0, 150, "Text|*.TXT", "txt");
  auto* range = s.AddRange("Bereich", v.low, v.high, 0);
  auto* time = s.AddDayTime("Zeit", v.time);
  auto* style = s.AddFontStyle("Stil", v.font);
  s.AddCaption("Kopf");
  // The initialisers in the braces also add rows, and C++ runs them from left to right. The rows
  // therefore follow the order of this table, after the five added above, and the list of heights
  // below depends on that; insert a case here and the heights shift.
  const struct {
    const char* name;
    QWidget* control;
    QRect geometry;  // width 0: not checked
  } cases[] = {
      {"edit", s.AddEdit("Name", v.edit, 0, 100)->Edit, {4, 1, 100, 20}},
      {"spin", s.AddSpin("Zahl", v.spin, 0, 9, 70)->Spin, {4, 1, 70, 20}},
      {"combo", s.AddCombo("Auswahl", v.combo, {"a", "b"}, 80)->Combo, {4, 1, 80, 20}},
      {"edit combo", s.AddEditCombo("Text", v.editCombo, {"a"}, 90)->Combo, {4, 1, 90, 20}},
      {"file", file->Edit, {4, 1, file->Edit->width(), 20}},
      {"range low", range->LowEdit, {4, 1, 64, 20}},
      {"range high", range->HighEdit, {80, 1, 64, 20}},
      {"hours", time->Hours, {4, 1, 40, 20}},
      {"minutes", time->Minutes, {44, 1, 40, 20}},
      {"seconds", time->Seconds, {84, 1, 40, 20}},
      {"bold", style->BoldBtn, {4, 2, 47, 20}},
      {"under", style->UnderBtn, {148, 2, 47, 20}},
      {"colour", s.AddColor("Farbe", v.color)->Swatch, {4, 3, 16, 16}},
      {"memo", s.AddMemo("Zeilen", v.memo, 120, 60)->Memo, {4, 1, 120, 60}},
      {"picture combo", s.AddImageCombo("Bild", v.imageCombo, {"x"}, 60, pictures)->Combo, {4, 1, 0, 0}},
  };
  // Turned into text so that a failure prints something like "4,1 100x20", position and size at a
  // glance.
  auto text = [](QRect r) { return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                                   std::to_string(r.width()) + "x" + std::to_string(r.height()); };
  for (const auto& c : cases) {
    QRect actual = c.control->geometry();
    // Only the position is compared for such a case; the size is set to 0x0 on this side to match
    // the table.
    if (c.geometry.width() == 0) actual.setSize({0, 0});
    EXPECT_EQ(text(actual), text(c.geometry)) << c.name;
  }
  // Row heights, in the order the rows were added.
  const int heights[] = {25, 25, 25, 25, 16, 25, 25, 25, 25, 25, 65, 33};
  ASSERT_EQ(s.RowCount(), static_cast<int>(std::size(heights)));
  for (int i = 0; i < s.RowCount(); ++i) EXPECT_EQ(s.Row(i)->Editor->Height(), heights[i]) << i;
  // QRect::right() is the last pixel inside the rectangle, one less than left plus width, hence
  // the + 1.
  EXPECT_EQ(file->BrowseBtn->geometry().right() + 1, 4 + 150);  // edit and button take the width
  // The sum of the heights above: 225 + 65 + 33 + 16 = 339.
  EXPECT_EQ(s.RunningHeight, 9 * 25 + 65 + 33 + 16);
}

TEST_F(PropSheetTest, ColumnWidthsCountHeaderCaptions) {
  TDefault_Dlg dlg;
  int n = 0;
  bool f = false;
  TPropScrollbox& s = *dlg.PropScrollbox;
  auto* header = s.AddCaption("Eine sehr lange Überschrift über allem");
  s.AddSpin("Kurz", n, 0, 1, 64);
  s.AddCheck("Aus", f);
  dlg.FitToRows();
  // The caption is measured with the font of the row's NameLabel because a header's caption also
  // counts for the name column, although the header shows its text in HeaderLabel.
  const int headerCaption = s.Row(0)->Editor->NameLabel->fontMetrics().horizontalAdvance(
      QString::fromUtf8("Eine sehr lange Überschrift über allem"));
  const int headerText = header->HeaderLabel->fontMetrics().horizontalAdvance(header->HeaderLabel->text());
  // Stops the test if the font makes the header too narrow; the sums below hold only while the
  // header is what sets both column widths.
  ASSERT_GT(headerCaption + 10, 100);
  ASSERT_GT(headerText + 4, 100);
  for (int i = 0; i < s.RowCount(); ++i) {
    EXPECT_EQ(s.Row(i)->Editor->NamePanel->width(), headerCaption + 10) << i;
    // Name column plus editor column, with 10 pixels of margin in the first and 4 in the second.
    EXPECT_EQ(s.Row(i)->Editor->Panel->width(), headerCaption + 10 + headerText + 4) << i;
  }
}

// The colour swatch takes the focus with Tab like every editor, and shows it.
TEST_F(PropSheetTest, ColourSwatchShowsTheFocus) {
  TDefault_Dlg dlg;
  // Both swatches have the same colour, so their pictures can differ only by the focus.
  TColor first = clr::Red, second = clr::Red;
  QToolButton* a = dlg.PropScrollbox->AddColor("Eins", first)->Swatch;
  QToolButton* b = dlg.PropScrollbox->AddColor("Zwei", second)->Swatch;
  modal.Then([&](QDialog& d) {
    d.show();
    // Focus is drawn only in an active window, so the pictures must wait until the window has
    // become active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_EQ(d.focusWidget(), a) << "the first swatch is the first editor";
    const QImage focused = a->grab().toImage();
    const QImage other = b->grab().toImage();
    QTest::keyClick(&d, Qt::Key_Tab);
    EXPECT_EQ(d.focusWidget(), b);
    EXPECT_NE(focused, a->grab().toImage()) << "the focus is not drawn";
    // Without the focus, the first swatch must look just as the second did when it had none.
    EXPECT_EQ(a->grab().toImage(), other);
    return mrCancel;
  });
  dlg.ShowModal();
}

TEST_F(PropSheetTest, ShowingFocusesFirstEditorAndMendsCaption) {
  TDefault_Dlg dlg;
  int n = 0;
  TFormat format;
  // A carriage return inside the caption must reach the title bar as a space.
  dlg.SetCaption("Analog\rEingang");
  dlg.PropScrollbox->AddCaption("Werte");
  dlg.PropScrollbox->AddFormat("Format", format);
  auto* spin = dlg.PropScrollbox->AddSpin("Zahl", n, 0, 9, 64);
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Analog Eingang");
    // The format row's "..." comes first; it takes the focus.
    EXPECT_EQ(d.focusWidget(), LabelEditor(dlg.PropScrollbox->Row(1))->ChangeBtn);
    (void)spin;
    return mrCancel;
  });
  dlg.ShowModal();
}

TEST_F(PropSheetTest, HelpOnlyWithContextAndNeverInRuntimeMode) {
  const std::filesystem::path help = files::ProgramDir() / "help";
  std::filesystem::create_directories(help);
  // The page is named after the help context and has to exist for the first case to offer help.
  std::ofstream(help / "18030.html") << "<html/>";
  // Only a context above 0 outside runtime mode offers help; the other two rows each remove one of
  // these conditions.
  for (const auto& [context, runtime, offered] : {std::tuple{18030, false, true}, std::tuple{0, false, false},
                                                  std::tuple{18030, true, false}}) {
    globals::RuntimeMode = runtime;
    TDefault_Dlg dlg;
    dlg.HelpContext = context;
    shell.Calls.clear();
    // F1 is pressed in all three cases, since hiding the button alone would not prove that the key
    // is off too.
    modal.Then([&, offered = offered](QDialog& d) {
      EXPECT_EQ(!dlg.HelpBtn->isHidden(), offered);
      QTest::keyClick(&d, Qt::Key_F1);
      return mrCancel;
    });
    dlg.ShowModal();
    EXPECT_EQ(shell.Calls.size(), offered ? 1u : 0u) << context << runtime;
  }
  // The mode is global, and the last case has left it switched on.
  globals::RuntimeMode = false;
}

TEST_F(PropSheetTest, ClosingHidesPinButtonAndPinButtonNamesTheDialog) {
  TDefault_Dlg dlg;
  std::string seen;
  // The hook is a static member shared by all dialogs and refers to the local string, so it is
  // cleared below before that string goes away.
  TDefault_Dlg::PinPortDialog = [&](const std::string& caption) { seen = caption; };
  dlg.SetCaption("Digitalkarte");
  dlg.ShowPinBtn();
  modal.Then([&](QDialog&) {
    EXPECT_FALSE(dlg.PinBtn->isHidden());
    dlg.PinBtn->click();
    return mrOk;
  });
  dlg.ShowModal();
  TDefault_Dlg::PinPortDialog = nullptr;
  EXPECT_EQ(seen, "Digitalkarte");
  // ShowPinBtn holds for one showing only; closing hides the button again, so the next use has to
  // ask for it anew.
  EXPECT_TRUE(dlg.PinBtn->isHidden());
}

TEST_F(PropSheetTest, SeveralDialogsAtOnceKeepTheirOwnRows) {
  TDefault_Dlg outer, inner;
  int a = 1, b = 2;
  auto* ea = outer.PropScrollbox->AddSpin("A", a, 0, 9, 64);
  auto* eb = inner.PropScrollbox->AddSpin("B", b, 0, 9, 64);
  modal.Then([&](QDialog&) {
    ea->SetValue(5);
    modal.Then([&](QDialog&) {
      eb->SetValue(7);
      return mrOk;
    });
    // The inner dialog runs and closes completely while the outer one is still open.
    inner.ShowModal();
    // Closing the inner dialog frees its own row and must leave this one in place.
    EXPECT_EQ(outer.PropScrollbox->RowCount(), 1);
    return mrCancel;
  });
  outer.ShowModal();
  // The outer dialog was cancelled, so the 5 is dropped, while the 7 confirmed in the inner one
  // stays.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 7);
}

TEST_F(PropSheetTest, CallersSteerEditorsThroughChangeEventsAndRefit) {
  TDefault_Dlg dlg;
  int direction = 0, mode = 0;
  auto* dir = dlg.PropScrollbox->AddCombo("Richtung", direction, {"Eingang", "Ausgang"}, 100);
  auto* modeRow = dlg.PropScrollbox->AddCombo("Modus", mode, {"Sink", "Source"}, 130);
  modeRow->SetVisible(false);
  // Runs whenever the direction changes. The handler refits the dialog itself after showing or
  // hiding a row, so that the form's height follows.
  dir->OnChange = [&] {
    modeRow->SetVisible(dir->ItemIndex() == 1);
    modeRow->SetFontColor(clr::Red);
    dlg.FitToRows();
  };
  modal.Then([&](QDialog& d) {
    // The hidden row takes no height: 25 + 47 = 72, which grows to 97 once the direction brings it
    // back.
    EXPECT_EQ(d.height(), 25 + 47);
    dir->SetItemIndex(1);
    EXPECT_EQ(d.height(), 2 * 25 + 47);
    modeRow->SetEnabled(false);
    EXPECT_FALSE(modeRow->Combo->isEnabled());
    return mrOk;
  });
  dlg.ShowModal();
  EXPECT_EQ(direction, 1);
}

TEST_F(PropSheetTest, DialogRowWithoutFormRunsOnlyItsAfterCloseEvent) {
  TDefault_Dlg dlg;
  int result = 42;
  int afterClose = 0;
  TDialogProp* row = dlg.PropScrollbox->AddDialog("Mehr", result, nullptr);
  EXPECT_EQ(LabelEditor(row)->LabelText(), Translate("Bearbeiten"));
  row->OnAfterClose = [&](TDialogProp*) { ++afterClose; };
  // With no form there is nothing to show, so no step is queued; the handler still runs and the 42
  // must stay.
  row->Click();
  EXPECT_EQ(afterClose, 1);
  EXPECT_EQ(result, 42);
}

TEST_F(PropSheetTest, LanguageTextsOfTheButtons) {
  for (const auto& [lang, cancel, hint] :
       {std::tuple{0, "&Abbrechen", "Anschlüsse..."}, std::tuple{1, "&Cancel", "Pins connections..."},
        std::tuple{2, "&Annuler", "Raccordements..."}}) {
    // The constructor picks the texts, so the index has to be set before the dialog is built.
    globals::LanguageIndex = lang;
    TDefault_Dlg dlg;
    EXPECT_EQ(dlg.CancelBtn->text(), QString::fromUtf8(cancel));
    EXPECT_EQ(dlg.PinBtn->toolTip(), QString::fromUtf8(hint));
  }
  globals::LanguageIndex = 0;
}

TEST(ScrollBoxEx, ZoomModeTurnsScrollingIntoZoomRequests) {
  TScrollBoxEx box;
  int up = 0, down = 0, scrolls = 0;
  box.OnZoomUp = [&](TScrollBoxEx*) { ++up; };
  box.OnZoomDown = [&](TScrollBoxEx*) { ++down; };
  box.OnScroll = [&](TScrollBoxEx*, std::uint16_t, bool) { ++scrolls; };
  // Not deleted here, because setWidget hands the widget to the scroll area, which deletes it. At
  // 1000 pixels in a box of 100 it has plenty to scroll.
  auto* content = new QWidget;
  content->resize(100, 1000);
  box.setWidget(content);
  box.resize(100, 100);
  box.WillsteZoom = true;
  // In zoom mode a scroll command and the EndScroll after it make one request: LineDown asks for
  // down and PageUp for up, whatever the last argument is, and OnScroll stays silent.
  box.ScrollCommand(sb::LineDown, false);
  box.ScrollCommand(sb::EndScroll, false);
  box.ScrollCommand(sb::PageUp, true);
  box.ScrollCommand(sb::EndScroll, true);
  EXPECT_EQ(down, 1);
  EXPECT_EQ(up, 1);
  EXPECT_EQ(scrolls, 0);
  // The direction is back to 0 after EndScroll, so a later scroll starts fresh.
  EXPECT_EQ(box.ZoomDirection(), 0);
  box.WillsteZoom = false;
  box.ScrollCommand(sb::LineDown, false);
  EXPECT_EQ(scrolls, 1);
  // With zoom mode off the same command really moves the content.
  EXPECT_GT(box.verticalScrollBar()->value(), 0);
}

}  // namespace

namespace {

// Default_Dlg() gives the same dialog at each call, so whatever one object leaves behind would
// turn up in the dialog of the next.
TEST(SharedPropertyDialog, SuccessiveObjectsFindAnEmptySheet) {
  TModalScript modal;
  int a = 1, b = 2;
  Default_Dlg().PropScrollbox->AddSpin("A", a, 0, 9, 64);
  modal.Answer(mrOk);
  EXPECT_EQ(Default_Dlg().ShowModal(), mrOk);
  EXPECT_EQ(Default_Dlg().PropScrollbox->RowCount(), 0);
  // New rows are placed from this height on, so a leftover value would push the next object's
  // first row down.
  EXPECT_EQ(Default_Dlg().PropScrollbox->RunningHeight, 0);
  Default_Dlg().PropScrollbox->AddSpin("B", b, 0, 9, 64);
  modal.Then([](QDialog& d) {
    // One row and the buttons make 72; a row left over from the first showing would make it 97.
    EXPECT_EQ(d.height(), 25 + 47);
    return mrCancel;
  });
  EXPECT_EQ(Default_Dlg().ShowModal(), mrCancel);
}

}  // namespace
