// What the sheet uses of the front panel and the instruments.
#include <gtest/gtest.h>

#include "core/Globals.h"
#include "core/PanelServices.h"
#include "testsupport/core/Circuit.h"

namespace {

// An analyser keeps its window caption in step with its number.
class TFakeAnalyser : public TGrundBT {
 public:
  // The base Init runs first, then the eight inputs replace whatever count it left.
  void Init() override {
    TGrundBT::Init();
    SetInputCount(8);
    Prefix = "LA";
  }
  std::string GetTypeName() const override { return "Analyser"; }
  // Renumbering reaches the caption only through this override, so a new number brings a new
  // caption at once.
  void SetNumber(int n) override {
    TGrundBT::SetNumber(n);
    WindowCaption = AnalyserWindowCaption(n);
  }
  std::string WindowCaption;
};

TEST(PanelServices, RenumberingRenamesTheAnalyserWindow) {
  // The caption is built when the number is given, so the language is chosen before anything is
  // placed.
  globals::LanguageIndex = 1;
  TPlatine sheet;
  auto* first = Place<TFakeAnalyser>(sheet, 300, 300);
  auto* second = Place<TFakeAnalyser>(sheet, 300, 1000);
  EXPECT_EQ(second->WindowCaption, "Logic analyser [2]");
  sheet.SetObjectSelected(first, true);
  // With the first analyser gone, the second moves from 2 to 1.
  sheet.DeleteSelected();
  EXPECT_EQ(second->WindowCaption, "Logic analyser [1]");
  globals::LanguageIndex = 0;
  EXPECT_EQ(AnalyserWindowCaption(3), "8-Kanal-Analyser [3]");
  globals::LanguageIndex = 2;
  EXPECT_EQ(AnalyserWindowCaption(3), "Analyseur logique [3]");
  // The language is global; it goes back to 0 for the tests that follow.
  globals::LanguageIndex = 0;
}

TEST(PanelServices, UpperFileTitle) {
  EXPECT_EQ(UpperFileTitle("C:\\Projekte\\Anlage.prj"), "ANLAGE");
  // Only the last extension is cut.
  EXPECT_EQ(UpperFileTitle("/home/u/pumpe.v2.prj"), "PUMPE.V2");
  EXPECT_EQ(UpperFileTitle("ohne"), "OHNE");
  EXPECT_EQ(UpperFileTitle(""), "");
}

}  // namespace
