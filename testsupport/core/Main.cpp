// The main of the tests of core and of every layer above it.
#include "testsupport/Hooks.h"
#include "testsupport/platform/TestMain.h"

int main(int argc, char** argv) { return RunQtTests(argc, argv, {AddPlatformHooks, AddCoreHooks}); }
