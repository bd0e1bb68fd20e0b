// The staged examples open in the main window, each language's from the folder its
// "Examples" command shows, and the counter counts.
#include <algorithm>

#include "TestPaths.h"
#include "components/digital/BT_Clocks.h"
#include "components/digital/BT_Counters.h"
#include "components/digital/BT_Gates.h"
#include "core/PanelWindowBlock.h"
#include "platform/Clock.h"
#include "registry/Families.h"
#include "testsupport/app/AppFixture.h"

namespace {

class CounterExample : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallComponentFamilies();
    std::filesystem::copy_file(std::filesystem::path(KORVIX_STAGED_PROGRAM_DIR) / "Beispiele" / "Counter.prj",
                               Dir / "Counter.prj");
  }
};

TEST_F(CounterExample, OpensWithItsCircuitAndCountsOnTheClock) {
  TForm1& form = Make();
  ASSERT_TRUE(form.OpenProjectFile((Dir / "Counter.prj").string()));
  EXPECT_EQ(Messages(), 0u);
  const auto clocks = All<TBTTaktgeber>();
  const auto counters = All<TBTCounterBase>();
  ASSERT_EQ(clocks.size(), 1u);
  ASSERT_EQ(counters.size(), 1u);
  EXPECT_EQ(clocks[0]->Interval, 5);
  EXPECT_EQ(counters[0]->Prefix, "ZBIN");
  EXPECT_EQ(All<TBTAnd>().size() + All<TBTExor>().size() + All<TBTInverter>().size(), 3u);

  // Ten 50 ms ticks: the clock toggles every fifth, one falling edge.
  TVirtualClockScope clock(1'000'000);
  TPlatine& sheet = *form.RootSheet;
  sheet.StartSimulation();
  for (int tick = 0; tick < 20; ++tick) {
    sheet.TimerService();
    sheet.SimulationStep();
  }
  EXPECT_EQ(counters[0]->Count, 2);
  sheet.StopSimulation();
}

// The wire upkeep on opening leaves the example's wires, dots and order as they were written.
TEST_F(CounterExample, ReadAndWrittenAgainKeepsEveryByte) {
  TForm1& form = Make();
  ASSERT_TRUE(form.OpenProjectFile((Dir / "Counter.prj").string()));
  ASSERT_TRUE(form.SaveProjectFile((Dir / "again.prj").string()));
  EXPECT_EQ(Messages(), 0u);
  EXPECT_EQ(FileBytes(Dir / "again.prj"), FileBytes(Dir / "Counter.prj"));
}

// A user's copy of the program gets the examples as the build wrote them: no folder of
// the build machine (its build, its sources, the temporary folder the writer ran in)
// may be found in them.
TEST(StagedExamples, HoldNoFolderOfTheBuildMachine) {
  const std::filesystem::path staged(KORVIX_STAGED_PROGRAM_DIR);
  std::vector<std::string> folders = {KORVIX_BUILD_DIR, KORVIX_SOURCE_DIR, "/tmp/"};
  const std::string temp = (std::filesystem::temp_directory_path() / "").string();
  if (temp != "/" && temp != folders.back()) folders.push_back(temp);
  std::size_t files = 0;
  for (const char* folder : {"Beispiele", "Examples", "Exemples"}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(staged / folder, ec)) {
      if (!entry.is_regular_file()) continue;
      ++files;
      const std::string bytes = FileBytes(entry.path());
      for (const std::string& path : folders)
        EXPECT_EQ(bytes.find(path), std::string::npos) << entry.path() << " holds " << path;
    }
  }
  EXPECT_GE(files, 3u) << "the examples are not staged in " << staged;
}

struct TExamplesCase {
  int Language;
  const char* Folder;
  const char* Label;
  const char* PanelTitle;
};

class ExamplesCommand : public AppTest, public ::testing::WithParamInterface<TExamplesCase> {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallComponentFamilies();
    // The program folder as the build stages it: every examples folder there is.
    const std::filesystem::path staged(KORVIX_STAGED_PROGRAM_DIR);
    for (const char* folder : {"Beispiele", "Examples", "Exemples"})
      if (std::filesystem::exists(staged / folder))
        std::filesystem::copy(staged / folder, Dir / folder, std::filesystem::copy_options::recursive);
    WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=" + std::to_string(GetParam().Language) + "\n");
  }
};

// A user opens the dialog, finds a project in the folder it shows, and opens it: the
// example speaks the language its folder is for.
TEST_P(ExamplesCommand, TheDialogShowsAFolderWithAProjectThatOpens) {
  const TExamplesCase& c = GetParam();
  TForm1& form = Make();
  form.FormShow();
  form.Beispiele1Click();  // cancelled: only to see where it opens
  ASSERT_FALSE(Dialogs.Requests.empty());
  const std::filesystem::path shown = std::filesystem::path(Dialogs.Last().InitialDir).lexically_normal();
  EXPECT_EQ(shown, (Dir / c.Folder).lexically_normal());
  std::vector<std::filesystem::path> projects;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(shown, ec))
    if (entry.path().extension() == ".prj") projects.push_back(entry.path());
  ASSERT_FALSE(projects.empty()) << shown << " holds no project";
  std::sort(projects.begin(), projects.end());

  const std::size_t before = Messages();
  Dialogs.AnswerValue(projects.front().string());
  form.Beispiele1Click();
  EXPECT_EQ(Messages(), before);
  EXPECT_EQ(All<TBTTaktgeber>().size(), 1u);
  EXPECT_EQ(All<TBTCounterBase>().size(), 1u);
  const auto labels = All<TText>();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->Text(), c.Label);
  const auto* panel = dynamic_cast<const TPanelWindowBlock*>(form.FrontPanel.get());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Title.Text(), c.PanelTitle);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ExamplesCommand,
    ::testing::Values(TExamplesCase{0, "Beispiele", "Z\u00e4hler mit Taktgenerator", "Frontplatte"},
                      TExamplesCase{1, "Examples", "Counter with clock generator", "Front panel"},
                      TExamplesCase{2, "Exemples", "Compteur avec g\u00e9n\u00e9rateur d\u00b4horloge",
                                    "Panneau de contr\u00f4le"}),
    [](const auto& info) { return std::string(info.param.Folder); });

}  // namespace
