// One fading step of the pen plotter's sheet at 1920 x 1080: every pixel moved
// towards the background, the grid drawn again. Timers fire every 50 ms, so a
// step should take well under that.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdio>

#include "bench/Print.h"
#include "instruments/FP_Stiftplotter.h"

namespace {

double gMeanMs = -1;

void BM_Fade(benchmark::State& state) {
  TStiftplotter plotter;
  // The sheet is the element's client area inside its one-pixel frame.
  plotter.SetBounds(0, 0, 1920 + 2, 1080 + 2);
  plotter.FadeValue = 128;
  double total = 0;
  long n = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    plotter.Fade();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  gMeanMs = n ? total / n : -1;
  state.counters["sheet_px"] = plotter.SheetWidth() * plotter.SheetHeight();
}
BENCHMARK(BM_Fade)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gMeanMs >= 0) PrintFigures("one fade of a 1920 x 1080 sheet: %.2f ms (the timer ticks every 50 ms)\n", gMeanMs);
  return 0;
}
