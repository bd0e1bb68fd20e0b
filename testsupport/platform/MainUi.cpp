// The main of the tests of the platform's widgets.
#include "testsupport/Hooks.h"
#include "testsupport/platform/TestMain.h"

int main(int argc, char** argv) {
  return RunQtTests(argc, argv, WidgetTestApplication, {AddPlatformHooks, AddPlatformUiHooks});
}
