/*
 * Checks six flip-flop classes by setting input levels by pin index, running single calculation
 * steps and reading Q and /Q, where low is 0 and high is 5. A component is started with SimStart
 * before it is stepped, and pins keep their level from one step to the next, so each test is a
 * sequence whose order matters. The first tests cover start levels, level-controlled latches,
 * edge-controlled types and their asynchronous inputs. The last three save and load states through
 * an ini file, where the section name is built from the sheet, the prefix and the number of the
 * component.
 */
#include <filesystem>

#include "DigitalFixtures.h"
#include "components/digital/BT_FlipFlops.h"
#include "platform/IniFiles.h"

namespace {

// The inverted output comes first in the output list: index 0 is /Q and index 1 is Q.
Extended Q(const TIOBauteil& c) { return Out(c, 1); }
Extended NotQ(const TIOBauteil& c) { return Out(c, 0); }

TEST(FlipFlops, StartLevelsAndPinNames) {
  // q is the level expected straight after SimStart, before any calculation. The names are in pin
  // order, and the other tests rely on these indexes when they drive inputs.
  struct Row {
    const char* cls;
    int inputs;
    Extended q;
    std::vector<std::string> names;
  };
  const Row rows[] = {{"TBTRSFF", 2, 0, {"S", "R"}},
                      {"TBTRSFFZ", 3, 5, {"1S", "C1", "1R"}},
                      {"TBTRSFFF", 5, 5, {"/S", "1S", "|C1", "1R", "/R"}},
                      {"TBTJKFF", 5, 5, {"/S", "1J", "|C1", "1K", "/R"}},
                      {"TBTDFFZ", 2, 5, {"1D", "C1"}},
                      {"TBTDFFF", 4, 0, {"/S", "1D", "|C1", "/R"}}};
  for (const Row& r : rows) {
    auto ff = Create(r.cls);
    ASSERT_EQ(ff->InputCount, r.inputs) << r.cls;
    std::vector<std::string> names;
    for (auto& p : ff->Inputs) names.push_back(p->Name);
    EXPECT_EQ(names, r.names) << r.cls;
    EXPECT_EQ(ff->Outputs[0]->Name, "/Q");
    EXPECT_EQ(ff->Outputs[1]->Name, "Q");
    EXPECT_FALSE(ff->HasProperties);
    ff->SimStart();
    EXPECT_EQ(Q(*ff), r.q) << r.cls;
    EXPECT_EQ(NotQ(*ff), 5.0L - r.q) << r.cls;
  }
}

// Nothing is connected, and an open input counts as high. The RS type therefore sees set and reset
// together, and the D type sees D = 1 with its clock high.
TEST(FlipFlops, LevelControlledWithOpenInputs) {
  auto rs = Create("TBTRSFF");
  rs->SimStart();
  rs->Calculate();
  EXPECT_EQ(Q(*rs), 0.0L) << "S = R = 1: R wins";
  EXPECT_EQ(NotQ(*rs), 5.0L);

  auto d = Create("TBTDFFZ");
  d->SimStart();
  d->Calculate();
  EXPECT_EQ(Q(*d), 5.0L);
}

TEST(FlipFlops, ClockedRsIsTransparentWithOpenClockAndHoldsOnBothInputs) {
  auto rs = Create("TBTRSFFZ");
  TDrive drive(*rs);
  drive.Open(1);
  rs->SimStart();
  // Q starts at 5, so this reset is a real change and also proves that the open clock lets the
  // inputs through.
  drive.Bit(0, false).Bit(2, true).Step();
  EXPECT_EQ(Q(*rs), 0.0L);
  drive.Bit(0, true).Bit(2, true).Step();
  EXPECT_EQ(Q(*rs), 0.0L) << "1S = 1R = 1 holds";
  drive.Bit(0, true).Bit(2, false).Step();
  EXPECT_EQ(Q(*rs), 5.0L);
}

// D = 0 with the clock high gives 0, D = 1 with the clock low leaves 0, and raising the clock lets
// the waiting 1 through.
TEST(FlipFlops, DLatchFollowsWhileClockHighAndHoldsWhileLow) {
  auto d = Create("TBTDFFZ");
  TDrive drive(*d);
  d->SimStart();
  drive.Bit(0, false).Bit(1, true).Step();
  EXPECT_EQ(Q(*d), 0.0L);
  drive.Bit(0, true).Bit(1, false).Step();
  EXPECT_EQ(Q(*d), 0.0L);
  drive.Bit(1, true).Step();
  EXPECT_EQ(Q(*d), 5.0L);
}

TEST(FlipFlops, MasterSlaveDTakesAtTheRisingEdgeAndShowsAtTheFallingEdge) {
  auto d = Create("TBTDFFF");
  TDrive drive(*d);
  d->SimStart();
  // /S and /R are held high, which is inactive, and the clock is low for one step so that the next
  // step is a rising edge.
  drive.Bit(0, true).Bit(3, true).Bit(1, true).Bit(2, false).Step();
  drive.Bit(2, true).Step();
  EXPECT_EQ(Q(*d), 0.0L) << "rising edge: no change";
  drive.Bit(1, false).Step();
  EXPECT_EQ(Q(*d), 0.0L) << "D changes while the clock is high";
  drive.Bit(2, false).Step();
  EXPECT_EQ(Q(*d), 5.0L) << "falling edge shows what the rising edge took";
  EXPECT_EQ(NotQ(*d), 0.0L);
}

TEST(FlipFlops, AsynchronousSetAndResetActiveLowResetWins) {
  for (const char* cls : {"TBTRSFFF", "TBTJKFF", "TBTDFFF"}) {
    auto ff = Create(cls);
    TDrive drive(*ff);
    // /R is the last input of all three classes, index 4 for those with five inputs and index 3
    // for TBTDFFF, while /S is index 0.
    const int reset = ff->InputCount - 1;
    ff->SimStart();
    drive.Bit(0, false).Bit(reset, true).Step();
    EXPECT_EQ(Q(*ff), 5.0L) << cls << " /S";
    drive.Bit(0, true).Bit(reset, false).Step();
    EXPECT_EQ(Q(*ff), 0.0L) << cls << " /R";
    drive.Bit(0, false).Bit(reset, false).Step();
    EXPECT_EQ(Q(*ff), 0.0L) << cls << " both";
  }
}

// Reset must clear the stored master level as well as the output. A master left at 1 would put Q
// back to 5 at the next falling edge, even though S and R are both 0.
TEST(FlipFlops, RsMasterSlaveResetClearsTheMaster) {
  TBTRSFFF ff;
  ff.AfterConstruction();
  TDrive drive(ff);
  ff.SimStart();
  drive.Bit(0, true).Bit(4, false).Bit(2, false).Step();
  EXPECT_FALSE(ff.Levels().Master);
  drive.Bit(4, true).Bit(1, false).Bit(3, false).Bit(2, true).Step();  // rising, nothing taken
  drive.Bit(2, false).Step();
  EXPECT_EQ(Q(ff), 0.0L);
}

// With J = K = 1 the output toggles at each falling edge, which comes in cycles 1, 3, 5 and 7.
// From the start level 5 it goes to 0, 5, 0 and 5, so Q repeats every four cycles and the clock
// every two.
TEST(FlipFlops, JkWithOpenInputsHalvesATwoCycleClock) {
  auto jk = Create("TBTJKFF");
  TDrive drive(*jk);
  for (int i : {0, 1, 3, 4}) drive.Open(i);
  jk->SimStart();
  std::vector<Extended> q;
  for (int cycle = 0; cycle < 8; ++cycle) {
    drive.Bit(2, cycle % 2 == 0).Step();  // high in the first cycle: a rising edge
    q.push_back(Q(*jk));
  }
  EXPECT_EQ(q, (std::vector<Extended>{5, 0, 0, 5, 5, 0, 0, 5}));
}

TEST(FlipFlops, JkFromTheMastersAtTheFallingEdge) {
  struct Case {
    bool j, k, q0;
    Extended q;
  };
  // In order: set, reset, hold at 1, hold at 0, and toggle from 1 to 0.
  for (const Case& c : {Case{true, false, false, 5}, Case{false, true, true, 0}, Case{false, false, true, 5},
                        Case{false, false, false, 0}, Case{true, true, true, 0}}) {
    TBTJKFF jk;
    jk.AfterConstruction();
    TDrive drive(jk);
    jk.SimStart();
    // Exactly one of /S and /R is low: q0 true pulls /S low and sets Q, q0 false pulls /R low and
    // clears it. The low clock prepares the rising edge of the next step.
    drive.Bit(0, !c.q0).Bit(4, c.q0).Bit(2, false).Step();  // Q set or reset asynchronously
    drive.Bit(0, true).Bit(4, true).Bit(1, c.j).Bit(3, c.k).Bit(2, true).Step();
    drive.Bit(2, false).Step();
    EXPECT_EQ(Q(jk), c.q) << c.j << c.k << c.q0;
  }
}

TEST(FlipFlops, MasterSlaveOutputsAreWrittenOnlyOnChange) {
  auto d = Create("TBTDFFF");
  TDrive drive(*d);
  d->SimStart();
  // 3 is neither logic level, so it survives just as long as the component does not write its
  // output. A step without a change of state must leave it alone.
  d->Outputs[1]->Value = 3;
  drive.Bit(2, false).Step();
  EXPECT_EQ(Q(*d), 3.0L);
}

using FlipFlopStates = TStateFileTest;

TEST_F(FlipFlopStates, StopAndStartRestoreTheLevelsFromTheSectionOfTheDesignator) {
  TPlatine sheet;
  auto* clock = Place<TTestSource>(sheet, 300, 300);
  clock->WriteAs = TTestSource::Kind::Bit;
  TIOBauteil* jk = PlaceClass(sheet, "TBTJKFF", 700, 300);
  TIOBauteil* rs = PlaceClass(sheet, "TBTRSFF", 700, 800);
  Wire(sheet, *clock->Outputs[0], *jk->Inputs[2]);
  sheet.StartSimulation();
  // High then low makes one full clock pulse on the JK's clock pin. Its open J and K toggle Q from
  // 5 to 0 at the falling edge.
  for (bool level : {true, false}) {
    clock->Bit = level;
    sheet.SimulationStep();
  }
  ASSERT_EQ(Q(*jk), 0.0L);
  ASSERT_EQ(Q(*rs), 0.0L);
  {
    TIniFile ini(File());
    sheet.SaveStates(ini);
    // Each ReadBool default is the opposite of the expected value, so a missing key fails the
    // check.
    EXPECT_FALSE(ini.ReadBool("MAIN.JK1", "Q", true));
    EXPECT_TRUE(ini.ReadBool("MAIN.JK1", "J1internal", false));
    EXPECT_TRUE(ini.ReadBool("MAIN.JK1", "K1internal", false));
    EXPECT_TRUE(ini.ValueExists("MAIN.RS1", "Q"));
  }
  sheet.StopSimulation();
  EXPECT_EQ(Q(*jk), 5.0L) << "stop sets the start levels";
  // The start comes before LoadStates, so the loaded level replaces the start level of 5 and not
  // the other way round.
  sheet.StartSimulation();
  {
    TIniFile ini(File());
    sheet.LoadStates(ini, 0);
  }
  EXPECT_EQ(Q(*jk), 0.0L) << "written at once on loading";
  EXPECT_EQ(NotQ(*jk), 5.0L);
  clock->Bit = true;  // no edge: the level stays
  sheet.SimulationStep();
  EXPECT_EQ(Q(*jk), 0.0L);
  sheet.StopSimulation();
}

TEST_F(FlipFlopStates, DefaultsWithoutSavedStateAndThePrefixOfTheLanguage) {
  {
    TIniFile ini(File());
    ini.WriteBool("MAIN.RSZ1", "Q", false);
  }
  struct Case {
    int language;
    const char* prefix;
    Extended q;
  };
  // The file holds a state for RSZ1 alone. Language 0 finds it and gets 0; language 1 names the
  // component RSC1, finds no section and falls back to the default of 5.
  for (const Case& c : {Case{0, "RSZ", 0.0L}, Case{1, "RSC", 5.0L}}) {
    TLanguageScope language(c.language);
    TPlatine sheet;
    TIOBauteil* rs = PlaceClass(sheet, "TBTRSFFZ", 300, 300);
    TDrive drive(*rs);
    // The low clock makes the latch hold, so the later Calculate puts out the loaded level instead
    // of a new one from the inputs.
    drive.Bit(1, false);
    EXPECT_EQ(rs->Prefix, c.prefix);
    rs->SimStart();
    TIniFile ini(File());
    sheet.LoadStates(ini, 0);
    rs->Calculate();
    EXPECT_EQ(Q(*rs), c.q) << c.prefix << ": the saved state is found only under its own designator";
  }
}

// The three edge-controlled classes write their output while loading, and the three
// level-controlled ones leave it until the next calculation. The defaults equal the start levels.
TEST_F(FlipFlopStates, EveryClassSavesItsKeysAndLoadsItsDefaults) {
  struct Row {
    const char* cls;
    std::vector<std::string> keys;
    Extended defaultQ;
    bool writesOnLoad;
  };
  const Row rows[] = {{"TBTRSFF", {"Q"}, 0, false},
                      {"TBTRSFFZ", {"Q"}, 5, false},
                      {"TBTRSFFF", {"Q", "Qinternal"}, 5, true},
                      {"TBTJKFF", {"Q", "J1internal", "K1internal"}, 5, true},
                      {"TBTDFFZ", {"Q"}, 5, false},
                      {"TBTDFFF", {"Q", "Qinternal"}, 0, true}};
  TIniFile ini(File());
  for (const Row& r : rows) {
    auto ff = Create(r.cls);
    ff->Number = 7;
    ff->SaveState(ini, "S");
    const std::string section = "S." + ff->Prefix + "7";
    for (const std::string& key : r.keys) EXPECT_TRUE(ini.ValueExists(section, key)) << r.cls << " " << key;
    // 2.0 is neither level, so what remains after LoadState tells whether loading wrote the
    // output. Section T was not saved, which forces the defaults.
    ff->Outputs[1]->Value = 2.0L;
    ff->LoadState(ini, "T", 0);  // nothing saved there
    EXPECT_EQ(Q(*ff), r.writesOnLoad ? r.defaultQ : 2.0L) << r.cls;
    ff->Calculate();
  }
}

}  // namespace
