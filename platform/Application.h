// Services of the running application: letting the message queue run, queued
// calls to the main thread (the messages a Windows program posts to its own
// windows), and closing on SIGTERM/SIGINT through the normal close path.
#pragma once

#include <functional>

// Runs pending events once; with excludeUserInput, mouse and keyboard input waits.
void ProcessEvents(bool excludeUserInput = false);

// Runs fn on the main thread after the events already queued; callable from any thread.
void PostToMainThread(std::function<void()> fn);

// The default close action: close every top-level window as the user would
// (a window may still ask and refuse), and quit once none is left open.
void CloseApplication();

// SIGTERM and SIGINT only write a byte into a pipe; the main thread reads it, ends
// every open modal dialog as cancelled (platform/Modal.h), and once the last one has
// returned runs onTerminate (CloseApplication when empty) from the event loop.
// Needs a running QCoreApplication.
bool InstallTerminationHandler(std::function<void()> onTerminate = {});
// Puts back the signal actions that were there before, and lets dialogs open again.
void RemoveTerminationHandler();
// True once SIGTERM or SIGINT arrived (until the handler is installed again or removed).
bool TerminationRequested();
