#include "core/Services.h"

#include <utility>

#include "platform/Application.h"

namespace {

class TNoDdeBackend : public IDdeBackend {
 public:
  bool OpenLink(TDdeClientConversation&, const std::string&, const std::string&) override { return false; }
  void CloseLink(TDdeClientConversation&) override {}
  void AddServerItem(const std::string&, const std::string&) override {}
  void RemoveServerItem(const std::string&) override {}
};

TNoDdeBackend gNoDde;
IDdeBackend* gDde = &gNoDde;
TNullProgress gNullProgress;
IProgress* gProgress = &gNullProgress;

}  // namespace

IDdeBackend& DdeBackend() { return *gDde; }
void SetDdeBackend(IDdeBackend* backend) { gDde = backend ? backend : &gNoDde; }

TDdeClientConversation::~TDdeClientConversation() { DdeBackend().CloseLink(*this); }

bool TDdeClientConversation::SetLink(const std::string& service, const std::string& topic) {
  Service = service;
  Topic = topic;
  return DdeBackend().OpenLink(*this, service, topic);
}

namespace services {

IProgress& Progress() { return *gProgress; }
void SetProgress(IProgress* progress) { gProgress = progress ? progress : &gNullProgress; }

}  // namespace services

namespace {
std::function<void()> gVendorUnload[static_cast<int>(TVendorUnload::Count)];
}  // namespace

void SetVendorUnload(TVendorUnload which, std::function<void()> unload) {
  gVendorUnload[static_cast<int>(which)] = std::move(unload);
}

void UnloadVendorLibraries() {
  for (auto& unload : gVendorUnload)
    if (unload) unload();
}

namespace {
int gDriverWaits = 0;
int gCycleSteps = 0;
// Room for what a cycle queues, taken before any run: queuing allocates nothing.
std::vector<std::function<void()>> gAfterWaits = [] {
  std::vector<std::function<void()>> queue;
  queue.reserve(64);
  return queue;
}();

void RunQueuedWhenIdle() {
  // An action may start a run whose drivers wait again: it queues anew and the
  // loop leaves the rest for the end of that wait.
  while (gDriverWaits == 0 && gCycleSteps == 0 && !gAfterWaits.empty()) {
    std::function<void()> action = std::move(gAfterWaits.front());
    gAfterWaits.erase(gAfterWaits.begin());
    action();
  }
}
}  // namespace

namespace services {

int DriverWaitDepth() { return gDriverWaits; }

bool ActionsQueuedBehindWaits() { return !gAfterWaits.empty(); }

void WhenNoDriverWaits(std::function<void()> action) {
  if (gDriverWaits == 0) {
    action();
    return;
  }
  gAfterWaits.push_back(std::move(action));
}

TDriverWaitScope::TDriverWaitScope() { ++gDriverWaits; }
TDriverWaitScope::~TDriverWaitScope() {
  --gDriverWaits;
  // A wait outside any cycle (a driver's start) returns into code that still
  // walks the sheet and the driver: what was queued runs from the event loop.
  if (gDriverWaits == 0 && gCycleSteps == 0 && !gAfterWaits.empty()) PostToMainThread(RunQueuedWhenIdle);
}

TCycleStepScope::TCycleStepScope() { ++gCycleSteps; }
TCycleStepScope::~TCycleStepScope() {
  --gCycleSteps;
  RunQueuedWhenIdle();
}

void RunAfterCycle(std::function<void()> action) {
  if (gDriverWaits == 0 && gCycleSteps == 0) {
    action();
    return;
  }
  gAfterWaits.push_back(std::move(action));
}

void ClearDriverWaitQueue() {
  gAfterWaits.clear();
  gDriverWaits = 0;
  gCycleSteps = 0;
}

}  // namespace services
