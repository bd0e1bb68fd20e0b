// The oscilloscope's and the logic analyser's windows as the main window binds
// them: made and docked into the element when a component is placed or read,
// filling it, freed before the element when the component goes, and made but
// not stored in an element while a library is read; and the analyser element,
// whose hint is its name.
#include <QObject>
#include <QWidget>

#include "PanelAppFixture.h"
#include "core/Globals.h"
#include "instruments/BT_Analyser.h"
#include "instruments/BT_Scope.h"
#include "instruments/FP_Analyser.h"
#include "instruments/FP_Scope.h"
#include "instruments/InstrumentDialogs.h"
#include "instruments/Instruments.h"
#include "instruments/LogicAnalyser.h"
#include "instruments/Oscillograph.h"
#include "testsupport/frontpanel/ElementBytes.h"
#include "testsupport/platform/TestModal.h"

namespace {

class InstrumentBinding : public PanelAppTest {
 protected:
  void SetUp() override {
    PanelAppTest::SetUp();
    InstallInstrumentClasses();
    InstallInstrumentDialogs();
  }
  // The window fills the inside of the element's frame.
  static void ExpectDockedAndFilling(QWidget* window, TFP_Element& element) {
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), panel::WidgetOf(&element));
    const int fw = element.FrameWidth();
    EXPECT_EQ(window->geometry(), QRect(fw, fw, element.Width - 2 * fw, element.Height - 2 * fw));
  }
};

TEST_F(InstrumentBinding, PlacedAndReadInstrumentsGetTheirWindowsDockedIntoTheirElements) {
  TForm1& form = Make();
  form.NewProject();
  auto* scope = dynamic_cast<TBT_Scope*>(PlaceByName("TBT_Scope"));
  auto* an = dynamic_cast<TBT_Analyser*>(PlaceByName("TBT_Analyser"));
  ASSERT_NE(scope, nullptr);
  ASSERT_NE(an, nullptr);
  auto* se = dynamic_cast<TFP_Scope*>(scope->PanelElement);
  ASSERT_NE(se, nullptr);
  ASSERT_NE(se->Window, nullptr);
  EXPECT_EQ(static_cast<IScopeWindow*>(se->Window), scope->Window);
  se->Window->SetFarbStil(1);
  auto* ae = dynamic_cast<TFP_Analyser*>(an->PanelElement);
  ASSERT_NE(ae, nullptr);
  ASSERT_NE(ae->Window, nullptr);
  ae->Window->Labels[4]->setText("Takt");
  ae->SetBounds(ae->Left, ae->Top, 420, 250);
  ExpectDockedAndFilling(ae->Window, *ae);

  const auto prj = Dir / "instruments.prj";
  ASSERT_TRUE(form.SaveProjectFile(prj.string()));
  ASSERT_TRUE(form.OpenProjectFile(prj.string()));
  ASSERT_EQ(All<TBT_Scope>().size(), 1u);
  ASSERT_EQ(All<TBT_Analyser>().size(), 1u);
  scope = All<TBT_Scope>().front();
  an = All<TBT_Analyser>().front();
  se = dynamic_cast<TFP_Scope*>(scope->PanelElement);
  ae = dynamic_cast<TFP_Analyser*>(an->PanelElement);
  ASSERT_NE(se, nullptr);
  ASSERT_NE(ae, nullptr);
  ExpectDockedAndFilling(se->Window, *se);
  ExpectDockedAndFilling(ae->Window, *ae);
  EXPECT_EQ(se->Window->FarbStil, 1);
  EXPECT_EQ(ae->Window->Labels[4]->text().toStdString(), "Takt");
  EXPECT_EQ(ae->Width, 420);
  EXPECT_EQ(ae->Window->windowTitle().toStdString(), "8-Kanal-Analyser [" + std::to_string(an->Number) + "]");
}

TEST_F(InstrumentBinding, RemovingTheComponentFreesItsWindowBeforeItsElement) {
  TForm1& form = Make();
  form.NewProject();
  for (const char* cls : {"TBT_Scope", "TBT_Analyser"}) {
    SCOPED_TRACE(cls);
    auto* c = dynamic_cast<TIOBauteil*>(PlaceByName(cls));
    ASSERT_NE(c, nullptr);
    QWidget* element = panel::WidgetOf(c->PanelElement);
    QWidget* window = nullptr;
    for (QObject* child : element->children())
      if (auto* w = dynamic_cast<TInstrumentForm*>(child)) window = w;
    ASSERT_NE(window, nullptr);
    std::vector<std::string> order;
    QObject::connect(window, &QObject::destroyed, [&] { order.push_back("window"); });
    QObject::connect(element, &QObject::destroyed, [&] { order.push_back("element"); });
    form.RootSheet->SetAllSelected(false);
    form.RootSheet->SetObjectSelected(c, true);
    form.RootSheet->DeleteSelected();
    EXPECT_EQ(order, (std::vector<std::string>{"window", "element"}));
  }
}

// The analyser element's hint, and so the title of its property dialog, is its name:
// given when it is placed, taken up when a project holds no hint for it (as earlier
// builds wrote it), following a renumbering, and left alone when the user wrote one.
TEST_F(InstrumentBinding, TheAnalyserElementIsHintedAndTitledByItsName) {
  TForm1& form = Make();
  form.NewProject();
  const auto hints = [this] {
    std::vector<std::string> h;
    for (TBT_Analyser* c : All<TBT_Analyser>()) h.push_back(c->PanelElement ? c->PanelElement->Hint : "no element");
    return h;
  };
  for (int n = 0; n < 3; ++n) PlaceByName("TBT_Analyser");
  ASSERT_EQ(hints(), (std::vector<std::string>{"AN1", "AN2", "AN3"}));
  {
    TModalScript modal;
    modal.Answer(mrCancel);
    All<TBT_Analyser>()[1]->PanelElement->EditProperties();
    EXPECT_EQ(modal.Shown, std::vector<std::string>{"AN2"});
  }

  All<TBT_Analyser>()[0]->PanelElement->Hint.clear();
  All<TBT_Analyser>()[2]->PanelElement->Hint = "Bus";
  const auto prj = Dir / "analysers.prj";
  ASSERT_TRUE(form.SaveProjectFile(prj.string()));
  ASSERT_TRUE(form.OpenProjectFile(prj.string()));
  EXPECT_EQ(hints(), (std::vector<std::string>{"AN1", "AN2", "Bus"}));

  form.RootSheet->SetAllSelected(false);
  form.RootSheet->SetObjectSelected(All<TBT_Analyser>()[0], true);
  form.RootSheet->DeleteSelected();
  EXPECT_EQ(hints(), (std::vector<std::string>{"AN1", "Bus"}));
}

TEST_F(InstrumentBinding, ALibraryReadMakesTheWindowWithoutStoringIt) {
  TForm1& form = Make();
  form.NewProject();
  TElementBytes b;
  b.Int(2)
      .Object("TBT_Scope", ComponentRecordOf(*MakeObject<TBT_Scope>()))
      .Object("TBT_Analyser", ComponentRecordOf(*MakeObject<TBT_Analyser>()));
  globals::LoadingLibrary = true;
  ReadBytes(b.s, [&](TStream& s, TReader& r) { form.RootSheet->ReadObjects(s, r, 44); });
  globals::LoadingLibrary = false;
  ASSERT_EQ(All<TBT_Scope>().size(), 1u);
  TBT_Scope* scope = All<TBT_Scope>().front();
  TBT_Analyser* an = All<TBT_Analyser>().front();
  EXPECT_EQ(scope->PanelElement, nullptr);
  EXPECT_EQ(an->PanelElement, nullptr);
  ASSERT_NE(scope->Window, nullptr);
  ASSERT_NE(an->Window, nullptr);
  EXPECT_EQ(dynamic_cast<TOscillograph*>(scope->Window)->Host(), nullptr);
  EXPECT_EQ(dynamic_cast<TMyAnalyser*>(an->Window)->Host(), nullptr);
  EXPECT_EQ(dynamic_cast<TOscillograph*>(scope->Window)->CB_TimeBase->currentText().toStdString(), "50 ms");
}

}  // namespace
