// Cycle rate of banks of 16-bit shift registers with feedback, built from the
// digital components through the class registry and run on the virtual clock.
// A rate is reported only after every bank matched the register model, before
// and after the timed cycles: a fast wrong answer is no result.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/LfsrCircuit.h"
#include "components/digital/Digital.h"
#include "core/Registration.h"
#include "platform/Clock.h"

namespace {

// Steps run before timing; run-peer compares the state after them with the Verilog peers.
constexpr std::uint64_t kCheckSteps = 1000;

bool Check(benchmark::State& state, const TLfsrCircuit& c, std::uint64_t cycles) {
  const std::uint64_t steps = cycles / TLfsrCircuit::kCyclesPerStep;
  const int bad = c.FirstBankOtherThan(LfsrModel(steps));
  if (bad < 0) return true;
  state.SkipWithError(("bank " + std::to_string(bad) + " differs from the model after " + std::to_string(steps) +
                       " steps")
                          .c_str());
  return false;
}

void BM_Lfsr(benchmark::State& state) {
  TVirtualClockScope clock(1'000'000);
  const int banks = static_cast<int>(state.range(0));
  TClassRegistry registry;
  RegisterBaseClasses(registry);
  RegisterDigitalClasses(registry);
  TLfsrCircuit c(banks, registry);
  c.Sheet.StartSimulation();
  std::uint64_t cycles = 0;
  for (; cycles < kCheckSteps * TLfsrCircuit::kCyclesPerStep; ++cycles) c.Sheet.SimulationStep();
  if (!Check(state, c, cycles)) return;
  const std::uint64_t before = cycles;
  for (auto _ : state) {
    c.Sheet.SimulationStep();
    ++cycles;
  }
  if (!Check(state, c, cycles)) return;
  const auto timed = static_cast<double>(cycles - before);
  state.counters["cycles/s"] = benchmark::Counter(timed, benchmark::Counter::kIsRate);
  state.counters["evaluations/s"] = benchmark::Counter(timed * c.Components, benchmark::Counter::kIsRate);
  state.counters["steps/s"] = benchmark::Counter(timed / TLfsrCircuit::kCyclesPerStep, benchmark::Counter::kIsRate);
  state.counters["check_steps"] = static_cast<double>(kCheckSteps);
  state.counters["check_state"] = static_cast<double>(LfsrModel(kCheckSteps));
  c.Sheet.StopSimulation();
}
BENCHMARK(BM_Lfsr)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
