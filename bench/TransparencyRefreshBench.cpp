// A panel design of transparent areas (200 and 1,600) offscreen, refreshed as
// opening, starting and saving refresh it: side by side, and stacked on 25
// places (where new elements land) with larger and smaller ones alternating.
// Each element's background needs only what lies under it, and on a stack the
// picture of the element below already holds all under that one, so the paints
// per element stay the same whatever the number; what growth is left of the
// time per element showed, in a profile, as Qt preparing each render (it looks
// at the windows of the design before it paints a part of it).
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "bench/OffscreenBench.h"
#include "bench/Print.h"
#include "frontpanel/FP_Decorations.h"
#include "frontpanel/FP_Designer.h"
#include "frontpanel/FP_Element.h"

namespace {

// Microseconds per element, by stacked (1) or side by side (0) and number.
std::map<std::pair<int, int>, double> gPerElementUs;

std::unique_ptr<TDesign> MakeDesign(int n, bool stacked) {
  static const bool registered = (panel::RegisterPanelClasses(), true);
  (void)registered;
  auto d = std::make_unique<TDesign>();
  const int columns = 40;
  d->SetSize(columns * 50 + 20, (n / columns + 1) * 50 + 20);
  for (int i = 0; i < n; ++i) {
    auto* e = static_cast<TFlaeche*>(d->AddElement("TFlaeche"));
    const int place = stacked ? i % 25 : i;
    const int side = stacked && (i / 25) % 2 ? 24 : 40;
    e->SetBounds((place % columns) * 50 + 10, (place / columns) * 50 + 10, side, side);
    e->BrushColor = static_cast<TColor>(0x203040 * (i % 7 + 1) & 0xFFFFFF);
    e->SetBisteTransparent(true);
  }
  // Shown, as in the program: Qt lays out the whole window again before it
  // renders a part of a window never shown.
  d->show();
  QApplication::processEvents();
  return d;
}

void BM_RefreshTransparentElements(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool stacked = state.range(1) != 0;
  auto d = MakeDesign(n, stacked);
  double total = 0;
  for (auto _ : state) total += Elapsed<std::micro>([&] { d->RefreshTransparentElements(); });
  const double perElement = total / static_cast<double>(state.iterations()) / n;
  gPerElementUs[{stacked ? 1 : 0, n}] = perElement;
  state.counters["us/element"] = perElement;
}
BENCHMARK(BM_RefreshTransparentElements)->ArgsProduct({{200, 1600}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  RunBenchmarksOffscreen(argc, argv);
  const char* names[] = {"side by side", "stacked on 25 places"};
  for (int what = 0; what < 2; ++what)
    if (gPerElementUs.count({what, 200}) && gPerElementUs.count({what, 1600}))
      PrintFigures("refresh, %s: %.2f us per element with 200, %.2f with 1600: ratio %.2f\n", names[what],
                   gPerElementUs[{what, 200}], gPerElementUs[{what, 1600}],
                   gPerElementUs[{what, 1600}] / gPerElementUs[{what, 200}]);
  return 0;
}
