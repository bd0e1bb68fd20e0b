// The panel-activate component: a falling edge of its clock shows a panel at once,
// within the cycle, and has the window pictured then and printed after the cycle;
// its dialog, its record, its hint and its symbol.
#include <QCoreApplication>

#include "core/PanelServices.h"
#include "core/Registration.h"
#include "core/ui/PrintService.h"
#include "frontpanel/FP_Decorations.h"
#include "frontpanel/FrontPanel.h"
#include "frontpanel/bound/BT_FPActivate.h"
#include "frontpanel/bound/PanelBound.h"
#include "platform/Graphics.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/core/PanelFakes.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/PdfPage.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Builds a component ready to be driven. The option holds the panel number, counted from 1, in its
// low bits and the print flag in 0x1000; 0x1002 shows panel 2, which is tab 1, and prints it.
std::unique_ptr<TBTFPActivate> MakeActivate(std::int32_t option) {
  auto c = MakeObject<TBTFPActivate>();
  c->Option = option;
  c->LayoutPins();
  return c;
}

// The levels of "|CLK", one per cycle; 'H' high, 'L' low, 'O' open.
void RunLevels(TBTFPActivate& c, const std::string& levels) {
  TDrive drive(c);
  // Starting first clears the remembered level, so a sequence that begins low does not begin with
  // an edge.
  c.SimStart();
  for (const char level : levels) {
    // An open input is not the same as a low one: it counts as high, so "OL" is a falling edge
    // while "OOOO" does nothing.
    if (level == 'O') drive.Open(0);
    else drive.Bit(0, level == 'H');
    drive.Step();
  }
}

// One falling edge of "|CLK" on two components, the first computed first in each cycle.
void FallTogether(TBTFPActivate& first, TBTFPActivate& second) {
  TDrive a(first), b(second);
  // High, then low, with both components stepped in each pass. In the low pass the first has acted
  // before the second sees its edge, and the tests below rely on this order.
  for (const bool high : {true, false}) {
    a.Bit(0, high).Step();
    b.Bit(0, high).Step();
  }
}

TEST(PanelActivate, FallingEdgesShowThePanelAndPictureItAtOnce) {
  const struct {
    const char* name;
    std::int32_t option;
    const char* levels;
    // Tabs count from 0 and panels from 1, so option 3 shows tab 2.
    std::vector<int> tabs;
    std::vector<int> printed;
  } cases[] = {
      {"option 3, print off", 3, "HL", {2}, {}},
      {"option 0x1002", 0x1002, "HL", {1}, {1}},
      {"constant low", 3, "LLLL", {}, {}},
      {"constant high", 3, "HHHH", {}, {}},
      {"open", 3, "OOOO", {}, {}},
      {"low high low acts once", 3, "LHL", {2}, {}},
      {"each falling edge", 0x1002, "HLHL", {1, 1}, {1, 1}},
      {"open to low falls", 3, "OL", {2}, {}},
      // Panel 0 and panels beyond the tabs go to the window, which ignores them.
      {"panel 0", 0, "HL", {-1}, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Created anew for each case, so the recorded lists start empty.
    TRecordingFrontPanel panel;
    auto c = MakeActivate(k.option);
    RunLevels(*c, k.levels);
    EXPECT_EQ(panel.TabsShown, k.tabs);
    // No call to processEvents stands between the cycles and this check: the tab to print is
    // already settled when the edge is handled.
    EXPECT_EQ(panel.PrintedTabs, k.printed);
  }
}

// Two components on one falling edge, the first showing panel 1 and printing, the
// second showing panel 2: the print is of panel 1, as the first one showed it.
TEST(PanelActivate, APanelShownLaterInTheCycleIsNotThePanelPrinted) {
  TRecordingFrontPanel panel;
  auto printing = MakeActivate(0x1001);
  auto showing = MakeActivate(2);
  FallTogether(*printing, *showing);
  // Lets work put off until after the cycle run, at a time when the second component has already
  // moved the window to tab 1.
  QCoreApplication::processEvents();
  EXPECT_EQ(panel.TabsShown, (std::vector<int>{0, 1}));
  // Tab 0 and not 1: the print belongs to the tab its own component showed, whatever is on the
  // screen later.
  EXPECT_EQ(panel.PrintedTabs, std::vector<int>{0});
}

TEST(PanelActivate, EveryStartForgetsTheLevelBefore) {
  TRecordingFrontPanel panel;
  auto c = MakeActivate(2);
  TDrive drive(*c);
  // Leaves a high level behind. Without the start in between, the low level that follows would be
  // a falling edge and show the panel.
  drive.Bit(0, true).Step();
  c->SimStart();
  drive.Bit(0, false).Step();
  EXPECT_TRUE(panel.TabsShown.empty());
}

// Nothing to check but that edges without a window do not crash.
TEST(PanelActivate, WithoutAFrontPanelEdgesDoNotCrash) {
  panel::FrontPanel = nullptr;
  auto c = MakeActivate(0x1001);
  // The print flag is set and there are two falling edges, so both showing and printing are tried
  // without a window. The events are run afterwards to include anything put off.
  RunLevels(*c, "HLHL");
  QCoreApplication::processEvents();
}

// The real window: the tab is shown before the cycle returns, the page printed after
// it without a dialog, with the panel that was shown when the component acted.
TEST(PanelActivate, TheWindowShowsThePanelWithinTheCycleAndPrintsWithoutADialog) {
  if (!HavePdfToPpm()) SKIP_FOR_MISSING_PEER() << "pdftoppm is not installed";
  TTempDir dir;
  // Sends the print into a file instead of to a printer. The setting is global and has to last
  // until the events have run, since the page is printed only then.
  printing::SetFileOutput(printing::TFileOutput{(dir / "panel.pdf").string(), "Testdrucker"});
  // The window creates elements by class name, so the classes must be registered before "TFlaeche"
  // is added below.
  panel::RegisterPanelClasses();
  panel::TFrontplatte window;
  window.resize(300, 200);
  window.Tabs = {"A", "B", "C"};
  panel::FrontPanel = &window;
  // Only the first panel holds a red area.
  auto* area = static_cast<TFlaeche*>(window.AddElement(window.Root(), "TFlaeche"));
  area->BrushColor = 0x0000FF;
  area->PenColor = 0x0000FF;
  area->SetBounds(10, 10, 200, 120);
  // The area belongs to tab 0 only. Red on the printed page therefore proves which panel was
  // pictured.
  area->SetFrontplattenNR(0);
  // Starts on another tab than the one to be printed, so the first component really has to switch
  // before its picture is taken.
  window.ShowPanelTab(2);
  // Holds no steps: it is there to record dialogs, and its list must still be empty after the
  // print.
  TModalScript modal;
  auto printing = MakeActivate(0x1001);
  auto showing = MakeActivate(3);
  FallTogether(*printing, *showing);
  // The second component's panel 3 is on the screen before any event has run, and no file exists
  // yet. Showing belongs to the cycle, printing comes after it.
  EXPECT_EQ(window.ActivePanel(), 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "panel.pdf"));
  QCoreApplication::processEvents();
  printing::SetFileOutput(std::nullopt);
  EXPECT_TRUE(modal.Shown.empty());
  const QImage page = RenderPdfPage(dir / "panel.pdf", 30);
  ASSERT_FALSE(page.isNull());
  int red = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      // The limits leave room for colours that shift a little on the way through the PDF and its
      // rendering.
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
    }
  EXPECT_GT(red, 100) << "the first panel's area is on the page";
}

TEST(PanelActivate, RecordIsTheComponentRecordAndTheOption) {
  auto c = MakeActivate(0x1007);
  TBTFPActivate plain;
  // The qualified call writes the base record alone, so the comparison shows that the option is
  // the only thing added and that it comes last.
  const std::string head = Written([&](TStream& s, TWriter& w) { c->TGrundBT::WriteToStream(s, w); });
  const std::string record = ComponentRecordOf(*c);
  TElementBytes option;
  option.Int(0x1007);
  EXPECT_EQ(record, head + option.s);
  // Starts with a different option, so 0x1007 can only have come from the record.
  auto read = MakeActivate(1);
  ReadBytes(record, [&](TStream& s, TReader& r) { read->ReadFromStream(s, r, 44); });
  EXPECT_EQ(read->Option, 0x1007);
  EXPECT_EQ(read->InputCount, 1);
  EXPECT_EQ(read->OutputCount, 0);
}

TEST(PanelActivate, ConstructionHintAndTypeNames) {
  const TLanguageScope german(0);
  auto c = MakeActivate(0x1003);
  EXPECT_EQ(c->Prefix, "FPA");
  EXPECT_EQ(c->HelpContext, 18580);
  EXPECT_TRUE(c->HasProperties);
  // The component has no element of its own on a panel; it acts on the window as a whole.
  EXPECT_TRUE(c->PanelElementClass.empty());
  EXPECT_EQ(c->Inputs[0]->Name, "|CLK");
  // The escape here is a carriage return followed by "aktivieren"; it parts the two lines of the
  // name.
  EXPECT_EQ(c->GetTypeName(), "Frontplatte\raktivieren/drucken");
  const std::string hint = c->GetHint();
  // The last four characters are the carriage return, "#", a blank and the digit. The hint names
  // panel 3 without the print flag of 0x1003.
  EXPECT_EQ(hint.substr(hint.size() - 4), "\r# 3");
  // The name is looked up on each call, so changing the language index is enough and the component
  // need not be built again.
  globals::LanguageIndex = 1;
  EXPECT_EQ(c->GetTypeName(), "Front Panel\rActivate/Print");
  globals::LanguageIndex = 2;
  EXPECT_EQ(c->GetTypeName(), "Activation/Imprimer\rPanneau de contr.");
}

TEST(PanelActivate, SymbolTextSitsLeftOfTheCentreInRedWhenSelected) {
  for (const bool selected : {false, true}) {
    auto c = MakeActivate(1);
    c->CaptionColor = 0x123456;
    c->Selected = selected;
    TRecordingCanvas canvas(800, 800);
    c->Paint(canvas);
    const auto texts = canvas.CallsNamed("TextOut");
    ASSERT_FALSE(texts.empty());
    // The symbol's text is the last one drawn; captions or pin names may come before it.
    const TCanvasCall& sign = texts.back();
    EXPECT_EQ(sign.Text, "FPA");
    const int cx = (c->Body.Left + c->Body.Right) / 2, cy = (c->Body.Top + c->Body.Bottom) / 2;
    EXPECT_EQ(sign.Args, (std::vector<int>{cx - 30, cy - 34}));
    EXPECT_EQ(sign.Font.Name, "ARIAL");
    EXPECT_EQ(sign.Font.Height, 35);
    EXPECT_EQ(sign.Font.Color, selected ? 0x0000FF : 0x123456);
    // A clear brush keeps the text from painting a box over the body behind it.
    EXPECT_EQ(sign.Brush.Style, bsClear);
  }
}

class PanelActivateDialog : public TPropertyDialogTest {};

// The dialog splits the option into a number and a check box and joins them again on OK. 0x1004
// opens as 4 with the box checked; Cancel drops both changes.
TEST_F(PanelActivateDialog, PrintBitIsACheckBoxAndCancelKeepsIt) {
  auto c = MakeActivate(0x1004);
  c->SetCaption("Wechsel");
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Wechsel");
    EXPECT_EQ(Default_Dlg().HelpContext, 18580);
    EXPECT_EQ(Captions(), WithOptions({Translate("Frontplatte") + " #", Translate("Drucken")}));
    auto* spin = Row<TSpinPropEditor>(0);
    EXPECT_EQ(spin->Value(), 4);
    // The range starts at 1, so the dialog cannot produce panel 0.
    EXPECT_EQ(spin->Spin->minimum(), 1);
    EXPECT_EQ(spin->Spin->maximum(), 50);
    EXPECT_TRUE(Row<TCheckPropEditor>(1)->Checked());
    spin->SetValue(9);
    Row<TCheckPropEditor>(1)->SetChecked(false);
    return mrCancel;
  });
  EXPECT_EQ(c->EditProperties(), mrCancel);
  EXPECT_EQ(c->Option, 0x1004);

  modal.Then([&](QDialog&) {
    Row<TSpinPropEditor>(0)->SetValue(9);
    Row<TCheckPropEditor>(1)->SetChecked(false);
    return mrOk;
  });
  EXPECT_EQ(c->EditProperties(), mrOk);
  // Clearing the box removes 0x1000 and leaves the plain number 9.
  EXPECT_EQ(c->Option, 9);

  // Only the box is touched this time: the number 9 must survive, giving 0x1000 + 9 = 0x1009.
  modal.Then([&](QDialog&) {
    Row<TCheckPropEditor>(1)->SetChecked(true);
    return mrOk;
  });
  c->EditProperties();
  EXPECT_EQ(c->Option, 0x1009);
}

TEST_F(PanelActivateDialog, NoOptionsWhileRunning) {
  globals::SimulationRunning = true;
  auto c = MakeActivate(1);
  modal.Then([&](QDialog&) {
    // Just the component's own two rows are left; the option rows that WithOptions adds above are
    // missing during a simulation.
    EXPECT_EQ(Captions().size(), 2u);
    return mrOk;
  });
  c->EditProperties();
}

TEST(PanelBoundFamily, RegistersItsComponentsInProgramOrder) {
  // A registry of its own keeps this check apart from classes registered elsewhere.
  TClassRegistry r;
  RegisterPanelBoundClasses(r);
  // Compares the whole list in order, so adding, removing or moving a class in the registration
  // needs the same change here.
  EXPECT_EQ(r.RegistrationOrder(),
            (std::vector<std::string>{"TBTLed", "TBTDuoLED", "TBTRGB_LED", "TBTLampe", "TBTLedBar", "TBTLeuchtbalken",
                                      "TBTNumDisplay", "TBTLEDDisplay", "TBTTextDisplay", "TBTHexDisplay", "TBT7Segment",
                                      "TBTCounter", "TBTZeiger", "TBTTabelle", "TBTProjektor", "TBTMediaPlayer", "TBTBrowser",
                                      "TBTTaster", "TBTSchalter", "TBTDPoti", "TBTDSlider",
                                      "TBTHexInput", "TBTAuswahlliste", "TBTTastatur", "TBTRaendel", "TBTSetliste",
                                      "TBTPoti", "TBTSlider",
                                      "TBTNumEingabe",
                                      "TBTAnalogSchalter",
                                      "TBTAnalogSchalter2", "TBTAnalogTaster", "TBTAnalogTaster2",
                                      "TBTJoyst",
                                      "TBTStopUhr",
                                      "TBTSchaltUhr", "TBTTagesSchaltuhr", "TBTWochenSchaltuhr", "TBTFPActivate",
                                      "TBTASCII_Display"}));
  InstallPanelBoundClasses();
  // Installing also hooks the wiring function into the panel, which is how elements get connected
  // to their components.
  EXPECT_EQ(panel::ElementWiring, &WireBoundElement);
}

}  // namespace
