// Registers, latches and shift registers: members, the cycle-by-cycle timing as
// tables of input levels and shown values, and the run-time state across a restart.
#include <filesystem>

#include "DigitalFixtures.h"
#include "components/digital/BT_Registers.h"
#include "components/digital/BT_ShiftRegisters.h"
#include "platform/Graphics.h"
#include "platform/IniFiles.h"

namespace {

// The value the Q outputs show (output 0 is the top bit).
int ShownWord(const TIOBauteil& c) {
  // Builds the number from the top bit down, with 2.5 as the threshold between low and high. Four
  // outputs at 0, 5, 0, 5 give 0, 1, 2 and finally 5.
  int v = 0;
  for (int i = 0; i < c.OutputCount; ++i) v = v * 2 + (Out(c, i) >= 2.5L ? 1 : 0);
  return v;
}

// Bit 0 goes to input `first`, so data inputs run from the lowest bit up, the reverse of the
// outputs. With first = 2 and four bits, the value 5 drives inputs 2 and 4 high and inputs 3 and 5
// low.
void DriveWord(TDrive& drive, int first, int bits, int value) {
  for (int b = 0; b < bits; ++b) drive.Bit(first + b, (value >> b) & 1);
}

TEST(Registers, MembersAndPinNames) {
  struct Row {
    const char* cls;
    const char* prefix;
    // Registers and latches have two control inputs plus one per bit. Shift registers have five
    // inputs; the loading ones add /LD and the data, so four bits make 5 + 1 + 4 = 10.
    int inputs, outputs, help;
    // The name expected at input 1: the clock of registers and latches, but "/RST" for shift
    // registers, whose clock is input 0.
    const char* clock;
    const char* lastInput;
  };
  const Row rows[] = {
      {"TBTREG2", "2REG", 4, 2, 25000, "|CK", "D1"},          {"TBTREG4", "4REG", 6, 4, 25000, "|CK", "D3"},
      {"TBTREG8", "8REG", 10, 8, 25000, "|CK", "D7"},         {"TBTREG16", "16REG", 18, 16, 25000, "|CK", "D15"},
      {"TBTREG2_T", "2LAT", 4, 2, 25000, "CK", "D1"},         {"TBTREG4_T", "4LAT", 6, 4, 25000, "CK", "D3"},
      {"TBTREG8_T", "8LAT", 10, 8, 25000, "CK", "D7"},        {"TBTREG16_T", "16LAT", 18, 16, 25000, "CK", "D15"},
      {"TBTSREG", "SR-", 5, 4, 26000, "/RST", "DR"},          {"TBTSREG8", "SR8-", 5, 8, 26000, "/RST", "DR"},
      {"TBTSREG16", "SR16-", 5, 16, 26000, "/RST", "DR"},     {"TBTSREGL", "SRL-", 10, 4, 26000, "/RST", "D3"},
      {"TBTSREGL8", "SRL8-", 14, 8, 26000, "/RST", "D7"},     {"TBTSREGL16", "SRL16-", 22, 16, 26000, "/RST", "D15"},
  };
  for (const Row& r : rows) {
    auto c = Create(r.cls);
    EXPECT_EQ(c->Prefix, r.prefix);
    EXPECT_EQ(c->InputCount, r.inputs) << r.cls;
    EXPECT_EQ(c->OutputCount, r.outputs) << r.cls;
    EXPECT_EQ(c->HelpContext, r.help);
    EXPECT_FALSE(c->HasProperties);
    EXPECT_EQ(c->Inputs[1]->Name, r.clock) << r.cls;
    EXPECT_EQ(c->Inputs.back()->Name, r.lastInput) << r.cls;
    EXPECT_EQ(c->Outputs[0]->Name, "Q" + std::to_string(r.outputs - 1));
    EXPECT_EQ(c->Outputs.back()->Name, "Q0");
  }
  EXPECT_EQ(Create("TBTREG8")->Inputs[0]->Name, "/RST");
  EXPECT_EQ(Create("TBTSREGL")->Inputs[5]->Name, "/LD");
  TLanguageScope french(2);
  EXPECT_EQ(Create("TBTSREGL8")->GetTypeName(), "Reg. \u00e0 d\u00e9calage\ravec charg.(8)");
  EXPECT_EQ(Create("TBTREG8")->GetTypeName(), "Registre 8 bits");
}

TEST(Registers, SymbolTextByLanguageAndTheEdgeMarkOfTheEdgeTriggeredOnes) {
  struct Row {
    const char* cls;
    int language;
    const char* text;  // nullptr: no text
    int markInput;     // -1: none
  };
  const Row rows[] = {{"TBTREG2", 1, "Regist.(2)", 1},      {"TBTREG2", 7, "Regist.(2)", 1},
                      {"TBTREG8", 2, "Registre (8)", 1},    {"TBTREG16", 0, "Register (16)", 1},
                      {"TBTREG16", 7, nullptr, 1},          {"TBTREG4_T", 0, "Latch (4)", -1},
                      {"TBTSREGL16", 2, "Shift (16)", 0},   {"TBTSREG", 0, "Shift (4)", 0}};
  for (const Row& r : rows) {
    TLanguageScope language(r.language);
    auto c = Create(r.cls);
    TRecordingCanvas canvas(2000, 2000);
    c->Paint(canvas);
    // Font orientation is in tenths of a degree, so 900 picks the text turned by 90 degrees and
    // leaves out the others.
    std::vector<std::string> texts;
    for (const TCanvasCall& call : canvas.CallsNamed("TextOut"))
      if (call.Font.Orientation == 900) texts.push_back(call.Text);
    EXPECT_EQ(texts, r.text ? std::vector<std::string>{r.text} : std::vector<std::string>{}) << r.cls << r.language;
    bool mark = false;
    for (const TCanvasCall& call : canvas.CallsNamed("Polyline"))
      for (std::size_t i = 0; i < c->Inputs.size(); ++i)
        if (call.Args.size() == 6 && call.Args[1] == c->Inputs[i]->Y - 10 && call.Args[2] == c->Body.Left + 20)
          mark = static_cast<int>(i) == r.markInput;
    EXPECT_EQ(mark, r.markInput >= 0) << r.cls;
  }
}

// One cycle: the levels of "/RST" and the clock, the data word, and what is shown after it.
struct Cycle {
  int rst, ck, d;
  int shown;
};

// Runs one table on a fresh component. Every input is driven in every cycle and the outputs are
// read after the step, so `shown` is the result of the same cycle's levels. The clock counts as
// low before the first cycle, so a table that begins with ck = 1 begins with a rising edge.
void RunCycles(const char* cls, const std::vector<Cycle>& cycles, const char* what) {
  auto c = Create(cls);
  TDrive drive(*c);
  const int bits = c->OutputCount;
  c->SimStart();
  for (std::size_t i = 0; i < cycles.size(); ++i) {
    const Cycle& k = cycles[i];
    drive.Bit(0, k.rst).Bit(1, k.ck);
    DriveWord(drive, 2, bits, k.d);
    drive.Step();
    EXPECT_EQ(ShownWord(*c), k.shown) << what << ", cycle " << i;
  }
}

TEST(Registers, TakenAtTheRisingEdgeAndShownAtTheFallingEdge) {
  // 5 is taken in cycle 1 and appears in cycle 3, when the clock falls; the 9 present meanwhile is
  // ignored. 12 is taken in cycle 5 and appears in cycle 6 although the data is already 3.
  RunCycles("TBTREG4",
            {{1, 0, 5, 0}, {1, 1, 5, 0}, {1, 1, 9, 0}, {1, 0, 9, 5}, {1, 0, 12, 5}, {1, 1, 12, 5}, {1, 0, 3, 12}},
            "data changed between the edges");
  // The clock rises in cycle 3 while reset is low, so 77 is not taken. Releasing reset with the
  // clock still high makes no new edge, and the next falling edge shows the 200 taken in cycle 0.
  RunCycles("TBTREG8",
            {{1, 1, 200, 0}, {1, 0, 0, 200}, {0, 0, 0, 0}, {0, 1, 77, 0}, {1, 1, 77, 0}, {1, 0, 77, 200}},
            "reset clears at once and takes no data at a rising edge");
  RunCycles("TBTREG2", {{1, 1, 2, 0}, {0, 1, 2, 0}, {1, 1, 1, 0}, {1, 0, 1, 2}},
            "reset keeps the taken value for the falling edge after it");
  RunCycles("TBTREG16", {{1, 1, 0xBEEF, 0}, {1, 0, 0, 0xBEEF}}, "all sixteen bits");
}

TEST(Registers, LatchFollowsWhileEnabledAndHoldsAfterwards) {
  // The output follows 5 and then 9, holds 9 once CK is low, and a low /RST clears it even while
  // CK is high.
  RunCycles("TBTREG4_T", {{1, 1, 5, 5}, {1, 1, 9, 9}, {1, 0, 3, 9}, {0, 1, 3, 0}, {0, 0, 3, 0}, {1, 1, 6, 6}},
            "latch");
  RunCycles("TBTREG16_T", {{1, 1, 0x8001, 0x8001}, {1, 0, 0, 0x8001}}, "sixteen bits");
}

TEST(Registers, AllInputsOpen) {
  auto reg = Create("TBTREG8");
  reg->SimStart();
  // An open clock reads as a steady 1, so no falling edge ever brings the taken data to the
  // outputs.
  for (int i = 0; i < 3; ++i) reg->Calculate();
  EXPECT_EQ(ShownWord(*reg), 0) << "an open clock has no edges";
  auto latch = Create("TBTREG8_T");
  latch->SimStart();
  latch->Calculate();
  EXPECT_EQ(ShownWord(*latch), 255) << "open CK and open data read 1";
}

TEST(Registers, InvertedClockPinSwapsTheEdges) {
  auto c = Create("TBTREG4");
  c->Inputs[1]->Inverted = true;
  TDrive drive(*c);
  c->SimStart();
  // The net is high, so the inverted pin reads a low clock. Lowering the net is the rising edge
  // that takes 6, and raising it again is the falling edge that shows it.
  drive.Bit(0, true).Bit(1, true);
  DriveWord(drive, 2, 4, 6);
  drive.Step();
  drive.Bit(1, false).Step();
  EXPECT_EQ(ShownWord(*c), 0) << "taken at the falling edge of the net";
  drive.Bit(1, true).Step();
  EXPECT_EQ(ShownWord(*c), 6);
}

// A shift register's cycle: clock, reset, direction, DL, DR (and /LD with the data).
struct ShiftCycle {
  int ck, rst, lr, dl, dr;
  int shown;
  // These two stand after `shown` with defaults, so tables for registers without a load input can
  // leave them out; ld = 1 means no load.
  int ld = 1, d = 0;
};

void RunShift(const char* cls, int start, const std::vector<ShiftCycle>& cycles, const char* what) {
  auto c = Create(cls);
  TDrive drive(*c);
  const int bits = c->OutputCount;
  auto& reg = dynamic_cast<TBTShiftRegisterBase&>(*c);
  c->SimStart();
  // Set after SimStart and directly in the member, so the outputs still hold their start levels.
  // The loop therefore checks State in every cycle but the outputs only from the first change on.
  reg.State = start;
  // The outputs show the value once it changed.
  bool written = false;
  for (std::size_t i = 0; i < cycles.size(); ++i) {
    const ShiftCycle& k = cycles[i];
    drive.Bit(0, k.ck).Bit(1, k.rst).Bit(2, k.lr).Bit(3, k.dl).Bit(4, k.dr);
    if (c->InputCount > 5) {
      drive.Bit(5, k.ld);
      DriveWord(drive, 6, bits, k.d);
    }
    drive.Step();
    EXPECT_EQ(reg.State, k.shown) << what << ", cycle " << i;
    // Once set, this stays set, so the outputs are also checked when the value returns to `start`.
    written = written || reg.State != start;
    if (written) {
      EXPECT_EQ(ShownWord(*c), k.shown) << what << ", cycle " << i;
    }
  }
}

// Pulses of the clock from `start`: high, then low (the falling edge).
std::vector<ShiftCycle> Pulses(int start, int lr, int dl, int dr, std::initializer_list<int> shown) {
  std::vector<ShiftCycle> out;
  int previous = start;
  for (int v : shown) {
    out.push_back({1, 1, lr, dl, dr, previous});
    out.push_back({0, 1, lr, dl, dr, v});
    previous = v;
  }
  return out;
}

TEST(ShiftRegisters, ShiftSequencesInBothDirections) {
  // With LR high each falling edge doubles the value and adds DL, cut to the register's width: 7
  // becomes 15, and 15 becomes 31, of which 15 remains.
  RunShift("TBTSREG", 0, Pulses(0, 1, 1, 0, {1, 3, 7, 15, 15}), "toward the top bit with DL = 1");
  RunShift("TBTSREG", 15, Pulses(15, 0, 0, 0, {7, 3, 1, 0}), "toward bit 0 with DR = 0");
  // With LR low the value is halved and DR enters at the top: 0 becomes 128, then 64 + 128 = 192.
  RunShift("TBTSREGL8", 0, {{1, 1, 0, 0, 1, 0}, {0, 1, 0, 0, 1, 128}, {1, 1, 0, 0, 1, 128}, {0, 1, 0, 0, 1, 192}},
           "DR enters at the top bit");
  RunShift("TBTSREG16", 0x8000, {{1, 1, 1, 0, 0, 0x8000}, {0, 1, 1, 0, 0, 0}}, "the top bit drops out");
  // DL rises only in the cycle of the first falling edge, so a 0 is shifted in. It is 1 in the
  // cycle before the second edge, so that edge shifts in a 1 although DL is low again.
  RunShift("TBTSREG", 0, {{1, 1, 1, 0, 0, 0}, {0, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 0, 0}, {0, 1, 1, 0, 0, 1}},
           "the level of the cycle before the edge is shifted in");
  RunShift("TBTSREG", 5, {{1, 1, 1, 0, 0, 5}, {1, 0, 1, 0, 0, 0}}, "reset clears without an edge");
}

TEST(ShiftRegisters, LoadActsOnTheLevelAndWinsOverResetAndShift) {
  // The load follows 3 and then 9 without a clock edge. After /LD goes high the 9 stays, and the
  // falling edge shifts it to 18, of which four bits leave 2.
  RunShift("TBTSREGL", 0,
           {{1, 1, 1, 0, 0, 3, 0, 3}, {1, 1, 1, 0, 0, 9, 0, 9}, {1, 1, 1, 0, 0, 9, 1, 9}, {0, 1, 1, 0, 0, 2, 1, 9},
            {1, 1, 1, 0, 0, 2, 1, 2}},
           "follows the data while /LD is low and the clock high, then shifts the kept value");
  // The 6 present before the reset is what the load shows, not the 11 on the inputs during it.
  RunShift("TBTSREGL", 0, {{1, 1, 1, 0, 0, 0, 1, 6}, {1, 0, 1, 0, 0, 6, 0, 11}, {1, 1, 1, 0, 0, 6, 1, 6}},
           "a load during reset shows the value sampled before it");
  // The second cycle still shows 0, so data present during a reset is not sampled for a later load
  // either.
  RunShift("TBTSREGL", 0, {{1, 0, 1, 0, 0, 0, 0, 11}, {1, 0, 1, 0, 0, 0, 0, 11}},
           "reset and load since the start show 0");
  RunShift("TBTSREGL", 0, {{1, 1, 1, 0, 0, 0, 1, 4}, {0, 1, 1, 0, 0, 4, 0, 7}},
           "in the cycle of a falling edge the load shows the data of the cycle before");
}

TEST(ShiftRegisters, AllOpenStaysAtZeroAndAnInvertedClockShiftsOnRisingEdges) {
  auto open = Create("TBTSREG8");
  open->SimStart();
  for (int i = 0; i < 3; ++i) open->Calculate();
  EXPECT_EQ(ShownWord(*open), 0);

  auto c = Create("TBTSREG");
  c->Inputs[0]->Inverted = true;
  TDrive drive(*c);
  c->SimStart();
  // A low net reads as a high clock at the inverted pin, so raising the net in the next step is
  // the falling edge that shifts in DL = 1.
  drive.Bit(0, false).Bit(1, true).Bit(2, true).Bit(3, true).Step();
  drive.Bit(0, true).Step();
  EXPECT_EQ(ShownWord(*c), 1);
}

using RegisterStates = TStateFileTest;

// Clocked from a test source: a restart restores what was shown and, on the
// edge-triggered register, what was taken.
TEST_F(RegisterStates, RestartRestoresTheShownAndTheTakenValue) {
  struct Row {
    const char* cls;
    // The data word, and the one given in the last cycle before the stop.
    int data, lastData;
    std::vector<int> clock;  // clock levels, cycle by cycle, before the stop
    // A `taken` of 0 means there is no such value to check after the restart.
    int shown, taken;
    std::vector<const char*> keys;
  };
  // The register shows 0x5A after the falling edge and takes 0x33 at the last rising edge, so the
  // two saved values differ. The shift register's other inputs are open and read 1, so its three
  // falling edges give 1, 3 and 7.
  const Row rows[] = {{"TBTREG8", 0x5A, 0x33, {1, 0, 1}, 0x5A, 0x33, {"State", "StateInternal"}},
                      {"TBTREG8_T", 0x5A, 0x5A, {1}, 0x5A, 0, {"State"}},
                      {"TBTSREG8", 0, 0, {1, 0, 1, 0, 1, 0}, 7, 0, {"State"}}};
  for (const Row& r : rows) {
    TPlatine sheet;
    const bool shift = std::string(r.cls).find("SREG") != std::string::npos;
    // The sources come first in the sheet's order: the component reads what they write in the same cycle.
    auto* clock = Place<TTestSource>(sheet, 300, 300);
    clock->WriteAs = TTestSource::Kind::Bit;
    std::vector<TTestSource*> data;
    for (int b = 0; b < (shift ? 0 : 8); ++b) {
      auto* s = Place<TTestSource>(sheet, 300, 600 + 200 * b);
      s->WriteAs = TTestSource::Kind::Bit;
      s->Bit = (r.data >> b) & 1;
      data.push_back(s);
    }
    TIOBauteil* c = PlaceClass(sheet, r.cls, 1000, 300);
    Wire(sheet, *clock->Outputs[0], *c->Inputs[shift ? 0 : 1]);
    for (std::size_t b = 0; b < data.size(); ++b) Wire(sheet, *data[b]->Outputs[0], *c->Inputs[2 + b]);
    sheet.StartSimulation();
    for (std::size_t i = 0; i < r.clock.size(); ++i) {
      // The data changes just before the last step, so the last rising edge takes a word that has
      // not been shown yet.
      if (i + 1 == r.clock.size())
        for (std::size_t b = 0; b < data.size(); ++b) data[b]->Bit = (r.lastData >> b) & 1;
      clock->Bit = r.clock[i];
      sheet.SimulationStep();
    }
    ASSERT_EQ(ShownWord(*c), r.shown) << r.cls;
    {
      TIniFile ini(File());
      // Saving has to come before the stop, which clears the outputs.
      sheet.SaveStates(ini);
      for (const char* key : r.keys) EXPECT_TRUE(ini.ValueExists("MAIN." + c->Prefix + "1", key)) << key;
      EXPECT_EQ(ini.ValueExists("MAIN." + c->Prefix + "1", "StateInternal"), r.keys.size() == 2);
    }
    sheet.StopSimulation();
    EXPECT_EQ(ShownWord(*c), 0) << r.cls;
    sheet.StartSimulation();
    {
      TIniFile ini(File());
      sheet.LoadStates(ini, 0);
    }
    EXPECT_EQ(ShownWord(*c), r.shown) << r.cls << ": shown before the first cycle";
    if (r.taken) {
      // The first cycle after the restart already has the clock low, so this run has had no rising
      // edge and the value shown can only come from the file.
      clock->Bit = false;
      sheet.SimulationStep();
      EXPECT_EQ(ShownWord(*c), r.taken) << r.cls << ": the taken value at the first falling edge";
    }
    sheet.StopSimulation();
    std::filesystem::remove(File());
  }
}

TEST_F(RegisterStates, SavedValuesBeyondTheOutputsAreBroughtIntoRange) {
  {
    TIniFile ini(File());
    ini.WriteInteger("MAIN.SR-1", "State", -2147483647 - 1);
    // The low four bits of 1 << 30 are all 0, so the expected 15 shows that a value too large is
    // limited to the maximum, not masked.
    ini.WriteInteger("MAIN.4REG1", "StateInternal", 1 << 30);
  }
  TIniFile ini(File());
  auto shift = Create("TBTSREG");
  // The number completes the section name: "MAIN.", the prefix "SR-" and 1 give "MAIN.SR-1".
  shift->Number = 1;
  shift->LoadState(ini, "MAIN", 0);
  EXPECT_EQ(dynamic_cast<TBTShiftRegisterBase&>(*shift).State, 0);
  auto reg = Create("TBTREG4");
  reg->Number = 1;
  reg->LoadState(ini, "MAIN", 0);
  EXPECT_EQ(dynamic_cast<TBTRegisterBase&>(*reg).Internal, 15);
}

}  // namespace
