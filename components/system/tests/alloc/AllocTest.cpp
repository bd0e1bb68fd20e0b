// With steady texts a cycle allocates nothing: a circuit of text nets through
// the concatenation, copy, replace, parts and CRC components runs 1,000 cycles
// while every operator new of the program is counted.
#include <gtest/gtest.h>

#include "testsupport/platform/CountingNew.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"
#include "components/system/System.h"
#include "core/Registration.h"

namespace {

TIOBauteil* PlaceText(TPlatine& sheet, const TClassRegistry& registry, const char* cls, int x, int y) {
  std::unique_ptr<TBauteil> o = CreateObjectByName(cls, registry);
  auto* c = dynamic_cast<TIOBauteil*>(o.release());
  c->X = x;
  c->Y = y;
  c->LayoutPins();
  sheet.Add(std::unique_ptr<TIOBauteil>(c));
  return c;
}

TEST(Allocation, TextNetsWithSteadyTextsAllocateNothing) {
  TClassRegistry registry;
  RegisterBaseClasses(registry);
  RegisterSystemClasses(registry);
  TPlatine sheet;
  TIOBauteil* add = PlaceText(sheet, registry, "TBTStrPlus", 1200, 300);
  TIOBauteil* copy = PlaceText(sheet, registry, "TBTStrCopy", 2200, 300);
  TIOBauteil* replace = PlaceText(sheet, registry, "TBTStrReplace", 3200, 300);
  TIOBauteil* parts = PlaceText(sheet, registry, "TBTStrParts", 4200, 300);
  TIOBauteil* crc = PlaceText(sheet, registry, "TBTStrCRC", 5200, 300);
  auto* probe = Place<TTestProbe>(sheet, 6200, 300);
  probe->ReadsText = false;
  // One source per input, each lower and wired further right than the one before,
  // so that no two wires meet.
  struct TFeedRow {
    TBauteilPin* input;
    int via;
    const char* text;  // a number when null
    Extended value;
  };
  // Longer than any text a string keeps without a heap block of its own.
  const TFeedRow feeds[] = {
      {add->Inputs[0].get(), 800, "Kessel 1; Vorlauf 72 \u00b0C; R\u00fccklauf 55 \u00b0C; Pumpe an", 0},
      {add->Inputs[1].get(), 900, "; Stufe 2 von 3 \u2013 \u00e4\u00f6\u00fc\u00df", 0},
      {copy->Inputs[2].get(), 1900, nullptr, 200},
      {replace->Inputs[1].get(), 3050, "\u00b0c", 0},
      {replace->Inputs[2].get(), 3100, "; Grad Celsius", 0},
      {replace->Inputs[4].get(), 3120, nullptr, 0},
      // CRC-32: width, polynomial, initial value, reflected input and result, final XOR.
      {crc->Inputs[1].get(), 4900, nullptr, 32},
      {crc->Inputs[2].get(), 4950, nullptr, 0x04C11DB7},
      {crc->Inputs[3].get(), 5000, nullptr, -1},
      {crc->Inputs[4].get(), 5050, nullptr, 0},
      {crc->Inputs[6].get(), 5100, nullptr, 0},
      {crc->Inputs[7].get(), 5150, nullptr, 0xFFFFFFFF},
  };
  int y = 1300;
  for (const TFeedRow& f : feeds) {
    auto* source = Place<TTestSource>(sheet, 300, y);
    if (f.text) {
      source->Outputs[0]->Name = "$";
      source->WriteAs = TTestSource::Kind::Text;
      source->Text = f.text;
    }
    source->Value = f.value;
    Connect(sheet, End(*source->Outputs[0]), End(*f.input), f.via);
    y += 1000;
  }
  Connect(sheet, End(*add->Outputs[0]), End(*copy->Inputs[0]), 1800);
  Connect(sheet, End(*copy->Outputs[0]), End(*replace->Inputs[0]), 2800);
  Connect(sheet, End(*replace->Outputs[0]), End(*parts->Inputs[0]), 3800);
  Connect(sheet, End(*parts->Outputs[parts->OutputCount - 1]), End(*crc->Inputs[0]), 4700);
  Connect(sheet, End(*crc->Outputs[0]), End(*probe->Inputs[0]), 5800);
  sheet.StartSimulation();
  sheet.SimulationStep();
  ASSERT_EQ(parts->Outputs[parts->OutputCount - 1]->GetText(), "Kessel 1");
  ASSERT_EQ(parts->Outputs[parts->OutputCount - 3]->GetText(), " Grad Celsius");
  ASSERT_EQ(parts->Outputs[0]->GetText(), " R\u00fccklauf 55 ; Grad Celsius; Pumpe an; Stufe 2 von 3 \u2013 \u00e4\u00f6\u00fc\u00df");
  ASSERT_EQ(probe->Value, 0x72F0960D) << "the CRC-32 of \"Kessel 1\"";

  const long before = gNews.load();
  ASSERT_GT(before, 0) << "the counting operator new is in use";
  for (int i = 0; i < 1000; ++i) sheet.SimulationStep();
  EXPECT_EQ(gNews.load() - before, 0);
  EXPECT_EQ(probe->Cycles, 1001);
  sheet.StopSimulation();
}

}  // namespace
