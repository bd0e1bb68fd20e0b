#include <QApplication>

#include "TestApplication.h"
#include "platform/TestModal.h"

namespace {

// A test that forgot to script a modal dialog still never waits for a user.
class TWidgetTestApplication : public QApplication {
 public:
  using QApplication::QApplication;

 private:
  TModalScript modals_;
};

}  // namespace

std::unique_ptr<QGuiApplication> MakeTestApplication(int& argc, char** argv) {
  return std::make_unique<TWidgetTestApplication>(argc, argv);
}
