// Window messages to the windows of other programs, as a Windows program finds
// them by class name and sends them a message. Messages between this program's
// own windows are direct or queued calls and never pass here. The real service
// reaches no other program's windows: a window it does not find gets nothing,
// exactly as when that program is not running. Tests install a fake with windows.
#pragma once

#include <cstdint>
#include <string>

using TWindowHandle = std::uintptr_t;

class IWindowMessages {
 public:
  virtual ~IWindowMessages() = default;
  // A top-level window of the class, any title; 0 when there is none.
  virtual TWindowHandle FindWindow(const std::string& className) = 0;
  // Waits until the window has handled it; 0 for a window that is not there.
  virtual std::intptr_t SendMessage(TWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                    std::intptr_t lParam) = 0;
};

// Installs a service (nullptr: the real one) and returns the one it replaces.
IWindowMessages* SetWindowMessages(IWindowMessages* service);
IWindowMessages& WindowMessages();

constexpr std::uint32_t kWmUser = 1024;
