#include "platform/WindowMessages.h"

namespace {

// The companion programs whose windows circuits address (the audio generator among
// them) do not run on this system, so no class name finds a window.
class TNoOtherWindows final : public IWindowMessages {
 public:
  TWindowHandle FindWindow(const std::string&) override { return 0; }
  std::intptr_t SendMessage(TWindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }
};

TNoOtherWindows gNoOtherWindows;
IWindowMessages* gWindowMessages = nullptr;

}  // namespace

IWindowMessages* SetWindowMessages(IWindowMessages* service) {
  IWindowMessages* previous = gWindowMessages;
  gWindowMessages = service;
  return previous;
}

IWindowMessages& WindowMessages() { return gWindowMessages ? *gWindowMessages : gNoOtherWindows; }
