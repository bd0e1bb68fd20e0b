// The main of the platform's tests.
#include "testsupport/Hooks.h"
#include "testsupport/platform/TestMain.h"

int main(int argc, char** argv) { return RunQtTests(argc, argv, {AddPlatformHooks}); }
