// One cycle of a formula component whose stored formula is long, as a damaged or hostile
// project may hold it: sixteen inputs written into the formula, the signs folded, the text
// evaluated. The baseline of the same run is the least such a cycle does: one copy of the
// formula into a working text. Their ratio is printed at the end. At a million characters the
// text the inputs would make is too long to be evaluated and is refused: a small multiple of a
// copy. At 250,000 characters the inputs are written in whole (about two million characters)
// and the evaluation runs until its work bound: some thousands of times a copy of the formula.
// Writing the inputs in at the cost of the square of the length made either tens of thousands.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <map>
#include <string>

#include "bench/Print.h"
#include "components/analog/BT_Formel.h"

namespace {

struct TShape {
  const char* First;
  const char* Next;
};
constexpr TShape kShapes[] = {{"E0", "-E0"}, {"E1", "-E0"},      {"E15", "E14"},
                              {"E0", "E0"},  {"E3", "+(E2-E1)"}, {"E0", "+E0"}};
constexpr std::size_t kLengths[] = {250'000, 1'000'000};
// From this length on, every shape is refused.
constexpr std::size_t kRefused = 1'000'000;

std::string Formula(const TShape& shape, std::size_t length) {
  std::string s = shape.First;
  while (s.size() + std::char_traits<char>::length(shape.Next) <= length) s += shape.Next;
  return s;
}

// By shape and length.
std::map<std::pair<int, std::size_t>, double> gCycleUs;
std::map<std::size_t, double> gCopyUs;

double MeanUs(const benchmark::State& state, double totalSeconds) {
  return totalSeconds * 1e6 / static_cast<double>(state.iterations());
}

void BM_FormulaCopy(benchmark::State& state) {
  const std::size_t length = kLengths[state.range(0)];
  const std::string formula = Formula(kShapes[0], length);
  std::string text;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    text.assign(formula);
    benchmark::DoNotOptimize(text.data());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  gCopyUs[length] = MeanUs(state, total);
}
BENCHMARK(BM_FormulaCopy)->DenseRange(0, static_cast<int>(std::size(kLengths)) - 1)->Unit(benchmark::kMicrosecond);

void BM_FormulaCycle(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0));
  const std::size_t length = kLengths[state.range(1)];
  TBTFormel f;
  f.AfterConstruction();
  f.SetInputCount(16);
  f.FormulaText = Formula(kShapes[shape], length);
  std::deque<TBauteilPin> pins(16);
  for (int i = 0; i < 16; ++i) {
    pins[static_cast<std::size_t>(i)].Value = i - 2.5L;
    f.Inputs[static_cast<std::size_t>(i)]->LinkSource(&pins[static_cast<std::size_t>(i)]);
  }
  double total = 0;
  for (auto _ : state) {
    // Evaluated in every cycle, as when an input changes.
    f.SimStart();
    const auto t0 = std::chrono::steady_clock::now();
    f.Calculate();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  if (length >= kRefused && f.Outputs[0]->Value != 1E33L) {
    state.SkipWithError("a formula of a million characters gave a number, not the error value");
    return;
  }
  if (length < kRefused && f.SubstitutedText.size() <= length) {
    state.SkipWithError("the inputs were not written into the formula");
    return;
  }
  gCycleUs[{shape, length}] = MeanUs(state, total);
  state.SetLabel(std::string(kShapes[shape].First) + kShapes[shape].Next + "...");
}
BENCHMARK(BM_FormulaCycle)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(kShapes)) - 1, 1),
                   benchmark::CreateDenseRange(0, static_cast<int>(std::size(kLengths)) - 1, 1)})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [key, us] : gCycleUs) {
    const auto& [shape, length] = key;
    const double copyUs = gCopyUs[length];
    if (copyUs > 0)
      PrintFigures("%s%s... of %zu characters: one cycle %.0f us, %.1f times a copy of the formula (%.0f us)\n",
                   kShapes[shape].First, kShapes[shape].Next, length, us, us / copyUs, copyUs);
  }
  return 0;
}
