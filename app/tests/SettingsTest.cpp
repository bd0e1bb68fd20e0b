// Settings files, the command line and run-time mode.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QStatusBar>
#include <QTabBar>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "TestPaths.h"
#include "app/FrontPanelStandIn.h"
#include "app/MainTexts.h"
#include "core/Services.h"
#include "platform/Files.h"
#include "testsupport/app/AppFixture.h"

namespace {

TEST_F(AppTest, SettingsRoundTrip) {
  // The settings file has to exist before the window is made, because the values are checked in
  // the running form first and then again in the file that closing writes. D1 holds the newest
  // project: it becomes History[0] and the menu caption "&1 /p/b.prj", where the ampersand makes 1
  // the mnemonic.
  WriteBytes(Dir / "Settings" / "TAVKOR.INI",
             "[OPTIONS]\nFPGrid=12\nRASTER=1\nHINT=0\n[HAUPTFENSTER]\nMAX=0\nX=10\nY=20\nW=900\nH=600\n"
             "[DIRECTORIES]\nMACROS=/m/\n[History]\nD1=/p/b.prj\nD2=/p/a.prj\n");
  TForm1& form = Make();
  form.FormShow();
  EXPECT_EQ(form.FrontPanel->GridSettings().Size, 12);
  EXPECT_TRUE(form.RootSheet->ShowGrid);
  EXPECT_FALSE(form.HintsOn);
  EXPECT_EQ(form.MacroFolder, "/m/");
  EXPECT_EQ(form.History[0], "/p/b.prj");
  EXPECT_EQ(form.ControlText("History1", TTextProp::Caption), "&1 /p/b.prj");
  form.close();
  ASSERT_TRUE(form.ShutDown);
  TIniFile ini(Dir / "Settings" / "TAVKOR.INI");
  EXPECT_EQ(ini.ReadString("OPTIONS", "FPGrid", ""), "12");
  EXPECT_EQ(ini.ReadString("OPTIONS", "RASTER", ""), "1");
  EXPECT_EQ(ini.ReadString("OPTIONS", "HINT", ""), "0");
  // These keys are checked for presence only. Their values follow the window at the moment it
  // closes, so they need not equal the numbers the test wrote at the start.
  for (const char* key : {"MAX", "X", "Y", "W", "H"}) EXPECT_TRUE(ini.ValueExists("HAUPTFENSTER", key)) << key;
  for (const char* key : {"FPMAX", "FPX", "FPY", "FPW", "FPH", "FPGridColor", "FPGridVisible", "UpdateInfo",
                          "TextOnly", "COMPONENTHINT"})
    EXPECT_TRUE(ini.ValueExists("OPTIONS", key)) << key;
  EXPECT_EQ(ini.ReadString("DIRECTORIES", "MACROS", ""), "/m/");
  EXPECT_EQ(ini.ReadString("History", "D2", ""), "/p/a.prj");
}

// A run that ends in a crash keeps its projects in the File menu: the list is on
// disk as soon as it changes, while the options still wait for the close. Read
// from the disk, not through a TIniFile, which would share the program's copy.
TEST_F(AppTest, HistoryReachesTheSettingsFileWhenItChanges) {
  const std::filesystem::path ini = Dir / "Settings" / "TAVKOR.INI";
  WriteBytes(ini, "[OPTIONS]\nHINT=0\n[History]\nD1=/p/alt.prj\n");
  TForm1& form = Make();
  form.FormShow();
  // Memory and disk now disagree on purpose: HintsOn is true while the file says HINT=0. Finding
  // HINT=0 on disk after the save proves that only the list was written and the options still wait
  // for the close.
  form.HintsOn = true;
  const std::string project = (Dir / "Prüfstand 1.prj").string();
  ASSERT_TRUE(form.SaveProjectFile(project));
  const std::string onDisk = FileBytes(ini);
  std::string lines = onDisk;
  // Dropping the carriage returns lets the searches below end in a plain "\n", whichever line
  // ending the file has.
  std::erase(lines, '\r');
  EXPECT_NE(lines.find("D1=" + project + "\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("D2=/p/alt.prj\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("HINT=0\n"), std::string::npos) << lines;
  // The window's section was not in the file at the start, so its absence shows that saving a
  // project did not write the whole set of settings.
  EXPECT_EQ(lines.find("HAUPTFENSTER"), std::string::npos) << lines;
  // A settings file that cannot be written costs the list on disk, not the project; the
  // status line says so in the program's language.
  files::testing::SetAtomicSaveHook([](const std::filesystem::path& temp) {
    // The hook throws only for temporary names containing "TAVKOR", so the project file itself is
    // still written. A hook that always threw would make SaveProjectFile fail before the list is
    // touched.
    if (temp.filename().string().find("TAVKOR") != std::string::npos)
      throw files::EFileError("Cannot create file: Permission denied", temp);
  });
  const struct {
    int language;
    const char* reason;
  } languages[] = {{0, "Datei kann nicht angelegt werden: Zugriff verweigert"},
                   {1, "Cannot create file: Permission denied"},
                   {2, "Impossible de créer le fichier : Permission refusée"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    globals::LanguageIndex = l.language;
    form.statusBar()->clearMessage();
    const std::string next = (Dir / ("zwei" + std::to_string(l.language) + ".prj")).string();
    // Each turn saves under a new name, so the list really changes and has to be written again.
    // The save still returns true and the name heads the list in memory, while the file keeps the
    // bytes read before the loop.
    EXPECT_TRUE(form.SaveProjectFile(next));
    EXPECT_EQ(form.History[0], next);
    EXPECT_EQ(FileBytes(ini), onDisk);
    const std::string shown = form.statusBar()->currentMessage().toStdString();
    // rfind with position 0 matches only at the start of the text, so this checks a prefix and
    // allows more to follow. The hook throws the same English text each time; the expected reason
    // is its wording in the chosen language.
    EXPECT_EQ(shown.rfind(HistoryNotSavedText(l.language) + l.reason, 0), 0u) << shown;
  }
  // The hook and LanguageIndex live outside the form and would outlast this test, so both are put
  // back for the tests that run after it in the same process.
  files::testing::SetAtomicSaveHook({});
  globals::LanguageIndex = 0;
}

TEST_F(AppTest, SpeedSettingChoosesTheSpeedBoxItem) {
  SetSlow();
  TForm1& form = Make();
  EXPECT_FALSE(globals::FastMode);
  EXPECT_EQ(form.cbSpeed->currentIndex(), 1);
}

TEST_F(AppTest, CaptionNamesTheProjectAsTheFileSystemSpellsIt) {
  TForm1& form = Make();
  EXPECT_EQ(form.windowTitle().toStdString(), "Korvix Tavren 4.0");
  // The name goes into the title unchanged, with its capital extension and its folder, between
  // square brackets. Nothing is shortened or turned to lower case.
  form.UpdateCaption("/P/Anlage.PRJ");
  EXPECT_EQ(form.windowTitle().toStdString(), "Korvix Tavren 4.0 - [/P/Anlage.PRJ]");
}

struct TJoinCase {
  std::vector<std::string> Args;
  const char* Text;
  bool Run;
};

class CommandLine : public ::testing::TestWithParam<TJoinCase> {};

TEST_P(CommandLine, JoinsWithBlanksAndTakesOutRun) {
  bool run = false;
  EXPECT_EQ(JoinCommandLine(GetParam().Args, run), GetParam().Text);
  EXPECT_EQ(run, GetParam().Run);
}

// "/RUN" counts in either case when it comes last, and is then removed from the text. In front it
// stays part of the name: "/RUN", "a.prj" gives "/RUN a.prj" and no start. An empty argument ends
// the joining, so "x.prj", "", "y" gives just "x.prj".
INSTANTIATE_TEST_SUITE_P(Table, CommandLine,
                         ::testing::Values(TJoinCase{{"a.prj", "/RUN"}, "a.prj", true},
                                           TJoinCase{{"a.prj", "/run"}, "a.prj", true},
                                           TJoinCase{{"/RUN", "a.prj"}, "/RUN a.prj", false},
                                           TJoinCase{{"my", "project.prj"}, "my project.prj", false},
                                           TJoinCase{{"x.prj", "", "y"}, "x.prj", false},
                                           TJoinCase{{}, "", false}));

TEST_F(AppTest, CommandLineOpensAndStarts) {
  SetSlow();
  {
    TForm1& first = Make();
    BuildCircuit(*first.RootSheet);
    ASSERT_TRUE(first.SaveProjectFile((Dir / "a.prj").string()));
    ASSERT_TRUE(first.SaveProjectFile((Dir / "my project.prj").string()));
    first.NewProject();
    // Form owns the window that Make returns by reference. After the reset `first` must not be
    // used, and the next Make starts from a fresh window with only the saved files left.
    Form.reset();
  }
  // The arguments below are relative names. Making the temporary folder the current one lets
  // "a.prj" be found there, and the checks then expect the full path in ProjectFileName.
  std::filesystem::current_path(Dir.Path());
  TForm1& form = Make({"a.prj", "/RUN"});
  form.FormShow();
  EXPECT_EQ(globals::ProjectFileName, (Dir / "a.prj").string());
  EXPECT_TRUE(globals::SimulationRunning);
  form.SB_StopClick();

  Form.reset();
  TForm1& second = Make({"my", "project.prj"});
  second.FormShow();
  EXPECT_EQ(globals::ProjectFileName, (Dir / "my project.prj").string());
  EXPECT_FALSE(globals::SimulationRunning);

  Form.reset();
  TForm1& third = Make({"/RUN", "a.prj"});
  // Counted after the window is made and before it is shown, so the one extra message comes from
  // FormShow failing to open a project called "/RUN a.prj".
  const std::size_t before = Messages();
  third.FormShow();
  EXPECT_EQ(Messages(), before + 1);
  EXPECT_EQ(globals::ProjectFileName, "");
  EXPECT_FALSE(globals::SimulationRunning);
}

TEST(RuntimeMode, DecidedByTheProgramName) {
  EXPECT_FALSE(IsRuntimeProgramName("/opt/korvix/korvix40"));
  // The folder, the letter case and an .EXE ending do not matter, but the rest must be exactly
  // "korvix40". A suffix such as "-copy" already makes it a run-time program.
  EXPECT_FALSE(IsRuntimeProgramName("KORVIX40.EXE"));
  EXPECT_FALSE(IsRuntimeProgramName("Korvix40"));
  EXPECT_TRUE(IsRuntimeProgramName("/tmp/rt/demo"));
  EXPECT_TRUE(IsRuntimeProgramName("korvix40-copy"));
}

// ---- the program itself ----

TEST(Program, CopyUnderAnotherNameWithoutCompModClosesQuietly) {
  const TTempDir dir;
  std::filesystem::copy_file(KORVIX_PROGRAM_FILE, dir / "demo");
  EXPECT_EQ(RunProgram(dir / "demo", dir.Path(), {}), 0);
  // The folder lists nothing but the program afterwards, so the quiet end leaves no settings
  // folder and no backup behind.
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{"demo"});
}

TEST(Program, SigtermWhileRunningEndsWithZeroAndABackup) {
  const TTempDir dir;
  std::filesystem::create_directories(dir / "Settings");
  std::filesystem::copy_file(KORVIX_PROGRAM_FILE, dir / "korvix40");
  WriteBytes(dir / "Settings" / "SPEED.INI", "[Speed]\nFast=1\n");
  // A project holding a label: written by a window in this process.
  {
    // The window in this block runs inside the test process, so the program folder is redirected
    // to the temporary one. The separate program started later uses the same folder because its
    // copy lies there.
    files::SetProgramDirOverride(dir.Path());
    TRecordingDialogs dialogs;
    TForm1::TStartOptions o;
    o.ProgramFileName = (dir / "korvix40").string();
    TForm1 form(o);
    auto label = MakeObject<TText>();
    form.RootSheet->Add(std::move(label));
    ASSERT_TRUE(form.SaveProjectFile((dir / "a.prj").string()));
    form.NewProject();
  }
  // Any backup from the block above has to go first. Otherwise the condition passed to RunProgram
  // would be true at once, before the started program had loaded or run anything.
  std::filesystem::remove(dir / "Backup.prj");
  // The start writes the backup first; the end comes while the circuit runs.
  const auto backup = dir / "Backup.prj";
  EXPECT_EQ(RunProgram(dir / "korvix40", dir.Path(), {"a.prj", "/RUN"},
                       [&backup](qint64) { return std::filesystem::exists(backup); }),
            0);
  EXPECT_TRUE(std::filesystem::exists(backup));
  EXPECT_TRUE(std::filesystem::exists(dir / "Settings" / "TAVKOR.INI"));
}

}  // namespace

namespace {

TEST_F(AppTest, DestroyingTheWindowUnloadsTheVendorLibrariesInOrder) {
  std::vector<int> order;
  // Each hook appends its own index to `order`, which it holds by reference. The hooks are
  // therefore cleared again before the function returns; one left in place would write to a vector
  // that no longer exists.
  for (int i = 0; i < static_cast<int>(TVendorUnload::Count); ++i)
    SetVendorUnload(static_cast<TVendorUnload>(i), [&order, i] { order.push_back(i); });
  Make();
  Form.reset();
  for (int i = 0; i < static_cast<int>(TVendorUnload::Count); ++i) SetVendorUnload(static_cast<TVendorUnload>(i), {});
  ASSERT_EQ(order.size(), 14u);
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<int>(i));
  // The loop above only proves ascending order. These two lines pin values inside the enumeration,
  // so swapping entries there is noticed even though the calls would still ascend.
  EXPECT_EQ(static_cast<int>(TVendorUnload::GradientFill), 4);
  EXPECT_EQ(static_cast<int>(TVendorUnload::Port), 12);
}

TEST_F(AppTest, FailedBackupIsReportedAndTheStartGoesOn) {
  SetSlow();
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  const auto prj = Dir / "anlage.prj";
  ASSERT_TRUE(form.SaveProjectFile(prj.string()));
  // This hook throws for every path, so it is set only after the project has been saved and
  // removed right after the start. The failure appears in StatusMessage, not as a dialog, and the
  // project name stays that of the user's file.
  files::testing::SetAtomicSaveHook([](const std::filesystem::path&) { throw std::runtime_error("Datenträger voll"); });
  form.StartSimulation();
  files::testing::SetAtomicSaveHook({});
  EXPECT_TRUE(globals::SimulationRunning);
  EXPECT_EQ(Messages(), 0u);
  EXPECT_NE(form.StatusMessage.find("Datenträger voll"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Dir / "Backup.prj"));
  EXPECT_EQ(globals::ProjectFileName, prj.string());
  form.SB_StopClick();
}

class Compiled : public AppTest {
 protected:
  // comp.mod as the compiler writes it: the 59 numbers, then the project.
  void WriteCompMod() {
    TForm1& editor = Make();
    BuildCircuit(*editor.RootSheet);
    // The flag makes SaveProjectFile put the numbers in front of the project. It is cleared before
    // NewProject and the reset, so the editor ends as an ordinary one and only the file carries
    // over.
    editor.CompiledModule = true;
    ASSERT_TRUE(editor.SaveProjectFile((Dir / "comp.mod").string()));
    editor.CompiledModule = false;
    editor.NewProject();
    Form.reset();
  }
};

TEST_F(Compiled, RunsHiddenFromCompModAndKeepsItsStatesBesideIt) {
  SetSlow();
  WriteCompMod();
  // A program name other than korvix40 selects run-time mode, which finds comp.mod in the folder
  // without any argument.
  TForm1& form = Make({}, "anlage");
  ASSERT_TRUE(globals::RuntimeMode);
  form.FormShow();
  EXPECT_TRUE(form.Hidden);
  EXPECT_TRUE(globals::SimulationRunning);
  EXPECT_EQ(All<TTestCounter>().size(), 1u);
  // The timer handler is called by hand, four times, so the count does not depend on real time:
  // CNT1 on the MAIN sheet must then read 4. The default of -1 tells a missing entry from a count
  // of 0.
  for (int i = 0; i < 4; ++i) form.SimTimerTimer();
  form.SB_StopClick();
  TIniFile ini(Dir / "COMP_Default.set");
  EXPECT_EQ(ini.ReadInteger("MAIN.CNT1", "Count", -1), 4);
}

TEST_F(Compiled, FailedCompModWriteAtCloseIsReportedOnceAndTheProgramEnds) {
  SetSlow();
  WriteCompMod();
  TForm1& form = Make({}, "anlage");
  form.FormShow();
  form.SB_StopClick();
  dynamic_cast<TFrontPanelStandIn&>(*form.FrontPanel).Remember = true;
  files::testing::SetAtomicSaveHook([](const std::filesystem::path&) { throw std::runtime_error("schreibgeschützt"); });
  const std::size_t before = Messages();
  form.close();
  files::testing::SetAtomicSaveHook({});
  EXPECT_TRUE(form.ShutDown);
  EXPECT_EQ(Messages(), before + 1);
  EXPECT_TRUE(globals::RuntimeMode);
  EXPECT_FALSE(form.CompiledModule);
}

}  // namespace

namespace {

TEST_F(Compiled, UnreadableCompModClosesAndStaysAsItWas) {
  WriteCompMod();
  const std::string whole = FileBytes(Dir / "comp.mod");
  // Cutting the file in half leaves a valid beginning and a missing end, so reading starts and
  // then fails. The closing that follows must not write the file again, hence the comparison of
  // all its bytes at the end.
  const std::string damaged = whole.substr(0, whole.size() / 2);
  WriteBytes(Dir / "comp.mod", damaged);
  TForm1& form = Make({}, "anlage");
  const std::size_t before = Messages();
  form.FormShow();
  EXPECT_TRUE(form.ShutDown);
  EXPECT_FALSE(globals::SimulationRunning);
  EXPECT_EQ(Messages(), before);
  EXPECT_TRUE(FileBytes(Dir / "comp.mod") == damaged);
}

}  // namespace
