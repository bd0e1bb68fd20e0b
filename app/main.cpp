#include <QApplication>

#include "app/MainWindow.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvix 4.0"));
  TMainWindowShell window;
  window.show();
  InstallTerminationHandler();
  const int rc = QApplication::exec();
  RemoveTerminationHandler();
  return rc;
}
