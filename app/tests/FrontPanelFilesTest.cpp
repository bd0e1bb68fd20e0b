// Projects with the real front panel installed: its design block replaces the
// stand-in's without changing a byte of files written before.
#include "AppFixture.h"
#include "frontpanel/FrontPanel.h"
#include "frontpanel/displays/FP_Decorations.h"

namespace {

class FrontPanelFiles : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    previous_ = panel::FrontPanelFactory;
  }
  void TearDown() override {
    Form.reset();
    panel::FrontPanelFactory = previous_;
  }
  TForm1& MakeWithPanel() {
    panel::FrontPanelFactory = &panel::MakeFrontPanel;
    return Make();
  }

 private:
  TFrontPanelFactory previous_ = nullptr;
};

TEST_F(FrontPanelFiles, EmptyProjectBytesMatchTheStandIn) {
  {
    TForm1& form = Make();
    form.NewProject();
    ASSERT_TRUE(form.SaveProjectFile((Dir / "standin.prj").string()));
  }
  TForm1& form = MakeWithPanel();
  ASSERT_NE(dynamic_cast<panel::TFrontPanel*>(form.FrontPanel.get()), nullptr);
  form.NewProject();
  ASSERT_TRUE(form.SaveProjectFile((Dir / "panel.prj").string()));
  EXPECT_EQ(FileBytes(Dir / "panel.prj"), FileBytes(Dir / "standin.prj"));
}

TEST_F(FrontPanelFiles, DecorationsOnTwoPanelsAndANestedDesignRoundTrip) {
  TForm1& form = MakeWithPanel();
  const auto inner = MakeMacroFile(form, Dialogs, Dir / "Inner.mak");
  form.NewProject();
  auto& fp = dynamic_cast<panel::TFrontPanel&>(*form.FrontPanel);
  fp.Tabs.push_back("Service");
  auto* scale = static_cast<TSkale*>(fp.AddElement(fp.Root(), "TSkale"));
  scale->SetBounds(20, 30, 160, 25);
  auto* label = static_cast<TBeschriftung*>(fp.AddElement(fp.Root(), "TBeschriftung"));
  label->SetText("Service");
  label->SetFrontplattenNR(1);
  fp.AddElement(fp.Root(), "TLogo")->Hint = "Firma";
  form.ImportMacroFile(inner.string(), false, form.RootSheet.get());
  const auto a = Dir / "a.prj";
  ASSERT_TRUE(form.SaveProjectFile(a.string()));

  form.NewProject();
  EXPECT_EQ(fp.Root().ElementCount(), 0);
  ASSERT_TRUE(form.OpenProjectFile(a.string()));
  int decorations = 0, nested = 0;
  for (const auto& c : fp.Root().ElementList()) {
    decorations += TDesign::IsDecoration(c->Element);
    nested += dynamic_cast<TDesign*>(c->Element) != nullptr;
  }
  EXPECT_EQ(decorations, 3);
  EXPECT_EQ(nested, 1);
  const auto b = Dir / "b.prj";
  ASSERT_TRUE(form.SaveProjectFile(b.string()));
  EXPECT_EQ(FileBytes(a), FileBytes(b));
  EXPECT_EQ(Messages(), 0u);
}

}  // namespace
