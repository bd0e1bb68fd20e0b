#include <QApplication>

#include "testsupport/platform/TestMain.h"
#include "testsupport/platform/TestModal.h"

namespace {

// A test that forgot to script a modal dialog still never waits for a user.
class TWidgetTestApplication : public QApplication {
 public:
  using QApplication::QApplication;

 private:
  TModalScript modals_;
};

}  // namespace

std::unique_ptr<QGuiApplication> WidgetTestApplication(int& argc, char** argv) {
  return std::make_unique<TWidgetTestApplication>(argc, argv);
}
