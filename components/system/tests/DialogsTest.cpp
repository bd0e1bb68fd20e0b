// Property dialogs of the text classes, run offscreen through the dialog seam:
// their rows, what OK writes back, what Cancel leaves, and the options block only
// while the circuit is stopped in the editor.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include "components/system/BT_StringInfo.h"
#include "components/system/BT_StringParts.h"
#include "components/system/BT_Strings.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/SystemFixtures.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Each test queues a callback with modal.Then and then calls EditProperties, which opens the
// dialog; the callback plays the user through the row editors, and the result it returns closes
// the dialog. The order matters, as the dialog is modal and the script has to be waiting before it
// opens. Checks inside the callback cover what the dialog shows, checks after EditProperties cover
// what reached the component, and a second pass ending in mrCancel often follows on the same
// component.
class TextDialogs : public ::testing::Test {
 protected:
  // The expected option captions go through Translate, so the table must exist first; it is built
  // only if no earlier test in the process has done so.
  void SetUp() override {
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  // These flags are process-wide and OptionsOnlyWhileStoppedInTheEditor ends with RuntimeMode set;
  // left on, they would shrink the dialogs of later tests.
  void TearDown() override {
    globals::SimulationRunning = false;
    globals::RuntimeMode = false;
  }
  // Appends the captions of the options block to a class's own rows, which are compared as given.
  // The block therefore starts right after them: with one own row, index 1 is the heading, 2 the
  // name and 3 the check box.
  static std::vector<std::string> WithOptions(std::vector<std::string> rows) {
    for (const char* row : {"Optionen", "Name", "Zur Laufzeit einstellbar"}) rows.push_back(Translate(row));
    return rows;
  }
  TModalScript modal;
};

TEST_F(TextDialogs, ConstantTextAndOptions) {
  auto c = CreateAs<TBT_Str_Fest>("TBT_Str_Fest");
  c->SetCaption("Gruss");
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Gruss");
    EXPECT_EQ(Default_Dlg().HelpContext, 35010);
    EXPECT_EQ(DialogRowCaptions(), WithOptions({"String"}));
    EXPECT_EQ(DialogRow<TEditPropEditor>(0)->Edit->width(), 200);
    DialogRow<TEditPropEditor>(0)->SetText("Gr\u00fc\u00df Gott");
    // Row 2 is the name field of the options block and ends up in Caption.
    DialogRow<TEditPropEditor>(2)->SetText("Begr\u00fc\u00dfung");
    DialogRow<TCheckPropEditor>(3)->SetChecked(true);
    return mrOk;
  });
  EXPECT_EQ(c->EditProperties(), mrOk);
  EXPECT_EQ(c->ConstText, "Gr\u00fc\u00df Gott");
  EXPECT_EQ(c->Caption, "Begr\u00fc\u00dfung");
  EXPECT_TRUE(c->RuntimeEditable);
  modal.Then([&](QDialog&) {
    DialogRow<TEditPropEditor>(0)->SetText("anders");
    return mrCancel;
  });
  EXPECT_EQ(c->EditProperties(), mrCancel);
  EXPECT_EQ(c->ConstText, "Gr\u00fc\u00df Gott");
}

TEST_F(TextDialogs, OptionsOnlyWhileStoppedInTheEditor) {
  // Each pass sets just one of the two flags, so either one alone has to hide the options block.
  for (auto [running, runtime] : {std::pair{true, false}, std::pair{false, true}}) {
    globals::SimulationRunning = running;
    globals::RuntimeMode = runtime;
    for (const char* cls : {"TBT_Str_Fest", "TBTStrInfo", "TBTStrFormat", "TBTStrParts"}) {
      auto c = Create(cls);
      modal.Then([&](QDialog&) {
        // TBTStrParts shows two rows of its own plus the three option rows when stopped, so a
        // count of 1 means that one of its own rows is gone here as well.
        EXPECT_EQ(Default_Dlg().PropScrollbox->RowCount(), 1) << cls << " running " << running;
        return mrOk;
      });
      c->EditProperties();
    }
  }
}

// The list runs from 2 to 16 inputs, so an entry's index is the input count minus 2: index 0 is
// the initial 2 and index 14 gives 16. Index 3 in the cancelled pass would give 5.
TEST_F(TextDialogs, InputCountOfTheConcatenation) {
  auto plus = Create("TBTStrPlus");
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "$Add");
    EXPECT_EQ(DialogRowCaptions(), std::vector<std::string>{"Eing\u00e4nge"});
    auto* combo = DialogRow<TComboPropEditor>(0);
    EXPECT_EQ(combo->ItemCount(), 15);
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->Combo->itemText(14).toStdString(), "16");
    EXPECT_EQ(combo->Combo->width(), 64);
    combo->Combo->setCurrentIndex(14);
    return mrOk;
  });
  EXPECT_EQ(plus->EditProperties(), mrOk);
  EXPECT_EQ(plus->InputCount, 16);
  EXPECT_EQ(plus->Inputs[15]->Name, "$16");
  modal.Then([&](QDialog&) {
    DialogRow<TComboPropEditor>(0)->Combo->setCurrentIndex(3);
    return mrCancel;
  });
  EXPECT_EQ(plus->EditProperties(), mrCancel);
  EXPECT_EQ(plus->InputCount, 16);
}

// Here the list index is the channel code itself, not a count: index 3 is stored as code 3, and
// the component then has 21 inputs.
TEST_F(TextDialogs, ChannelsOfTheMultiplexer) {
  auto mux = CreateAs<TBTStrMux>("TBTStrMux");
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "$MUX");
    EXPECT_EQ(DialogRowCaptions(), std::vector<std::string>{"Kan\u00e4le"});
    auto* combo = DialogRow<TComboPropEditor>(0);
    EXPECT_EQ(combo->ItemCount(), 4);
    EXPECT_EQ(combo->ItemIndex(), 2);
    combo->Combo->setCurrentIndex(3);
    return mrOk;
  });
  EXPECT_EQ(mux->EditProperties(), mrOk);
  EXPECT_EQ(mux->GetChannelCode(), 3);
  EXPECT_EQ(mux->InputCount, 21);
  modal.Then([&](QDialog&) {
    DialogRow<TComboPropEditor>(0)->Combo->setCurrentIndex(0);
    return mrCancel;
  });
  mux->EditProperties();
  EXPECT_EQ(mux->InputCount, 21);
}

TEST_F(TextDialogs, InformationItem) {
  auto info = CreateAs<TBTStrInfo>("TBTStrInfo");
  // The expected option captions are translated inside the callback, hence in this same language,
  // while "Info" has to stay as it is.
  globals::LanguageIndex = 1;
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "$Info");
    EXPECT_EQ(DialogRowCaptions(), WithOptions({"Info"})) << "the row caption is not translated";
    auto* combo = DialogRow<TComboPropEditor>(0);
    EXPECT_EQ(combo->ItemCount(), 80);
    EXPECT_EQ(combo->Combo->itemText(69).toStdString(), "KX - ActiveFrontPanel");
    EXPECT_EQ(combo->Combo->width(), 200);
    combo->Combo->setCurrentIndex(79);
    return mrOk;
  });
  EXPECT_EQ(info->EditProperties(), mrOk);
  // TearDown does not reset the language, so it is put back here before later tests compare
  // captions.
  globals::LanguageIndex = 0;
  EXPECT_EQ(info->InfoIndex, 79);
}

// A project from a damaged or newer build may name an item this list does not have: the
// dialog then shows no entry, and confirming it unchanged must leave the record as it was.
TEST_F(TextDialogs, InformationItemOutsideTheListSurvivesOk) {
  // Valid indices are 0 to 79, so 80 is the first one past the end. The value -1 equals the
  // combo's own "nothing selected" index, and 100000 lies far outside.
  for (const std::int32_t stored : {80, -1, 100000}) {
    SCOPED_TRACE(stored);
    auto info = CreateAs<TBTStrInfo>("TBTStrInfo");
    const TBytes record = ComponentRecord(0, 2, IntegerField(stored));
    ReadInto(*info, record);
    modal.Then([&](QDialog&) {
      // With nothing selected, writing the index back on OK would turn a stored 80 into -1; the
      // checks below rule that out.
      EXPECT_EQ(DialogRow<TComboPropEditor>(0)->ItemIndex(), -1);
      return mrOk;
    });
    EXPECT_EQ(info->EditProperties(), mrOk);
    EXPECT_EQ(info->InfoIndex, stored);
    // Comparing the whole record also catches a change to any other stored field.
    EXPECT_EQ(RecordOf(*info), record);
    modal.Then([&](QDialog&) {
      DialogRow<TComboPropEditor>(0)->Combo->setCurrentIndex(3);
      return mrOk;
    });
    info->EditProperties();
    EXPECT_EQ(info->InfoIndex, 3) << "an entry chosen in the list is taken";
  }
}

// Confirms the dialog without an edit; only the title, the rows and the result are checked, not
// the format text.
TEST_F(TextDialogs, NumberFormat) {
  auto format = CreateAs<TBTStrFormat>("TBTStrFormat");
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "$Format");
    EXPECT_EQ(DialogRowCaptions(), WithOptions({"Format"}));
    return mrOk;
  });
  EXPECT_EQ(format->EditProperties(), mrOk);
}

TEST_F(TextDialogs, SeparatorAndOutputsOfTheParts) {
  auto parts = CreateAs<TBTStrParts>("TBTStrParts");
  modal.Then([&](QDialog&) {
    EXPECT_EQ(DialogRowCaptions(), WithOptions({"Trennzeichen", "Ausg\u00e4nge"}));
    auto* separators = DialogRow<TComboPropEditor>(0);
    EXPECT_EQ(separators->ItemCount(), 256);
    // The separator's index is its character code: 59 is 0x3B, the semicolon. The labels at 0x80
    // and 0xE4 are the Windows-1252 characters for those bytes, not the Unicode code points of the
    // same number, which differ at 0x80.
    EXPECT_EQ(separators->ItemIndex(), 59);
    EXPECT_EQ(separators->Combo->itemText(59).toStdString(), "$3B - ;");
    EXPECT_EQ(separators->Combo->itemText(0x80).toStdString(), "$80 - \u20ac");
    EXPECT_EQ(separators->Combo->itemText(0xE4).toStdString(), "$E4 - \u00e4");
    auto* outputs = DialogRow<TComboPropEditor>(1);
    EXPECT_EQ(outputs->ItemCount(), 15);
    EXPECT_EQ(outputs->ItemIndex(), 2);
    // The character serves directly as the index, 44 for the comma. Index 0 of the other list
    // stands for 2 outputs.
    separators->Combo->setCurrentIndex(',');
    outputs->Combo->setCurrentIndex(0);
    return mrOk;
  });
  EXPECT_EQ(parts->EditProperties(), mrOk);
  EXPECT_EQ(parts->Separator, ',');
  EXPECT_EQ(parts->OutputCount, 2);
  // Both rows are changed before Cancel, so a write-back of either one would show up in the
  // separator or the output count.
  modal.Then([&](QDialog&) {
    DialogRow<TComboPropEditor>(0)->Combo->setCurrentIndex(0);
    DialogRow<TComboPropEditor>(1)->Combo->setCurrentIndex(14);
    return mrCancel;
  });
  EXPECT_EQ(parts->EditProperties(), mrCancel);
  EXPECT_EQ(parts->Separator, ',');
  EXPECT_EQ(parts->OutputCount, 2);
}

}  // namespace
