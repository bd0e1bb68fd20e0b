// The modules' windows of their own (the LCD screen editor, the Sendra configuration),
// hooked into their drivers' dialogs; the program and the tests that show them
// install them once at start.
#pragma once

void InstallHwModulesDialogs();
