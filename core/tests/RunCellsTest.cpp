// A run lays out the values its cycles read and write in one block, in cycle
// order; the pins still read and write the same values, and the values come
// back into the pins at the stop.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "bench/ChainCircuit.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/ServiceFakes.h"
#include "testsupport/core/TestComponents.h"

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
  if constexpr (level::kBits) {
    // Encodings no arithmetic makes but a file or a driver may bring, each
    // with and without the sign: unnormals (no integer bit) about 2.5 and
    // above, pseudo-denormals, pseudo-infinity, pseudo-NaN and NaNs.
    const std::pair<std::uint16_t, std::uint64_t> words[] = {
        {0x4000, 0x2000000000000000ULL}, {0x4000, 0x7FFFFFFFFFFFFFFFULL}, {0x4001, 0x2000000000000000ULL},
        {0x7FFE, 0x7FFFFFFFFFFFFFFFULL}, {0x0000, 0x8000000000000000ULL}, {0x0000, 0x0000000000000001ULL},
        {0x7FFF, 0x0000000000000000ULL}, {0x7FFF, 0x4000000000000000ULL}, {0x7FFF, 0xC000000000000000ULL},
        {0x7FFF, 0x8000000000000001ULL}, {0x7FFF, 0xFFFFFFFFFFFFFFFFULL}, {0x4000, 0x9FFFFFFFFFFFFFFFULL},
        {0x4000, 0xA000000000000000ULL}, {0x7FFE, 0xFFFFFFFFFFFFFFFFULL}};
    for (const auto& [signExponent, mantissa] : words)
      for (std::uint16_t sign : {0, 0x8000}) {
        Extended v = 0;
        const std::uint16_t top = signExponent | sign;
        std::memcpy(&v, &mantissa, sizeof mantissa);
        std::memcpy(reinterpret_cast<char*>(&v) + 8, &top, sizeof top);
        EXPECT_EQ(level::High(&v), v >= 2.5L) << std::hex << top << " " << mantissa;
      }
  }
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

// Forty outputs, each written every cycle as its row says.
class TWideSource : public TGrundBT {
 public:
  enum class Kind { Bit, Value, Logic };
  struct TWrite {
    Kind How;
    Extended Value;
  };
  static constexpr int kOutputs = 40;
  void Init() override {
    TGrundBT::Init();
    SetOutputCount(kOutputs);
  }
  void Calculate() override {
    for (int i = 0; i < kOutputs; ++i) {
      const TWrite& w = Writes[static_cast<std::size_t>(i)];
      switch (w.How) {
        case Kind::Bit: SetOutputBit(i, w.Value != 0); break;
        case Kind::Value: SetOutputValue(i, w.Value); break;
        case Kind::Logic: SetOutputLogicValue(i, w.Value); break;
      }
    }
  }
  std::array<TWrite, kOutputs> Writes{};
};

// The cycle keeps how it writes the first outputs beside the cells' address;
// outputs past those, and outputs sharing their net, go through the pins:
// every way gives the value the pin rules give.
TEST(RunCells, InvertedAndSharedOutputsOnEitherSideOfTheThirtySecond) {
  using K = TWideSource::Kind;
  struct Row {
    int Output;
    K How;
    Extended Written;
    bool Inverted;
    bool Shared;
    Extended Expected;
  };
  const Row rows[] = {
      {0, K::Bit, 1, false, false, 5},        {1, K::Bit, 1, true, false, 0},     {2, K::Value, 3, true, false, -3},
      {3, K::Logic, 5, true, false, 0},       {4, K::Logic, 3, true, false, -3},  {5, K::Bit, 0, false, true, 5},
      {6, K::Value, 2, true, true, -2 + 4},   {31, K::Bit, 0, true, false, 5},    {32, K::Bit, 0, true, false, 5},
      {33, K::Value, 7, false, false, 7},     {34, K::Logic, 0, true, false, 5},  {36, K::Bit, 0, false, true, 5},
      {37, K::Value, 1.5L, true, true, 2.5L}, {39, K::Value, -4, true, false, 4},
  };
  TPlatine sheet;
  auto* wide = Place<TWideSource>(sheet, 300, 300);
  int shared = 0;
  for (const Row& r : rows) {
    wide->Writes[static_cast<std::size_t>(r.Output)] = {r.How, r.Written};
    TBauteilPin& out = *wide->Outputs[static_cast<std::size_t>(r.Output)];
    out.Inverted = r.Inverted;
    if (!r.Shared) continue;
    // A second output on the net, below the wide source in a column and a row of
    // its own: high for the bit rows, 4 for the value rows.
    ++shared;
    auto* other = Place<TTestSource>(sheet, 2000, 2000 + 400 * shared);
    other->WriteAs = r.How == K::Bit ? TTestSource::Kind::Bit : TTestSource::Kind::Value;
    other->Bit = true;
    other->Value = 4;
    Connect(sheet, End(*other->Outputs[0]), End(out), 1000 + 100 * shared);
  }
  sheet.StartSimulation();
  for (const Row& r : rows)
    ASSERT_EQ(wide->Outputs[static_cast<std::size_t>(r.Output)]->Drivers.size(), r.Shared ? 2u : 1u) << r.Output;
  for (int cycle = 0; cycle < 2; ++cycle) {
    sheet.SimulationStep();
    for (const Row& r : rows)
      EXPECT_EQ(Out(*wide, r.Output), r.Expected) << "output " << r.Output << ", cycle " << cycle;
  }
  sheet.StopSimulation();
  for (const Row& r : rows) EXPECT_EQ(Out(*wide, r.Output), r.Expected) << "output " << r.Output << " after the stop";
}

}  // namespace
