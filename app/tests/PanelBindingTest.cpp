// The element of a panel-bound component as the main window keeps it: created
// on the right design when the component is placed, read or pasted, named and
// linked both ways, wired before its block is read, written and read with the
// component, and deleted with it.
#include <QComboBox>

#include <functional>
#include <map>
#include <utility>

#include "PanelAppFixture.h"
#include "core/BT_Front.h"
#include "frontpanel/FP_Designer.h"
#include "frontpanel/FrontPanel.h"
#include "frontpanel/Sizer.h"
#include "frontpanel/bound/BT_LED.h"
#include "frontpanel/bound/PanelBound.h"
#include "instruments/BT_Graf.h"
#include "instruments/BT_Stiftplotter.h"
#include "instruments/BT_XYSchreiber.h"
#include "instruments/FP_Graf.h"
#include "instruments/FP_Stiftplotter.h"
#include "instruments/FP_XYSchreiber.h"
#include "instruments/InstrumentDialogs.h"
#include "instruments/Instruments.h"
#include "testsupport/frontpanel/ElementBytes.h"
#include "testsupport/frontpanel/StateElement.h"
#include "testsupport/platform/PeakMemory.h"
#include "testsupport/platform/ThreadTime.h"

namespace {

// Notes what the binding did to it, and when its block was read.
class TWiringTestElement : public TPanelElement {
 public:
  std::vector<std::string> Calls;
  void SetBoundMode(TElementMode mode) override { Calls.push_back("mode " + std::to_string(static_cast<int>(mode))); }
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override {
    TPanelElement::ReadFromStream(stream, reader, version);
    Calls.push_back("block");
  }
};

// Bound to the recording element under a name the wiring table does not hold.
class TUnwiredBT : public TBTFront {
 public:
  void Init() override {
    TBTFront::Init();
    SetInputCount(1);
    Prefix = "UNW";
    PanelElementClass = "TWiringTestElement";
  }
  void BindElementEvents(TFP_Element& element) override {
    static_cast<TWiringTestElement&>(element).Calls.push_back("events");
  }
};

// The same under the class name of a row of the wiring table, so that the binding
// wires it as it wires that class.
template <std::size_t Row>
class TPosingBT : public TUnwiredBT {
 public:
  const char* ClassName() const override { return ElementWirings()[Row].ComponentClass; }
};

constexpr std::size_t kWiringRows = 9;

template <std::size_t... Rows>
void RegisterPosing(std::index_sequence<Rows...>) {
  (ClassRegistry().RegisterClass<TPosingBT<Rows>>("TPosingBT" + std::to_string(Rows)), ...);
}

class PanelBinding : public PanelAppTest {
 protected:
  void SetUp() override {
    PanelAppTest::SetUp();
    RegisterStateTestClasses();
    ClassRegistry().RegisterClass<TWiringTestElement>("TWiringTestElement");
    RegisterPosing(std::make_index_sequence<kWiringRows>());
    ClassRegistry().RegisterClass<TUnwiredBT>("TUnwiredBT");
  }
  panel::TFrontplatte& Panel() { return dynamic_cast<panel::TFrontplatte&>(*Form->FrontPanel); }
  TDesign& Root() { return Panel().Root(); }
  void ReadIntoRoot(const std::string& bytes) {
    ReadBytes(bytes, [&](TStream& s, TReader& r) { Form->RootSheet->ReadObjects(s, r, 44); });
  }
};

TEST_F(PanelBinding, ElementIsCreatedNamedLinkedWrittenReadAndDeletedWithItsComponent) {
  TForm1& form = Make();
  form.NewProject();
  Panel().Tabs = {"Eins", "Zwei", "Drei"};
  Panel().ShowPanelTab(2);
  auto* c = PlaceByName("TStateTestBT");
  auto* e = dynamic_cast<TStateTestElement*>(c->PanelElement);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Designation, "STT1");
  EXPECT_EQ(e->Component, c);
  EXPECT_EQ(e->ParentDesign, &Root());
  EXPECT_EQ(e->FrontplattenNR, 2);
  e->Value = 42;
  form.RootSheet->SetAllSelected(false);
  e->SetBounds(30, 40, e->Width, e->Height);

  const auto prj = Dir / "bound.prj";
  ASSERT_TRUE(form.SaveProjectFile(prj.string()));
  form.NewProject();
  EXPECT_EQ(Root().ElementCount(), 0);
  ASSERT_TRUE(form.OpenProjectFile(prj.string()));
  ASSERT_EQ(All<TStateTestBT>().size(), 1u);
  c = All<TStateTestBT>().front();
  e = dynamic_cast<TStateTestElement*>(c->PanelElement);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Designation, "STT1");
  EXPECT_EQ(e->Component, c);
  EXPECT_EQ(e->ParentDesign, &Root());
  // From a file the element keeps its panel, whichever is shown.
  EXPECT_EQ(e->FrontplattenNR, 2);
  EXPECT_EQ(e->Value, 42);
  EXPECT_EQ(e->Left, 30);
  EXPECT_EQ(e->Top, 40);
  const auto again = Dir / "again.prj";
  ASSERT_TRUE(form.SaveProjectFile(again.string()));
  EXPECT_EQ(FileBytes(again), FileBytes(prj));

  // Pasted, a copy lands on the panel shown.
  Panel().ShowPanelTab(1);
  form.RootSheet->SetAllSelected(false);
  form.RootSheet->SetObjectSelected(c, true);
  form.Kopieren1Click();
  form.Einfgen1Click();
  form.RootSheet->EndDrag(true);
  ASSERT_EQ(All<TStateTestBT>().size(), 2u);
  TStateTestBT* copy = All<TStateTestBT>().back();
  auto* pasted = dynamic_cast<TStateTestElement*>(copy->PanelElement);
  ASSERT_NE(pasted, nullptr);
  EXPECT_NE(pasted, e);
  EXPECT_EQ(pasted->FrontplattenNR, 1);
  EXPECT_EQ(pasted->Value, 42);
  EXPECT_EQ(pasted->Designation, "STT" + std::to_string(copy->Number));
  EXPECT_EQ(Root().ElementCount(), 2);
  // A paste taken back takes its element along.
  form.Einfgen1Click();
  EXPECT_EQ(Root().ElementCount(), 3);
  form.RootSheet->EndDrag(false);
  EXPECT_EQ(All<TStateTestBT>().size(), 2u);
  EXPECT_EQ(Root().ElementCount(), 2);

  // Deleted with its component.
  form.RootSheet->SetAllSelected(false);
  form.RootSheet->SetObjectSelected(copy, true);
  form.DeleteSelection();
  EXPECT_EQ(All<TStateTestBT>().size(), 1u);
  EXPECT_EQ(Root().ElementCount(), 1);
  EXPECT_EQ(Root().IndexOfElement(e), 0);
  EXPECT_EQ(Messages(), 0u);
}

TEST_F(PanelBinding, ComponentInsideAMacroPutsItsElementOnTheMacrosDesign) {
  TForm1& form = Make();
  form.NewProject();
  PlaceByName("TStateTestBT");
  Place<TBTPin>(*form.RootSheet, 200, 300)->Name = "IN";
  const auto mak = Dir / "Bound.mak";
  Dialogs.AnswerValue(mak.string());
  form.MakroSpeichern1Click();
  form.NewProject();

  form.ImportMacroFile(mak.string(), false, form.RootSheet.get());
  std::vector<TMakro*> macros = All<TMakro>();
  ASSERT_EQ(macros.size(), 1u);
  TMakro* macro = macros.front();
  ASSERT_NE(macro->PanelArea, nullptr);
  auto inner = [&] {
    std::vector<TStateTestBT*> out;
    for (TBauteil* o : macro->InnerSheet->Objects)
      if (auto* c = dynamic_cast<TStateTestBT*>(o)) out.push_back(c);
    return out;
  };
  ASSERT_EQ(inner().size(), 1u);
  TFP_Element* e = inner().front()->PanelElement;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ParentDesign, macro->PanelArea);
  EXPECT_EQ(macro->PanelArea->IndexOfElement(e), 0);
  EXPECT_EQ(Root().IndexOfElement(e), -1);

  // Pasted into the macro's sheet while the top sheet is shown: still the macro's design.
  ASSERT_EQ(form.CurrentDesign, &Root());
  TPlatine& sheet = *macro->InnerSheet;
  sheet.SetAllSelected(false);
  sheet.SetObjectSelected(inner().front(), true);
  sheet.CopySelection();
  form.CopyBuffer.SetPosition(0);
  sheet.PasteFromStream(form.CopyBuffer, 44);
  sheet.EndDrag(true);
  ASSERT_EQ(inner().size(), 2u);
  EXPECT_EQ(inner().back()->PanelElement->ParentDesign, macro->PanelArea);
  EXPECT_EQ(macro->PanelArea->ElementCount(), 2);
  EXPECT_EQ(Messages(), 0u);
}

// An element block cannot be skipped: a component that takes no element but whose
// stream says one follows stops the reading, and what was read stays.
TEST_F(PanelBinding, ElementFlagOfAComponentWithoutElementIsAReadError) {
  Make().NewProject();
  auto counter = MakeObject<TTestCounter>();
  const std::string record = ComponentRecordOf(*counter);
  TElementBytes b;
  b.Int(2).Object("TTestCounter", record).NoElementPart().Object("TTestCounter", record).Bool(true).Int(10).Int(10);
  try {
    ReadIntoRoot(b.s);
    ADD_FAILURE() << "no read error";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("a panel element follows"), std::string::npos) << e.what();
  }
  EXPECT_EQ(All<TTestCounter>().size(), 2u);
}

// The table holds the component classes whose elements need a mode or their events
// tied before the block is read; each is wired before it, and without a block too.
TEST_F(PanelBinding, WiringRunsBeforeTheElementBlockIsRead) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"TBTTaster", "mode 0"},      {"TBTAnalogTaster", "mode 0"}, {"TBTAnalogTaster2", "mode 0"},
      {"TBTTextDisplay", "mode 1"}, {"TBTDPoti", "mode 2"},        {"TBTDSlider", "mode 2"},
      {"TBTGraf", "events"},        {"TBTStopUhr", "events"},      {"TBTSchaltUhr", "events"}};
  ASSERT_EQ(ElementWirings().size(), kWiringRows);
  TForm1& form = Make();
  form.NewProject();
  auto plain = std::make_unique<TWiringTestElement>();
  const std::string elementRecord = ElementRecord(*plain);
  for (std::size_t row = 0; row < kWiringRows; ++row) {
    SCOPED_TRACE(expected[row].first);
    EXPECT_EQ(ElementWirings()[row].ComponentClass, expected[row].first);
    for (const bool withBlock : {true, false}) {
      form.NewProject();
      std::unique_ptr<TBauteil> made = CreateObjectByName("TPosingBT" + std::to_string(row));
      TElementBytes b;
      b.Int(1).Object("TPosingBT" + std::to_string(row), ComponentRecordOf(*made));
      if (withBlock) b.ElementPart(5, 6, elementRecord);
      else b.NoElementPart();
      ReadIntoRoot(b.s);
      auto* e = dynamic_cast<TWiringTestElement*>(LastComponent()->PanelElement);
      ASSERT_NE(e, nullptr);
      std::vector<std::string> calls = {expected[row].second};
      if (withBlock) calls.push_back("block");
      EXPECT_EQ(e->Calls, calls);
    }
  }
  // A class the table does not name gets its element as the element's class makes it.
  form.NewProject();
  TElementBytes b;
  b.Int(1).Object("TUnwiredBT", ComponentRecordOf(*MakeObject<TUnwiredBT>())).ElementPart(5, 6, elementRecord);
  ReadIntoRoot(b.s);
  auto* e = dynamic_cast<TWiringTestElement*>(LastComponent()->PanelElement);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Calls, std::vector<std::string>{"block"});
}

// The recorder's element reports its buttons to its component, after a placing
// and after the project is read again.
TEST_F(PanelBinding, TheRecorderElementDrivesItsComponent) {
  InstallInstrumentClasses();
  InstallInstrumentDialogs();
  TForm1& form = Make();
  form.NewProject();
  auto* c = dynamic_cast<TBTGraf*>(PlaceByName("TBTGraf"));
  ASSERT_NE(c, nullptr);
  auto* e = dynamic_cast<TFPGraf*>(c->PanelElement);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Designation, "YT1");
  e->TimeWindow = 7;
  // The record and stop buttons' commands (the panel is being edited: its controls take no clicks).
  e->Command(1);
  EXPECT_TRUE(c->Running);
  e->Command(2);
  EXPECT_FALSE(c->Running);

  const auto prj = Dir / "recorder.prj";
  ASSERT_TRUE(form.SaveProjectFile(prj.string()));
  ASSERT_TRUE(form.OpenProjectFile(prj.string()));
  ASSERT_EQ(All<TBTGraf>().size(), 1u);
  c = All<TBTGraf>().front();
  e = dynamic_cast<TFPGraf*>(c->PanelElement);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->TimeWindow, 7);
  e->Command(1);
  EXPECT_TRUE(c->Running);
  e->Command(2);
}

// The X/Y recorder and the pen plotter get their elements when placed, and keep
// them with their settings through a project file.
TEST_F(PanelBinding, TheXyInstrumentsKeepTheirElementsThroughAProjectFile) {
  InstallInstrumentClasses();
  InstallInstrumentDialogs();
  TForm1& form = Make();
  form.NewProject();
  auto* xy = dynamic_cast<TBTXY*>(PlaceByName("TBTXY"));
  auto* plot = dynamic_cast<TBTStiftplotter*>(PlaceByName("TBTStiftplotter"));
  ASSERT_NE(xy, nullptr);
  ASSERT_NE(plot, nullptr);
  auto* xyElement = dynamic_cast<TFPXY*>(xy->PanelElement);
  auto* plotElement = dynamic_cast<TStiftplotter*>(plot->PanelElement);
  ASSERT_NE(xyElement, nullptr);
  ASSERT_NE(plotElement, nullptr);
  EXPECT_EQ(xyElement->Designation, "XY1");
  EXPECT_EQ(plotElement->Designation, "PLOT1");
  xyElement->XUnit = "Hz";
  plotElement->GridKind = 2;

  const auto prj = Dir / "xy.prj";
  ASSERT_TRUE(form.SaveProjectFile(prj.string()));
  ASSERT_TRUE(form.OpenProjectFile(prj.string()));
  ASSERT_EQ(All<TBTXY>().size(), 1u);
  ASSERT_EQ(All<TBTStiftplotter>().size(), 1u);
  xyElement = dynamic_cast<TFPXY*>(All<TBTXY>().front()->PanelElement);
  plotElement = dynamic_cast<TStiftplotter*>(All<TBTStiftplotter>().front()->PanelElement);
  ASSERT_NE(xyElement, nullptr);
  ASSERT_NE(plotElement, nullptr);
  EXPECT_EQ(xyElement->XUnit, "Hz");
  EXPECT_EQ(plotElement->GridKind, 2);
}

// An element's panel number is a tab of the window, made when the element is read. A
// record asking for more than a window can have is damaged: the project does not
// open and says why, before any tab is made.
TEST_F(PanelBinding, PanelNumbersBeyondWhatAWindowHoldsAreAReadError) {
  TForm1& form = Make();
  form.NewProject();
  Panel().Tabs = {"Eins", "Zwei", "Drei"};
  Panel().ShowPanelTab(2);
  PlaceByName("TStateTestBT")->PanelElement->Hint = "MARKE";
  const auto prj = Dir / "far.prj";
  ASSERT_TRUE(form.SaveProjectFile(prj.string()));
  const std::string bytes = FileBytes(prj);
  // The panel field (-10000 + 2) and the two sizes stand before the hint.
  const std::size_t hint = bytes.find(std::string("\x06\x05MARKE", 7));
  ASSERT_NE(hint, std::string::npos);
  const std::size_t field = hint - 7;
  ASSERT_EQ(bytes.substr(field, 3), std::string("\x03\xF2\xD8", 3));
  const auto withPanelField = [&](std::int32_t value) {
    TMemoryStream s;
    {
      TWriter w(s);
      w.WriteInteger(value);
    }
    std::string patched = bytes;
    patched.replace(field, 3, std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size())));
    WriteBytes(prj, patched);
  };
  struct TCase {
    std::int32_t Field;
    bool Opens;
  };
  const TCase cases[] = {{2147483647, false}, {-2147483647 - 1, false}, {70000, false}, {4095, false},
                         {-10000 + 4095, false}, {-10001, false}, {-10000 + 30, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field);
    withPanelField(c.Field);
    // An empty sheet asks nothing before the file is read.
    form.NewProject();
    const std::size_t before = Messages();
    EXPECT_EQ(form.OpenProjectFile(prj.string()), c.Opens);
    if (c.Opens) {
      ASSERT_EQ(All<TStateTestBT>().size(), 1u);
      EXPECT_EQ(All<TStateTestBT>()[0]->PanelElement->FrontplattenNR, 30);
      EXPECT_EQ(Messages(), before);
    } else {
      EXPECT_EQ(Messages(), before + 1);
      // The program runs in German here: the reason comes in its language.
      EXPECT_NE(Dialogs.Last().Text.find("Frontplattennummer"), std::string::npos) << Dialogs.Last().Text;
    }
  }
}

// A damaged lamp record may ask for the largest lamp its size fields hold, which no
// screen shows: the project opens at once, and the window paints the part of the
// lamp it has room for.
TEST_F(PanelBinding, AGiantLampOpensAtOnce) {
  TForm1& form = Make();
  form.NewProject();
  PlaceByName("TBTLampe");
  const auto prj = Dir / "lamp.prj";
  ASSERT_TRUE(form.SaveProjectFile(prj.string()));
  std::string bytes = FileBytes(prj);
  // Width and height 32, the red lens, the shape, angle 0, a sunken border 2 wide, the voltage.
  const std::string lamp("\x02\x20\x02\x20\xFF\x00\x00\x00\x00\x02\x00\x02\x02\x01\x05", 15);
  const std::size_t at = bytes.find(lamp);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.find(lamp, at + 1), std::string::npos);
  bytes.replace(at, 4, std::string("\x03\xFF\x7F\x03\xFF\x7F", 6));
  WriteBytes(prj, bytes);

  form.NewProject();
  const TPeakMemoryScope memory;
  const TThreadTimer spent;
  ASSERT_TRUE(form.OpenProjectFile(prj.string()));
  const QImage shot = Panel().grab().toImage();
  // Bounds that only whole pictures of the lamp (gigabytes, minutes of processor time) would break.
  EXPECT_LT(spent.Seconds(), 10);
  EXPECT_LT(memory.GrowthBytes(), std::int64_t{64} << 20);
  ASSERT_EQ(All<TBTLampe>().size(), 1u);
  EXPECT_EQ(All<TBTLampe>()[0]->PanelElement->Width, 32767);
  EXPECT_FALSE(shot.isNull());
}

// Each pass over a design's transparent elements paints the design's own face once, to
// take the picture of what lies under them; the window's own paints come on top, as
// many for a few macro areas as for many.
class TFacePaintCounter : public QObject {
 public:
  int Paints = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      auto* design = dynamic_cast<TDesign*>(o);
      Paints += design && !(design->parentWidget() && dynamic_cast<TDesign*>(design->parentWidget()));
    }
    return false;
  }
};

// A project with many macros, each with its area on the panel, over transparent
// panel elements of components read before them, opens with the same few passes
// over those elements as one with a few macros, not one more for every area it
// reads; once the window's events are served every transparent element has its
// picture.
TEST_F(PanelAppTest, MacroAreasOpenWithAFixedCountOfTransparencyPasses) {
  TForm1& form = Make();
  const auto inner = MakeMacroFile(form, Dialogs, Dir / "Inner.mak");
  constexpr int kGlass = 3;
  std::map<int, int> passesFor;
  for (const int macros : {5, 40}) {
    SCOPED_TRACE(macros);
    form.NewProject();
    for (int i = 0; i < kGlass; ++i) PlaceByName("TBTLed")->PanelElement->SetBisteTransparent(true);
    for (int i = 0; i < macros; ++i) form.ImportMacroFile(inner.string(), false, form.RootSheet.get());
    const auto file = Dir / ("macros" + std::to_string(macros) + ".prj");
    ASSERT_TRUE(form.SaveProjectFile(file.string()));
    form.NewProject();

    TFacePaintCounter counter;
    qApp->installEventFilter(&counter);
    ASSERT_TRUE(form.OpenProjectFile(file.string()));
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&counter);
    passesFor[macros] = counter.Paints;
    int glass = 0, pictured = 0;
    for (TBTLed* c : All<TBTLed>()) {
      ASSERT_NE(c->PanelElement, nullptr);
      glass += c->PanelElement->GetBisteTransparent();
      pictured += !c->PanelElement->TransparencyBitmap.Empty();
    }
    EXPECT_EQ(glass, kGlass);
    EXPECT_EQ(pictured, kGlass);
  }
  EXPECT_GT(passesFor[5], 0);
  EXPECT_EQ(passesFor[40], passesFor[5]) << "the panel's face painted while 40 macro areas were read, against 5";
  EXPECT_EQ(Messages(), 0u);
}

// Counts the panel elements put under another widget: into a selection frame or out of it.
class TElementMoves : public QObject {
 public:
  int Moves = 0;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::ParentChange && dynamic_cast<TFP_Element*>(object)) ++Moves;
    return false;
  }
};

// Del over selected components deletes their panel elements in their selection frames,
// and a new project clears the panel without framing every element first: no element
// is moved between a frame and the panel on its way out, however many there are (each
// move went through the panel's list of children, so a large project cleared in
// elements x elements).
TEST_F(PanelAppTest, DeletedPanelElementsAreNotMovedInOrOutOfFrames) {
  TForm1& form = Make();
  auto* design = dynamic_cast<TDesign*>(form.PanelDesigns().RootDesign());
  ASSERT_NE(design, nullptr);
  const auto frames = [design] {
    int n = 0;
    for (QObject* child : design->children()) n += dynamic_cast<TSizer*>(child) != nullptr;
    return n;
  };
  struct TCase {
    const char* what;
    bool selected;
    bool newProject;
  };
  for (const TCase& c : {TCase{"Del over the selection", true, false}, TCase{"New over the selection", true, true},
                         TCase{"New", false, true}})
    for (const int leds : {5, 40}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(leds) + " LEDs");
      form.NewProject();
      for (int i = 0; i < leds; ++i) PlaceByName("TBTLed");
      form.RootSheet->SetAllSelected(c.selected);
      ASSERT_EQ(design->ElementCount(), leds);
      ASSERT_EQ(frames(), c.selected ? leds : 0);

      TElementMoves moves;
      qApp->installEventFilter(&moves);
      if (c.newProject)
        form.NewProject();
      else
        form.DeleteSelection();
      QCoreApplication::processEvents();
      qApp->removeEventFilter(&moves);
      EXPECT_EQ(moves.Moves, 0) << "panel elements moved between frame and panel while they were deleted";
      EXPECT_EQ(design->ElementCount(), 0);
      EXPECT_EQ(frames(), 0);
      EXPECT_TRUE(form.RootSheet->Objects.empty());
    }
  EXPECT_EQ(Messages(), 0u);
}

// Counts the panel elements that turned between enabled and disabled while shown: each
// such turn asks Qt for a paint of that element alone.
class TShownTurns : public QObject {
 public:
  int Turns = 0;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange && dynamic_cast<TFP_Element*>(object) &&
        static_cast<QWidget*>(object)->isVisible())
      ++Turns;
    return false;
  }
};

// A start, a stop and a compile turn every element of the shown panel between its run
// and its edit state at once. The panel is then painted once as a whole: a paint asked
// for by each element is set by Qt against every element above it, elements x elements
// on a large panel.
TEST_F(PanelAppTest, StartStopAndCompileTurnThePanelWithoutAPaintPerElement) {
  TForm1& form = Make();
  form.cbSpeed->setCurrentIndex(1);
  const std::filesystem::path target = Dir / "compilation" / "anlage";
  std::filesystem::create_directories(target.parent_path() / "Settings");
  for (const int leds : {5, 40}) {
    form.NewProject();
    for (int i = 0; i < leds; ++i) PlaceByName("TBTLed");
    form.RootSheet->SetAllSelected(false);
    form.PanelWindow().ShowWindow();
    QCoreApplication::processEvents();
    const std::vector<TBTLed*> all = All<TBTLed>();
    ASSERT_EQ(static_cast<int>(all.size()), leds);
    const auto widget = [&all] { return dynamic_cast<QWidget*>(all.back()->PanelElement); };
    ASSERT_NE(widget(), nullptr);
    ASSERT_TRUE(widget()->isVisible());
    struct TStep {
      const char* what;
      std::function<void()> act;
      bool running;
    };
    for (const TStep& step : {TStep{"start", [&] { form.StartSimulation(); }, true},
                              TStep{"stop", [&] { form.SB_StopClick(); }, false},
                              TStep{"compile", [&] { form.CompileProgram(target.string()); }, false}}) {
      SCOPED_TRACE(std::string(step.what) + ", " + std::to_string(leds) + " LEDs");
      TShownTurns turns;
      qApp->installEventFilter(&turns);
      step.act();
      QCoreApplication::processEvents();
      qApp->removeEventFilter(&turns);
      EXPECT_EQ(turns.Turns, 0) << "elements turned one by one on the shown panel";
      EXPECT_EQ(globals::SimulationRunning, step.running);
      EXPECT_TRUE(widget()->isVisible());
      EXPECT_EQ(widget()->isEnabled(), step.running) << "an element takes input only while the circuit runs";
    }
  }
  EXPECT_EQ(Messages(), 0u);
}

}  // namespace
