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

// SIGTERM and SIGINT only write a byte into a pipe; the main thread reads it, ends
// every open modal dialog as cancelled (platform/ModalState.h), and once the last one
// has returned runs onTerminate from the event loop (the program closes its windows
// through their normal close path; when empty, the application quits). Needs a
// running QCoreApplication.
bool InstallTerminationHandler(std::function<void()> onTerminate);
// Puts back the signal actions that were there before, and lets dialogs open again.
void RemoveTerminationHandler();
// True once SIGTERM or SIGINT arrived (until the handler is installed again or removed).
bool TerminationRequested();
