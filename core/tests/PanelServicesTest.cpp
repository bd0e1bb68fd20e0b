// What the sheet uses of the front panel and the instruments.
#include <gtest/gtest.h>

#include "RunFixtures.h"
#include "core/Globals.h"
#include "core/PanelServices.h"

namespace {

// An analyser keeps its window caption in step with its number.
class TFakeAnalyser : public TGrundBT {
 public:
  void Init() override {
    TGrundBT::Init();
    SetInputCount(8);
    Prefix = "LA";
  }
  std::string GetTypeName() const override { return "Analyser"; }
  void SetNumber(int n) override {
    TGrundBT::SetNumber(n);
    WindowCaption = AnalyserWindowCaption(n);
  }
  std::string WindowCaption;
};

TEST(PanelServices, RenumberingRenamesTheAnalyserWindow) {
  globals::LanguageIndex = 1;
  TPlatine sheet;
  auto* first = Place<TFakeAnalyser>(sheet, 300, 300);
  auto* second = Place<TFakeAnalyser>(sheet, 300, 1000);
  EXPECT_EQ(second->WindowCaption, "Logic analyser [2]");
  sheet.SetObjectSelected(first, true);
  sheet.DeleteSelected();
  EXPECT_EQ(second->WindowCaption, "Logic analyser [1]");
  globals::LanguageIndex = 0;
  EXPECT_EQ(AnalyserWindowCaption(3), "8-Kanal-Analyser [3]");
  globals::LanguageIndex = 2;
  EXPECT_EQ(AnalyserWindowCaption(3), "Analyseur logique [3]");
  globals::LanguageIndex = 0;
}

class TRecordingFrontPanel : public IFrontPanel {
 public:
  explicit TRecordingFrontPanel(std::vector<std::string>& log) : log_(log) { panel::FrontPanel = this; }
  ~TRecordingFrontPanel() override { panel::FrontPanel = nullptr; }
  void ConnectWebServer() override { log_.push_back("connect"); }
  void DisconnectWebServer() override { log_.push_back("disconnect"); }

 private:
  std::vector<std::string>& log_;
};

TEST(PanelServices, DeletingIsFramedByTheWebServerConnection) {
  std::vector<std::string> log;
  TRecordingFrontPanel frontPanel(log);
  TPlatine sheet;
  auto* gate = Place<TFakeAnalyser>(sheet, 300, 300);
  sheet.OnChanged = [&](TPlatine* s) { log.push_back("changed, " + std::to_string(s->Objects.size()) + " left"); };
  sheet.SetObjectSelected(gate, true);
  sheet.DeleteSelected();
  EXPECT_EQ(log, (std::vector<std::string>{"disconnect", "changed, 0 left", "connect"}));
}

TEST(PanelServices, UpperFileTitle) {
  EXPECT_EQ(UpperFileTitle("C:\\Projekte\\Anlage.prj"), "ANLAGE");
  EXPECT_EQ(UpperFileTitle("/home/u/pumpe.v2.prj"), "PUMPE.V2");
  EXPECT_EQ(UpperFileTitle("ohne"), "OHNE");
  EXPECT_EQ(UpperFileTitle(""), "");
}

}  // namespace
