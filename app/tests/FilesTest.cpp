// Project and macro files: header, blocks, round trips, the save question,
// damaged files and macros in tabs.
#include <gtest/gtest.h>

#include <QAction>
#include <QTabBar>

#include <array>
#include <cctype>

#include "app/Bibo.h"
#include "app/FrontPanelStandIn.h"
#include "app/MainTexts.h"
#include "app/SheetView.h"
#include "platform/Files.h"
#include "platform/ObjectStream.h"
#include "testsupport/app/AppFixture.h"
#include "testsupport/platform/GonePid.h"

namespace {

// The bytes of an empty panel after the objects: the design block and the
// window block with a new project's values.
std::string EmptyPanelBlocks() {
  // Spells the bytes out call by call instead of asking the panel to write itself, so a changed
  // order, width or default in the panel's own writer shows up as a difference. Any new field in
  // the blocks has to be added here at the same position.
  TMemoryStream s;
  {
    // The writer lives in an inner scope and is gone before the stream's memory is copied out
    // below.
    TWriter w(s);
    // PanelDesignBlock: no decorations, frame, colours, web fields.
    w.WriteInteger(0);
    w.WriteInteger(0);
    w.WriteInteger(1);
    w.WriteInteger(0);
    w.WriteInteger(0);
    w.WriteInteger(14215660);
    w.WriteInteger(14215660);
    w.WriteBoolean(true);
    w.WriteBoolean(true);
    w.WriteInteger(0);
    w.WriteBoolean(true);
    w.WriteBoolean(true);
    w.WriteInteger(0);
    w.WriteInteger(0);
    // FrontPanelWindowBlock.
    for (std::int16_t v : {100, 100, 431, 348}) w.WriteRawInt16(v);
    // A title of limited length, here up to 50 characters, stored with a length byte in front. The
    // later test that plants a stray byte behind this title relies on that layout.
    w.WriteShortString("Frontplatte", 50);
    w.WriteInteger(1);
    w.WriteString("Frontplatte 1");
    w.WriteInteger(0);
    for (bool b : {true, true, true, false, false, false, true}) w.WriteBoolean(b);
    w.WriteString("");
    w.WriteBoolean(true);
    w.WriteBoolean(false);
    w.WriteBoolean(true);
    w.WriteBoolean(true);
    w.WriteString("");
    w.WriteBoolean(false);
    w.WriteRawUInt32(14215660);
    w.WriteBoolean(false);
    for (int v : {0, 0, 0, 0, 100}) w.WriteInteger(v);
    w.WriteFloat(1.0L);
    w.WriteString("");
    w.WriteBoolean(false);
    w.WriteBoolean(true);
    w.WriteBoolean(false);
    w.WriteInteger(-1);
    w.WriteInteger(0);
    w.WriteInteger(0);
    w.WriteInteger(0);
    // This value depends on the program folder, so the expected bytes are only right once the
    // fixture has set globals::ProgramDir. That is why they are built by a function and not kept
    // as a constant.
    w.WriteString((globals::ProgramDir / "KXWebServer" / "KXWebServer10.exe").string());
    w.WriteInteger(0);
    w.WriteInteger(5);
    w.WriteInteger(0);
    w.WriteBoolean(false);
  }
  // The length is passed along because the bytes contain zeros; building the string from the
  // pointer alone would end at the first one.
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

// Pins down both ends of the smallest project file: the five header bytes and the panel blocks.
// What lies between them is not compared.
TEST_F(AppTest, EmptyProjectHasHeaderObjectsAndBothPanelBlocks) {
  TForm1& form = Make();
  form.NewProject();
  const auto file = Dir / "leer.prj";
  ASSERT_TRUE(form.SaveProjectFile(file.string()));
  const std::string bytes = FileBytes(file);
  ASSERT_GE(bytes.size(), 5u);
  // The explicit length 5 keeps the zero bytes of the literal. The byte at index 3 is 0x2C, which
  // is 44; the Version45 case further down replaces just this byte with 45 and expects the file to
  // be refused.
  EXPECT_EQ(bytes.substr(0, 5), std::string("\x02\x00\x00\x2C\x00", 5));
  const std::string tail = EmptyPanelBlocks();
  // Has to stop the test when it fails: the subtraction in the next check is unsigned and would
  // wrap around if the file were shorter than the tail.
  ASSERT_GT(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

// Builds a macro inside a macro, saves a project with it, loads it and saves again. Equal bytes in
// both files show that reading loses nothing that writing puts out, at either depth.
TEST_F(AppTest, ProjectWithNestedMacrosReadsBackByteIdentical) {
  TForm1& form = Make();
  const auto inner = MakeMacroFile(form, Dialogs, Dir / "Inner.mak");
  // A macro holding a macro: pins and the inner macro, saved as a macro again.
  Place<TBTPin>(*form.RootSheet, 200, 300)->Name = "X";
  Place<TBTPin>(*form.RootSheet, 200, 700)->Name = "Y";
  form.ImportMacroFile(inner.string(), false, form.RootSheet.get());
  // The answer is queued before the click, because the save dialog takes it while the command is
  // still running.
  Dialogs.AnswerValue((Dir / "Outer.mak").string());
  form.MakroSpeichern1Click();
  // Clears the sheet the outer macro was drawn on, so the project saved below holds that macro
  // only as an imported object.
  form.NewProject();

  BuildCircuit(*form.RootSheet);
  form.ImportMacroFile((Dir / "Outer.mak").string(), false, form.RootSheet.get());
  const auto a = Dir / "a.prj";
  ASSERT_TRUE(form.SaveProjectFile(a.string()));
  EXPECT_EQ(globals::ProjectFileName, a.string());

  // Emptied before loading, so the objects found afterwards can only come from the file.
  form.NewProject();
  EXPECT_TRUE(form.RootSheet->Objects.empty());
  ASSERT_TRUE(form.OpenProjectFile(a.string()));
  ASSERT_EQ(All<TMakro>().size(), 1u);
  TMakro* outer = All<TMakro>()[0];
  EXPECT_EQ(outer->Name, "Outer");
  // These are the outer sheet's own pins X and Y. The pins inside the nested macro are not added
  // to them.
  EXPECT_EQ(outer->PinCount, 2);
  ASSERT_NE(outer->InnerSheet, nullptr);
  int nested = 0;
  for (TBauteil* o : outer->InnerSheet->Objects)
    if (auto* m = dynamic_cast<TMakro*>(o)) {
      ++nested;
      EXPECT_EQ(m->Name, "Inner");
      EXPECT_NE(m->PanelArea, nullptr);
    }
  // Counted instead of just found: an inner macro that was lost gives 0 and one that was read
  // twice gives 2.
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(All<TTestCounter>().size(), 1u);

  const auto b = Dir / "b.prj";
  ASSERT_TRUE(form.SaveProjectFile(b.string()));
  EXPECT_EQ(FileBytes(a), FileBytes(b));
  // Messages() leaves the save dialog out of its count, since one was answered above and the total
  // is still 0. The check therefore says that none of the saves and loads reported anything.
  EXPECT_EQ(Messages(), 0u);
}

TEST_F(AppTest, PanelFieldsReadFromAFileAreWrittenBackUnchanged) {
  TForm1& form = Make();
  // Casting to a reference throws if the form holds another kind of panel, which fails the test
  // here. The reference is used again after NewProject and after loading, so the form has to keep
  // the same panel object through both.
  auto& panel = dynamic_cast<TFrontPanelStandIn&>(*form.FrontPanel);
  // The values differ from those of a new project, such as a print scale of 0.75 instead of 1. A
  // field skipped by reading and refilled with its default would therefore change the second file.
  panel.Tabs = {"Bedienung", "Service"};
  panel.TabIndex = 1;
  panel.HelpFile = "hilfe.pdf";
  panel.WebServerPath = "C:\\Programme\\KXWebServer\\KXWebServer10.exe";
  panel.PrintScale = 0.75L;
  panel.Comments = {"eins", "zwei"};
  panel.WindowState = 2;
  auto& root = dynamic_cast<TDesignStandIn&>(*panel.RootDesign());
  root.HtmlHead.Add("<h1>Anlage</h1>");
  root.SortIndex = 7;
  const auto a = Dir / "panel.prj";
  ASSERT_TRUE(form.SaveProjectFile(a.string()));
  // Stale bytes behind the title's length byte, as older programs leave them.
  std::string bytes = FileBytes(a);
  // The literal is split because a hex escape takes in every hex digit that follows: written in
  // one piece, the F of Frontplatte would become part of the number. The 12 bytes are the length
  // byte, 0x0B for 11, and the 11 letters.
  const std::string title("\x0B" "Frontplatte", 12);
  // Searched from the end, since the panel blocks are the last thing in the file and the same text
  // could occur earlier.
  const std::size_t at = bytes.rfind(title);
  ASSERT_NE(at, std::string::npos);
  // Offset 12 is the first byte behind the 11 letters, inside the space kept for 50. It is not
  // part of the title, yet it has to survive loading and saving.
  bytes[at + 12] = 'X';
  WriteBytes(a, bytes);

  form.NewProject();
  ASSERT_TRUE(form.OpenProjectFile(a.string()));
  EXPECT_EQ(panel.Tabs, (std::vector<std::string>{"Bedienung", "Service"}));
  EXPECT_EQ(panel.WebServerPath, "C:\\Programme\\KXWebServer\\KXWebServer10.exe");
  const auto b = Dir / "panel2.prj";
  ASSERT_TRUE(form.SaveProjectFile(b.string()));
  // Compared with the patched bytes and not with what the program wrote first, so the planted X
  // must come back out as well.
  EXPECT_EQ(FileBytes(b), bytes);
}

// Feeds the panel a window block that ends after the four numbers and the title. Whatever later
// versions added has to be filled in by the reader and not read past the end.
TEST_F(AppTest, OlderWindowBlocksGetTheDefaultsOfTheirVersion) {
  TForm1& form = Make();
  auto& panel = dynamic_cast<TFrontPanelStandIn&>(*form.FrontPanel);
  TMemoryStream s;
  {
    TWriter w(s);
    for (std::int16_t v : {1, 2, 3, 4}) w.WriteRawInt16(v);
    w.WriteShortString("Alt", 50);
  }
  // Writing left the position at the end of the stream; without going back, the reader would find
  // nothing.
  s.SetPosition(0);
  TReader r(s);
  // Both are set to the opposite of what is expected, so the false values below must come from
  // reading the old block and not from the panel's starting state.
  panel.AllowLoad = panel.AllowPrint = true;
  // The last argument is the version of the block and decides which fields the reader expects, as
  // the stream holds only what version 2 had.
  panel.ReadFromStream(s, r, 2);
  EXPECT_EQ(panel.Tabs, std::vector<std::string>{"Frontplatte 1"});
  EXPECT_FALSE(panel.AllowLoad);
  EXPECT_FALSE(panel.AllowPrint);
  EXPECT_TRUE(panel.Resizable);
  EXPECT_TRUE(panel.RememberLastSetting());
  EXPECT_EQ(panel.Caption(), "Alt");
}

TEST_F(AppTest, MacroSaveKeepsTheProjectNameAndCtrlSWritesTheProject) {
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  const auto prj = Dir / "anlage.prj";
  ASSERT_TRUE(form.SaveProjectFile(prj.string()));
  // A macro needs at least one pin; without it the command is refused, as the next test shows.
  Place<TBTPin>(*form.RootSheet, 200, 900);
  Dialogs.AnswerValue((Dir / "teil.mak").string());
  form.MakroSpeichern1Click();
  EXPECT_TRUE(std::filesystem::exists(Dir / "teil.mak"));
  // Saving a part as a macro must leave the project's name alone, or the next Ctrl+S would write
  // the whole project over the macro file.
  EXPECT_EQ(globals::ProjectFileName, prj.string());
  const std::string macroBytes = FileBytes(Dir / "teil.mak");
  // No file name is queued here: the project already has one, so the command writes straight to
  // it. The macro's bytes were taken just before, to show that this save goes elsewhere.
  ASSERT_TRUE(form.Speichern1Click());
  EXPECT_EQ(FileBytes(Dir / "teil.mak"), macroBytes);
  EXPECT_EQ(form.History[0], prj.string());
}

TEST_F(AppTest, MacroSaveWithoutMacroPinsIsRefused) {
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  form.MakroSpeichern1Click();
  // Exactly one message, so the refusal is shown once. It stops the test on failure because the
  // next line reads the last request.
  ASSERT_EQ(Messages(), 1u);
  EXPECT_EQ(Dialogs.Last().Caption, "Als Makro speichern ( Hauptschaltung )");
  EXPECT_FALSE(std::filesystem::exists(Dir / "teil.mak"));
}

TEST_F(AppTest, ImportedMacroTakesTheFirstTenCharactersOfItsFileTitle) {
  TForm1& form = Make();
  const auto file = MakeMacroFile(form, Dialogs, Dir / "Lauflichtsteuerung.mak");
  // With true the macro is left hanging at the mouse, as the edit mode below shows; the tests that
  // pass false go on at once with the macro in the sheet.
  form.ImportMacroFile(file.string(), true, form.RootSheet.get());
  ASSERT_EQ(All<TMakro>().size(), 1u);
  EXPECT_EQ(All<TMakro>()[0]->Name, "Lauflichts");
  EXPECT_TRUE(All<TMakro>()[0]->GetSelected());
  // It hangs at the mouse to be placed.
  EXPECT_EQ(form.RootSheet->EditMode, TEditMode::Paste);
  EXPECT_TRUE(form.RootSheet->Dragging);
  // The mode from before the paste is kept here while Paste is active.
  EXPECT_EQ(form.RootSheet->SavedEditMode, TEditMode::Standard);
  // Cut and pasted: one macro with its inner circuit and one panel area.
  ASSERT_TRUE(All<TMakro>()[0]->InnerSheet);
  EXPECT_EQ(All<TMakro>()[0]->InnerSheet->CountMacroPins(), 2);
  // Importing for placement cuts and pastes the macro. One element means that the cut took its
  // panel area away and the paste made it once; two would be a leftover.
  EXPECT_EQ(dynamic_cast<TDesignStandIn&>(*form.FrontPanel->RootDesign()).Elements.size(), 1u);
}

// A macro's name is a ShortString[10] of its file's title: ten whole characters, a
// character the code page lacks being a "?" there. It reads back from a project as named.
TEST_F(AppTest, ImportedMacroNamesAreTenWholeCharactersOfTheFileTitle) {
  TForm1& form = Make();
  const auto source = MakeMacroFile(form, Dialogs, Dir / "teil.mak");
  // Each row gives a file title and the name expected from it. In UTF-8 the ä of the first row is
  // the tenth character but takes two bytes, so a cut after ten bytes would split it. The title
  // Ölstand is shorter than ten and stays whole, and the Cyrillic row keeps its underscore while
  // each letter becomes a question mark.
  const std::pair<const char*, const char*> rows[] = {
      {"Messwert_ä1", "Messwert_ä"},
      {"Größenmessung", "Größenmess"},
      {"Ölstand", "Ölstand"},
      {"Zähler_€_Stand", "Zähler_€_S"},
      {"Датчик_температуры", "??????_???"},
  };
  std::vector<std::string> expected;
  for (const auto& [title, name] : rows) {
    const std::filesystem::path file = Dir / (std::string(title) + ".mak");
    // The same macro is copied under each title, so only the file's name can account for a
    // difference.
    std::filesystem::copy_file(source, file);
    form.ImportMacroFile(file.string(), false, form.RootSheet.get());
    expected.push_back(name);
  }
  // Reads the names afresh on each call, since loading the project replaces the macro objects and
  // older pointers would no longer be valid.
  auto names = [&] {
    std::vector<std::string> out;
    for (TMakro* m : All<TMakro>()) out.push_back(m->Name);
    return out;
  };
  EXPECT_EQ(names(), expected);
  ASSERT_TRUE(form.SaveProjectFile((Dir / "makros.prj").string()));
  ASSERT_TRUE(form.OpenProjectFile((Dir / "makros.prj").string()));
  // The comparison covers order and number too: if opening had kept the macros already on the
  // sheet, there would be ten names instead of five.
  EXPECT_EQ(names(), expected);
}

// One way through the question asked by New. Discarded says whether the sheet ends up empty, Saved
// whether the target file exists.
struct TSaveQuestionCase {
  const char* Name;
  std::vector<int> Answers;  // the question, then the save dialog if any
  // Decides what is queued for the save dialog: the target's name if true, a cancel if false and
  // Answers has a second entry, otherwise nothing. The second entry only counts by being there;
  // its value is not read.
  bool SaveAsAnswered;
  bool Discarded;
  bool Saved;
};

class SaveQuestion : public AppTest, public ::testing::WithParamInterface<TSaveQuestionCase> {};

TEST_P(SaveQuestion, NewAsksAndKeepsTheCircuitUnlessSavedOrDeclined) {
  const TSaveQuestionCase& c = GetParam();
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  const auto target = Dir / "neu.prj";
  // All answers are queued up front, in the order in which the dialogs will ask for them.
  Dialogs.Answer(c.Answers[0]);
  if (c.SaveAsAnswered)
    Dialogs.AnswerValue(target.string());
  else if (c.Answers.size() > 1)
    Dialogs.AnswerCancel();
  form.DateiNeuBtnClick();
  EXPECT_EQ(Dialogs.Requests[0].Text, "Möchten Sie die aktuelle Schaltung speichern?");
  EXPECT_EQ(Dialogs.Requests[0].Caption, "Korvix");
  // A yes followed by a cancelled save dialog counts as a cancel: nothing was written, so the
  // circuit must stay.
  EXPECT_EQ(form.RootSheet->Objects.empty(), c.Discarded) << c.Name;
  EXPECT_EQ(std::filesystem::exists(target), c.Saved) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SaveQuestion,
    ::testing::Values(TSaveQuestionCase{"yes, saved", {mrYes, mrOk}, true, true, true},
                      TSaveQuestionCase{"yes, save-as cancelled", {mrYes, mrCancel}, false, false, false},
                      TSaveQuestionCase{"no", {mrNo}, false, true, false},
                      TSaveQuestionCase{"cancel", {mrCancel}, false, false, false}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter's name, so the
      // other characters are replaced: "yes, saved" becomes "yes__saved". The cast to unsigned
      // char is needed because isalnum is undefined for negative values.
      std::string n = info.param.Name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(AppTest, FailedSaveAfterYesKeepsTheCircuit) {
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  // Gives the project a name in a folder that does not exist. The save after yes goes to that name
  // without a dialog, so one answer is enough, and it cannot succeed.
  form.UpdateCaption((Dir / "fehlt" / "x.prj").string());
  Dialogs.Answer(mrYes);
  form.DateiNeuBtnClick();
  EXPECT_FALSE(form.RootSheet->Objects.empty());
}

// Make receives the bytes of a project just saved by the program and returns the damaged ones. The
// cases thus stay close to the current format without a stored sample file.
struct TBadFileCase {
  const char* Name;
  std::function<std::string(const std::string& good)> Make;
};

class DamagedProject : public AppTest, public ::testing::WithParamInterface<TBadFileCase> {};

TEST_P(DamagedProject, ShowsTheErrorAndLeavesAnEmptyUnnamedProject) {
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  const auto good = Dir / "gut.prj";
  ASSERT_TRUE(form.SaveProjectFile(good.string()));
  const auto bad = Dir / "bad.prj";
  // The damaged bytes are kept, to prove later that neither the failed load nor the save attempt
  // touched the file.
  const std::string badBytes = GetParam().Make(FileBytes(good));
  WriteBytes(bad, badBytes);
  form.NewProject();
  // The counts are compared as a difference, so messages from the preparation do not matter.
  const std::size_t before = Messages();
  EXPECT_FALSE(form.OpenProjectFile(bad.string()));
  EXPECT_EQ(Messages(), before + 1);
  EXPECT_TRUE(form.RootSheet->Objects.empty());
  EXPECT_EQ(globals::ProjectFileName, "");
  EXPECT_FALSE(form.Loading);
  // isVisibleTo asks whether the view would show if the form did, so the check also works while
  // the form itself is not on the screen.
  EXPECT_TRUE(form.SheetView->isVisibleTo(&form));
  // Ctrl+S asks for a name; the damaged file stays as it was.
  Dialogs.AnswerCancel();
  // With no project name left, saving has to open the dialog, and the queued cancel makes it
  // report false. Had the bad file's name been kept, this would write over it.
  EXPECT_FALSE(form.Speichern1Click());
  EXPECT_EQ(Dialogs.Last().Kind, TDialogKind::SaveFile);
  EXPECT_EQ(FileBytes(bad), badBytes);
  // The window still works.
  BuildCircuit(*form.RootSheet);
  EXPECT_TRUE(form.SaveProjectFile((Dir / "danach.prj").string()));

  // The message is in the program's language: after the file's name every line
  // reads differently in German, English and French.
  std::array<std::vector<std::string>, 3> lines;
  // Index 0 is German, 1 English and 2 French, for the language as well as for the lines
  // collected.
  for (int language : {0, 1, 2}) {
    globals::LanguageIndex = language;
    form.NewProject();
    EXPECT_FALSE(form.OpenProjectFile(bad.string()));
    std::string text = Dialogs.Last().Text;
    // Splits the message at its carriage returns. Each pass stores the part in front of the first
    // one and removes it together with the return; a text such as "a:\rb" leaves "b", which the
    // line after the loop adds as the last one.
    for (std::size_t at; (at = text.find('\r')) != std::string::npos; text.erase(0, at + 1))
      lines[static_cast<std::size_t>(language)].push_back(text.substr(0, at));
    lines[static_cast<std::size_t>(language)].push_back(text);
  }
  // The language is global to the program, so it is put back before the ASSERT lines, which could
  // leave the test early.
  globals::LanguageIndex = 0;
  // With equal line counts, one index is valid in all three lists in the loop below.
  ASSERT_EQ(lines[0].size(), lines[1].size());
  ASSERT_EQ(lines[2].size(), lines[1].size());
  ASSERT_GE(lines[1].size(), 2u);
  EXPECT_EQ(lines[1][0], bad.string() + ":");
  for (std::size_t i = 1; i < lines[1].size(); ++i) {
    EXPECT_NE(lines[0][i], lines[1][i]) << "no German text for: " << lines[1][i];
    EXPECT_NE(lines[2][i], lines[1][i]) << "no French text for: " << lines[1][i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedProject,
    ::testing::Values(TBadFileCase{"Truncated", [](const std::string& g) { return g.substr(0, 40); }},
                      TBadFileCase{"Empty", [](const std::string&) { return std::string(); }},
                      TBadFileCase{"RandomBytes",
                                   [](const std::string& g) {
                                     std::string r(g.size(), '\0');
                                     // A fixed start value makes the bytes the same in every run,
                                     // so a failure can be repeated. The unsigned arithmetic wraps
                                     // around by definition.
                                     unsigned x = 12345;
                                     for (char& ch : r) {
                                       x = x * 1103515245u + 12345u;
                                       // Takes bits 16 to 23 of the state. The first step gives
                                       // 3554416254, so the first byte is 220, where a real
                                       // project has 2.
                                       ch = static_cast<char>(x >> 16);
                                     }
                                     return r;
                                   }},
                      TBadFileCase{"Version45",
                                   [](const std::string& g) {
                                     std::string r = g;
                                     // Byte 3 of the header goes from 44 to 45, one above what the
                                     // program writes; the rest of the file stays valid.
                                     r[3] = 45;
                                     return r;
                                   }}),
    [](const auto& info) { return std::string(info.param.Name); });

// A project cut short keeps what was read before the cut and shows the error;
// neither its file nor the backup is ever written over with that part.
TEST_F(AppTest, ACutProjectOpensUpToTheCutAndGuardsItsFileAndTheBackup) {
  SetSlow();
  TForm1& form = Make();
  const auto macro = MakeMacroFile(form, Dialogs, Dir / "teil.mak");
  // The order of placing matters: a counter, the macro and a second counter go into the file one
  // after the other. A cut inside the macro then leaves the first counter and loses the second.
  Place<TTestCounter>(*form.RootSheet, 400, 400);
  form.ImportMacroFile(macro.string(), false, form.RootSheet.get());
  Place<TTestCounter>(*form.RootSheet, 1600, 400);
  const auto good = Dir / "ganz.prj";
  ASSERT_TRUE(form.SaveProjectFile(good.string()));
  const std::string whole = FileBytes(good);
  auto& root = dynamic_cast<TDesignStandIn&>(*form.FrontPanel->RootDesign());

  // Each case gives the number of bytes kept and what must be left after loading. The root sheet
  // has no pin of its own, so the first TBTPin in the file belongs to the macro's sheet, and 12
  // bytes from its start is 6 beyond the class name.
  const struct {
    const char* name;
    std::size_t cut;
    std::size_t counters, macros, panelAreas;
  } cases[] = {
      // Inside the macro's own sheet: the counter before it stays, the macro and its panel area go.
      {"in the macro", whole.find("TBTPin") + 12, 1, 0, 0},
      // In the front panel's window block: every object is read.
      {"in the panel blocks", whole.size() - 6, 2, 1, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_LT(k.cut, whole.size());
    form.NewProject();
    const std::string older = "the backup of an earlier start";
    // Written anew in each pass, because the end of the pass before has replaced the backup.
    WriteBytes(Dir / "Backup.prj", older);
    const auto cut = Dir / "kaputt.prj";
    const std::string cutBytes = whole.substr(0, k.cut);
    WriteBytes(cut, cutBytes);

    const std::size_t before = Messages();
    EXPECT_FALSE(form.OpenProjectFile(cut.string()));
    // One message only, although reading stopped in the middle of nested objects. The texts
    // checked next are in that same message.
    ASSERT_EQ(Messages(), before + 1);
    EXPECT_NE(Dialogs.Last().Text.find(cut.string()), std::string::npos);
    EXPECT_NE(Dialogs.Last().Text.find(PartlyReadText(0)), std::string::npos);
    // Stops the test if the number is wrong, since the next line takes the first counter; its X of
    // 400 shows that it is the one placed before the macro.
    ASSERT_EQ(All<TTestCounter>().size(), k.counters);
    EXPECT_EQ(All<TTestCounter>()[0]->X, 400);
    EXPECT_EQ(All<TMakro>().size(), k.macros);
    EXPECT_EQ(root.Elements.size(), k.panelAreas);
    EXPECT_EQ(globals::ProjectFileName, "");
    EXPECT_FALSE(form.Loading);

    // Save asks for a name instead of writing over the damaged file.
    Dialogs.AnswerCancel();
    EXPECT_FALSE(form.Speichern1Click());
    EXPECT_EQ(Dialogs.Last().Kind, TDialogKind::SaveFile);
    // A start, and an end of the program that asks nothing, leave the backup as it was.
    form.StartSimulation();
    // Shows that the simulation did start. Otherwise the unchanged backup could simply mean that
    // nothing had run.
    EXPECT_TRUE(globals::SimulationRunning);
    form.SB_StopClick();
    // While Terminating is set, AskSaveChanges returns true without asking. It is cleared again at
    // once, because the form is used for the rest of this pass and for the next one.
    form.Terminating = true;
    EXPECT_TRUE(form.AskSaveChanges());
    form.Terminating = false;
    EXPECT_EQ(FileBytes(Dir / "Backup.prj"), older);
    EXPECT_EQ(FileBytes(cut), cutBytes);

    // Saved under a name of the user's choice it is a project like any other again.
    const auto saved = Dir / "gerettet.prj";
    Dialogs.AnswerValue(saved.string());
    // A successful save under a new name ends the protection: the start that follows replaces the
    // backup.
    ASSERT_TRUE(form.Speichern1Click());
    EXPECT_EQ(globals::ProjectFileName, saved.string());
    form.StartSimulation();
    form.SB_StopClick();
    EXPECT_NE(FileBytes(Dir / "Backup.prj"), older);
  }
}

TEST_F(AppTest, HistoryTakesProjectsOnlyAndKeepsItsOrder) {
  TForm1& form = Make();
  // The newest project goes to the front, so saving a, b and c leaves c at index 0 and a at index
  // 2.
  for (const char* n : {"a.prj", "b.prj", "c.prj"}) ASSERT_TRUE(form.SaveProjectFile((Dir / n).string()));
  const auto before = form.History;
  EXPECT_EQ(before[0], (Dir / "c.prj").string());
  EXPECT_EQ(before[2], (Dir / "a.prj").string());
  ASSERT_TRUE(form.OpenProjectFile((Dir / "a.prj").string()));
  // The same name in capitals also opens, and it neither adds an entry nor moves one, as the
  // comparison with the earlier list shows.
  EXPECT_TRUE(form.OpenProjectFile((Dir / "A.PRJ").string()));
  Place<TBTPin>(*form.RootSheet, 100, 100);
  Dialogs.AnswerValue((Dir / "m.mak").string());
  form.MakroSpeichern1Click();
  EXPECT_EQ(form.History, before);
  TIniFile ini(Dir / "Settings" / "TAVKOR.INI");
  // Read back from the settings file, so the list has been written by now and does not wait for
  // the program's end. The keys count from 1: D1 is entry 0.
  EXPECT_EQ(ini.ReadString("History", "D1", ""), (Dir / "c.prj").string());
}

// How the project came to be as it is, and whether closing then asks to save it.
struct TCloseCase {
  const char* Name;
  std::function<void(TForm1&, const std::filesystem::path& file)> Before;
  bool Asks;
};

class CloseQuestion : public AppTest, public ::testing::WithParamInterface<TCloseCase> {};

TEST_P(CloseQuestion, AsksOnlyWhenSomethingWouldBeLost) {
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  GetParam().Before(form, Dir / "Regelkreis.prj");
  const std::size_t before = Messages();
  // Queued in every case, even where no question is expected. A question that appears by mistake
  // is then answered and shows up in the count.
  Dialogs.Answer(mrNo);
  form.close();
  EXPECT_EQ(Messages() - before, GetParam().Asks ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseQuestion,
    ::testing::Values(
        TCloseCase{"Saved", [](TForm1& f, const auto& file) { ASSERT_TRUE(f.SaveProjectFile(file.string())); }, false},
        TCloseCase{"SavedWithCtrlS",
                   [](TForm1& f, const auto& file) {
                     // Gives the project a name without writing anything, so the save that follows
                     // needs no dialog and is the first to create the file.
                     f.UpdateCaption(file.string());
                     ASSERT_TRUE(f.Speichern1Click());
                   },
                   false},
        TCloseCase{"Reopened",
                   [](TForm1& f, const auto& file) {
                     ASSERT_TRUE(f.SaveProjectFile(file.string()));
                     ASSERT_TRUE(f.OpenProjectFile(file.string()));
                   },
                   false},
        TCloseCase{"NeverSaved", [](TForm1&, const auto&) {}, true},
        TCloseCase{"ChangedAfterTheSave",
                   [](TForm1& f, const auto& file) {
                     ASSERT_TRUE(f.SaveProjectFile(file.string()));
                     // Comes after the save, so the file no longer matches the sheet and closing
                     // has to ask.
                     Place<TTestAnd>(*f.RootSheet, 2000, 2000);
                   },
                   true},
        TCloseCase{"SavedAsMacroOnly",
                   [](TForm1& f, const auto& file) {
                     Place<TBTPin>(*f.RootSheet, 200, 900);
                     // The project itself is still unsaved after this: writing the circuit to a
                     // macro file must not mark it as saved.
                     ASSERT_TRUE(f.SaveProjectFile((file.parent_path() / "teil.mak").string()));
                   },
                   true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(AppTest, TitleAndHistoryShowTheFileNameAsSpelled) {
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  const auto file = Dir / "Regelkreis.prj";
  ASSERT_TRUE(form.SaveProjectFile(file.string()));
  EXPECT_EQ(form.windowTitle().toStdString(), "Korvix Tavren 4.0 - [" + file.string() + "]");
  form.Datei1Click();
  // The ampersand makes the 1 the entry's shortcut key in the menu; the path follows as it was
  // spelled when saving.
  EXPECT_EQ(form.Action("History1")->text().toStdString(), "&1 " + file.string());
  // The list still takes a name in other letters for the same entry.
  form.AddToHistory((Dir / "REGELKREIS.PRJ").string());
  // The other spelling counts as the same entry and the first one is kept. The empty second place
  // shows that nothing was added.
  EXPECT_EQ(form.History[0], file.string());
  EXPECT_EQ(form.History[1], "");
  ASSERT_TRUE(form.OpenProjectFile(file.string()));
  EXPECT_NE(form.windowTitle().toStdString().find("Regelkreis.prj"), std::string::npos);
}

TEST_F(AppTest, SaveAsMacroShowsTheMacroPaletteWithTheNewMacro) {
  TForm1& form = Make();
  const std::filesystem::path folder = Dir / "Makros";
  std::filesystem::create_directories(folder);
  // MakeMacroFile saves through the form's own command, so the palette and the macro folder are
  // expected to follow without a further call.
  MakeMacroFile(form, Dialogs, folder / "Zaehler.mak");
  EXPECT_EQ(form.PaletteGroupShown, -1);
  EXPECT_EQ(form.Action("BiboGroup")->text().toStdString(), "Makros");
  // Appending an empty path adds a closing separator, which the form keeps at the end of its macro
  // folder.
  EXPECT_EQ(form.MacroFolder, (folder / "").string());
  ASSERT_EQ(form.Bibo->Prototypes.size(), 1u);
  auto* macro = dynamic_cast<TMakro*>(form.Bibo->Prototypes[0].get());
  ASSERT_NE(macro, nullptr);
  EXPECT_EQ(macro->Name, "Zaehler");
}

// ---- tabs ----

class Tabs : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    TForm1& form = Make();
    const auto file = MakeMacroFile(form, Dialogs, Dir / "M.mak");
    // Both macros come from one file and share the name M, so the tabs must be told apart by the
    // object and not by the text.
    for (int i = 0; i < 2; ++i) form.ImportMacroFile(file.string(), false, form.RootSheet.get());
    macros = All<TMakro>();
    // Tab 0 is the root sheet, so macros[0] gets tab 1 and macros[1] gets tab 2. The last one
    // opened stays in front.
    for (TMakro* m : macros) form.ShowMacroSheet(m);
  }
  // Plain pointers to objects on the root sheet. They must not be used after the macro is deleted
  // or the project is replaced.
  std::vector<TMakro*> macros;
};

TEST_F(Tabs, MacroSheetsOpenInTabsOnce) {
  TForm1& form = *Form;
  ASSERT_EQ(form.TabSet->count(), 3);
  EXPECT_EQ(form.TabSet->tabText(1).toStdString(), " M ");
  EXPECT_EQ(form.ShownSheet, macros[1]->InnerSheet.get());
  // Its sheet is open already, so the call only brings that tab to the front and the count stays
  // at 3.
  form.ShowMacroSheet(macros[0]);
  EXPECT_EQ(form.TabSet->count(), 3);
  EXPECT_EQ(form.TabSet->currentIndex(), 1);
}

TEST_F(Tabs, ClosingTheLastShowsTheSecondAndTabZeroStays) {
  TForm1& form = *Form;
  form.SwitchToSheet(2);
  form.Makrofensterschliessen1Click();
  EXPECT_EQ(form.TabSet->count(), 2);
  EXPECT_EQ(form.TabSet->currentIndex(), 1);
  EXPECT_EQ(form.ShownSheet, macros[0]->InnerSheet.get());
  // The root sheet cannot be closed: the same command leaves both remaining tabs in place.
  form.SwitchToSheet(0);
  form.Makrofensterschliessen1Click();
  EXPECT_EQ(form.TabSet->count(), 2);
}

TEST_F(Tabs, NextAfterTheLastIsTabZero) {
  TForm1& form = *Form;
  form.SwitchToSheet(2);
  form.naechstes1Click();
  EXPECT_EQ(form.TabSet->currentIndex(), 0);
  EXPECT_EQ(form.ShownSheet, form.RootSheet.get());
}

TEST_F(Tabs, RenamingAMacroRenamesItsTab) {
  TForm1& form = *Form;
  macros[1]->Name = "NEW";
  // The test sets the name directly, so the form has to be told. It finds the tab by the macro and
  // puts a space on either side of the name.
  form.MacroRenamed(macros[1]);
  EXPECT_EQ(form.TabSet->tabText(2).toStdString(), " NEW ");
}

TEST_F(Tabs, DeletingAMacroRemovesItsTab) {
  TForm1& form = *Form;
  form.SwitchToSheet(0);
  form.RootSheet->SetAllSelected(false);
  // Only the second macro is selected, so the first one and its tab must survive the deletion.
  form.RootSheet->SetObjectSelected(macros[1], true);
  form.RootSheet->DeleteSelected();
  EXPECT_EQ(form.TabSet->count(), 2);
  // The list of sheets has to shrink together with the tabs, because both are addressed by the
  // same index.
  EXPECT_EQ(form.SheetList.size(), 2u);
}

TEST_F(Tabs, EachSheetKeepsItsScrollAndZoomWhileTheModeIsShared) {
  TForm1& form = *Form;
  form.SwitchToSheet(1);
  form.SheetView->SetZoom(form.ShownSheet, 2.0);
  // Chosen while sheet 1 is in front, yet the loop at the end expects the mode on every open
  // sheet. The zoom factors 2 and 7, in contrast, must not mix.
  form.SpeedBtnClick(TForm1::TSpeedButton::Zoom);
  form.SwitchToSheet(0);
  form.SheetView->SetZoom(form.ShownSheet, 7.0);
  form.SwitchToSheet(1);
  EXPECT_DOUBLE_EQ(form.SheetView->State(form.ShownSheet).Zoom, 2.0);
  for (TPlatine* s : form.SheetList) EXPECT_EQ(s->EditMode, TEditMode::Zoom);
}

TEST_F(AppTest, PrintScaleFromThePreviewSlider) {
  TForm1& form = Make();
  form.SetPrintScale(150);
  // Both points fit a scale in powers of ten: 100 gives 1, and 150 gives 10 to the power of minus
  // 0.5, about 0.3162. A larger slider value thus makes the print smaller.
  EXPECT_NEAR(form.PrintScale, 0.3162, 1e-4);
  form.SetPrintScale(100);
  EXPECT_NEAR(form.PrintScale, 1.0, 1e-12);
}

TEST_F(AppTest, ComponentMenuHidesHelpForTwoSelectedObjects) {
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  form.RootSheet->SetAllSelected(false);
  form.RootSheet->SetObjectSelected(All<TTestCounter>()[0], true);
  // The menu is worked out from the selection at the time of this call, so it has to be repeated
  // after each change.
  form.PrepareComponentMenu();
  EXPECT_TRUE(form.Action("Hilfe2")->isVisible());
  EXPECT_EQ(form.ControlText("Hilfe2", TTextProp::Caption), "Hilfe zu ´Counter´");
  // Added to the selection without clearing it, so two objects are now selected and help for a
  // single component no longer applies.
  form.RootSheet->SetObjectSelected(All<TTestAnd>()[0], true);
  form.PrepareComponentMenu();
  EXPECT_FALSE(form.Action("Hilfe2")->isVisible());
  EXPECT_FALSE(form.Action("HerstellerDatenblattVertrieb1")->isVisible());
}

TEST_F(AppTest, ComponentMenuOffersPropertiesOnlyForAnEditableSelection) {
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  TTestCounter* counter = All<TTestCounter>()[0];
  form.RootSheet->SetAllSelected(false);
  form.PrepareComponentMenu();
  EXPECT_FALSE(form.Action("Eigenschaften")->isEnabled());
  // Separates the two reasons for a disabled entry: before, nothing was selected; now one object
  // is, but it has no properties to edit.
  counter->HasProperties = false;
  form.RootSheet->SetObjectSelected(counter, true);
  form.PrepareComponentMenu();
  EXPECT_FALSE(form.Action("Eigenschaften")->isEnabled());
  counter->HasProperties = true;
  form.PrepareComponentMenu();
  EXPECT_TRUE(form.Action("Eigenschaften")->isEnabled());
}

}  // namespace

namespace {

TEST_F(AppTest, DamagedMacroImportLeavesNoPanelAreaBehind) {
  TForm1& form = Make();
  const auto file = MakeMacroFile(form, Dialogs, Dir / "teil.mak");
  const std::string whole = FileBytes(file);
  WriteBytes(file, whole.substr(0, 60));  // inside the objects
  auto& root = dynamic_cast<TDesignStandIn&>(*form.FrontPanel->RootDesign());
  // Without an empty start, the same check after the import would not prove that the failed import
  // cleaned up after itself.
  ASSERT_TRUE(root.Elements.empty());
  const std::size_t before = Messages();
  form.ImportMacroFile(file.string(), true, form.RootSheet.get());
  EXPECT_EQ(Messages(), before + 1);
  EXPECT_TRUE(form.RootSheet->Objects.empty());
  EXPECT_TRUE(root.Elements.empty());
}

}  // namespace

namespace {

// One menu command and the dialog it must open. Run is a plain function pointer, so the lambdas in
// the table cannot capture anything.
struct TFileDialogCase {
  const char* Command;
  void (*Run)(TForm1&);
  TDialogKind Kind;
  const char* Filter;
  // Counts from 1: importing a macro uses the list that starts with projects and selects entry 2,
  // the macros.
  int FilterIndex;
  const char* Title;
  const char* DefaultExt;
  const char* Folder;  // below the program folder; nullptr: the macro folder
};

class FileDialogs : public AppTest, public ::testing::WithParamInterface<TFileDialogCase> {};

TEST_P(FileDialogs, EachCommandOpensItsDialog) {
  const TFileDialogCase& c = GetParam();
  // Created before the form, so the folders are there when the form starts up.
  std::filesystem::create_directories(Dir / "Makros" / "TTL");
  TForm1& form = Make();
  form.FormShow();
  // The macro save command refuses a sheet without pins and would then show a message in place of
  // its dialog.
  Place<TBTPin>(*form.RootSheet, 200, 300);
  const std::size_t before = Dialogs.Requests.size();
  c.Run(form);
  ASSERT_EQ(Dialogs.Requests.size(), before + 1);
  const TDialogRequest& r = Dialogs.Last();
  EXPECT_EQ(r.Kind, c.Kind);
  EXPECT_EQ(r.Filter, c.Filter);
  EXPECT_EQ(r.FilterIndex, c.FilterIndex);
  EXPECT_EQ(r.Caption, c.Title);
  EXPECT_EQ(r.DefaultExt, c.DefaultExt);
  // The name field starts with a pattern made from the default extension, such as *.prj, for
  // opening as well as for saving.
  EXPECT_EQ(r.Value, std::string("*.") + c.DefaultExt);
  // An empty Folder stands for the program folder itself; only a null pointer selects the macro
  // folder, which is asked for after the form has set it.
  const std::string folder = c.Folder ? (Dir / c.Folder).string() : form.MacroFolder;
  // Both paths are normalised, so doubled separators and dots in them do not count as a
  // difference.
  EXPECT_EQ(std::filesystem::path(r.InitialDir).lexically_normal(), std::filesystem::path(folder).lexically_normal());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FileDialogs,
    ::testing::Values(
        TFileDialogCase{"Open", [](TForm1& f) { f.ffnen2Click(); }, TDialogKind::OpenFile,
                        "Projektdatei|*.prj|Makro|*.mak", 1, "", "prj", ""},
        TFileDialogCase{"Examples", [](TForm1& f) { f.Beispiele1Click(); }, TDialogKind::OpenFile,
                        "Projektdatei|*.prj|Makro|*.mak", 1, "", "prj", "Beispiele"},
        TFileDialogCase{"SaveAs", [](TForm1& f) { f.Speichernals1Click(); }, TDialogKind::SaveFile,
                        "Projektdatei|*.prj", 1, "Projekt speichern", "prj", ""},
        TFileDialogCase{"ImportMacro", [](TForm1& f) { f.Makroimportieren1Click(); }, TDialogKind::OpenFile,
                        "Projektdatei|*.prj|Makro|*.mak", 2, "", "mak", nullptr},
        TFileDialogCase{"SaveMacro", [](TForm1& f) { f.MakroSpeichern1Click(); }, TDialogKind::SaveFile,
                        "Makro|*.mak", 1, "Makro speichern", "mak", nullptr}),
    [](const auto& info) { return std::string(info.param.Command); });

}  // namespace

namespace {

// The save commands follow the tab at once, so their keys work as the menu shows them.
TEST_F(Tabs, SaveCommandsFollowTheSelectedTab) {
  TForm1& form = *Form;
  // Reads the menu entries and the toolbar button at the moment of the call, so each check sees
  // the state after the latest tab change.
  auto saveEnabled = [&form] {
    return std::vector<bool>{form.Action("Speichern1")->isEnabled(), form.Action("Speichernals1")->isEnabled(),
                             form.Action("ToolButton3")->isEnabled()};
  };
  form.SwitchToSheet(1);
  form.Datei1Click();
  EXPECT_EQ(saveEnabled(), std::vector<bool>(3, false));
  // From tab 1 this goes to 2 and then around to 0. The file menu is not opened in between, so the
  // change of tab alone has to enable the commands.
  form.naechstes1Click();
  form.naechstes1Click();
  ASSERT_EQ(form.TabSet->currentIndex(), 0);
  EXPECT_EQ(saveEnabled(), std::vector<bool>(3, true));
  form.SwitchToSheet(2);
  form.Makrofensterschliessen1Click();
  // Closing tab 2 brings tab 1 to the front, which is a macro sheet too, so saving stays disabled.
  EXPECT_EQ(saveEnabled(), std::vector<bool>(3, false));
  form.NewProject();
  EXPECT_EQ(saveEnabled(), std::vector<bool>(3, true));
}

// Saves a crash or a kill interrupted left hidden files beside the project and in the
// program's folders; opening the project, and starting the program, take them away.
TEST_F(AppTest, StaleSaveFilesGoWhenTheProjectOpensAndTheProgramStarts) {
  // The process number is part of each leftover's name and belongs to a process that no longer
  // runs, so nobody can still be writing that file.
  const std::string gone = std::to_string(GonePid());
  const auto stale = [&](const std::filesystem::path& folder, const std::string& name) {
    const auto file = folder / ("." + name + ".tmp" + gone + "-0-815");
    WriteBytes(file, std::string(1000, 'x'));
    return file;
  };
  const auto settings = files::ProgramDir() / "Settings";
  std::filesystem::create_directories(settings);
  // Planted before Make(), because the program's own folders are cleaned while it starts.
  const auto inSettings = stale(settings, "TAVKOR.INI");
  const auto inProgram = stale(files::ProgramDir(), "SPRACHE.INI");
  TForm1& form = Make();
  EXPECT_FALSE(std::filesystem::exists(inSettings));
  EXPECT_FALSE(std::filesystem::exists(inProgram));

  const auto project = Dir / "Anlage.prj";
  ASSERT_TRUE(form.SaveProjectFile(project.string()));
  const auto besideProject = stale(Dir.Path(), "Anlage.prj");
  // Belongs to a different project in the same folder. It has to go as well, so the cleaning
  // covers the folder and not only files named after the opened project.
  const auto ofAnother = stale(Dir.Path(), "Alt.prj");
  ASSERT_TRUE(form.OpenProjectFile(project.string()));
  EXPECT_FALSE(std::filesystem::exists(besideProject));
  EXPECT_FALSE(std::filesystem::exists(ofAnother));
  EXPECT_TRUE(std::filesystem::exists(project));
}

}  // namespace
