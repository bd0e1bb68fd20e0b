// The main of the tests of every layer above core with windows and dialogs.
#include "testsupport/Hooks.h"
#include "testsupport/platform/TestMain.h"

int main(int argc, char** argv) {
  return RunQtTests(argc, argv, WidgetTestApplication, {AddPlatformHooks, AddPlatformUiHooks, AddCoreHooks});
}
