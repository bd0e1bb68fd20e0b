// Cycle rate of banks of 16-bit shift registers with feedback, built from the
// digital components through the class registry and run on the virtual clock.
// A rate is reported only after every bank matched the register model, before
// and after the timed cycles: a fast wrong answer is no result. The same
// circuit with its components created in a shuffled order runs beside it, and
// in turns with the tidy one for the share of its rate (printed at the end).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "bench/LfsrCircuit.h"
#include "bench/Print.h"
#include "components/digital/Digital.h"
#include "core/Registration.h"
#include "platform/Clock.h"

namespace {

// Steps run before timing; run-peer compares the state after them with the Verilog peers.
constexpr std::uint64_t kCheckSteps = 1000;

// Every bank holds the model's state after the steps the cycles make. The
// circuit is first run on to the middle of a step: in a shuffled order the
// clock may reach a flip-flop a cycle later than in the tidy one (the divider
// is computed after it), so at a step's first cycle some registers may still
// be shifting.
bool Check(benchmark::State& state, TLfsrCircuit& c, std::uint64_t& cycles) {
  while (cycles % TLfsrCircuit::kCyclesPerStep != TLfsrCircuit::kCyclesPerStep / 2) {
    c.Sheet.SimulationStep();
    ++cycles;
  }
  const std::uint64_t steps = cycles / TLfsrCircuit::kCyclesPerStep;
  const int bad = c.FirstBankOtherThan(LfsrModel(steps));
  if (bad < 0) return true;
  state.SkipWithError(("bank " + std::to_string(bad) + " differs from the model after " + std::to_string(steps) +
                       " steps")
                          .c_str());
  return false;
}

// Any seed but 0 shuffles; this one is the benchmark's drawing.
constexpr std::uint32_t kShuffleSeed = 20261213;

void RunLfsr(benchmark::State& state, std::uint32_t shuffleSeed) {
  TVirtualClockScope clock(1'000'000);
  const int banks = static_cast<int>(state.range(0));
  TClassRegistry registry;
  RegisterBaseClasses(registry);
  RegisterDigitalClasses(registry);
  TLfsrCircuit c(banks, registry, shuffleSeed);
  c.Sheet.StartSimulation();
  std::uint64_t cycles = 0;
  for (; cycles < kCheckSteps * TLfsrCircuit::kCyclesPerStep; ++cycles) c.Sheet.SimulationStep();
  if (!Check(state, c, cycles)) return;
  const std::uint64_t before = cycles;
  for (auto _ : state) {
    c.Sheet.SimulationStep();
    ++cycles;
  }
  const auto timed = static_cast<double>(cycles - before);
  if (!Check(state, c, cycles)) return;
  state.counters["cycles/s"] = benchmark::Counter(timed, benchmark::Counter::kIsRate);
  state.counters["evaluations/s"] = benchmark::Counter(timed * c.Components, benchmark::Counter::kIsRate);
  state.counters["steps/s"] = benchmark::Counter(timed / TLfsrCircuit::kCyclesPerStep, benchmark::Counter::kIsRate);
  state.counters["check_steps"] = static_cast<double>(kCheckSteps);
  state.counters["check_state"] = static_cast<double>(LfsrModel(kCheckSteps));
  c.Sheet.StopSimulation();
}

void BM_Lfsr(benchmark::State& state) { RunLfsr(state, 0); }
BENCHMARK(BM_Lfsr)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_LfsrShuffled(benchmark::State& state) { RunLfsr(state, kShuffleSeed); }
BENCHMARK(BM_LfsrShuffled)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

std::map<int, double> gShuffledOfTidy;

// The shuffled circuit's rate as a share of the tidy one's, both run in turns
// of a few hundred cycles for some seconds, each turn timed in processor time:
// a machine whose speed drifts (other work, clock changes) slows both alike.
void BM_ShuffledOfTidy(benchmark::State& state) {
  TVirtualClockScope clock(1'000'000);
  const int banks = static_cast<int>(state.range(0));
  TClassRegistry registry;
  RegisterBaseClasses(registry);
  RegisterDigitalClasses(registry);
  TLfsrCircuit tidy(banks, registry), shuffled(banks, registry, kShuffleSeed);
  TLfsrCircuit* circuits[2] = {&tidy, &shuffled};
  std::uint64_t cycles[2] = {0, 0};
  double seconds[2] = {0, 0};
  for (TLfsrCircuit* c : circuits) c->Sheet.StartSimulation();
  const std::uint64_t turn = banks >= 1024 ? 16 : 256;
  for (auto _ : state) {
    const std::clock_t end = std::clock() + 4 * CLOCKS_PER_SEC;
    while (std::clock() < end) {
      for (int k = 0; k < 2; ++k) {
        const std::clock_t t0 = std::clock();
        for (std::uint64_t i = 0; i < turn; ++i) circuits[k]->Sheet.SimulationStep();
        seconds[k] += static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
        cycles[k] += turn;
      }
    }
  }
  for (int k = 0; k < 2; ++k)
    if (!Check(state, *circuits[k], cycles[k])) return;
  const double tidyRate = static_cast<double>(cycles[0]) / seconds[0];
  const double shuffledRate = static_cast<double>(cycles[1]) / seconds[1];
  state.counters["tidy cycles/s"] = tidyRate;
  state.counters["shuffled cycles/s"] = shuffledRate;
  state.counters["of tidy"] = gShuffledOfTidy[banks] = shuffledRate / tidyRate;
  for (TLfsrCircuit* c : circuits) c->Sheet.StopSimulation();
}
BENCHMARK(BM_ShuffledOfTidy)->Arg(64)->Arg(1024)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [banks, ratio] : gShuffledOfTidy)
    PrintFigures("%d banks: the shuffled order runs at %.2f of the tidy order's rate\n", banks, ratio);
  return 0;
}
