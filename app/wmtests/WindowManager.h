// The X server and window manager the tests of this folder run on (started by
// their main before the application).
#pragma once

#include <string>

// The server's display, ":n"; empty when none runs.
const std::string& WindowManagerDisplay();
// Why the tests cannot run under a window manager; empty when they can.
const std::string& WindowManagerMissing();
