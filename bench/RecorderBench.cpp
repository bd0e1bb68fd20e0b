// The Y(t) recorder with a full history, four channels of 72,000 samples, in a
// recorder of 1600 x 900 offscreen: one frame (zoom all, the display lists
// rebuilt, the whole element painted into an image), and one soft-scroll update
// at "1 ms" after 1,000 and after 72,000 samples, with and without Auto-zoom.
// The frame should stay well under a 60 Hz frame (16.7 ms) and the scroll update
// should not grow with the history.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/OffscreenBench.h"
#include "bench/Print.h"
#include "instruments/FP_Graf.h"
#include "instruments/Graf.h"

namespace {

std::map<std::string, double> gMeanMs;

std::unique_ptr<TFPGraf> Recorder(int timeBase, int samples) {
  auto e = std::make_unique<TFPGraf>();
  e->SetBounds(0, 0, 1600, 900);
  e->SampleRateIndex = static_cast<std::int16_t>(timeBase);
  e->ApplyTimeBase();
  e->show();
  // The same picture whatever the length: each channel makes as many waves over the whole history.
  for (int c = 0; c < yt::kChannels; ++c)
    for (int k = 0; k < samples; ++k)
      e->AddSample(c, e->SamplePeriod * k, (c + 1) * std::sin(2 * M_PI * (c + 1) * k / samples));
  return e;
}

void BM_FullFrame(benchmark::State& state) {
  auto e = Recorder(6, 72000);
  QImage image(1600, 900, QImage::Format_RGB32);
  const auto frame = [&] {
    e->ZoomAll();
    QPainter painter(&image);
    e->render(&painter);
  };
  frame();
  // What is timed must be what was asked for: about one point per pixel, curves drawn.
  const int w = e->Graf->Raster->width();
  for (const TKurve* k : e->Graf->Curves)
    if (std::abs(static_cast<int>(k->DisplayList.size()) - w) > 3) {
      state.SkipWithError("the display lists do not hold one point per pixel");
      return;
    }
  int red = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) red += image.pixel(x, y) == qRgb(255, 0, 0);
  if (red < 1000) {
    state.SkipWithError("the first curve is not in the picture");
    return;
  }
  double total = 0;
  for (auto _ : state) total += Elapsed<std::milli>(frame);
  gMeanMs["frame"] = total / static_cast<double>(state.iterations());
  state.counters["ms/frame"] = gMeanMs["frame"];
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);

// One display update of a recording at 1 ms: the range follows by the update
// step (100 samples) and the strip it uncovers is painted.
void BM_ScrollUpdate(benchmark::State& state) {
  const int samples = static_cast<int>(state.range(0));
  const bool autoZoom = state.range(1) != 0;
  auto e = Recorder(0, samples);
  e->Graf->AutoZoom = autoZoom;
  e->SetRecording(true);
  e->Follow(100);
  QApplication::processEvents();
  double total = 0;
  for (auto _ : state)
    total += Elapsed<std::milli>([&] {
      e->Follow(100);
      QApplication::processEvents();
    });
  const std::string key = std::to_string(samples) + (autoZoom ? " auto" : "");
  gMeanMs[key] = total / static_cast<double>(state.iterations());
  state.counters["ms/update"] = gMeanMs[key];
}
BENCHMARK(BM_ScrollUpdate)
    ->Args({1000, 0})
    ->Args({72000, 0})
    ->Args({1000, 1})
    ->Args({72000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  RunBenchmarksOffscreen(argc, argv);
  if (gMeanMs.count("frame"))
    PrintFigures("full frame of 4 x 72000 samples at 1600 x 900: %.2f ms (a 60 Hz frame is 16.7 ms)\n",
                gMeanMs["frame"]);
  for (const char* mode : {"", " auto"}) {
    const std::string small = std::string("1000") + mode, large = std::string("72000") + mode;
    if (gMeanMs.count(small) && gMeanMs.count(large))
      PrintFigures("scroll update%s: %.3f ms after 1000 samples, %.3f ms after 72000: ratio %.2f\n",
                  *mode ? " with Auto-zoom" : "", gMeanMs[small], gMeanMs[large], gMeanMs[large] / gMeanMs[small]);
  }
  return 0;
}
