#include "core/Services.h"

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
