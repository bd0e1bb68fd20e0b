/*
 * Checks the counter family through its pins: counting, wrapping, loading, reset, carry and saved
 * states. TCounterRig creates a class by name and holds its inputs at their idle level, and tests
 * then change single pins and step. ShownCount reads the Q outputs, while the Count member is read
 * or set directly where the two may differ, because outputs are rewritten only when the count
 * changes. Two properties shape many sequences: a step needs a high cycle followed by a low one,
 * and the carry output lags the count by one cycle.
 */
#include <filesystem>

#include "DigitalFixtures.h"
#include "components/digital/BT_Counters.h"
#include "platform/IniFiles.h"

namespace {

// Input positions shared by the counters. The last two exist only in the loadable classes, which
// have more than five inputs; tests check InputCount before using them on a class taken from a
// table.
constexpr int kCK = 0, kRST = 1, kUD = 2, kENT = 3, kENP = 4, kLD = 5, kD0 = 6;

// The count as the Q outputs show it (output 1 is the top bit).
int ShownCount(const TIOBauteil& c) {
  int v = 0;
  // Output 0 is the carry and is skipped. The rest come top bit first, so Q3..Q0 = 0101 builds up
  // as 0, 1, 2, 5.
  for (int i = 1; i < c.OutputCount; ++i) v = v * 2 + (Out(c, i) >= 2.5L ? 1 : 0);
  return v;
}

Extended Rco(const TIOBauteil& c) { return Out(c, 0); }

// A counter with every input driven high: counting up, enabled, not reset or loading.
struct TCounterRig {
  explicit TCounterRig(const std::string& cls) : c(Create(cls)), drive(*c) {
    for (int i = 0; i < c->InputCount; ++i) drive.Bit(i, true);
    c->SimStart();
  }
  // A falling edge at the end of two cycles.
  void Pulse() {
    // The high cycle is needed even if the clock is already low, since without it there is no
    // falling edge to count.
    drive.Bit(kCK, true).Step();
    drive.Bit(kCK, false).Step();
  }
  // For loadable classes only. The data width follows from the pin count, 10 - 6 = 4 bits or 22 -
  // 6 = 16, with D0 as the lowest bit. One cycle with /LD low takes the value over, and the second
  // step leaves the counter ready to count.
  void Load(int value) {
    for (int b = 0; b < static_cast<int>(c->InputCount) - kD0; ++b) drive.Bit(kD0 + b, (value >> b) & 1);
    drive.Bit(kLD, false).Step();
    drive.Bit(kLD, true).Step();
  }
  // Declared before drive because drive is constructed from *c.
  std::unique_ptr<TIOBauteil> c;
  TDrive drive;
};

TEST(Counters, MembersAndPinNames) {
  struct Row {
    const char* cls;
    const char* prefix;
    int inputs, outputs;
  };
  const Row rows[] = {{"TBTCNT4", "ZBIN", 5, 5},       {"TBTCNT8", "Z8BIN", 5, 9},     {"TBTCNT16", "Z16BIN", 5, 17},
                      {"TBTCNT4D", "ZDEK", 5, 5},      {"TBTCNTLD", "ZDEKL", 10, 5},   {"TBTCNTL", "ZBINL", 10, 5},
                      {"TBTCNTL8", "Z8BINL", 14, 9},   {"TBTCNTL16", "Z16BINL", 22, 17}};
  for (const Row& r : rows) {
    auto c = Create(r.cls);
    EXPECT_EQ(c->Prefix, r.prefix);
    EXPECT_EQ(c->InputCount, r.inputs) << r.cls;
    EXPECT_EQ(c->OutputCount, r.outputs) << r.cls;
    EXPECT_EQ(c->HelpContext, 24000);
    EXPECT_FALSE(c->HasProperties);
    EXPECT_EQ(c->Inputs[0]->Name, "|CK");
    EXPECT_EQ(c->Inputs[4]->Name, "/ENP");
    EXPECT_EQ(c->Outputs[0]->Name, "/RCO");
    EXPECT_EQ(c->Outputs[1]->Name, "Q" + std::to_string(r.outputs - 2));
    EXPECT_EQ(c->Outputs.back()->Name, "Q0");
    if (r.inputs > 5) {
      EXPECT_EQ(c->Inputs[5]->Name, "/LD");
      EXPECT_EQ(c->Inputs[6]->Name, "D0");
      EXPECT_EQ(c->Inputs.back()->Name, "D" + std::to_string(r.inputs - 7));
    }
  }
}

TEST(Counters, AllOpenStaysAtZeroAndDownCountingReportsTheTerminalCountFromTheSecondCycle) {
  auto c = Create("TBTCNT4");
  c->SimStart();
  // Open inputs read 1, so the clock stays high and no falling edge arrives.
  for (int i = 0; i < 3; ++i) c->Calculate();
  EXPECT_EQ(ShownCount(*c), 0);
  EXPECT_EQ(Rco(*c), 0.0L);

  auto down = Create("TBTCNT4");
  TDrive drive(*down);
  for (int i = 0; i < 5; ++i) drive.Open(i);
  drive.Value(kUD, 0.0L);
  drive.Open(kUD);
  down->Inputs[kUD]->Inverted = true;  // open and inverted reads 0: down
  down->SimStart();
  down->Calculate();
  EXPECT_EQ(Rco(*down), 0.0L);
  down->Calculate();
  EXPECT_EQ(Rco(*down), 5.0L);
}

TEST(Counters, CountsOnceOnTheFallingEdgeOnly) {
  TCounterRig rig("TBTCNT4");
  rig.drive.Bit(kCK, true).Step();
  EXPECT_EQ(ShownCount(*rig.c), 0) << "rising edge";
  rig.drive.Bit(kCK, false).Step();
  EXPECT_EQ(ShownCount(*rig.c), 1);
  rig.drive.Step().Step();
  EXPECT_EQ(ShownCount(*rig.c), 1) << "a clock held at 0 counts once";
}

TEST(Counters, WrapInBothDirections) {
  struct Case {
    const char* cls;
    int from;
    bool up;
    int to;
  };
  const Case cases[] = {{"TBTCNT4", 15, true, 0},      {"TBTCNT4", 0, false, 15},       {"TBTCNT8", 255, true, 0},
                        {"TBTCNT16", 65535, true, 0},  {"TBTCNT16", 0, false, 65535},   {"TBTCNT4D", 9, true, 0},
                        {"TBTCNT4D", 0, false, 9},     {"TBTCNTL16", 65535, true, 0},   {"TBTCNTLD", 9, true, 0}};
  for (const Case& k : cases) {
    TCounterRig rig(k.cls);
    // Classes without data inputs get the start value written into Count. Their outputs do not
    // show it until the count next changes, which the following pulse brings about.
    if (rig.c->InputCount > 5) {
      rig.Load(k.from);
    } else {
      dynamic_cast<TBTCounterBase&>(*rig.c).Count = k.from;
    }
    rig.drive.Bit(kUD, k.up);
    rig.Pulse();
    EXPECT_EQ(ShownCount(*rig.c), k.to) << k.cls << " " << k.from << (k.up ? " up" : " down");
  }
}

// A decade counter can be loaded with 10 to 15. From 12 a step leads to 0 in both directions, not
// to 13 or 11.
TEST(Counters, DecadeLoadedAboveNineStepsToZeroEitherWay) {
  for (bool up : {true, false}) {
    TCounterRig rig("TBTCNTLD");
    rig.Load(12);
    EXPECT_EQ(ShownCount(*rig.c), 12);
    rig.drive.Bit(kUD, up);
    rig.Pulse();
    EXPECT_EQ(ShownCount(*rig.c), 0) << up;
  }
}

TEST(Counters, EnablesHoldTheCountAndOnlyEntTakesPartInTheCarry) {
  TCounterRig rig("TBTCNT4");
  dynamic_cast<TBTCounterBase&>(*rig.c).Count = 15;
  rig.drive.Bit(kENP, false);
  rig.Pulse();
  EXPECT_EQ(ShownCount(*rig.c), 0) << "written only on change: the outputs never showed 15";
  EXPECT_EQ(dynamic_cast<TBTCounterBase&>(*rig.c).Count, 15);
  EXPECT_EQ(Rco(*rig.c), 5.0L) << "/ENP low still reports the terminal count";
  // Two cycles, because the carry follows its condition one cycle late.
  rig.drive.Bit(kENT, false).Step().Step();
  EXPECT_EQ(Rco(*rig.c), 0.0L);
  rig.Pulse();
  EXPECT_EQ(dynamic_cast<TBTCounterBase&>(*rig.c).Count, 15);
}

TEST(Counters, ResetOverLoadOverCounting) {
  TCounterRig rig("TBTCNTL");
  rig.Load(6);
  // The data inputs still hold 6, so a load that won over the reset would show 6.
  rig.drive.Bit(kRST, false).Bit(kLD, false).Step();
  EXPECT_EQ(ShownCount(*rig.c), 0) << "reset and load: 0";
  rig.drive.Bit(kRST, true).Bit(kLD, true);
  for (int b = 0; b < 4; ++b) rig.drive.Bit(kD0 + b, (9 >> b) & 1);
  rig.drive.Bit(kCK, true).Step();
  // The count is 0 and the data is 9: a counted edge alone would give 1, and a load followed by a
  // step 10.
  rig.drive.Bit(kCK, false).Bit(kLD, false).Step();
  EXPECT_EQ(ShownCount(*rig.c), 9) << "load during a falling edge replaces the step";
  for (int v : {3, 11, 0}) {
    for (int b = 0; b < 4; ++b) rig.drive.Bit(kD0 + b, (v >> b) & 1);
    rig.drive.Step();
    EXPECT_EQ(ShownCount(*rig.c), v) << "the outputs follow the data while /LD is low";
  }
}

TEST(Counters, CarryFollowsTheTerminalCountOneCycleLate) {
  TCounterRig rig("TBTCNT4");
  dynamic_cast<TBTCounterBase&>(*rig.c).Count = 13;
  rig.Pulse();  // 14
  rig.drive.Bit(kCK, true).Step();
  rig.drive.Bit(kCK, false).Step();
  EXPECT_EQ(ShownCount(*rig.c), 15);
  EXPECT_EQ(Rco(*rig.c), 0.0L) << "the cycle the count becomes 15";
  rig.drive.Bit(kCK, true).Step();
  EXPECT_EQ(Rco(*rig.c), 5.0L);
  rig.drive.Bit(kCK, false).Step();
  EXPECT_EQ(ShownCount(*rig.c), 0);
  EXPECT_EQ(Rco(*rig.c), 5.0L) << "the cycle after the count left 15";
  rig.drive.Step();
  EXPECT_EQ(Rco(*rig.c), 0.0L);
}

TEST(Counters, InvertedClockPinCountsOnRisingEdges) {
  TCounterRig rig("TBTCNT8");
  rig.c->Inputs[kCK]->Inverted = true;
  // The rig left the pin high, which reads 0 once inverted. Low then reads 1 and high reads 0
  // again, so the falling edge the counter sees is a rising one on the wire.
  rig.drive.Bit(kCK, false).Step();
  rig.drive.Bit(kCK, true).Step();
  EXPECT_EQ(ShownCount(*rig.c), 1);
}

// Self-oscillating inverter as a two-cycle clock.
TEST(Counters, SixteenBitCounterCountsHalfTheCyclesInEitherOrder) {
  for (bool counterFirst : {false, true}) {
    TPlatine sheet;
    TIOBauteil* cnt = nullptr;
    TIOBauteil* inv = nullptr;
    if (counterFirst) cnt = PlaceClass(sheet, "TBTCNT16", 1000, 300);
    inv = PlaceClass(sheet, "TBTInverter", 300, 300);
    if (!counterFirst) cnt = PlaceClass(sheet, "TBTCNT16", 1000, 300);
    Wire(sheet, *inv->Outputs[0], *inv->Inputs[0]);
    Wire(sheet, *inv->Outputs[0], *cnt->Inputs[kCK]);
    sheet.StartSimulation();
    // The inverter changes its level each cycle, so 200001 cycles hold 100000 falling edges. The
    // 16-bit count wraps once: 100000 - 65536 = 34464.
    for (int i = 0; i < 200001; ++i) sheet.SimulationStep();
    EXPECT_EQ(dynamic_cast<TBTCounterBase&>(*cnt).Count, 34464) << counterFirst;
    EXPECT_EQ(ShownCount(*cnt), 34464);
    sheet.StopSimulation();
  }
}

using CounterStates = TStateFileTest;

TEST_F(CounterStates, RestartContinuesFromTheSavedCountExceptTheLoadableFourBit) {
  const char* classes[] = {"TBTCNT4", "TBTCNT8", "TBTCNT16", "TBTCNT4D", "TBTCNTLD", "TBTCNTL", "TBTCNTL8", "TBTCNTL16"};
  for (const char* cls : classes) {
    TPlatine sheet;
    auto* clock = Place<TTestSource>(sheet, 300, 300);
    clock->WriteAs = TTestSource::Kind::Bit;
    TIOBauteil* c = PlaceClass(sheet, cls, 1000, 300);
    Wire(sheet, *clock->Outputs[0], *c->Inputs[kCK]);
    sheet.StartSimulation();
    for (int i = 0; i < 10; ++i) {
      // High in even cycles and low in odd ones: ten cycles make five falling edges.
      clock->Bit = i % 2 == 0;
      sheet.SimulationStep();
    }
    ASSERT_EQ(ShownCount(*c), 5) << cls;
    {
      TIniFile ini(File());
      sheet.SaveStates(ini);
    }
    sheet.StopSimulation();
    EXPECT_EQ(ShownCount(*c), 0) << cls;
    sheet.StartSimulation();
    {
      TIniFile ini(File());
      sheet.LoadStates(ini, 0);
      const bool keeps = std::string(cls) != "TBTCNTL";
      // The count is stored under the key Z in a section made of the sheet name, the prefix and
      // the number, such as MAIN.ZBIN1. TBTCNTL writes no such key and therefore starts again from
      // 0.
      EXPECT_EQ(ini.ValueExists("MAIN." + c->Prefix + "1", "Z"), keeps) << cls;
      EXPECT_EQ(ShownCount(*c), keeps ? 5 : 0) << cls << ": shown before the first cycle";
      EXPECT_EQ(Rco(*c), 0.0L);
    }
    sheet.StopSimulation();
    // Removed so that the next class cannot find the keys of this one.
    std::filesystem::remove(File());
  }
}

TEST_F(CounterStates, ASavedCountOutsideTheOutputsIsBroughtIntoRange) {
  {
    TIniFile ini(File());
    // The smallest int, written as a difference because 2147483648 does not fit an int before the
    // minus sign is applied.
    ini.WriteInteger("MAIN.ZBIN1", "Z", -2147483647 - 1);
    ini.WriteInteger("MAIN.ZDEK1", "Z", 1000);
  }
  TIniFile ini(File());
  TCounterRig down("TBTCNT4");
  down.c->Number = 1;
  down.c->LoadState(ini, "MAIN", 0);
  down.drive.Bit(kUD, false);
  down.Pulse();
  // The negative count was raised to 0 on loading, so one step down wraps to 15.
  EXPECT_EQ(ShownCount(*down.c), 15);
  TCounterRig decade("TBTCNT4D");
  decade.c->Number = 1;
  decade.c->LoadState(ini, "MAIN", 0);
  // 1000 is limited to 15, the most four outputs can show; keeping its low four bits would have
  // given 8. As 15 is above 9, the next step of the decade leads to 0.
  EXPECT_EQ(ShownCount(*decade.c), 15);
  decade.Pulse();
  EXPECT_EQ(ShownCount(*decade.c), 0);
}

}  // namespace
