/*
 * Drives PickColor and ParseCustomColors against a real Colors.dat in a temporary folder. The
 * fixture points globals::ColorFileDir at that folder, and the recording dialog gives the answer a
 * person would give. Afterwards the file is read back: a cancel must leave its bytes alone, and a
 * confirm must write the sixteen slots.
 */
#include <gtest/gtest.h>

#include "core/ui/DLG_Colors.h"
#include "core/Globals.h"
#include "platform/Files.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"

namespace {

class PickColorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "Settings");
    globals::ColorFileDir = dir.Path();
  }
  TTempDir dir;
  TRecordingDialogs dialogs;
};

TEST_F(PickColorTest, CancelLeavesTheFileByteIdenticalAndKeepsTheColour) {
  const std::string bytes = "ColorB=0000ff\r\nColorA=00ff00\r\nunrelated line\r\n";
  files::AtomicWriteFile(dir / "Settings" / "Colors.dat", bytes);
  dialogs.AnswerCancel();
  EXPECT_EQ(PickColor(clr::Teal), clr::Teal);
  EXPECT_EQ(files::ReadFileBytes(dir / "Settings" / "Colors.dat"), bytes);
  // The dialog saw the stored custom colours, empty slots white.
  const auto& shown = dialogs.Last().CustomColors;
  ASSERT_EQ(shown.size(), 16u);
  EXPECT_EQ(shown[0], 0x00ff00);
  EXPECT_EQ(shown[1], 0x0000ff);
  EXPECT_EQ(shown[2], clr::White);
}

TEST_F(PickColorTest, ConfirmRewritesAllSixteenEntries) {
  std::vector<TColor> custom(16, clr::White);
  custom[0] = RGBColor(0x12, 0x34, 0x56);
  custom[15] = clr::Black;
  dialogs.AnswerColor(clr::Maroon, custom);
  EXPECT_EQ(PickColor(clr::Teal), clr::Maroon);
  const std::string text = files::ReadFileBytes(dir / "Settings" / "Colors.dat");
  // The digits run blue, green, red, so RGBColor(0x12, 0x34, 0x56) is stored as 563412; 15
  // characters are the 13 of the entry plus CR and LF.
  EXPECT_EQ(text.substr(0, 15), "ColorA=563412\r\n");
  EXPECT_NE(text.find("ColorB=ffffff\r\n"), std::string::npos);
  EXPECT_NE(text.find("ColorP=000000\r\n"), std::string::npos);
  EXPECT_EQ(ParseCustomColors(text), custom);
}

TEST_F(PickColorTest, MissingFolderIsCreatedOnConfirm) {
  std::filesystem::remove_all(dir / "Settings");
  dialogs.AnswerColor(clr::Navy);
  EXPECT_EQ(PickColor(clr::Teal), clr::Navy);
  EXPECT_TRUE(files::FileExists(dir / "Settings" / "Colors.dat"));
}

TEST(CustomColors, DamagedEntriesLeaveTheirSlotEmpty) {
  // The letter picks the slot, and Q lies past the last one, P. Bad or absent digits leave white,
  // while upper-case hex and a bare line feed are accepted.
  const auto colors = ParseCustomColors("ColorA=zzzzzz\nColorC=ABCDEF\nColorQ=000000\nColor=1\nColorB=");
  EXPECT_EQ(colors[0], clr::White);
  EXPECT_EQ(colors[1], clr::White);
  EXPECT_EQ(colors[2], 0xABCDEF);
}

}  // namespace
