// The main of the tests of the headless model: core and what builds on it without widgets.
#include "testsupport/Hooks.h"
#include "testsupport/platform/TestMain.h"

int main(int argc, char** argv) { return RunQtTests(argc, argv, GuiTestApplication, {AddPlatformHooks, AddCoreHooks}); }
