// A circuit copied whole and pasted into an empty sheet, as a user doubles a
// large circuit or carries it over into another project: the time per pasted
// component at 4,000 against 500 in the same run (the "growth" counter and the
// line printed at the end); near 1 when a paste grows with its size, near 8
// when each object it brings walks the whole sheet again. The same for a paste
// into a macro's sheet of a circuit with a macro pin in every ten components,
// whose pins the macro names after the paste.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "bench/ChainCircuit.h"
#include "bench/OffscreenBench.h"
#include "bench/Print.h"
#include "core/Makro.h"
#include "core/Registration.h"
#include "platform/Streams.h"

namespace {

// Processor seconds for one paste of `components` chain links with their wires,
// onto a sheet of its own or into a macro's sheet (then every tenth a macro pin).
double PasteSeconds(int components, TMemoryStream& buffer, bool intoMacro = false) {
  // Written and read by their registered names.
  static const bool registered = [] {
    RegisterBaseClasses(ClassRegistry());
    RegisterCircuitClasses(ClassRegistry());
    ClassRegistry().RegisterClass<TChainLink>("TChainLink");
    return true;
  }();
  (void)registered;
  TPlatine source;
  source.CopyBuffer = &buffer;
  BuildChains(source, intoMacro ? components - components / 10 : components, 50);
  if (intoMacro) {
    source.BeginUpdate();
    for (int i = 0; i < components / 10; ++i)
      PlaceComponent(source, MakeObject<TBTPin>(), 300 + (i % 50) * 300, -300 - (i / 50) * 200)->Name = "P";
    source.EndUpdate();
  }
  source.SetAllSelected(true);
  source.CopySelection();
  TPlatine outer;
  TMakro* macro = intoMacro ? PlaceComponent(outer, MakeObject<TMakro>(), 0, 0) : nullptr;
  TPlatine own;
  TPlatine& target = macro ? *CreateMacroSheet(*macro, outer) : own;
  const std::clock_t start = std::clock();
  target.PasteFromStream(buffer, 44);
  target.EndDrag(true);
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  benchmark::DoNotOptimize(target.Objects.size());
  if (macro) benchmark::DoNotOptimize(macro->PinCount);
  return seconds;
}

void BM_Paste(benchmark::State& state) {
  const int components = static_cast<int>(state.range(0));
  TMemoryStream buffer;
  double total = 0;
  for (auto _ : state) {
    const double s = PasteSeconds(components, buffer);
    state.SetIterationTime(s);
    total += s;
  }
  state.counters["us/component"] = total * 1e6 / static_cast<double>(state.iterations() * components);
}
BENCHMARK(BM_Paste)->Arg(500)->Arg(4000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void PasteGrowth(benchmark::State& state, bool intoMacro) {
  constexpr int kSmall = 500, kLarge = 4000;
  TMemoryStream buffer;
  double growth = 0;
  for (auto _ : state) {
    const double small = PasteSeconds(kSmall, buffer, intoMacro) / kSmall;
    const double large = PasteSeconds(kLarge, buffer, intoMacro) / kLarge;
    growth = large / small;
    PrintFigures("paste%s: %.2f us per component at %d, %.2f us at %d, growth %.2f\n",
                 intoMacro ? " into a macro" : "", small * 1e6, kSmall, large * 1e6, kLarge, growth);
  }
  state.counters["growth"] = growth;
}

void BM_PasteGrowth(benchmark::State& state) { PasteGrowth(state, false); }
BENCHMARK(BM_PasteGrowth)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PasteIntoMacroGrowth(benchmark::State& state) { PasteGrowth(state, true); }
BENCHMARK(BM_PasteIntoMacroGrowth)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// The copy puts a picture of the selection on the clipboard, drawn with the desktop's fonts.
int main(int argc, char** argv) { RunBenchmarksOffscreen(argc, argv); }
