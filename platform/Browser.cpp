#include "platform/Browser.h"

namespace browser {

namespace {

TBrowserFactory& Installed() {
  static TBrowserFactory factory = nullptr;
  return factory;
}

}  // namespace

TBrowserFactory SetBrowserFactory(TBrowserFactory factory) {
  TBrowserFactory previous = Installed();
  Installed() = factory;
  return previous;
}

std::unique_ptr<IBrowserControl> CreateBrowserControl(QWidget* parent, const TRect& bounds) {
  return Installed() ? Installed()(parent, bounds) : nullptr;
}

bool HasBrowser() { return Installed() != nullptr; }

}  // namespace browser
