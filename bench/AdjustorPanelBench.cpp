// A panel of many knobs, sliders and pointer instruments (100 and 400 of each)
// offscreen: painting the whole panel, and one cycle that gives every element a
// new value, with and without letting the panel repaint what changed. The
// elements' own work should cost the same per element whatever the panel's size
// (a ratio near 1); the repaints add what Qt's collecting of dirty areas costs,
// and a knob that moves in its groove costs Qt a look at the slider's siblings.
// What the circuit does in every cycle, a new value for each pointer instrument,
// stays linear. Painting the panel and moving every needle run twice: with the
// instruments' faces kept as pictures and with every face drawn anew, and the
// ratio of the two is printed.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "bench/OffscreenBench.h"
#include "bench/Print.h"
#include "frontpanel/FP_Poti.h"
#include "frontpanel/FP_Slider.h"
#include "frontpanel/FP_Zeiger.h"

namespace {

std::map<std::pair<int, int>, double> gPerElementUs;
// Milliseconds per paint of the panel (0) and per refresh of its moving needles (1),
// by number of each kind and whether faces are kept.
std::map<std::tuple<int, int, bool>, double> gMs;

// Sets whether pointer instruments keep their faces, for the life of the benchmark.
struct TFaces {
  explicit TFaces(bool keep) { tmesswerk::KeepFace = keep; }
  ~TFaces() { tmesswerk::KeepFace = true; }
};

struct TPanel {
  std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
  std::vector<TPoti*> knobs;
  std::vector<TSlider*> sliders;
  std::vector<TMeter*> meters;

  explicit TPanel(int n) {
    const int columns = 20;
    widget->resize(columns * 170, (n / columns + 1) * 170);
    for (int i = 0; i < n; ++i) {
      const int x = (i % columns) * 170, y = (i / columns) * 170;
      auto* k = new TPoti;
      k->setParent(widget.get());
      k->SetBounds(x, y, 48, 48);
      knobs.push_back(k);
      auto* s = new TSlider;
      s->setParent(widget.get());
      s->SetBounds(x + 50, y, 32, 160);
      sliders.push_back(s);
      auto* m = new TMeter;
      m->setParent(widget.get());
      m->SetMTraegheit(0);
      m->SetBounds(x + 85, y + 50, 80, 48);
      meters.push_back(m);
    }
    widget->show();
    QApplication::processEvents();
  }
};

// Microseconds of all the state's iterations of `step(cycle)`, the cycle counted
// from 1; `untimed`, where given, runs after each step outside the timing.
template <class F>
double TimeCycles(benchmark::State& state, F&& step, const std::function<void()>& untimed = {}) {
  int cycle = 0;
  double total = 0;
  for (auto _ : state) {
    ++cycle;
    total += Elapsed<std::micro>([&] { step(cycle); });
    if (untimed) {
      state.PauseTiming();
      untimed();
      state.ResumeTiming();
    }
  }
  return total;
}

void Record(benchmark::State& state, int what, double total, int n) {
  const double perElement = total / static_cast<double>(state.iterations()) / (3.0 * n);
  gPerElementUs[{what, n}] = perElement;
  state.counters["us/element"] = perElement;
}

void BM_PaintPanel(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool keep = state.range(1) != 0;
  TFaces faces(keep);
  TPanel panel(n);
  QImage image(panel.widget->size(), QImage::Format_RGB32);
  const double total = TimeCycles(state, [&](int) {
    QPainter painter(&image);
    panel.widget->render(&painter);
  });
  if (keep) Record(state, 0, total, n);
  gMs[{0, n, keep}] = total / 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PaintPanel)->ArgsProduct({{100, 400}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_NewValueForEveryElement(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool repaint = state.range(1) != 0;
  TPanel panel(n);
  const double total = TimeCycles(
      state,
      [&](int cycle) {
        for (int i = 0; i < n; ++i) {
          panel.knobs[static_cast<std::size_t>(i)]->SetValue((cycle * 7 + i) % 100);
          panel.sliders[static_cast<std::size_t>(i)]->SetWert((cycle * 13 + i) % 256);
          panel.meters[static_cast<std::size_t>(i)]->SetMWert((cycle * 11 + i) % 100);
        }
        if (repaint) QApplication::processEvents();
      },
      repaint ? std::function<void()>{} : [] { QApplication::processEvents(); });
  Record(state, repaint ? 1 : 2, total, n);
}
BENCHMARK(BM_NewValueForEveryElement)
    ->Args({100, 0})
    ->Args({400, 0})
    ->Args({100, 1})
    ->Args({400, 1})
    ->Unit(benchmark::kMillisecond);

// The circuit's side: pointer instruments get a new value in every cycle (sliders
// and knobs are only read), and the panel repaints their needles.
void BM_EveryMeterANewValue(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool keep = state.range(1) != 0;
  TFaces faces(keep);
  TPanel panel(n);
  const double total = TimeCycles(state, [&](int cycle) {
    for (int i = 0; i < n; ++i) panel.meters[static_cast<std::size_t>(i)]->SetMWert((cycle * 11 + i) % 100);
    QApplication::processEvents();
  });
  // Per meter.
  if (keep) Record(state, 3, total * 3, n);
  gMs[{1, n, keep}] = total / 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EveryMeterANewValue)->ArgsProduct({{100, 400}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  RunBenchmarksOffscreen(argc, argv);
  const char* names[] = {"paint the panel", "a new value for every element, repainted",
                         "a new value for every element, without the repaint",
                         "a new value for every pointer instrument, repainted"};
  for (int what = 0; what < 4; ++what)
    if (gPerElementUs.count({what, 100}) && gPerElementUs.count({what, 400}))
      PrintFigures("%s: %.2f us per element with 100 of each kind, %.2f with 400: ratio %.2f\n", names[what],
                  gPerElementUs[{what, 100}], gPerElementUs[{what, 400}],
                  gPerElementUs[{what, 400}] / gPerElementUs[{what, 100}]);
  const char* kinds[] = {"paint the panel of %d of each kind", "a new value for %d pointer instruments, repainted"};
  for (int what = 0; what < 2; ++what)
    for (int n : {100, 400})
      if (gMs.count({what, n, true}) && gMs.count({what, n, false})) {
        std::printf(kinds[what], n);
        PrintFigures(": %.2f ms with the faces kept, %.2f ms drawn anew: %.2f of the time\n", gMs[{what, n, true}],
                    gMs[{what, n, false}], gMs[{what, n, true}] / gMs[{what, n, false}]);
      }
  return 0;
}
