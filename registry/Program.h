// What only the running program wires into the families beyond their classes:
// the front-panel window its main window makes, the boards' device controls that
// the main window owns, the module configuration form, and the stand-alone
// program a family runs under a file name of its own. The tools and the tests
// install the classes alone (registry/Families.h).
#pragma once

#include <string_view>

// Installs every family as InstallComponentFamilies does, and the real
// front-panel window for the main window to make.
void InstallProgramFamilies();

// Under the file name of a family's stand-alone program (the SENDRA
// configuration), shows that program's window until it closes and returns
// true; false for every other name.
bool RunFamilyStandAlone(std::string_view programFileName);

// While it lives the families know the program's main window: the boards'
// device controls are made with it as their owner and the module configuration
// form exists for the drivers' dialogs.
class TMainWindowFamilies {
 public:
  explicit TMainWindowFamilies(void* mainWindow);
  ~TMainWindowFamilies();
  TMainWindowFamilies(const TMainWindowFamilies&) = delete;
  TMainWindowFamilies& operator=(const TMainWindowFamilies&) = delete;
};
