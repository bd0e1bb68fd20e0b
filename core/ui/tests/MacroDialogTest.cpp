// The name dialog of macros and macro pins: caption, help, the one row, and
// what OK and Cancel leave in the name.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "core/ui/SheetDialogs.h"
#include "platform/Dialogs.h"
#include "testsupport/core/StreamFixtures.h"
#include "testsupport/platform/TestModal.h"

namespace {

class MacroDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStreamTestClasses();
    InstallSheetDialogs();
  }
  // The language is a process-wide global that the parameterised tests change. TearDown runs after
  // a failed assertion too, so the next test starts from index 0 again.
  void TearDown() override { globals::LanguageIndex = 0; }
};

// What the name dialog of a macro or a macro pin shows, and what the user does there.
struct NameDialogCase {
  const char* name;
  bool pin;
  int language;
  const char* title;  // for an unnamed object
  const char* rowCaption;
  int helpContext;
  int maxLength;
  const char* typed;
  const char* stored;  // after OK
};

void PrintTo(const NameDialogCase& c, std::ostream* os) { *os << c.name; }

class NameDialog : public MacroDialog, public ::testing::WithParamInterface<std::tuple<NameDialogCase, bool>> {
 protected:
  // This hides the base fixture's SetUp, so it has to call it; otherwise the stream classes and
  // the sheet dialogs would not be set up for these tests.
  void SetUp() override {
    MacroDialog::SetUp();
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  TModalScript modal;
};

// Runs the object's dialog: the step checks the dialog, types into the name row and answers.
template <class T>
int EditName(T& object, TModalScript& modal, const NameDialogCase& c, int answer) {
  // The step is only queued here and runs inside EditProperties below, while the dialog is up. The
  // reference to c stays valid because that call ends before this function returns.
  modal.Then([&c, answer](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), c.title);
    TDefault_Dlg& dlg = Default_Dlg();
    EXPECT_EQ(dlg.HelpContext, c.helpContext);
    EXPECT_EQ(dlg.PropScrollbox->RowCount(), 1);
    TProp* row = dlg.PropScrollbox->Row(0);
    EXPECT_EQ(row->Caption, c.rowCaption);
    // The cast is unchecked and relies on the single row being an edit row.
    auto* edit = static_cast<TEditPropEditor*>(row->Editor.get())->Edit;
    EXPECT_EQ(edit->text().toStdString(), "");
    EXPECT_EQ(edit->maxLength(), c.maxLength);
    EXPECT_EQ(edit->width(), 64);
    QTest::keyClicks(edit, c.typed);
    return answer;
  });
  return object.EditProperties();
}

TEST_P(NameDialog, OkStoresTheNameCancelKeepsItAndBothNotify) {
  const auto& [c, ok] = GetParam();
  globals::LanguageIndex = c.language;
  int notified = 0;
  std::string name;
  int result = 0;
  if (c.pin) {
    auto p = MakeObject<TBTPin>();
    p->OnNameChanged = [&](TBTPin*) { ++notified; };
    result = EditName(*p, modal, c, ok ? mrOk : mrCancel);
    name = p->Name;
  } else {
    auto m = MakeObject<TMakro>();
    m->OnNameChanged = [&](TMakro*) { ++notified; };
    result = EditName(*m, modal, c, ok ? mrOk : mrCancel);
    name = m->Name;
  }
  EXPECT_EQ(result, ok ? mrOk : mrCancel);
  // Typed keys stop at the field's maxLength: "Signal" in a pin's field of five becomes "Signa".
  // After Cancel the name is as empty as it began.
  EXPECT_EQ(name, ok ? c.stored : "");
  // The callback runs once after Cancel as well, so a listener cannot take it as proof that the
  // name changed.
  EXPECT_EQ(notified, 1);
  // A step left over would mean that no dialog came up and that the checks inside the step never
  // ran.
  EXPECT_EQ(modal.PendingSteps(), 0u);
  EXPECT_EQ(Default_Dlg().PropScrollbox->RowCount(), 0);
}

// Five cases times OK and Cancel give ten tests.
INSTANTIATE_TEST_SUITE_P(
    All, NameDialog,
    ::testing::Combine(
        ::testing::Values(
            NameDialogCase{"MacroGerman", false, 0, "Makro", "Bezeichnung", 13010, 10, "Sehr langer Name", "Sehr lange"},
            NameDialogCase{"MacroEnglish", false, 1, "Macro", "Designation", 13010, 10, "Pump", "Pump"},
            NameDialogCase{"MacroFrench", false, 2, "Macro", "D\u00E9signation", 13010, 10, "Pompe", "Pompe"},
            NameDialogCase{"PinGerman", true, 0, "Pin (Makros)", "Bezeichnung", 18520, 5, "Signal", "Signa"},
            NameDialogCase{"PinEnglish", true, 1, "Macro pin", "Designation", 18520, 5, "IN", "IN"}),
        ::testing::Bool()),
    [](const auto& info) {
      // The suffix keeps the two tests of a case apart, since the names within a suite must be
      // unique.
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_Ok" : "_Cancel");
    });

TEST_F(MacroDialog, NamedMacroShowsItsNameAsDialogCaption) {
  TModalScript modal;
  auto m = MakeObject<TMakro>();
  m->Name = "Alt";
  m->EditProperties();
  EXPECT_EQ(modal.Shown, std::vector<std::string>{"Alt"});
  EXPECT_EQ(m->Name, "Alt");
}

TEST_F(MacroDialog, NameWithoutWindows1252CharactersIsStoredWithQuestionMarks) {
  TModalScript modal;
  // Capital omega, U+03A9, has no place in Windows-1252, so it becomes one question mark while the
  // seven characters after it stay.
  modal.Then([](QDialog&) {
    static_cast<TEditPropEditor*>(Default_Dlg().PropScrollbox->Row(0)->Editor.get())
        ->Edit->setText(QString::fromUtf8("\u03A9-Regler"));
    return mrOk;
  });
  auto m = MakeObject<TMakro>();
  m->EditProperties();
  EXPECT_EQ(m->Name, "?-Regler");
}

}  // namespace
