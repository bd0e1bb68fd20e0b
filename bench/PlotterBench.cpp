// One fading step of the pen plotter's sheet at 1920 x 1080: every pixel moved
// towards the background, the grid drawn again. Timers fire every 50 ms, so a
// step should take well under that.
#include <cstdio>

#include "bench/OffscreenBench.h"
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
    total += Elapsed<std::milli>([&] { plotter.Fade(); });
    ++n;
  }
  gMeanMs = n ? total / n : -1;
  state.counters["sheet_px"] = plotter.SheetWidth() * plotter.SheetHeight();
}
BENCHMARK(BM_Fade)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  RunBenchmarksOffscreen(argc, argv);
  if (gMeanMs >= 0) PrintFigures("one fade of a 1920 x 1080 sheet: %.2f ms (the timer ticks every 50 ms)\n", gMeanMs);
  return 0;
}
