// Whether modal dialogs may still open, and how many modal loops run now. A close
// asked from outside (SIGTERM) ends every modal loop first, so the code that opened a
// dialog returns before the program goes down. Kept free of widgets: the widget side
// (platform/ui/Modal) installs the function that closes the open dialog windows.
#pragma once

#include <functional>

// Held around every modal event loop the program runs (ExecModal, the Qt dialogs of
// platform/ui/QtDialogs), so that EndModalDialogs knows when the last one has returned.
class TModalLoopScope {
 public:
  TModalLoopScope();
  ~TModalLoopScope();
  TModalLoopScope(const TModalLoopScope&) = delete;
  TModalLoopScope& operator=(const TModalLoopScope&) = delete;
};

// Ends every open modal dialog, nested ones too, as cancelled, and from now on refuses
// new ones (they answer Cancel without being shown). `then` runs from the event loop
// once the outermost modal loop has returned to its caller; at once queued when none runs.
void EndModalDialogs(std::function<void()> then);
// True from EndModalDialogs until AllowModalDialogs.
bool ModalDialogsEnded();
// Dialogs open normally again (a new termination handler, tests).
void AllowModalDialogs();
// The widget side's way of closing the modal windows that are open (rejecting them).
void SetModalWindowCloser(std::function<void()> closer);
