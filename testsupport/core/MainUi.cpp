// The main of the tests of every layer above core with windows and dialogs.
#include "core/ui/DLG_Default.h"
#include "testsupport/Hooks.h"
#include "testsupport/platform/TestMain.h"

namespace {

// Components and drivers describe their settings to the model's property dialog;
// these tests see it as the program does, on the shared dialog.
std::unique_ptr<QGuiApplication> PropertyDialogApplication(int& argc, char** argv) {
  auto app = WidgetTestApplication(argc, argv);
  InstallPropertyDialogs();
  return app;
}

}  // namespace

int main(int argc, char** argv) {
  return RunQtTests(argc, argv, PropertyDialogApplication, {AddPlatformHooks, AddPlatformUiHooks, AddCoreHooks});
}
