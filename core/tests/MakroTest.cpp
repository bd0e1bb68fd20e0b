// Macro instances and macro pins: pins, names, drawing, records and macro
// blocks, and signals crossing the macro boundary after a read.
#include <gtest/gtest.h>

#include "core/Globals.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
#include "testsupport/core/StreamFixtures.h"

namespace {

// Reading a sheet creates its objects by class name, so the classes are registered before each
// test. The language and the running flag are global; TearDown puts both back so that a test that
// changes them does not affect the next.
class MakroTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterStreamTestClasses(); }
  void TearDown() override {
    globals::LanguageIndex = 0;
    globals::SimulationRunning = false;
  }
};

TEST_F(MakroTest, ConstructionDefaults) {
  auto m = MakeObject<TMakro>();
  EXPECT_EQ(m->InputCount, 1);
  EXPECT_EQ(m->OutputCount, 1);
  EXPECT_EQ(m->Prefix, "MCR");
  EXPECT_EQ(m->HelpContext, 13010);
  EXPECT_TRUE(m->HasProperties);
  auto p = MakeObject<TBTPin>();
  EXPECT_EQ(p->InputCount, 1);
  EXPECT_EQ(p->OutputCount, 0);
  EXPECT_EQ(p->Inputs[0]->Name, "");
  EXPECT_EQ(p->Prefix, "Pin");
  EXPECT_EQ(p->HelpContext, 18520);
}

// The pin count is rounded up to an even number, and the lower half become inputs, the upper half
// outputs: three macro pins give 4, so pins 1 and 2 are inputs and 3 and 4 outputs.
TEST_F(MakroTest, ThreeMacroPinsGiveTwoInputsAndTwoOutputs) {
  TPlatine top;
  TMakro* m = PlaceMacro(top, 300, 300);
  for (const char* name : {"a", "b", "c"}) {
    auto* pin = Place<TBTPin>(*m->Sheet, 300, 300);
    pin->Name = name;
  }
  UpdateMacroPins(*m);
  EXPECT_EQ(m->PinCount, 4);
  ASSERT_EQ(m->InputCount, 2);
  ASSERT_EQ(m->OutputCount, 2);
  // Pins 1 and 2 are the inputs, pin 3 output 1; output 2 has no macro pin.
  EXPECT_EQ(m->Inputs[0]->Name, "a");
  EXPECT_EQ(m->Inputs[1]->Name, "b");
  EXPECT_EQ(m->Outputs[0]->Name, "c");
  EXPECT_EQ(m->Outputs[1]->Name, "");
  EXPECT_EQ(m->Sheet->FindMacroPin(4), nullptr);
}

// An empty macro drops even the one input and one output it is constructed with.
TEST_F(MakroTest, NoMacroPinsNoPins) {
  TPlatine top;
  TMakro* m = PlaceMacro(top, 300, 300);
  UpdateMacroPins(*m);
  EXPECT_EQ(m->PinCount, 0);
  EXPECT_EQ(m->InputCount, 0);
  EXPECT_EQ(m->OutputCount, 0);
}

TEST_F(MakroTest, PinNamesAreCutToTen) {
  auto m = MakeObject<TMakro>();
  m->SetPinCount(2);
  // With two pins, pin 2 is the first output. The 14 letters are cut to 10.
  m->SetPinName(2, "Ausgangssignal");
  // There is no pin 7; the call must pass without touching the name set above.
  m->SetPinName(7, "ignored");
  EXPECT_EQ(m->Outputs[0]->Name, "Ausgangssi");
}

// One language case: name labels the generated test, language is the value for LanguageIndex, and
// the two last fields are the expected texts.
struct TNameCase {
  const char* name;
  int language;
  std::string macroName;
  std::string typeName;
  std::string hint;
};

class MakroNames : public MakroTest, public ::testing::WithParamInterface<TNameCase> {};

TEST_P(MakroNames, TypeNameAndHint) {
  const TNameCase& c = GetParam();
  globals::LanguageIndex = c.language;
  auto m = MakeObject<TMakro>();
  m->Name = c.macroName;
  m->Number = 1;
  // An own name replaces the word for the type. The hint is that text, the number, a "\r" and then
  // the name, so "Pumpe" appears twice and an unnamed macro leaves the second line empty.
  EXPECT_EQ(m->GetTypeName(), c.typeName);
  EXPECT_EQ(m->GetHint(), c.hint);
}

INSTANTIATE_TEST_SUITE_P(Languages, MakroNames,
                         ::testing::Values(TNameCase{"UnnamedGerman", 0, "", "Makro", "Makro 1\r"},
                                           TNameCase{"UnnamedEnglish", 1, "", "Macro", "Macro 1\r"},
                                           TNameCase{"UnnamedFrench", 2, "", "Macro", "Macro 1\r"},
                                           TNameCase{"Named", 1, "Pumpe", "Pumpe", "Pumpe 1\rPumpe"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MakroTest, PinTypeNameAndHint) {
  auto p = MakeObject<TBTPin>();
  EXPECT_EQ(p->GetTypeName(), "Pin (Makros)");
  globals::LanguageIndex = 2;
  // The same object answers in the new language, so the text is looked up when asked for and not
  // kept from construction.
  EXPECT_EQ(p->GetTypeName(), "Broche macro");
  globals::LanguageIndex = 1;
  p = MakeObject<TBTPin>();
  p->Number = 2;
  // Unlike a macro, a pin has its type on the second line, and without a name no "\r" follows it.
  EXPECT_EQ(p->GetHint(), "Pin 2\rMacro pin");
  p->Name = "IN";
  EXPECT_EQ(p->GetHint(), "Pin 2\rMacro pin\rIN");
}

// Without the dialog library nothing is shown; the name stays and the owner still hears of it.
TEST_F(MakroTest, WithoutItsDialogEditingKeepsTheName) {
  int notified = 0;
  auto m = MakeObject<TMakro>();
  m->Name = "Alt";
  m->OnNameChanged = [&](TMakro*) { ++notified; };
  EXPECT_EQ(m->EditProperties(), mrCancel);
  EXPECT_EQ(m->Name, "Alt");
  auto p = MakeObject<TBTPin>();
  p->Name = "IN";
  p->OnNameChanged = [&](TBTPin*) { ++notified; };
  EXPECT_EQ(p->EditProperties(), mrCancel);
  EXPECT_EQ(p->Name, "IN");
  EXPECT_EQ(notified, 2);
}

TEST_F(MakroTest, MacroPinNameIsCutToFiveWhenRead) {
  auto p = MakeObject<TBTPin>();
  p->Name = "Signalname";  // longer than the field, as only a foreign file holds it
  TMemoryStream m;
  {
    // The writer goes out of scope before the stream is rewound, so reading starts once it has
    // finished. Writing does not shorten the name; the cut to five letters happens in
    // ReadFromStream.
    TWriter w(m);
    p->WriteToStream(m, w);
  }
  m.SetPosition(0);
  auto read = MakeObject<TBTPin>();
  TReader r(m);
  read->ReadFromStream(m, r, 44);
  EXPECT_EQ(read->Name, "Signa");
}

// Returns the points, as alternating x and y, of the first polygon drawn with a pen 8 wide, which
// is the body's outline. Without one the result is empty, so the comparison in the test fails
// instead of reading past the calls.
std::vector<int> PolygonOf(TRecordingCanvas& canvas) {
  for (const TCanvasCall& call : canvas.Calls())
    if (call.Name == "Polygon" && call.Pen.Width == 8) return call.Args;
  return {};
}

TEST_F(MakroTest, BodyHasANotchInTheTopEdgeAndMirroredInTheBottom) {
  auto m = MakeObject<TMakro>();
  m->Name = "M";
  const TRect b = m->Body;
  TRecordingCanvas canvas(800, 800);
  m->Paint(canvas);
  const int cx = b.Left + b.Width() / 2;
  // The outline starts at the top left, dips into a notch 40 wide and 20 deep around cx, goes
  // round by the right and bottom edges and ends on its first point. The lower edge lies at Bottom
  // - 1.
  EXPECT_EQ(PolygonOf(canvas), (std::vector<int>{b.Left, b.Top, cx - 20, b.Top, cx - 20, b.Top + 20, cx + 20,
                                                 b.Top + 20, cx + 20, b.Top, b.Right, b.Top, b.Right, b.Bottom - 1,
                                                 b.Left, b.Bottom - 1, b.Left, b.Top}));

  m->SetMirrored(true);
  // PolygonOf takes the first match, so without this it would return the unmirrored outline again.
  canvas.ClearCalls();
  m->Paint(canvas);
  const TRect mb = m->Body;
  // The centre is counted back from the right edge, and integer division cuts towards zero. For an
  // odd width this differs from cx: with edges 0 and 5, cx is 0 + 2 = 2 but mcx is 5 - 2 = 3.
  const int mcx = mb.Right + (mb.Left - mb.Right) / 2;
  // The mirrored outline starts at the bottom right and runs to the left, with its notch cut
  // upwards from Bottom. Here the lower edge is Bottom itself, not Bottom - 1.
  EXPECT_EQ(PolygonOf(canvas),
            (std::vector<int>{mb.Right, mb.Bottom, mcx + 20, mb.Bottom, mcx + 20, mb.Bottom - 20, mcx - 20,
                              mb.Bottom - 20, mcx - 20, mb.Bottom, mb.Left, mb.Bottom, mb.Left, mb.Top, mb.Right,
                              mb.Top, mb.Right, mb.Bottom}));
}

TEST_F(MakroTest, StateTrianglesWhileRunning) {
  auto m = MakeObject<TMakro>();
  // A null entry stands for a pin that nothing drives; a new macro has one input and one output,
  // so each list holds one entry.
  m->InputSignals = {nullptr};
  m->OutputSignals = {nullptr};
  globals::SimulationRunning = true;
  TRecordingCanvas canvas(800, 800);
  m->PaintComponentStates(canvas);
  const auto triangles = canvas.CallsNamed("Polygon");
  ASSERT_EQ(triangles.size(), 2u);
  // An undriven input reads high; an undriven output shows low.
  EXPECT_EQ(triangles[0].Brush.Color, clr::Lime);
  EXPECT_EQ(triangles[1].Brush.Color, clr::Silver);
  const int y = m->Inputs[0]->Y;
  // The triangle sits across the left edge of the body at the height of the pin: its base is 7
  // outside, its tip 7 inside, pointing into the macro.
  EXPECT_EQ(triangles[0].Args, (std::vector<int>{m->Body.Left - 7, y - 7, m->Body.Left + 7, y, m->Body.Left - 7, y + 7}));

  canvas.ClearCalls();
  m->PaintLineStates(canvas);
  const auto lines = canvas.CallsNamed("LineTo");
  ASSERT_EQ(lines.size(), 2u);
  // Both lines are red although the two triangles above differ in colour.
  EXPECT_EQ(lines[0].Pen.Color, clr::Red);
  EXPECT_EQ(lines[1].Pen.Color, clr::Red);
}

TEST_F(MakroTest, MacroPinShowsNoStateArrows) {
  auto p = MakeObject<TBTPin>();
  // Both conditions for showing states are switched on, so the missing polygons are due to the pin
  // itself and not to a switch that is off.
  p->ShowComponentStates = true;
  globals::SimulationRunning = true;
  TRecordingCanvas canvas(800, 800);
  p->Paint(canvas);
  p->PaintComponentStates(canvas);
  EXPECT_TRUE(canvas.CallsNamed("Polygon").empty());
}

// ---- records and blocks ----

// A macro with one input pin and an inner gate, on a sheet with a front panel.
TBytes MacroFile(TFakePanelHost& host, TPlatine& top, const TTempFile& file) {
  // The host is installed before the macro is placed, and GiveArea must come before the fields of
  // PanelArea are set. The bounds all differ, so that two fields swapped in writing or reading
  // would show.
  host.Install(top);
  TMakro* m = PlaceMacro(top, 600, 300, "Innen");
  host.GiveArea(*m);
  m->PanelArea->Left = 40;
  m->PanelArea->Top = 50;
  m->PanelArea->Width = 300;
  m->PanelArea->Height = 200;
  m->PanelArea->FrontplattenNR = 2;
  m->PanelArea->BisteTransparent = true;
  Place<TBTPin>(*m->Sheet, 300, 300);
  Place<TTestAnd>(*m->Sheet, 600, 300);
  FinishMacro(*m);
  // The bytes returned are what the round trip compares its second file with.
  return WriteSheetToFile(top, file);
}

TEST_F(MakroTest, MacroRoundTripsThroughAFileToIdenticalBytes) {
  TFakePanelHost host;
  TPlatine top;
  TTempFile file;
  const TBytes bytes = MacroFile(host, top, file);

  // A host of its own for the sheet that is read keeps the areas made by reading apart from those
  // of the written sheet.
  TFakePanelHost host2;
  TPlatine read;
  host2.Install(read);
  ReadSheetFromFile(read, file);
  auto* m = dynamic_cast<TMakro*>(read.Objects.front());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Name, "Innen");
  ASSERT_NE(m->InnerSheet, nullptr);
  // InnerSheet owns the sheet and Sheet is a plain pointer to the same object, so it is valid no
  // longer than the macro keeps InnerSheet.
  EXPECT_EQ(m->Sheet, m->InnerSheet.get());
  // The name is put together from the outer sheet's name and the macro's prefix and number: MAIN,
  // then MCR and 1.
  EXPECT_EQ(m->Sheet->Name, "MAIN_MCR1");
  EXPECT_EQ(m->Sheet->OwnerMacro, m);
  EXPECT_EQ(m->Sheet->ParentSheet, &read);
  // The sheet holds a single macro pin; the count is rounded up to 2.
  EXPECT_EQ(m->PinCount, 2);
  ASSERT_NE(m->PanelArea, nullptr);
  EXPECT_EQ(m->PanelArea->Designation, "Makro 1: Innen");
  EXPECT_EQ(m->PanelArea->FrontplattenNR, 2);
  EXPECT_TRUE(m->PanelArea->BisteTransparent);
  EXPECT_EQ(m->PanelArea->Width, 300);

  TTempFile again;
  // Comparing the bytes also catches a stored value that reading loses and that none of the checks
  // above looks at.
  EXPECT_EQ(WriteSheetToFile(read, again), bytes);
}

TEST_F(MakroTest, WritingTheBlockDeselectsTheAreaAndRenumbersItsElements) {
  TFakePanelHost host;
  TPlatine top;
  host.Install(top);
  TMakro* m = PlaceMacro(top, 600, 300);
  host.GiveArea(*m);
  // The area is selected so that writing has something to deselect, and the log is cleared so that
  // it holds the calls made by writing alone. The comparison also fixes their order: deselect
  // first, then renumber.
  host.Root.Selection.push_back(m->PanelArea);
  host.Log.clear();
  WriteSheet(top);
  EXPECT_EQ(host.Log, (std::vector<std::string>{"DeselectElement", "RenumberElements"}));
}

// The macro palette clears the block events so that its temporary library
// holds only the macros' own records, which its reader takes one after another.
TEST_F(MakroTest, WithoutBlockEventsAMacroWritesOnlyItsOwnRecord) {
  TPlatine sheet;
  TMakro* m = PlaceMacro(sheet, 600, 300, "P");
  Place<TTestAnd>(*m->Sheet, 600, 300);
  // The events are cleared after the macro is placed and before the sheet is written. The gate
  // placed inside would be part of a macro block, so its absence shows that no block was written.
  m->OnReadBlock = nullptr;
  m->OnWriteBlock = nullptr;
  sheet.LibraryMode = true;
  const TBytes bytes = WriteSheet(sheet);
  ASSERT_GT(bytes.size(), 3u);
  // The record ends with the macro's name; a block written after it would put other bytes at the
  // end.
  EXPECT_EQ(TBytes(bytes.end() - 3, bytes.end()), (TBytes{0x06, 0x01, 'P'}));

  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  TReader r(stream);
  ASSERT_EQ(r.ReadInteger(), 1);
  std::unique_ptr<TBauteil> prototype = CreateObjectByName(r.ReadString());
  prototype->ReadFromStream(stream, r, 44);
  EXPECT_EQ(dynamic_cast<TMakro&>(*prototype).Name, "P");
  // Nothing may remain after the record, because a reader taking one record after another would
  // take leftover bytes for the start of the next.
  EXPECT_EQ(r.BytesLeft(), 0);
}

// The header of a macro block in each of its forms, then an empty inner sheet.
TBytes LegacyMacro(const TBytes& header, bool file) {
  // In a file, print settings follow the inner sheet and again the end of the outer one; the copy
  // buffer has them in neither place. The flag must therefore match the way the bytes are read
  // later.
  TBytes inner = {0x02, 0x00};
  if (file) inner.insert(inner.end(), kDefaultPrintSettings.begin(), kDefaultPrintSettings.end());
  TBytes out = Concat({{0x02, 0x01},
                       NameBytes("TMakro"),
                       {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x08, 0x08, 0x06, 0x00},
                       {0x06, 0x01, 'L'},
                       header,
                       inner,
                       {0x02, 0x00},  // the panel design: no elements
                       {0x08}});
  if (file) out.insert(out.end(), kDefaultPrintSettings.begin(), kDefaultPrintSettings.end());
  return out;
}

// The header is the part that differs between the forms; the fields from id on are what the area
// must hold after reading.
struct TLegacyCase {
  const char* name;
  TBytes header;
  bool file;
  int id;
  bool transparent;
  int panel;
  bool zOrderRestored;
};

class LegacyMacroBlock : public MakroTest, public ::testing::WithParamInterface<TLegacyCase> {};

TEST_P(LegacyMacroBlock, ReadsItsForm) {
  const TLegacyCase& c = GetParam();
  TFakePanelHost host;
  TPlatine sheet;
  host.Install(sheet);
  // New areas start on the panel shown, here panel 3.
  auto read = sheet.OnReadMacroSheet;
  // The installed handler is copied to read before it is replaced, otherwise the new one would
  // call itself. It sets panel 3 after the handler has run, so a result of 3 means that the reader
  // left the number alone.
  sheet.OnReadMacroSheet = [&](TMakro* m, TStream& s, TPlatine* p, TReader& r, std::uint8_t v) {
    read(m, s, p, r, v);
    m->PanelArea->FrontplattenNR = 3;
  };
  const TBytes bytes = LegacyMacro(c.header, c.file);
  if (c.file) {
    TTempFile f;
    f.Store(bytes);
    ReadSheetFromFile(sheet, f);
  } else {
    ReadSheet(sheet, bytes);
  }
  auto* m = dynamic_cast<TMakro*>(sheet.Objects.front());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Name, "L");
  IPanelDesign* area = m->PanelArea;
  EXPECT_EQ(area->Id, c.id);
  EXPECT_EQ(area->BisteTransparent, c.transparent);
  EXPECT_EQ(area->FrontplattenNR, c.panel);
  EXPECT_EQ(area->Left, 10);
  EXPECT_EQ(area->Top, 20);
  EXPECT_EQ(area->Width, 30);
  EXPECT_EQ(area->Height, 40);
  // The order is restored for some forms only, while the refresh of transparent elements is
  // expected after all of them.
  const bool restored = std::count(host.Log.begin(), host.Log.end(), "RestoreZOrder") > 0;
  EXPECT_EQ(restored, c.zOrderRestored);
  EXPECT_NE(std::find(host.Log.begin(), host.Log.end(), "RefreshTransparentElements"), host.Log.end());
}

// Left, Top, Width and Height in this order, all different so that a mix-up is noticed.
const TBytes kBounds = {0x02, 10, 0x02, 20, 0x02, 30, 0x02, 40};

// The first two cases share one header, which ends in panel number 4. Read from a file the area
// goes to panel 4; from the copy buffer it stays on the current panel, 3. The marker form without
// a panel number gives panel 0, and the oldest layout, bounds alone, leaves Id 0 and the area
// opaque.
INSTANTIATE_TEST_SUITE_P(
    Forms, LegacyMacroBlock,
    ::testing::Values(
        TLegacyCase{"CurrentInAFile", Concat({{0x02, 0xFE, 0x02, 0x05, 0x09}, kBounds, {0x02, 0x04}}), true, 5, true,
                    4, true},
        TLegacyCase{"CurrentFromTheCopyBuffer", Concat({{0x02, 0xFE, 0x02, 0x05, 0x09}, kBounds, {0x02, 0x04}}),
                    false, 5, true, 3, true},
        TLegacyCase{"MarkerMinusOne", Concat({{0x02, 0xFF, 0x02, 0x05, 0x09}, kBounds}), true, 5, true, 0, true},
        TLegacyCase{"WithoutMarker", kBounds, true, 0, false, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- signals across the boundary, after a read ----

// Writes `top` and reads it into a fresh sheet, as opening a project does.
std::unique_ptr<TPlatine> Reopened(TPlatine& top) {
  const TBytes bytes = WriteSheet(top);
  auto sheet = std::make_unique<TPlatine>();
  ReadSheet(*sheet, bytes);
  sheet->SetAllSelected(false);
  return sheet;
}

// Collects the objects of one type in sheet order. It does not enter macros, so the inner sheet
// has to be passed for what lies inside. The pointers belong to the sheet and are valid only while
// it lives.
template <class T>
std::vector<T*> All(TPlatine& sheet) {
  std::vector<T*> out;
  for (TBauteil* o : sheet.Objects)
    if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
  return out;
}

TEST_F(MakroTest, SignalsCrossAReadMacroInBothDirections) {
  TPlatine top;
  auto* src = Place<TTestSource>(top, 300, 300);
  TMakro* m = PlaceMacro(top, 1000, 200);
  auto* pinIn = Place<TBTPin>(*m->Sheet, 300, 300);
  auto* pinOut = Place<TBTPin>(*m->Sheet, 300, 900);
  FinishMacro(*m);
  // The wiring below takes pin 1 as the input and pin 2 as the output, so the numbers are checked
  // first.
  ASSERT_EQ(pinIn->Number, 1);
  ASSERT_EQ(pinOut->Number, 2);
  auto* outerProbe = Place<TTestProbe>(top, 2000, 300);
  Connect(top, End(*src->Outputs[0]), End(*m->Inputs[0]), 700);
  Connect(top, End(*m->Outputs[0]), End(*outerProbe->Inputs[0]), 1700);
  auto* innerProbe = Place<TTestProbe>(*m->Sheet, 1000, 300);
  // A macro pin has one input and no outputs, so inside the macro wires end on Inputs[0] in both
  // directions, also where the pin passes a signal inwards.
  Connect(*m->Sheet, End(*pinIn->Inputs[0]), End(*innerProbe->Inputs[0]), 700);
  auto* innerSrc = Place<TTestSource>(*m->Sheet, 1000, 900);
  Connect(*m->Sheet, End(*innerSrc->Outputs[0]), End(*pinOut->Inputs[0]), 1400);

  auto sheet = Reopened(top);
  auto macros = All<TMakro>(*sheet);
  ASSERT_EQ(macros.size(), 1u);
  TPlatine* inner = macros[0]->Sheet;
  auto outerSources = All<TTestSource>(*sheet);
  auto outerProbes = All<TTestProbe>(*sheet);
  auto innerSources = All<TTestSource>(*inner);
  auto innerProbes = All<TTestProbe>(*inner);
  ASSERT_EQ(outerSources.size(), 1u);
  ASSERT_EQ(outerProbes.size(), 1u);
  ASSERT_EQ(innerSources.size(), 1u);
  ASSERT_EQ(innerProbes.size(), 1u);
  // The values are set on the objects that were read, not on the originals, and they differ so
  // that a signal taken from the wrong side shows.
  outerSources[0]->Value = 4;
  innerSources[0]->Value = 6;

  sheet->StartSimulation();
  sheet->SimulationStep();
  EXPECT_EQ(innerProbes[0]->Value, 4);
  EXPECT_EQ(outerProbes[0]->Value, 6);
  // The macro's signal lists lead straight to the pins that drive them on the other side: the
  // outer source for the input, the inner source for the output, with no macro pin in between.
  EXPECT_EQ(macros[0]->InputSignals, std::vector<TBauteilPin*>{outerSources[0]->Outputs[0].get()});
  EXPECT_EQ(macros[0]->OutputSignals, std::vector<TBauteilPin*>{innerSources[0]->Outputs[0].get()});
  sheet->StopSimulation();
}

TEST_F(MakroTest, RunTimeStatesOfComponentsInsideAReadMacro) {
  TPlatine top;
  Place<TStateful>(top, 300, 300);
  TMakro* m = PlaceMacro(top, 1000, 300);
  Place<TStateful>(*m->Sheet, 300, 300);
  Place<TStateful>(*m->Sheet, 300, 900);
  FinishMacro(*m);
  auto sheet = Reopened(top);
  auto inner = All<TStateful>(*All<TMakro>(*sheet)[0]->Sheet);
  ASSERT_EQ(inner.size(), 2u);
  // The second component alone gets a value, so a state stored under the wrong number would be
  // noticed.
  inner[1]->Count = 22;

  const auto path = files::ProgramDir() / "macro-states.ini";
  {
    // The first ini object is gone before the file is opened again, so the checks read what was
    // stored and not its memory.
    TIniFile ini(path);
    sheet->SaveStates(ini);
  }
  TIniFile ini(path);
  EXPECT_TRUE(ini.SectionExists("MAIN.FF1"));
  EXPECT_TRUE(ini.SectionExists("MAIN_MCR1.FF1"));
  EXPECT_EQ(ini.ReadInteger("MAIN_MCR1.FF2", "Count", 0), 22);
  // After this reset the 22 can come from the file alone.
  inner[1]->Count = 0;
  sheet->LoadStates(ini, 0);
  EXPECT_EQ(inner[1]->Count, 22);
  std::filesystem::remove(path);
}

}  // namespace
