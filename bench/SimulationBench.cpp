// Cycles per second of generated chain circuits, and the cost of preparing a run.
#include <benchmark/benchmark.h>

#include "bench/ChainCircuit.h"

static void BM_Cycles(benchmark::State& state) {
  TPlatine sheet;
  BuildChains(sheet, static_cast<int>(state.range(0)));
  sheet.StartSimulation();
  for (auto _ : state) sheet.SimulationStep();
  state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["components/s"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                      benchmark::Counter::kIsRate);
  sheet.StopSimulation();
}
BENCHMARK(BM_Cycles)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Only the starts are timed.
static void TimeStarts(benchmark::State& state, TPlatine& sheet) {
  for (auto _ : state) {
    sheet.StartSimulation();
    state.PauseTiming();
    sheet.StopSimulation();
    state.ResumeTiming();
  }
}

static void BM_StartSimulation(benchmark::State& state) {
  TPlatine sheet;
  BuildChains(sheet, static_cast<int>(state.range(0)));
  TimeStarts(state, sheet);
}
BENCHMARK(BM_StartSimulation)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Many wire ends at one point: the start must not grow with the square of the fan-out.
static void BM_StartStar(benchmark::State& state) {
  TPlatine sheet;
  BuildStar(sheet, static_cast<int>(state.range(0)));
  TimeStarts(state, sheet);
  state.counters["wires"] = static_cast<double>(2 * state.range(0));
}
BENCHMARK(BM_StartStar)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
