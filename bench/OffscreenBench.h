// What the benchmarks of widgets share: a Qt application drawing offscreen
// (unless the caller chose a platform) around the benchmark run, and the timing
// of one step.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <ratio>

// Runs the benchmarks the command line names; the figures are printed after it.
inline void RunBenchmarksOffscreen(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

// How long `step` took, in the unit `Period` (std::milli, std::micro).
template <class Period, class F>
double Elapsed(F&& step) {
  const auto t0 = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, Period>(std::chrono::steady_clock::now() - t0).count();
}
