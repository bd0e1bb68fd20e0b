// Every driver of every hardware group, placed from the palette with the mouse:
// the component carries its driver, the project saves and reads back to the
// same bytes, and a run starts and stops with no device present (the fake
// backends every test gets), leaving no message box open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include <set>

#include "HardwarePaletteFixture.h"
#include "core/Globals.h"
#include "platform/Files.h"

namespace {

// Runs one test for each hardware group of the palette; the parameter is the group's index in
// PaletteGroupTable, and HardwareGroups() supplies the values. Each run walks the group's
// prototypes, places one in a new project, saves it, opens and saves it again, then starts and
// stops a simulation. The driver names gathered on the way are compared with the manifest's
// classes at the end, so a driver that is absent from either side fails.
class DriverPrototypes : public HardwarePaletteTest, public ::testing::WithParamInterface<int> {};

// GoogleTest takes only letters, digits and underscores in a parameter's name: the file name is
// cut at its first dot and other characters become underscores, so "a-b.x" gives "a_b". Names must
// stay unique after that.
std::string GroupTestName(const ::testing::TestParamInfo<int>& info) {
  std::string name = PaletteGroupTable()[static_cast<std::size_t>(info.param)].FileName;
  name = name.substr(0, name.find('.'));
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

bool MessageBoxOpen() {
  if (QApplication::activeModalWidget()) return true;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox*>(w) && w->isVisible()) return true;
  return false;
}

TEST_P(DriverPrototypes, PlaceSaveReadBackAndRunWithoutADevice) {
  const int group = GetParam();
  std::set<std::string> expected;
  for (const TLibraryManifestGroup& g : ReadLibraryManifest(KORVIX_LIBRARY_MANIFEST))
    if (g.FileName == PaletteGroupTable()[static_cast<std::size_t>(group)].FileName)
      expected.insert(g.Classes.begin(), g.Classes.end());
  // Without this stop, a file name unknown to the manifest could let two empty sets compare equal
  // below.
  ASSERT_FALSE(expected.empty());

  TForm1& form = Shown();
  form.ShowPaletteGroup(GroupItem(group));
  const std::size_t count = form.Bibo->Prototypes.size();
  std::set<std::string> placed;
  for (std::size_t i = 0; i < count; ++i) {
    form.ShowPaletteGroup(GroupItem(group));
    const std::string driver = PlacedClassName(*form.Bibo->Prototypes[i]);
    SCOPED_TRACE(driver);
    placed.insert(driver);
    form.NewProject();

    TBTHardware* host = PlaceShown(static_cast<int>(i));
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->Driver, nullptr);
    EXPECT_EQ(host->Driver->ClassName(), driver);
    EXPECT_EQ(Components(*form.RootSheet).size(), 1u);

    const auto first = Dir / "placed.prj";
    const auto second = Dir / "again.prj";
    ASSERT_TRUE(form.SaveProjectFile(first.string()));
    ASSERT_TRUE(form.OpenProjectFile(first.string()));
    // Written from the reopened project, so equal bytes show that reading kept what the writer
    // stores.
    ASSERT_TRUE(form.SaveProjectFile(second.string()));
    EXPECT_EQ(FileBytes(first), FileBytes(second)) << "read back and written again, the project changed";

    form.StartSimulation();
    EXPECT_TRUE(globals::SimulationRunning);
    for (int cycle = 0; cycle < 3; ++cycle) form.SimTimerTimer();
    form.SB_StopClick();
    EXPECT_FALSE(globals::SimulationRunning);
    // Delivers queued events first, so that a box opened by one of them is seen by the check.
    ProcessEvents();
    EXPECT_FALSE(MessageBoxOpen());
  }
  EXPECT_EQ(placed, expected) << "the palette group offers other drivers than the manifest gives it";
}

INSTANTIATE_TEST_SUITE_P(HardwareGroups, DriverPrototypes, ::testing::ValuesIn(HardwareGroups()), GroupTestName);

}  // namespace
