// A run lays out the values its cycles read and write in one block, in cycle
// order; the pins still read and write the same values, and the values come
// back into the pins at the stop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bench/ChainCircuit.h"
#include "RunFixtures.h"

namespace {

std::vector<TChainLink*> Chain(TPlatine& sheet, int n) {
  BuildChains(sheet, n, n);
  std::vector<TChainLink*> out;
  for (TBauteil* o : sheet.Objects)
    if (auto* c = dynamic_cast<TChainLink*>(o)) out.push_back(c);
  return out;
}

// A level read through the value's bits is the comparison with 2.5, for every
// kind of value a pin can hold; a level written so reads back as 5 or 0.
TEST(RunCells, LevelsThroughTheBitsAreTheComparisons) {
  const Extended inf = std::numeric_limits<Extended>::infinity();
  const Extended values[] = {0.0L, -0.0L, 2.5L, std::nextafter(2.5L, 0.0L), std::nextafter(2.5L, 10.0L), -2.5L, 2.0L,
                             3.0L, 4.0L, 5.0L, -5.0L, 1e4000L, -1e4000L, inf, -inf,
                             std::numeric_limits<Extended>::quiet_NaN(), -std::numeric_limits<Extended>::quiet_NaN(),
                             std::numeric_limits<Extended>::denorm_min(), std::numeric_limits<Extended>::max(),
                             std::numeric_limits<Extended>::lowest(), 1.0L / 3.0L, 2.4999999999L, 2.5000000001L};
  for (Extended v : values) EXPECT_EQ(level::High(&v), v >= 2.5L) << static_cast<double>(v);
  for (bool high : {false, true}) {
    Extended v = 1.75L;
    level::Set(&v, high);
    EXPECT_EQ(v, high ? 5.0L : 0.0L);
    EXPECT_FALSE(std::signbit(v));
  }
}

TEST(RunCells, OutputValuesLieInCycleOrderInOneBlockAndReturnToThePinsAtTheStop) {
  TPlatine sheet;
  auto chain = Chain(sheet, 6);
  std::vector<const Extended*> own;
  for (auto* c : chain) own.push_back(c->Outputs[0]->Value.Address());
  sheet.StartSimulation();
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const auto* a = reinterpret_cast<const char*>(chain[i - 1]->Outputs[0]->Value.Address());
    const auto* b = reinterpret_cast<const char*>(chain[i]->Outputs[0]->Value.Address());
    EXPECT_GT(b, a) << "component " << i;
    EXPECT_LE(b - a, 64) << "one increment's cells follow the last one's";
  }
  sheet.SimulationStep();
  EXPECT_EQ(chain.back()->Outputs[0]->Value, 6.0L);
  sheet.StopSimulation();
  for (std::size_t i = 0; i < chain.size(); ++i) {
    EXPECT_EQ(chain[i]->Outputs[0]->Value.Address(), own[i]);
    EXPECT_EQ(chain[i]->Outputs[0]->Value, static_cast<Extended>(i + 1));
  }
}

TEST(RunCells, AValueWrittenThroughAPinIsWhatItsReadersReadAndTheReverse) {
  TPlatine sheet;
  TSourceToProbe c(sheet);
  c.src->WriteAs = TTestSource::Kind::Value;
  c.src->Value = 3;
  sheet.StartSimulation();
  sheet.SimulationStep();
  EXPECT_EQ(c.src->Outputs[0]->Value, 3.0L);
  c.src->Outputs[0]->Value = 7;
  c.probe->Calculate();
  EXPECT_EQ(c.probe->Value, 7.0L);
  sheet.StopSimulation();
}

// The components stop for a dialog that inverts a pin and changes a pin
// count; they read and write through the new pins at once, and the restart
// lays out the cells anew.
TEST(RunCells, ADialogWhileRunningInvertsAndAddsPinsThatTheRestartTakes) {
  TPlatine sheet;
  auto chain = Chain(sheet, 3);
  sheet.StartSimulation();
  sheet.SimulationStep();
  ASSERT_EQ(chain[2]->Outputs[0]->Value, 3.0L);
  sheet.StopSimulation(true);
  chain[1]->Inputs[0]->Inverted = true;
  chain[2]->SetInputCount(3);
  EXPECT_EQ(chain[2]->GetInputValue(2), 0.0L) << "a new input reads open";
  sheet.SimStartAll();
  sheet.SimulationStep();
  EXPECT_EQ(chain[1]->Outputs[0]->Value, 0.0L) << "-1 + 1: the inversion counts after the restart";
  EXPECT_EQ(chain[2]->GetInputValue(2), 0.0L);
  sheet.StopSimulation();
}

}  // namespace
