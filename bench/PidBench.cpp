// Cycle rate of closed loops of a PID controller and a PT2 plant, each loop two
// components of the analog family on one sheet, run on the virtual clock at 1 ms per
// cycle. A rate is reported only after the plant's output matched the values of the
// loop's recurrence at 1 s and 10 s: a fast wrong answer is no result.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/PidLoop.h"
#include "components/analog/Analog.h"
#include "core/Registration.h"
#include "platform/Clock.h"

namespace {

TClassRegistry& AnalogRegistry() {
  static TClassRegistry* registry = [] {
    auto* r = new TClassRegistry();
    RegisterBaseClasses(*r);
    RegisterAnalogClasses(*r);
    return r;
  }();
  return *registry;
}

// The plant's output after 1 s and 10 s of the loop, from its recurrence.
constexpr double kAt1s = 1.046989951176;
constexpr double kAt10s = 0.989800500122;

bool Check(benchmark::State& state, const TPidLoops& loops, double expected, int cycle) {
  for (std::size_t i = 0; i < loops.Pt2.size(); ++i) {
    const double y = static_cast<double>(loops.Plant(i));
    if (std::fabs(y - expected) <= 1E-9) continue;
    state.SkipWithError(("loop " + std::to_string(i) + " gives " + std::to_string(y) + " at cycle " +
                         std::to_string(cycle) + ", not " + std::to_string(expected))
                            .c_str());
    return false;
  }
  return true;
}

void BM_PidLoop(benchmark::State& state) {
  TVirtualClockScope clock(1'000'000);
  TPidLoops loops(static_cast<int>(state.range(0)), AnalogRegistry());
  loops.Start();
  double at1s = 0;
  int cycle = 0;
  while (cycle < 10'000) {
    loops.Sheet.SimulationStep();
    if (++cycle == 1000) {
      if (!Check(state, loops, kAt1s, cycle)) return;
      at1s = static_cast<double>(loops.Plant(0));
    }
  }
  if (!Check(state, loops, kAt10s, cycle)) return;
  const double at10s = static_cast<double>(loops.Plant(0));
  std::int64_t timed = 0;
  for (auto _ : state) {
    loops.Sheet.SimulationStep();
    ++timed;
  }
  // The loops have settled: every plant still sits near its set point.
  for (std::size_t i = 0; i < loops.Pt2.size(); ++i)
    if (!std::isfinite(static_cast<double>(loops.Plant(i))) || std::fabs(static_cast<double>(loops.Plant(i)) - 1) > 0.05) {
      state.SkipWithError(("loop " + std::to_string(i) + " left its set point").c_str());
      return;
    }
  state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(timed), benchmark::Counter::kIsRate);
  state.counters["loops"] = static_cast<double>(loops.Pt2.size());
  // Printed with all digits in the JSON output, for the peer's value check.
  state.counters["y_1s"] = at1s;
  state.counters["y_10s"] = at10s;
  loops.Sheet.StopSimulation();
}
BENCHMARK(BM_PidLoop)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The baseline of the same run: the loops' formulas in extended arithmetic and nothing else,
// every input read from an extended cell as a component reads it, the controller's output
// through the cell the plant reads. What BM_PidLoop takes beyond this is the framework's.
struct TFormulaLoop {
  Extended Integral = 0, Previous = 0, Maximum = 1E12L, Minimum = -1E12L, U = 0, V = 0, Y = 0;
};

void BM_PidFormulas(benchmark::State& state) {
  std::vector<TFormulaLoop> loops(static_cast<std::size_t>(state.range(0)));
  TPidLoops::TValues cells = TPidLoops::kValues;
  // Read anew for every loop, as the components read their input cells.
  const Extended* volatile inputs = cells.data();
  volatile std::int64_t ticksPerCycle = 1'000'000;
  const std::int64_t frequency = 1'000'000'000;
  auto limited = [](Extended v, const TFormulaLoop& l) {
    if (v > l.Maximum) v = l.Maximum;
    if (v < l.Minimum) v = l.Minimum;
    return v;
  };
  auto cycle = [&] {
    const Extended* k = inputs;
    const std::int64_t ticks = ticksPerCycle;
    for (TFormulaLoop& l : loops) {
      const Extended dt = static_cast<Extended>(ticks) / static_cast<Extended>(frequency);
      const Extended e = k[0] - l.Y;
      l.Integral = limited(k[2] * e * dt + l.Integral, l);
      l.U = limited(k[1] * e + l.Integral + k[3] * (e - l.Previous) / dt, l);
      l.Previous = e;
      // The plant reads the controller's output from its cell.
      benchmark::ClobberMemory();
      l.V = dt * (k[4] * l.U - l.Y - 2 * k[6] * l.V) * k[5] + l.V;
      l.Y = dt * l.V * k[5] + l.Y;
      benchmark::ClobberMemory();
    }
  };
  for (int n = 1; n <= 10'000; ++n) {
    cycle();
    const Extended expected = n == 1000 ? kAt1s : n == 10'000 ? kAt10s : 0;
    if (expected != 0 && std::fabs(static_cast<double>(loops[0].Y - expected)) > 1E-9) {
      state.SkipWithError("the formulas miss the loop's values");
      return;
    }
  }
  std::int64_t timed = 0;
  for (auto _ : state) {
    cycle();
    ++timed;
  }
  state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(timed), benchmark::Counter::kIsRate);
  state.counters["loops"] = static_cast<double>(loops.size());
}
BENCHMARK(BM_PidFormulas)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
