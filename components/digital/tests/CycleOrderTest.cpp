#include <cstdint>
#include <utility>
#include <vector>

#include "DigitalFixtures.h"
#include "bench/LfsrCircuit.h"
#include "platform/Clock.h"

namespace {

std::vector<Extended> SheetOutputs(const TPlatine& sheet) {
  std::vector<Extended> v;
  for (const TBauteil* o : sheet.Objects)
    if (auto* c = dynamic_cast<const TIOBauteil*>(o))
      for (const auto& out : c->Outputs) v.push_back(out->Value);
  return v;
}

// A circuit of flip-flops and gates wired at random, made alike from one seed:
// clocks fed by other flip-flops and by gates, set and reset driven, inputs
// open and inverted, outputs inverted, and now and then several outputs on one
// net where wires happen to meet.
struct TRandomCircuit {
  TPlatine Sheet;
  std::vector<TIOBauteil*> Parts;
  std::uint32_t State;
  // Synchronous, as most circuits are: the master-slave flip-flops take their
  // clock from an oscillator or its divider and mostly leave set and reset
  // open, so that many of them share one idle test.
  bool Synchronous = false;

  std::uint32_t Next(std::uint32_t below) {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return State % below;
  }

  TRandomCircuit(std::uint32_t seed, int count, bool synchronous = false) : State(seed), Synchronous(synchronous) {
    static const char* const kClasses[] = {"TBTDFFF", "TBTJKFF", "TBTRSFFF", "TBTDFFZ",    "TBTRSFF",
                                           "TBTAnd",  "TBTNor",  "TBTExor",  "TBTInverter"};
    if (Synchronous) {
      TIOBauteil* oscillator = AddPart("TBTInverter", 0);
      Wire(Sheet, *oscillator->Outputs[0], *oscillator->Inputs[0]);
      Wire(Sheet, *oscillator->Outputs[0], *AddPart("TBTJKFF", 1)->Inputs[2]);
    }
    for (int i = static_cast<int>(Parts.size()); i < count; ++i) AddPart(kClasses[Next(std::size(kClasses))], i);
    for (std::size_t i = Synchronous ? 2 : 0; i < Parts.size(); ++i) WireInputs(*Parts[i]);
  }

  TIOBauteil* AddPart(const char* cls, int i) {
    TIOBauteil* c = PlaceClass(Sheet, cls, 1000 + (i % 12) * 700, 1000 + (i / 12) * 700);
    for (auto& out : c->Outputs) out->Inverted = Next(8) == 0;
    Parts.push_back(c);
    return c;
  }

  void WireInputs(TIOBauteil& c) {
    // Set, clock and reset of a master-slave type (the inputs with a bar or an edge mark).
    auto synchronousPin = [&](const TBauteilPin& in) {
      return Synchronous && c.Inputs.size() >= 4 && (in.Name[0] == '/' || in.Name[0] == '|');
    };
    for (auto& in : c.Inputs) {
      if (synchronousPin(*in) && Next(8) != 0) {
        if (in->Name[0] == '|') {
          TIOBauteil* clock = Parts[Next(2)];
          Wire(Sheet, *clock->Outputs[Next(static_cast<std::uint32_t>(clock->Outputs.size()))], *in);
        }
        continue;
      }
      in->Inverted = Next(4) == 0;
      if (Next(6) == 0) continue;
      TIOBauteil* from = Parts[Next(static_cast<std::uint32_t>(Parts.size()))];
      Wire(Sheet, *from->Outputs[Next(static_cast<std::uint32_t>(from->Outputs.size()))], *in);
    }
  }

  std::vector<Extended> Outputs() const { return SheetOutputs(Sheet); }

  void Remove(std::size_t part) {
    Sheet.SetObjectSelected(Parts[part], true);
    Sheet.DeleteSelected();
    Parts.erase(Parts.begin() + static_cast<std::ptrdiff_t>(part));
  }
};

// Every component called in sheet order, as the cycle is defined.
void CallEveryComponent(TPlatine& sheet) {
  for (std::size_t i = 0; i < sheet.Objects.size(); ++i)
    if (auto* c = dynamic_cast<TIOBauteil*>(sheet.Objects[i])) c->Calculate();
}

// The cycle leaves out flip-flops between their clock edges and calls the
// rest from a table; each cycle must end as a call of every component in sheet
// order ends, also after a component goes while running and after an edit
// while stopped.
TEST(CycleOrder, TheCycleEndsAsACallOfEveryComponentInSheetOrderEnds) {
  TVirtualClockScope clock(1'000'000);
  // Seeds of circuits wired at random, and of synchronous ones.
  const std::pair<std::uint32_t, bool> kCircuits[] = {{1, false}, {77, false},   {4242, false}, {99991, false},
                                                      {5, true},  {31337, true}, {8086, true}};
  for (const auto& [seed, synchronous] : kCircuits) {
    SCOPED_TRACE(synchronous ? "synchronous" : "wired at random");
    TRandomCircuit run(seed, 72, synchronous), reference(seed, 72, synchronous);
    auto runCycles = [&](const char* phase, int cycles) {
      for (int cycle = 0; cycle < cycles; ++cycle) {
        run.Sheet.SimulationStep();
        CallEveryComponent(reference.Sheet);
        ASSERT_EQ(run.Outputs(), reference.Outputs()) << "seed " << seed << ", " << phase << ", cycle " << cycle;
      }
    };
    auto startBoth = [&] {
      run.Sheet.StartSimulation();
      reference.Sheet.StartSimulation();
    };
    startBoth();
    runCycles("running", 300);
    // A component goes while running: its readers are open from the next cycle on.
    run.Remove(seed % 50);
    reference.Remove(seed % 50);
    runCycles("after a removal", 100);
    run.Sheet.StopSimulation();
    reference.Sheet.StopSimulation();
    // Stopped, a flip-flop joins, clocked from the circuit; the next start takes it.
    for (TRandomCircuit* c : {&run, &reference}) c->WireInputs(*c->AddPart("TBTDFFF", 80));
    startBoth();
    runCycles("after an edit", 200);
    run.Sheet.StopSimulation();
    reference.Sheet.StopSimulation();
  }
}

// Banks of flip-flops on one clock: the cycle calls every step where all of
// them see an edge and only the gates where all of them rest, without testing
// each flip-flop; each cycle still ends as the call in sheet order ends.
TEST(CycleOrder, BanksOnOneClockEndEachCycleAsACallInSheetOrder) {
  TVirtualClockScope clock(1'000'000);
  for (std::uint32_t seed : {0u, 20261213u}) {
    TLfsrCircuit run(3, DigitalRegistry(), seed), reference(3, DigitalRegistry(), seed);
    run.Sheet.StartSimulation();
    reference.Sheet.StartSimulation();
    for (int cycle = 0; cycle < 400; ++cycle) {
      run.Sheet.SimulationStep();
      CallEveryComponent(reference.Sheet);
      ASSERT_EQ(SheetOutputs(run.Sheet), SheetOutputs(reference.Sheet)) << "seed " << seed << ", cycle " << cycle;
    }
    run.Sheet.StopSimulation();
    reference.Sheet.StopSimulation();
  }
}

// The same shift registers with their components made in other orders: the
// clock may reach some flip-flops a cycle later, but in the middle of every
// register step every bank holds the model's state.
TEST(CycleOrder, AShuffledSheetFollowsTheModelStepByStep) {
  TVirtualClockScope clock(1'000'000);
  for (std::uint32_t seed : {0u, 7u, 20261213u}) {
    TLfsrCircuit circuit(4, DigitalRegistry(), seed);
    circuit.Sheet.StartSimulation();
    for (int c = 0; c < TLfsrCircuit::kCyclesPerStep / 2; ++c) circuit.Sheet.SimulationStep();
    for (int step = 1; step <= 300; ++step) {
      for (int c = 0; c < TLfsrCircuit::kCyclesPerStep; ++c) circuit.Sheet.SimulationStep();
      ASSERT_EQ(circuit.FirstBankOtherThan(LfsrModel(static_cast<std::uint64_t>(step))), -1)
          << "seed " << seed << ", step " << step;
    }
    circuit.Sheet.StopSimulation();
  }
}

}  // namespace
