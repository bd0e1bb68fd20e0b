/*
 * Sets up a plain main window with its title and size.
 */
#include "app/MainWindow.h"

TMainWindowShell::TMainWindowShell(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Korvix 4.0"));
  resize(1024, 700);
}
