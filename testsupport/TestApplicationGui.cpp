/*
 * Makes the test application without Qt Widgets.
 */
#include "TestApplication.h"

std::unique_ptr<QGuiApplication> MakeTestApplication(int& argc, char** argv) {
  // Qt keeps the argc reference, so argc must outlive the application.
  return std::make_unique<QGuiApplication>(argc, argv);
}
