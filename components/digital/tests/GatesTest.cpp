/*
 * Checks the logic gates, the inverter and the two constant sources through their pins. The table
 * test builds five gate classes by name for each row, drives the inputs through TDrive, runs one
 * step and compares output 0 with the row's expected level, so a new level pattern needs only a
 * new row. The remaining tests cover inverted outputs, two sources on one net of a simulated
 * sheet, the moments at which the constants write, and the members as they stand after
 * construction.
 */
#include "DigitalFixtures.h"

namespace {

// The order of expected is that of the classes array in the test, so the two must change together.
// levels needs at least inputs characters, one for each pin from input 0 on.
struct GateCase {
  const char* name;
  int inputs;
  // 'o' open, 'i' open and inverted, '1' 5.0, '0' 0.0, 'h' exactly 2.5
  const char* levels;
  // Outputs of AND, NAND, OR, NOR, EXOR.
  Extended expected[5];
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class GateTable : public ::testing::TestWithParam<GateCase> {};

TEST_P(GateTable, OutputsFollowTheLevelsOfAllInputs) {
  const GateCase& c = GetParam();
  const char* classes[] = {"TBTAnd", "TBTNand", "TBTOr", "TBTNor", "TBTExor"};
  for (int g = 0; g < 5; ++g) {
    auto gate = Create(classes[g]);
    gate->SetInputCount(c.inputs);
    TDrive drive(*gate);
    for (int i = 0; i < c.inputs; ++i) {
      switch (c.levels[i]) {
        case 'o': drive.Open(i); break;
        // An open input counts as high, so inverting it makes it low: "io" gives AND 0, OR 5 and
        // EXOR 5.
        case 'i': drive.Open(i); gate->Inputs[static_cast<std::size_t>(i)]->Inverted = true; break;
        case '1': drive.Value(i, 5.0L); break;
        case '0': drive.Value(i, 0.0L); break;
        case 'h': drive.Value(i, 2.5L); break;
      }
    }
    drive.Step();
    EXPECT_EQ(Out(*gate, 0), c.expected[g]) << classes[g];
  }
}

// EXOR follows the parity of the high inputs: "1110" has three and gives 5, "hh" has two and gives
// 0, fifteen of sixteen give 5.
INSTANTIATE_TEST_SUITE_P(
    Gates, GateTable,
    ::testing::Values(GateCase{"AllOpen", 2, "oo", {5, 0, 5, 0, 0}},
                      GateCase{"OneInvertedOpen", 2, "io", {0, 5, 5, 0, 5}},
                      GateCase{"ThreeOpen", 3, "ooo", {5, 0, 5, 0, 5}},
                      GateCase{"ParityOfFour", 4, "1110", {0, 5, 5, 0, 5}},
                      GateCase{"ExactlyTwoPointFiveIsHigh", 2, "hh", {5, 0, 5, 0, 0}},
                      GateCase{"AllLow", 2, "00", {0, 5, 0, 5, 0}},
                      GateCase{"SixteenWithOneLow", 16, "1111111111111110", {0, 5, 5, 0, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Gates, InverterWithOpenInputAndInvertedOutput) {
  auto inv = Create("TBTInverter");
  inv->Calculate();
  EXPECT_EQ(Out(*inv, 0), 0.0L);
  inv->Outputs[0]->Inverted = true;
  inv->Calculate();
  EXPECT_EQ(Out(*inv, 0), 5.0L);
}

TEST(Gates, GroundAndVccOnOneNetReadHigh) {
  TPlatine sheet;
  TIOBauteil* gnd = PlaceClass(sheet, "TBTMasse", 300, 300);
  TIOBauteil* vcc = PlaceClass(sheet, "TBTVcc", 300, 700);
  auto* probe = Place<TTestProbe>(sheet, 1000, 500);
  Wire(sheet, *gnd->Outputs[0], *probe->Inputs[0]);
  // Both wires end at the same probe input, which joins the two outputs into one net; the ground's
  // own output pin then reads the net's 5 V too.
  Wire(sheet, *vcc->Outputs[0], *probe->Inputs[0]);
  sheet.StartSimulation();
  sheet.SimulationStep();
  EXPECT_EQ(probe->Value, 5.0L);
  EXPECT_EQ(gnd->Outputs[0]->Value, 5.0L);
  sheet.StopSimulation();
}

TEST(Gates, ConstantsWriteAtStartAndStopOnlyAndFollowOutputInversion) {
  auto gnd = Create("TBTMasse");
  auto vcc = Create("TBTVcc");
  gnd->SimStart();
  vcc->SimStart();
  EXPECT_EQ(Out(*gnd, 0), 0.0L);
  EXPECT_EQ(Out(*vcc, 0), 5.0L);
  // 3 is a level neither constant writes, so it would be lost if Calculate wrote the output.
  gnd->Outputs[0]->Value = 3;
  gnd->Calculate();
  EXPECT_EQ(Out(*gnd, 0), 3.0L) << "only start and stop write";
  gnd->Outputs[0]->Inverted = vcc->Outputs[0]->Inverted = true;
  gnd->SimStop();
  vcc->SimStop();
  EXPECT_EQ(Out(*gnd, 0), 5.0L);
  EXPECT_EQ(Out(*vcc, 0), 0.0L);
}

TEST(Gates, MembersAsConstructed) {
  struct Row {
    const char* cls;
    const char* prefix;
    int inputs;
    bool dialog;
    int help;
    const char* english;
  };
  const Row rows[] = {{"TBTInverter", "INV", 1, false, 18230, "Inverter"}, {"TBTAnd", "AND", 2, true, 18235, "AND"},
                      {"TBTNand", "NAND", 2, true, 18240, "NAND"},         {"TBTOr", "OR", 2, true, 18245, "OR"},
                      {"TBTNor", "NOR", 2, true, 18250, "NOR"},            {"TBTExor", "EXOR", 2, true, 18255, "EXOR"},
                      {"TBTMasse", "", 0, false, 18525, "Ground"},         {"TBTVcc", "", 0, false, 18530, "Vcc (+5V)"}};
  TLanguageScope english(1);
  for (const Row& r : rows) {
    auto c = Create(r.cls);
    EXPECT_EQ(c->Prefix, r.prefix) << r.cls;
    EXPECT_EQ(c->InputCount, r.inputs) << r.cls;
    EXPECT_EQ(c->OutputCount, 1) << r.cls;
    EXPECT_EQ(c->HasProperties, r.dialog) << r.cls;
    EXPECT_EQ(c->HelpContext, r.help) << r.cls;
    EXPECT_EQ(c->GetTypeName(), r.english) << r.cls;
    EXPECT_EQ(c->Caption, r.english) << r.cls;
    for (auto& p : c->Inputs) EXPECT_EQ(p->Name, "") << r.cls;
    EXPECT_EQ(c->Outputs[0]->Name, "") << r.cls;
  }
  EXPECT_EQ(Create("TBTMasse")->GetHint(), "Ground") << "no designator line";
}

}  // namespace
