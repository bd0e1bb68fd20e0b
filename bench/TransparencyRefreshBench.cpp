// A panel design of transparent areas (200 and 1,600) offscreen, refreshed as
// opening, starting and saving refresh it: side by side, and stacked on 25
// places (where new elements land) with larger and smaller ones alternating,
// and overlapping one another in one small area, as captions over a picture;
// shown, and not shown yet (as while a project is being opened). A refresh
// paints the design once, bottom to top, only what lies under some transparent
// element, and each takes what is painted below it as the picture reaches it:
// Qt prepares every render by going through all windows of the design, so a
// render for each element would make a refresh grow with their square.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "bench/OffscreenBench.h"
#include "bench/Print.h"
#include "frontpanel/FP_Decorations.h"
#include "frontpanel/FP_Designer.h"
#include "frontpanel/FP_Element.h"

namespace {

enum TLayout { kSideBySide, kStacked, kOverlapping, kLayouts };

// Microseconds per element, by layout (plus kLayouts when not shown) and number.
std::map<std::pair<int, int>, double> gPerElementUs;

std::unique_ptr<TDesign> MakeDesign(int n, TLayout layout, bool shown) {
  static const bool registered = (panel::RegisterPanelClasses(), true);
  (void)registered;
  auto d = std::make_unique<TDesign>();
  const int columns = 40;
  d->SetSize(columns * 50 + 20, (n / columns + 1) * 50 + 20);
  unsigned spread = 1;
  for (int i = 0; i < n; ++i) {
    auto* e = static_cast<TFlaeche*>(d->AddElement("TFlaeche"));
    if (layout == kOverlapping) {
      spread = spread * 1103515245u + 12345u;
      e->SetBounds(10 + static_cast<int>(spread >> 8) % 240, 10 + static_cast<int>(spread >> 20) % 140, 60, 20);
    } else {
      const bool stacked = layout == kStacked;
      const int place = stacked ? i % 25 : i;
      const int side = stacked && (i / 25) % 2 ? 24 : 40;
      e->SetBounds((place % columns) * 50 + 10, (place / columns) * 50 + 10, side, side);
    }
    e->BrushColor = static_cast<TColor>(0x203040 * (i % 7 + 1) & 0xFFFFFF);
    e->SetBisteTransparent(true);
  }
  // Shown, or not yet, as while a project is opened: Qt lays out the whole
  // window again before it renders a part of a window never shown.
  if (shown) d->show();
  QApplication::processEvents();
  return d;
}

void BM_RefreshTransparentElements(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto layout = static_cast<TLayout>(state.range(1));
  const bool shown = state.range(2) != 0;
  auto d = MakeDesign(n, layout, shown);
  // The quickest refresh: other work on the machine (memory the system hands
  // out, other processes) only ever adds.
  double quickest = std::numeric_limits<double>::infinity();
  for (auto _ : state) quickest = std::min(quickest, Elapsed<std::micro>([&] { d->RefreshTransparentElements(); }));
  const double perElement = quickest / n;
  gPerElementUs[{layout + (shown ? 0 : kLayouts), n}] = perElement;
  state.counters["us/element"] = perElement;
}
BENCHMARK(BM_RefreshTransparentElements)
    ->ArgsProduct({{200, 1600}, {kSideBySide, kStacked, kOverlapping}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  RunBenchmarksOffscreen(argc, argv);
  const char* names[] = {"side by side",
                         "stacked on 25 places",
                         "overlapping",
                         "side by side, not shown",
                         "stacked on 25 places, not shown",
                         "overlapping, not shown"};
  for (int what = 0; what < 2 * kLayouts; ++what)
    if (gPerElementUs.count({what, 200}) && gPerElementUs.count({what, 1600}))
      PrintFigures("refresh, %s: %.2f us per element with 200, %.2f with 1600: ratio %.2f\n", names[what],
                   gPerElementUs[{what, 200}], gPerElementUs[{what, 1600}],
                   gPerElementUs[{what, 1600}] / gPerElementUs[{what, 200}]);
  return 0;
}
