// Services of the running application: letting the message queue run, queued
// calls to the main thread (the messages a Windows program posts to its own
// windows), and closing on SIGTERM/SIGINT through the normal close path.
#pragma once

#include <cstdint>
#include <functional>

// Runs pending events once; with excludeUserInput, mouse and keyboard input waits.
void ProcessEvents(bool excludeUserInput = false);
// Runs pending events up to `rounds` times, ending early at the first round
// that finds nothing to do (each round on an empty queue costs a system call).
void ProcessEventsRounds(int rounds);

// Milliseconds of real time from an arbitrary start, for the user interface
// only (how long an operation has been running); simulation time is Clock().
std::uint64_t InterfaceMilliseconds();

// Runs fn on the main thread after the events already queued; callable from any thread.
void PostToMainThread(std::function<void()> fn);

// The default close action: close every top-level window as the user would
// (a window may still ask and refuse), and quit once none is left open.
void CloseApplication();

// SIGTERM and SIGINT only write a byte into a pipe; the main thread reads it and
// runs onTerminate (CloseApplication when empty). Needs a running QCoreApplication.
bool InstallTerminationHandler(std::function<void()> onTerminate = {});
// Puts back the signal actions that were there before.
void RemoveTerminationHandler();
