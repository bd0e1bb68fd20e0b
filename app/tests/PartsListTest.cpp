// The parts list of the shown sheet: counts per palette entry, gates split by
// their input counts and converters by their pin counts, macros by name with
// their inner lists, group headlines; its text saved, loaded and printed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>

#include "TestPaths.h"
#include "app/Bibo.h"
#include "app/DLG_SList.h"
#include "app/LibraryFile.h"
#include "core/Registration.h"
#include "registry/Families.h"
#include "testsupport/app/LibraryFixture.h"
#include "testsupport/platform/TestModal.h"

namespace {

using Lines = std::vector<std::string>;

class PartsListTest : public LibraryAppTest {
 protected:
  void SetUp() override {
    LibraryAppTest::SetUp();
    WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=1\n");
  }

  TIOBauteil* Put(TPlatine& sheet, const char* cls, int x, int inputs = 0, int outputs = 0) {
    TIOBauteil* c = PlaceClass(sheet, cls, x, 400, ClassRegistry());
    if (inputs) c->SetInputCount(inputs);
    if (outputs) c->SetOutputCount(outputs);
    return c;
  }

  // Two AND gates with 2 inputs, one with 3, an A/D converter with 4 outputs and
  // three instances of the macro "CNT" (an OR gate inside), one of "LATCH".
  void BuildSheet(TForm1& form) {
    TPlatine& sheet = *form.RootSheet;
    Put(sheet, "TBTAnd", 200, 2);
    Put(sheet, "TBTAnd", 600, 3);
    Put(sheet, "TBTAnd", 1000, 2);
    Put(sheet, "TBTADC", 1400, 0, 4);
    for (const char* name : {"CNT", "LATCH", "CNT", "CNT"}) {
      TMakro* m = PlaceMacro(sheet, 2000, 400, name);
      Put(*m->InnerSheet, "TBTOr", 400, 2);
      Put(*m->InnerSheet, "TBTOr", 800, 2);
    }
  }

  Lines Filled(TForm1& form, bool groups, bool macros) {
    form.SList->CB_Gruppen->setChecked(groups);
    form.SList->CB_Makros->setChecked(macros);
    form.SB_SListClick();
    return form.SList->Lines();
  }
};

TEST_F(PartsListTest, CountsGatesByInputsAndMacrosByName) {
  TForm1& form = Make();
  BuildSheet(form);
  const std::string andName = OneLineTypeName(*All<TIOBauteil>()[0]);
  const std::string adcName = OneLineTypeName(*All<TIOBauteil>()[3]);
  const std::string orName = OneLineTypeName(*Create("TBTOr", ClassRegistry()));
  const std::string gates = "--- " + PaletteGroupCaption(2, 1) + " ---";
  const std::string converters = "--- " + PaletteGroupCaption(14, 1) + " ---";
  struct Row {
    bool groups, macros;
    Lines expected;
  } rows[] = {
      {false, false,
       {"Components list", "", "2x " + andName + ", 2 Eingänge", "1x " + andName + ", 3 Eingänge",
        "1x " + adcName + ", 4 Ausgänge", "3x CNT", "1x LATCH"}},
      {false, true,
       {"Components list", "", "2x " + andName + ", 2 Eingänge", "1x " + andName + ", 3 Eingänge",
        "1x " + adcName + ", 4 Ausgänge", "3x CNT", "   2x " + orName + ", 2 Eingänge", "", "1x LATCH",
        "   2x " + orName + ", 2 Eingänge", ""}},
      {true, false,
       {"Components list", "", "", gates, "2x " + andName + ", 2 Eingänge", "1x " + andName + ", 3 Eingänge", "",
        converters, "1x " + adcName + ", 4 Ausgänge", "", "--- Macros ---", "3x CNT", "1x LATCH"}},
      {true, true,
       {"Components list", "", "", gates, "2x " + andName + ", 2 Eingänge", "1x " + andName + ", 3 Eingänge", "",
        converters, "1x " + adcName + ", 4 Ausgänge", "", "--- Macros ---", "3x CNT", "", "   " + gates,
        "   2x " + orName + ", 2 Eingänge", "", "1x LATCH", "", "   " + gates, "   2x " + orName + ", 2 Eingänge",
        ""}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "groups " << r.groups << ", macros " << r.macros);
    EXPECT_EQ(Filled(form, r.groups, r.macros), r.expected);
    // The palette shows its own group again, ready for clicks.
    EXPECT_FALSE(form.Bibo->Busy);
    EXPECT_EQ(files::ExtractFileName(form.Bibo->FileName),
              PaletteGroupTable()[static_cast<std::size_t>(form.PaletteGroupShown)].FileName);
  }
}

TEST_F(PartsListTest, OptionClicksRefillAndEmptyMacroHeadlineGoes) {
  TForm1& form = Make();
  Put(*form.RootSheet, "TBTOr", 200, 2);
  form.SB_SListClick();
  ASSERT_EQ(form.SList->Lines().size(), 3u);
  // A click on an option fills the list anew; a macro headline with no macro under it goes.
  form.SList->CB_Gruppen->click();
  EXPECT_EQ(form.SList->Lines(),
            (Lines{"Components list", "", "", "--- " + PaletteGroupCaption(2, 1) + " ---",
                   "1x " + OneLineTypeName(*All<TIOBauteil>()[0]) + ", 2 Eingänge"}));
}

TEST_F(PartsListTest, LibraryFileOfTwoGroupsIsListedOnce) {
  // A user's own library under the file name two palette groups share.
  auto own = Create("TBTOr", ClassRegistry());
  WriteBytes(Dir / "TAV_BIBO" / kUnshippedLibraryFile, LibraryFileBytes({own.get()}));
  TForm1& form = Make();
  Put(*form.RootSheet, "TBTOr", 200, 2);
  const Lines lines = Filled(form, true, false);
  const std::string own_header = "--- " + PaletteGroupCaption(17, 1) + " ---";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), own_header), 1) << ::testing::PrintToString(lines);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("1x "); }), 2)
      << "once in the gates, once in the user's library";
}

TEST_F(PartsListTest, TextIsSavedLoadedAndPrinted) {
  TForm1& form = Make();
  BuildSheet(form);
  form.SB_SListClick();
  const Lines shown = form.SList->Lines();

  const auto saved = Dir / "liste.txt";
  Dialogs.AnswerValue(saved.string());
  form.SList->SB_SaveClick();
  EXPECT_EQ(Dialogs.Last().Filter, "Text (*.txt) |*.TXT");
  EXPECT_EQ(Dialogs.Last().DefaultExt, "TXT");
  form.SList->Memo->clear();
  Dialogs.AnswerValue(saved.string());
  form.SList->SB_LoadClick();
  EXPECT_EQ(form.SList->Lines(), shown);

  // A list written by a Windows editor: Windows-1252 with CR LF.
  WriteBytes(Dir / "alt.txt", "1x UND, 2 Eing\xe4nge\r\n3x Z\xc4HLER\r\n");
  Dialogs.AnswerValue((Dir / "alt.txt").string());
  form.SList->SB_LoadClick();
  EXPECT_EQ(form.SList->Lines(), (Lines{"1x UND, 2 Eingänge", "3x ZÄHLER"}));
  // Cancelled dialogs change nothing; a file that cannot be read is reported and changes nothing.
  form.SList->SB_LoadClick();
  Dialogs.AnswerValue((Dir / "missing.txt").string());
  const std::size_t before = Messages();
  form.SList->SB_LoadClick();
  EXPECT_EQ(Messages(), before + 1);
  EXPECT_EQ(form.SList->Lines(), (Lines{"1x UND, 2 Eingänge", "3x ZÄHLER"}));

  struct Row {
    int answer;
    bool printed;
  } rows[] = {{mrCancel, false}, {mrOk, true}};
  for (const Row& r : rows) {
    const auto pdf = Dir / ("liste-" + std::to_string(r.answer) + ".pdf");
    form.SList->PrintFileName = pdf.string();
    TModalScript script;
    script.Answer(r.answer);
    form.SList->SB_PrintClick();
    EXPECT_EQ(script.Shown.size(), 1u);
    EXPECT_EQ(files::FileExists(pdf), r.printed);
    if (r.printed) {
      EXPECT_EQ(FileBytes(pdf).substr(0, 5), "%PDF-");
    }
  }
}

TEST_F(PartsListTest, Screenshot) {
  TForm1& form = Make();
  BuildSheet(form);
  Filled(form, true, true);
  form.SList->resize(335, 398);
  const QPixmap picture = form.SList->grab();
  ASSERT_FALSE(picture.isNull());
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(picture.save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/parts-list.png")));
}

}  // namespace
