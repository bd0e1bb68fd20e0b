// Services of the running application: letting the message queue run, queued
// calls to the main thread (the messages a Windows program posts to its own
// windows), and closing on SIGTERM/SIGINT through the normal close path.
#pragma once

#include <functional>

// Runs pending events once; with excludeUserInput, mouse and keyboard input waits.
void ProcessEvents(bool excludeUserInput = false);

// Runs fn on the main thread after the events already queued; callable from any thread.
void PostToMainThread(std::function<void()> fn);

// SIGTERM and SIGINT only write a byte into a pipe; the main thread reads it and
// runs onTerminate (the program closes its windows through their normal close
// path; when empty, the application quits). Needs a running QCoreApplication.
bool InstallTerminationHandler(std::function<void()> onTerminate);
// Puts back the signal actions that were there before.
void RemoveTerminationHandler();
