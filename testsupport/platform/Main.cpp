// The main of the platform's headless tests.
#include "testsupport/Hooks.h"
#include "testsupport/platform/TestMain.h"

int main(int argc, char** argv) { return RunQtTests(argc, argv, GuiTestApplication, {AddPlatformHooks}); }
