// The property dialog of text labels: its rows in each language and what OK
// and Cancel leave in the label and its record.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFontComboBox>
#include <QLineEdit>
#include <QToolButton>

#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "core/ui/SheetDialogs.h"
#include "platform/Dialogs.h"
#include "testsupport/core/StreamFixtures.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Fixture that scripts the modal property dialog: a test queues a step in modal, then calls
// EditProperties, and the step works on the rows while the dialog is open.
class TextDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSheetDialogs();
    // The table outlives a single test, so only the first test that finds it missing builds it.
    if (!TranslationTableExists()) BuildTranslationTable();
    // The colour row's dialog keeps its custom colours here.
    globals::ColorFileDir = colors_.Path();
  }
  // The cast is unchecked, so Editor must match the row: 0 text, 1 header, 2 font name and size, 3
  // style, 4 colour. Call it only while the dialog is open, since the rows are gone once it
  // closes.
  template <class Editor>
  static Editor* Row(int index) {
    return static_cast<Editor*>(Default_Dlg().PropScrollbox->Row(index)->Editor.get());
  }
  // Every row edited as a user would: text, font name and size, bold and italic, colour.
  void EditAll() {
    // 70 characters exceed the edit's limit of 50, so the surplus is dropped here and OK stores
    // 50.
    Row<TEditPropEditor>(0)->Edit->setText(QString::fromStdString(std::string(70, 'z')));
    auto* name = Row<TFontNamePropEditor>(2);
    name->FontCombo->setEditText("Courier New");
    name->SizeCombo->setEditText("12");
    auto* style = Row<TFontStylePropEditor>(3);
    style->BoldBtn->click();
    style->ItalicBtn->click();
    // The answer has to be queued before the click, because the click is what asks for a colour.
    dialogs.AnswerColor(clr::Blue);
    Row<TColorPropEditor>(4)->Swatch->click();
  }
  TTempDir colors_;
  TRecordingDialogs dialogs;
  TModalScript modal;
};

// One language's expected window title and row captions; the captions include the header in row 1.
struct LabelRows {
  int language;
  const char* title;
  std::vector<std::string> captions;
};

class TextDialogLanguages : public TextDialog, public ::testing::WithParamInterface<LabelRows> {};

TEST_P(TextDialogLanguages, RowsInOrderWithTheirCaptions) {
  const LabelRows& c = GetParam();
  globals::LanguageIndex = c.language;
  TText t;
  t.SetText("Motor");
  // Queued before EditProperties because that call blocks until the dialog closes. The value the
  // step returns is the dialog's result.
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), c.title);
    TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
    EXPECT_EQ(Default_Dlg().HelpContext, 0);
    std::vector<std::string> captions;
    for (int i = 0; i < sheet.RowCount(); ++i) captions.push_back(sheet.Row(i)->Caption);
    EXPECT_EQ(captions, c.captions);
    EXPECT_TRUE(sheet.Row(1)->IsHeader());
    auto* edit = Row<TEditPropEditor>(0)->Edit;
    EXPECT_EQ(edit->text().toStdString(), "Motor");
    EXPECT_EQ(edit->maxLength(), 50);
    EXPECT_EQ(edit->width(), 190);
    EXPECT_EQ(Row<TFontNamePropEditor>(2)->FontName(), "Arial");
    // The size row shows the height in sheet units: size 20 is 27 units high.
    EXPECT_EQ(Row<TFontNamePropEditor>(2)->FontSize(), 27);
    EXPECT_EQ(Row<TFontStylePropEditor>(3)->Styles(), 0u);
    EXPECT_EQ(Row<TColorPropEditor>(4)->Color(), clr::Black);
    return mrCancel;
  });
  t.EditProperties();
  // Without this check the test would pass even if the dialog never opened, as all the other
  // expectations sit inside the step.
  EXPECT_EQ(modal.PendingSteps(), 0u);
}

// The generator names each case after its index, such as Language2, so a failure shows which
// language broke.
INSTANTIATE_TEST_SUITE_P(All, TextDialogLanguages,
                         ::testing::Values(LabelRows{0, "Text", {"Text", "Schriftart", "Name", "Stil", "Farbe"}},
                                           LabelRows{1, "Text", {"Text", "Font", "Name", "Style", "Colour"}},
                                           LabelRows{2, "Texte", {"Texte", "Police", "Nom", "Style", "Couleur"}}),
                         [](const auto& info) { return std::string("Language") + std::to_string(info.param.language); });

// Opening the dialog already changes the label: the height stays at 27 after Cancel, the value the
// size row shows. Text, name, style and colour keep their values although EditAll changed every
// row.
TEST_F(TextDialog, CancelKeepsEverythingButTheHeightTurnsPositive) {
  TText t;
  t.SetText("Motor");
  int repaints = 0;
  t.OnNeuZeichnen = [&](TText*) { ++repaints; };
  modal.Then([&](QDialog&) {
    EditAll();
    return mrCancel;
  });
  EXPECT_EQ(t.EditProperties(), mrCancel);
  EXPECT_EQ(t.Text(), "Motor");
  EXPECT_EQ(t.Font.Height, 27);
  EXPECT_EQ(t.Font.Name, "Arial");
  EXPECT_EQ(t.Font.Style, 0u);
  EXPECT_EQ(t.Font.Color, clr::Black);
  // One repaint is expected after Cancel too, the same count as after OK.
  EXPECT_EQ(repaints, 1);
  // The sheet is shared through Default_Dlg, so it must be empty again before the next label fills
  // it.
  EXPECT_EQ(Default_Dlg().PropScrollbox->RowCount(), 0);
}

TEST_F(TextDialog, OkWritesEveryRowBack) {
  TText t;
  int repaints = 0;
  t.OnNeuZeichnen = [&](TText*) { ++repaints; };
  modal.Then([&](QDialog&) {
    EditAll();
    return mrOk;
  });
  EXPECT_EQ(t.EditProperties(), mrOk);
  EXPECT_EQ(t.Text(), std::string(50, 'z'));
  EXPECT_EQ(t.Font.Name, "Courier New");
  // The typed size goes into Height unconverted: 12 stays 12, just as the row showed the height 27
  // and not the size 20.
  EXPECT_EQ(t.Font.Height, 12);
  EXPECT_EQ(t.Font.Style, unsigned{fsBold | fsItalic});
  EXPECT_EQ(t.Font.Color, clr::Blue);
  EXPECT_EQ(repaints, 1);
  // The offsets count from byte 2 of the record, where the font name starts with its length:
  // "Courier New" has 11 characters. Height follows at 32, style at 34 and the colour from 35,
  // lowest byte first, so red is at 35 and blue at 37. Moving a field breaks these checks.
  const TBytes bytes = RecordOf(t);
  EXPECT_EQ(bytes[2], 11);
  EXPECT_EQ(bytes[2 + 32], 12);
  EXPECT_EQ(bytes[2 + 34], fsBold | fsItalic);
  EXPECT_EQ(bytes[2 + 35], 0x00);
  EXPECT_EQ(bytes[2 + 37], 0xFF);  // blue, 0x00BBGGRR
}

TEST_F(TextDialog, TextWithoutWindows1252CharactersIsStoredWithQuestionMarks) {
  TText t;
  modal.Then([&](QDialog&) {
    // Omega has no place in Windows-1252 and turns into a question mark, while the degree sign has
    // one and survives. Only the character that cannot be stored is replaced, and the rest of the
    // text stays as typed.
    Row<TEditPropEditor>(0)->Edit->setText(QString::fromUtf8("\u03A9 = 5 \u00B0C"));
    return mrOk;
  });
  t.EditProperties();
  EXPECT_EQ(t.Text(), "? = 5 \u00B0C");
}

}  // namespace
