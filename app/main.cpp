#include <QApplication>

#include "app/MainWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvix 4.0"));
  TMainWindowShell window;
  window.show();
  return QApplication::exec();
}
